/*
 * Segments an image by its palette indices. Images above 8 bits are median-cut to 256 colours, and
 * connected areas of equal index are labelled. Regions are then merged first by the caller's mode
 * and then by size, and every labelled pixel is painted with its region's mean colour. A colour
 * threshold of 0 stops after labelling and leaves the image unpainted.
 */
#include "engine/CVecEngine.h"
#include "raster/MaxLabel.h"
#include "raster/MedianCut.h"
#include "raster/RegionMerge.h"

void SegmentByPalette(CxRaster& image, int mode, double colorThreshold, int sizeThreshold,
                      CArray2D<int>& labels) {
  if (!image.IsValid()) {
    return;
  }
  if (image.GetBpp() > 8) {
    CxRaster reduced;
    QuantizeMedianCut(image, reduced, 256, nullptr);
    if (!reduced.IsValid()) {
      return;  // a failed reduction must not empty the caller's image
    }
    image = reduced;
  }
  if (image.GetBpp() != 8) {
    return;  // no palette regions to label (1- and 4-bit images, failed reduction)
  }
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  CArray2D<BYTE> indices(h, w);
  for (int y = 0; y < h; ++y) {
    BYTE* row = indices.Row(y);
    for (int x = 0; x < w; ++x) {
      row[x] = image.GetPixelIndexUnchecked(x, y);
    }
  }
  {
    CVecEngine engine;
    engine.LabelRegions(indices, 256, labels, nullptr);
  }
  // Also stops when labelling gave a matrix of another size, since the statistics pass would then
  // add nothing.
  if (colorThreshold == 0.0 || labels.GetRows() != h || labels.GetCols() != w) {
    return;
  }
  const int n = MaxLabel(labels);
  std::vector<RegionStats> stats;
  RegionStatsFromImage(image, labels, n, stats);
  RegionMerge(image, labels, stats, mode, colorThreshold, sizeThreshold, 1e10, nullptr);
  // This second merge starts from the sums the first merge accumulated in the same stats vector.
  RegionMerge(image, labels, stats, MergeEitherSmall, colorThreshold, sizeThreshold, 1e10, nullptr);
  for (int y = 0; y < h; ++y) {
    const int* row = labels.Row(y);
    for (int x = 0; x < w; ++x) {
      // A negative label converts to a huge size_t and fails the bound check, so such pixels keep
      // their colour.
      const size_t l = static_cast<size_t>(row[x]);
      if (l < stats.size()) {
        image.SetPixelColorUnchecked(x, y, stats[l].MeanColor(), false);
      }
    }
  }
}
