/*
 * Merges the regions of a label map and, for an 8-bit target, repaints them. It first builds
 * per-region statistics from the source image. Then it runs two RegionMerge calls: one joins
 * touching regions of equal colour, the next joins contacts whose smaller region has at most
 * minimumSize pixels. Finally each pixel gets the palette entry nearest its region's mean colour.
 * labels is rewritten in place, and both rasters must match its size.
 */
#include "raster/RegionMerge.h"

namespace {

bool SameSize(const CxRaster& image, const CArray2D<int>& labels) {
  return image.IsValid() && image.GetWidth() == labels.GetCols() &&
         image.GetHeight() == labels.GetRows();
}

// Linear search for the first entry with the smallest squared distance, so ties keep the lower
// index.
int NearestEntry(const std::vector<RGBQUAD>& palette, const RGBQUAD& colour) {
  double best = 1e100;
  int bestIndex = 0;
  for (size_t i = 0; i < palette.size(); ++i) {
    const double d = SquaredColorDistance(palette[i], colour);
    if (d < best) {
      best = d;
      bestIndex = static_cast<int>(i);
    }
  }
  return bestIndex;
}

}  // namespace

void MergeSmallRegions(const CxRaster& source, CxRaster& target, CArray2D<int>& labels,
                       int largest, int minimumSize, const std::vector<RGBQUAD>& palette) {
  if (labels.IsEmpty() || largest < 0 || !SameSize(source, labels) || !SameSize(target, labels)) {
    return;
  }
  std::vector<RegionStats> stats;
  RegionStatsFromImage(source, labels, largest, stats);
  // In this mode RegionMerge also adds diagonal contacts when target is an 8-bit raster of the
  // labels' size.
  RegionMerge(target, labels, stats, MergeEqualColors, 0.0, minimumSize, 1e10, nullptr);
  RegionMerge(target, labels, stats, MergeSmallerRegion, 0.0, minimumSize, 1e10, nullptr);
  if (palette.empty() || target.GetBpp() != 8) {
    return;  // nothing to map the regions to
  }
  // RegionMerge may have added entries for labels beyond largest.
  std::vector<BYTE> indexOf(stats.size());
  for (size_t l = 0; l < stats.size(); ++l) {
    // Every label, merged or not, gets an entry; only labels still present in the map are painted
    // below.
    indexOf[l] = static_cast<BYTE>(NearestEntry(palette, stats[l].MeanColor()));
  }
  for (int y = 0; y < labels.GetRows(); ++y) {
    const int* row = labels.Row(y);
    for (int x = 0; x < labels.GetCols(); ++x) {
      const int l = row[x];
      if (l >= 0 && static_cast<size_t>(l) < indexOf.size()) {
        target.SetPixelIndexUnchecked(x, y, indexOf[static_cast<size_t>(l)]);
      }
    }
  }
}
