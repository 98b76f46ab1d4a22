#pragma once
// Small image builders shared by the image library tests.
#include <cstdint>
#include <functional>

#include "imagecore/CxRaster.h"

// A 24-bit image whose pixel (x, y) (stored order) gets colour(x, y).
inline void MakeRgbImage(CxRaster& image, LONG width, LONG height,
                         const std::function<RGBQUAD(LONG, LONG)>& colour) {
  image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, 0);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) image.SetPixelColor(x, y, colour(x, y), false);
  }
}

// A palette image of the given depth whose pixel (x, y) gets index(x, y).
inline void MakeIndexImage(CxRaster& image, LONG width, LONG height, DWORD bpp,
                           const std::function<BYTE(LONG, LONG)>& index) {
  image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), bpp, 0);
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) image.SetPixelIndex(x, y, index(x, y));
  }
}

// Deterministic colour pattern with every channel busy.
inline RGBQUAD Pattern(LONG x, LONG y) {
  return RgbQuad(static_cast<BYTE>(x * 37 + y * 11), static_cast<BYTE>(x * 5 + y * 71),
                 static_cast<BYTE>(x * 97 + y * 3 + 13));
}

inline BYTE GreyLevel(RGBQUAD c) {
  return static_cast<BYTE>((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
}
