// Separable and adaptive tolerance means.
#include "raster/SmartBlur.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Squared RGB distance, at most 3 * 255^2 = 195075. It is compared with the squared tolerance so
// no root is needed.
inline int64_t DistanceSquared(const RGBQUAD& a, const RGBQUAD& b) {
  const int dr = int(a.rgbRed) - int(b.rgbRed);
  const int dg = int(a.rgbGreen) - int(b.rgbGreen);
  const int db = int(a.rgbBlue) - int(b.rgbBlue);
  return int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
}

// Weighted channel sums. Mean divides by weight, so at least one pixel must be added first.
struct ChannelSums {
  int64_t r = 0, g = 0, b = 0, weight = 0;
  void Add(const RGBQUAD& c, int64_t w) {
    r += int64_t(c.rgbRed) * w;
    g += int64_t(c.rgbGreen) * w;
    b += int64_t(c.rgbBlue) * w;
    weight += w;
  }
  // Integer division truncates, and the fourth byte is passed through unchanged.
  RGBQUAD Mean(BYTE fourth) const {
    return RGBQUAD{static_cast<BYTE>(b / weight), static_cast<BYTE>(g / weight),
                   static_cast<BYTE>(r / weight), fourth};
  }
};

}  // namespace

void SmartBlur(CxRaster& image, int window, int tolerance) {
  if (window < 1 || window > 255 || !image.IsValid()) return;
  const int64_t t2 = int64_t(tolerance) * tolerance;
  const int h = window / 2;
  // For window 5, h = 2 and the offsets run -2..2; for window 4, h = 2 and they run -2..1.
  const int kLow = -h, kHigh = window - h - 1;
  const LONG width = image.GetWidth(), height = image.GetHeight();
  if (width < 1 || height < 1) return;

  CxRaster work;
  if (!work.Copy(image, true, false, false)) return;
  // Counts start at 1, so pixels outside the processed band weigh as single pixels in pass two.
  // The window cap of 255 keeps every count within a byte.
  std::vector<BYTE> counts(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
  // Stopping at size - h keeps x + kHigh and y + kHigh inside the image, since kHigh is at most h.
  const LONG yEnd = height - h, xEnd = width - h;

  // Pass one reads only the image and writes only the working copy and the counts.
#pragma omp parallel for schedule(static)
  for (LONG y = h; y < yEnd; ++y) {
    BYTE* countRow = counts.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (LONG x = h; x < xEnd; ++x) {
      const RGBQUAD c = image.GetPixelColorRgb(x, y);
      ChannelSums sums;
      for (int k = kLow; k <= kHigh; ++k) {
        const RGBQUAD p = image.GetPixelColorRgb(x + k, y);
        // The centre is at distance 0 from itself and t2 is never negative, so every processed
        // pixel adds at least itself and the weight never reaches 0.
        if (DistanceSquared(p, c) <= t2) sums.Add(p, 1);
      }
      work.SetPixelColorUnchecked(x, y, sums.Mean(c.rgbReserved), false);
      // The number of accepted pixels becomes the weight this horizontal mean carries in the
      // vertical pass.
      countRow[x] = static_cast<BYTE>(sums.weight);
    }
  }

  // Pass two reads only the working copy and the counts and writes only the image.
#pragma omp parallel for schedule(static)
  for (LONG y = h; y < yEnd; ++y) {
    for (LONG x = h; x < xEnd; ++x) {
      const RGBQUAD c = work.GetPixelColorRgb(x, y);
      ChannelSums sums;
      for (int k = kLow; k <= kHigh; ++k) {
        const LONG yy = y + k;
        const RGBQUAD p = work.GetPixelColorRgb(x, yy);
        if (DistanceSquared(p, c) <= t2)
          sums.Add(p, counts[static_cast<size_t>(yy) * static_cast<size_t>(width) + x]);
      }
      if (sums.weight > 0) {
        const RGBQUAD own = image.GetPixelColorRgb(x, y);
        image.SetPixelColorUnchecked(x, y, sums.Mean(own.rgbReserved), false);
      }
    }
  }
}

// Snapshots the image first, so every window reads unblurred colours while the parallel loop
// writes the image.
void AdaptiveSmartBlur(CxRaster& image, const CxRaster& mapped, int radius) {
  if (radius < 0 || !image.IsValid() || !mapped.IsValid()) return;
  const LONG width = image.GetWidth(), height = image.GetHeight();
  if (mapped.GetWidth() != width || mapped.GetHeight() != height) return;

  std::vector<RGBQUAD> snapshot(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      snapshot[static_cast<size_t>(y) * width + x] = image.GetPixelColorRgb(x, y);

  const LONG yEnd = height - radius - 1, xEnd = width - radius - 1;
#pragma omp parallel for schedule(static)
  for (LONG y = radius; y < yEnd; ++y) {
    for (LONG x = radius; x < xEnd; ++x) {
      const RGBQUAD c = snapshot[static_cast<size_t>(y) * width + x];
      // The tolerance is the squared distance to mapped, capped at 2304 = 48^2. Where the image
      // already equals mapped, only identical colours are averaged.
      const int64_t tol = std::min<int64_t>(DistanceSquared(c, mapped.GetPixelColorRgb(x, y)), 2304);
      ChannelSums sums;
      for (LONG yy = y - radius; yy <= y + radius; ++yy) {
        const RGBQUAD* row = snapshot.data() + static_cast<size_t>(yy) * width;
        for (LONG xx = x - radius; xx <= x + radius; ++xx)
          if (DistanceSquared(row[xx], c) <= tol) sums.Add(row[xx], 1);
      }
      // A weight of 1 means only the centre passed, which would change nothing, so such pixels are
      // skipped.
      if (sums.weight > 1) image.SetPixelColorUnchecked(x, y, sums.Mean(c.rgbReserved), false);
    }
  }
}
