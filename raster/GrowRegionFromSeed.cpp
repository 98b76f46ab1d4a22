/*
 * Flood-fills from a seed pixel, writing the colour of every reached pixel into a copy of the
 * image whose pixels were first cleared to zero. A neighbour joins when its colour lies within
 * tolerance of the pixel it is reached from, not of the seed, so colours may drift step by step
 * along a chain. A byte mask of w*h cells records pixels already taken, and a stack of flat
 * indices drives the traversal.
 */
#include "raster/GrowRegionFromSeed.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Squared distance, compared with tolerance squared so no square root is needed. Example:
// (10,20,30) against (13,24,30) gives 9+16+0 = 25, within tolerance 5.
int64_t DistanceSq(const RGBQUAD& a, const RGBQUAD& b) {
  const int64_t db = a.rgbBlue - b.rgbBlue;
  const int64_t dg = a.rgbGreen - b.rgbGreen;
  const int64_t dr = a.rgbRed - b.rgbRed;
  return db * db + dg * dg + dr * dr;
}

}  // namespace

bool GrowRegionFromSeed(const CxRaster& image, int seedX, int seedY, int tolerance, CxRaster& output) {
  // The output is zeroed before any image pixel is read, so the two must be distinct objects.
  if (!image.IsValid() || &image == &output) {
    return false;
  }
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h) {
    return false;
  }
  output.Copy(image, true, true, true);
  if (!output.IsValid()) {
    return false;
  }
  for (int y = 0; y < h; ++y) {
    std::memset(output.GetBits(static_cast<DWORD>(y)), 0, static_cast<size_t>(output.GetRowStride()));
  }
  // A negative tolerance gives -1, which no squared distance (never below 0) can meet, so only the
  // seed is kept. Tolerance 0 joins identical colours only.
  const int64_t limit = tolerance < 0 ? -1 : static_cast<int64_t>(tolerance) * tolerance;
  // The region is the closure of "a marked pixel's neighbour within tolerance of it": the
  // order of visiting does not change it, so a plain work list replaces the wave sweeps.
  std::vector<uint8_t> marked(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  std::vector<int64_t> work;
  auto at = [w](int x, int y) { return static_cast<int64_t>(y) * w + x; };
  // Pixels are marked when pushed, not when popped, so each is pushed at most once and the stack
  // never exceeds w*h entries.
  marked[static_cast<size_t>(at(seedX, seedY))] = 1;
  output.SetPixelColor(seedX, seedY, image.GetPixelColor(seedX, seedY, true), false);
  work.push_back(at(seedX, seedY));
  static const int kDx[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  static const int kDy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
  while (!work.empty()) {
    const int64_t cell = work.back();
    work.pop_back();
    // Decodes cell = y*w + x; with w = 10, cell 23 gives x = 3, y = 2.
    const int x = static_cast<int>(cell % w);
    const int y = static_cast<int>(cell / w);
    const RGBQUAD here = image.GetPixelColor(x, y, true);
    for (int k = 0; k < 8; ++k) {
      const int nx = x + kDx[k];
      const int ny = y + kDy[k];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || marked[static_cast<size_t>(at(nx, ny))]) {
        continue;
      }
      const RGBQUAD there = image.GetPixelColor(nx, ny, true);
      if (DistanceSq(here, there) > limit) {
        continue;
      }
      marked[static_cast<size_t>(at(nx, ny))] = 1;
      output.SetPixelColor(nx, ny, there, false);
      work.push_back(at(nx, ny));
    }
  }
  return true;
}
