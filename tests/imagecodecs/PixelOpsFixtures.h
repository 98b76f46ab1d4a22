/*
 * Builds small test images (8-bit grey images from a level function, single-colour 24-bit images)
 * and compares pictures by red, green and blue only. Pixels are read through the fast accessor
 * with alpha excluded. Colours flattens an image row by row for element-wise checks, and
 * SameColours checks sizes before it reports the first pixel that differs.
 */
#pragma once
// Builders and comparisons shared by the tests of the pixel operations.
#include <gtest/gtest.h>

#include <vector>

#include "imagecore/CxRaster.h"
#include "tests/imagecodecs/ImageFixtures.h"

// An 8-bit grey image (grey ramp palette) whose pixel (x, y) gets level(x, y).
template <typename F>
void MakeGreyImage(CxRaster& image, LONG width, LONG height, F level) {
  image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8, 0);
  image.SetGrayPalette();
  for (LONG y = 0; y < height; ++y) {
    // The level is cast to BYTE, so values outside 0..255 wrap: a level of 256 is written as index
    // 0.
    for (LONG x = 0; x < width; ++x) image.WritePixelIndex(x, y, static_cast<BYTE>(level(x, y)));
  }
}

inline void MakeFlatRgb(CxRaster& image, LONG width, LONG height, RGBQUAD colour) {
  MakeRgbImage(image, width, height, [&](LONG, LONG) { return colour; });
}

// Every pixel's colour (without alpha), row by row.
inline std::vector<RGBQUAD> Colours(const CxRaster& image) {
  std::vector<RGBQUAD> out;
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      RGBQUAD c = image.GetPixelColorFast(x, y, false);
      // Clearing the fourth byte lets two lists compare equal whatever the accessor left there.
      c.rgbReserved = 0;
      out.push_back(c);
    }
  }
  return out;
}

inline bool SameColour(RGBQUAD a, RGBQUAD b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

inline ::testing::AssertionResult SameColours(const CxRaster& a, const CxRaster& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  // Rows come first, so the reported pixel is the first mismatch in row order.
  for (LONG y = 0; y < a.GetHeight(); ++y) {
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD ca = a.GetPixelColorFast(x, y, false), cb = b.GetPixelColorFast(x, y, false);
      if (!SameColour(ca, cb)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): " << int(ca.rgbRed) << "," << int(ca.rgbGreen) << ","
               << int(ca.rgbBlue) << " vs " << int(cb.rgbRed) << "," << int(cb.rgbGreen) << "," << int(cb.rgbBlue);
      }
    }
  }
  return ::testing::AssertionSuccess();
}
