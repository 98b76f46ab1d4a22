// Symmetric-nearest-neighbour filter and its tolerance variant.
#include "raster/SymmetricSmartBlur.h"

#include <cstdint>

namespace {

inline int64_t Distance2(const RGBQUAD& a, const RGBQUAD& b) {
  const int dr = int(a.rgbRed) - int(b.rgbRed);
  const int dg = int(a.rgbGreen) - int(b.rgbGreen);
  const int db = int(a.rgbBlue) - int(b.rgbBlue);
  return int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
}

// Plain mean: Mean divides by n, so at least one pixel must be added first.
struct Sums {
  int64_t r = 0, g = 0, b = 0, n = 0;
  void Add(const RGBQUAD& c) {
    r += c.rgbRed;
    g += c.rgbGreen;
    b += c.rgbBlue;
    ++n;
  }
  RGBQUAD Mean(BYTE fourth) const {
    return RGBQUAD{BYTE(b / n), BYTE(g / n), BYTE(r / n), fourth};
  }
};

}  // namespace

// For each offset pair (d, -d), keeps the pixel closer to the centre colour (the mirrored one on a
// tie) and averages the picks. For window 3, h = 1 and nine picks are averaged.
void SymmetricNearestNeighbourFilter(const CxRaster& source, int window, CxRaster& destination) {
  if (!destination.Copy(source, true, false, false)) return;
  // The copy comes first, so an invalid window still leaves destination as a copy of source.
  if (window < 1 || !source.IsValid()) return;
  const int h = window / 2;
  const LONG width = source.GetWidth(), height = source.GetHeight();
  for (LONG y = h; y < height - h; ++y)
    for (LONG x = h; x < width - h; ++x) {
      const RGBQUAD c = source.GetPixelColorRgb(x, y);
      Sums sums;
      for (int dy = -h; dy <= h; ++dy)
        for (int dx = -h; dx <= h; ++dx) {
          const RGBQUAD p = source.GetPixelColorRgb(x + dx, y + dy);
          const RGBQUAD m = source.GetPixelColorRgb(x - dx, y - dy);
          sums.Add(Distance2(p, c) < Distance2(m, c) ? p : m);
        }
      // Divided by the pixels summed: an even window covers (window + 1)^2 of them.
      destination.SetPixelColorUnchecked(x, y, sums.Mean(c.rgbReserved), false);
    }
}

// Tolerance variant: from each symmetric pair, only a pixel within tolerance counts. Results go to
// a copy, so every window reads unfiltered colours.
void SymmetricSmartBlur(CxRaster& image, int window, int tolerance) {
  if (window < 1 || !image.IsValid()) return;
  const int64_t t2 = int64_t(tolerance) * tolerance;
  const int h = window / 2;
  // An even window gives asymmetric offsets; for window 4 they run -2..1 and the mirrored ones run
  // -1..2.
  const int low = -h, high = window - h - 1;
  const LONG width = image.GetWidth(), height = image.GetHeight();
  CxRaster copy;
  if (!copy.Copy(image, true, false, false)) return;
  for (LONG y = h; y < height - h; ++y)
    for (LONG x = h; x < width - h; ++x) {
      const RGBQUAD c = image.GetPixelColorRgb(x, y);
      Sums sums;
      for (int dy = low; dy <= high; ++dy)
        for (int dx = low; dx <= high; ++dx) {
          const RGBQUAD p = image.GetPixelColorRgb(x + dx, y + dy);
          const RGBQUAD m = image.GetPixelColorRgb(x - dx, y - dy);
          const int64_t dp = Distance2(p, c), dm = Distance2(m, c);
          // This adds the closer pixel of the pair (m on a tie) only when it lies within
          // tolerance. If p is closer but outside, m is farther still and fails as well.
          if (dp < dm && dp <= t2)
            sums.Add(p);
          else if (dm <= t2)
            sums.Add(m);
        }
      // The (0, 0) offset always lies in low..high and passes at distance 0, so n is at least 1
      // here.
      if (sums.n > 0) copy.SetPixelColorUnchecked(x, y, sums.Mean(c.rgbReserved), false);
    }
  image.Transfer(copy, false);
}
