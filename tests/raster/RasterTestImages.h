#pragma once
// Small image makers shared by the raster tests.
#include <QImage>
#include <cstdint>
#include <random>

#include "imagecore/CxRaster.h"

// A 1-bit raster with palette 0 = black, 1 = white, every pixel white.
inline void MakeBW(CxRaster& image, int w, int h) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0);
  image.SetPaletteColor(0, 0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255, 0);
  image.Clear(1);
}

// An 8-bit grey raster (index = grey level) filled by f(x, y).
template <typename F>
inline void MakeGrey(CxRaster& image, int w, int h, F f) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0);
  image.SetGrayPalette();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.SetPixelIndex(x, y, static_cast<BYTE>(f(x, y)));
    }
  }
}

template <typename F>
inline QImage MakeQtGrey(int w, int h, F f) {
  QImage q(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int g = f(x, y);
      q.setPixel(x, y, qRgb(g, g, g));
    }
  }
  return q;
}

inline int QtIndex(const QImage& q, int x, int y) { return q.pixelIndex(x, y); }
