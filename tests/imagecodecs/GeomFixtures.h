#pragma once
// Image builders and comparisons for the geometric operation tests.
#include <gtest/gtest.h>

#include <string>

#include "imagecodecs/InterpolationKernels.h"
#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/ImageFixtures.h"

// An image of the given depth with a busy pattern: palette images get a grey palette and
// indices that use the whole range of the depth.
inline void MakePatterned(CxRaster& image, LONG width, LONG height, DWORD bpp) {
  if (bpp == 24) {
    MakeRgbImage(image, width, height, Pattern);
    return;
  }
  const LONG levels = 1 << bpp;
  MakeIndexImage(image, width, height, bpp, [levels](LONG x, LONG y) {
    return static_cast<BYTE>((x * 7 + y * 13 + (x * y) % 5) % levels);
  });
  image.SetGrayPalette();
}

// Alpha and selection planes with patterns of their own, so that a plane that does not
// follow its pixels shows.
inline void AddPlanes(CxRaster& image) {
  image.CreateAlphaPlane();
  image.CreateSelectionPlane();
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      image.SetAlphaAt(x, y, static_cast<BYTE>(x * 29 + y * 3 + 1));
      image.SetSelectedAt(x, y, static_cast<BYTE>((x + 2 * y) % 3 == 0 ? 255 : 0));
    }
  }
  image.UpdateSelectionBox();
}

inline bool SameColor(RGBQUAD a, RGBQUAD b, int tolerance = 0) {
  auto near = [tolerance](int p, int q) { return p - q <= tolerance && q - p <= tolerance; };
  return near(a.rgbBlue, b.rgbBlue) && near(a.rgbGreen, b.rgbGreen) && near(a.rgbRed, b.rgbRed);
}

// Empty string when the two images hold the same pixels (indices for palette images) and
// the same alpha and selection planes; else where they first differ.
inline std::string ImageDifference(const CxRaster& a, const CxRaster& b, int tolerance = 0) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBpp() != b.GetBpp()) {
    return "size or depth: " + std::to_string(a.GetWidth()) + "x" + std::to_string(a.GetHeight()) + "x" +
           std::to_string(a.GetBpp()) + " vs " + std::to_string(b.GetWidth()) + "x" +
           std::to_string(b.GetHeight()) + "x" + std::to_string(b.GetBpp());
  }
  if (a.HasAlphaPlane() != b.HasAlphaPlane()) return "alpha plane presence";
  if (a.HasSelection() != b.HasSelection()) return "selection plane presence";
  for (LONG y = 0; y < a.GetHeight(); ++y) {
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const std::string at = " at " + std::to_string(x) + "," + std::to_string(y);
      if (a.IsPaletteImage()) {
        if (a.GetPixelIndex(x, y) != b.GetPixelIndex(x, y)) return "index" + at;
      } else if (!SameColor(a.GetPixelColor(x, y, false), b.GetPixelColor(x, y, false), tolerance)) {
        return "colour" + at;
      }
      if (a.GetAlphaAt(x, y) != b.GetAlphaAt(x, y)) return "alpha" + at;
      if (a.HasSelection() && a.GetSelectionValueAt(x, y) != b.GetSelectionValueAt(x, y)) return "selection" + at;
    }
  }
  return "";
}
