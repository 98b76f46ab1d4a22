/*
 * Helpers that build fixed inputs and compare outputs for the filter and segmentation tests. They
 * draw rasters from a function, generate jitter and random byte matrices from a coordinate hash so
 * that every run sees the same data, run code at a set OpenMP team size, and compare matrices cell
 * by cell.
 */
#pragma once
// Fixtures of the filter and segmentation tests.
#include <omp.h>

#include <cstdint>
#include <functional>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"
#include "imagecore/CArray2D.h"

inline RGBQUAD Quad(int r, int g, int b) {
  // Zero-initialised, so rgbReserved is 0; SameColour ignores that byte anyway.
  RGBQUAD q{};
  q.rgbRed = static_cast<BYTE>(r);
  q.rgbGreen = static_cast<BYTE>(g);
  q.rgbBlue = static_cast<BYTE>(b);
  return q;
}

inline bool SameColour(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// A 24-bit raster filled by f(x, y).
inline void MakeRgbRaster(CxRaster& image, int w, int h, const std::function<RGBQUAD(int, int)>& f) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 24, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.SetPixelColor(x, y, f(x, y));
    }
  }
}

// Deterministic small noise in -amplitude .. amplitude.
inline int Jitter(int x, int y, int amplitude, int seed = 1) {
  // The coordinates and seed are mixed, then the bits are scrambled, so the same (x, y, seed)
  // always gives the same value.
  uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(seed) * 83492791u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  // Taking the value modulo 2a+1 gives 0..2a, and subtracting a gives -a..a. For amplitude 3 that
  // range is -3..3, and amplitude 0 always gives 0.
  return static_cast<int>(v % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
}

inline CArray2D<uint8_t> RandomBytes(int rows, int cols, int seed) {
  CArray2D<uint8_t> m(rows, cols);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      // Jitter with amplitude 127 lies in -127..127, so adding 128 gives 1..255, never 0.
      m(y, x) = static_cast<uint8_t>(Jitter(x, y, 127, seed) + 128);
    }
  }
  return m;
}

// Runs f with the OpenMP team size set to n, restoring the previous size afterwards.
template <typename F>
void WithThreads(int n, F f) {
  const int before = omp_get_max_threads();
  // The new size applies to later parallel regions. It is restored afterwards so that later tests
  // run with the usual team size.
  omp_set_num_threads(n);
  f();
  omp_set_num_threads(before);
}

template <typename T>
bool SameMatrix(const CArray2D<T>& a, const CArray2D<T>& b) {
  // Dimensions are compared first, so the loop never indexes outside b.
  if (a.GetRows() != b.GetRows() || a.GetCols() != b.GetCols()) {
    return false;
  }
  for (int y = 0; y < a.GetRows(); ++y) {
    for (int x = 0; x < a.GetCols(); ++x) {
      if (a(y, x) != b(y, x)) {
        return false;
      }
    }
  }
  return true;
}
