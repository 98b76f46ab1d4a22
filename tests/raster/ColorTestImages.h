#pragma once
// Small colour fixtures for the colour-reduction tests.
#include <omp.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

inline RGBQUAD Rgb(int r, int g, int b) {
  return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

inline bool SameRgb(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// A 24-bit raster filled by f(x, y) -> RGBQUAD.
inline void MakeColour(CxRaster& image, int w, int h, const std::function<RGBQUAD(int, int)>& f) {
  image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 24, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, f(x, y));
}

// Deterministic pseudo-random byte for fixtures.
inline int Noise(int x, int y, int seed = 0) {
  uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(seed) * 83492791u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return static_cast<int>(v & 0xFF);
}

// Three vertical bands of flat colour.
inline void MakeThreeBands(CxRaster& image, int w = 30, int h = 20) {
  MakeColour(image, w, h, [w](int x, int) {
    if (x < w / 3) return Rgb(200, 30, 30);
    if (x < 2 * w / 3) return Rgb(30, 200, 30);
    return Rgb(30, 30, 200);
  });
}

// A busy colour image for thread-count comparisons.
inline void MakeBusy(CxRaster& image, int w = 64, int h = 48) {
  MakeColour(image, w, h, [](int x, int y) {
    return Rgb((x * 4 + Noise(x, y, 1) / 8) & 0xFF, (y * 5 + Noise(x, y, 2) / 8) & 0xFF,
               ((x + y) * 2 + Noise(x, y, 3) / 4) & 0xFF);
  });
}

inline std::vector<RGBQUAD> Pixels(const CxRaster& image) {
  std::vector<RGBQUAD> out;
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelColorRgb(x, y));
  return out;
}

inline std::vector<int> Indices(const CxRaster& image) {
  std::vector<int> out;
  for (LONG y = 0; y < image.GetHeight(); ++y)
    for (LONG x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixelIndex(x, y));
  return out;
}

inline bool SamePixels(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameRgb(a[i], b[i])) return false;
  return true;
}

// Runs f with the default team set to n threads, restoring the previous size afterwards.
template <typename F>
void WithThreads(int n, F f) {
  const int old = omp_get_max_threads();
  omp_set_num_threads(n);
  f();
  omp_set_num_threads(old);
}
