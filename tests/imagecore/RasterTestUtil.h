#pragma once
// Small helpers shared by the raster container tests.
#include <cstring>

#include "imagecore/CxRaster.h"

// Opens the protected information block to the tests that need to stage odd states.
class RasterProbe : public CxRaster {
 public:
  using CxRaster::CxRaster;
  ImageInfo& Info() { return info; }
  BITMAPINFOHEADER& Header() { return header; }
};

inline bool SameQuad(RGBQUAD a, RGBQUAD b) { return std::memcmp(&a, &b, sizeof(RGBQUAD)) == 0; }

inline RGBQUAD Quad(BYTE r, BYTE g, BYTE b, BYTE a = 0) { return RGBQUAD{b, g, r, a}; }

// Fills every pixel of a palette image with (x + 3y) modulo the colour count.
inline void FillIndexPattern(CxRaster& image) {
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x)
      image.SetPixelIndex(x, y, static_cast<BYTE>((x + 3 * y) % image.GetColorCount()));
}

// Fills every pixel of a 24-bit image with a colour derived from its position.
inline void FillColorPattern(CxRaster& image) {
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x)
      image.SetPixelColor(x, y, Quad(static_cast<BYTE>(x * 10), static_cast<BYTE>(y * 20), static_cast<BYTE>(x + y)));
}

inline size_t CountSelected(const CxRaster& image) {
  size_t n = 0;
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) n += image.GetSelectionValueAt(x, y) != 0;
  return n;
}
