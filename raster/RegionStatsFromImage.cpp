/*
 * Fills plain per-label colour sums for the region tools. Every pixel whose label lies in
 * 0..largest adds its red, green and blue bytes, a weight of 1 and a count of 1 to that label's
 * entry.
 */
#include "raster/RegionMerge.h"

void RegionStatsFromImage(const CxRaster& image, const CArray2D<int>& labels, int largest,
                          std::vector<RegionStats>& stats) {
  // A negative largest leaves no label in range, so the statistics end up empty.
  if (largest < 0) {
    stats.clear();
    return;
  }
  stats.resize(static_cast<size_t>(largest) + 1);
  if (!image.IsValid() || labels.IsEmpty() || image.GetWidth() != labels.GetCols() ||
      image.GetHeight() != labels.GetRows()) {
    return;
  }
  for (int y = 0; y < labels.GetRows(); ++y) {
    const int* row = labels.Row(y);
    for (int x = 0; x < labels.GetCols(); ++x) {
      const int l = row[x];
      if (l < 0 || l > largest) {
        continue;
      }
      const RGBQUAD c = image.GetPixelColorUnchecked(x, y, false);
      RegionStats& s = stats[static_cast<size_t>(l)];
      s.red += c.rgbRed;
      s.green += c.rgbGreen;
      s.blue += c.rgbBlue;
      s.weight += 1.0;
      s.count += 1;
    }
  }
}
