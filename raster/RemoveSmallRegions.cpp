/*
 * Dissolves small regions by setting their interior pixels to label 0. Repeated scans then give
 * each 0 pixel the label of its most colour-similar labelled 4-neighbour and paint target with
 * that label's palette index. Each scan reads the previous labels and writes into a copy, so
 * growth advances one pixel ring per scan whatever the scan order.
 */
#include "raster/RegionMerge.h"

#include "raster/MaxLabel.h"

namespace {

bool SameSize(const CxRaster& image, const CArray2D<int>& labels) {
  return image.IsValid() && image.GetWidth() == labels.GetCols() &&
         image.GetHeight() == labels.GetRows();
}

constexpr int kNeighbours[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};

}  // namespace

void RemoveSmallRegions(const CxRaster& source, CxRaster& target, CArray2D<int>& labels,
                        int largest, int minimumSize) {
  const int h = labels.GetRows();
  const int w = labels.GetCols();
  if (labels.IsEmpty() || largest < 0 || !SameSize(source, labels) || !SameSize(target, labels)) {
    return;
  }
  const int top = std::max(largest, MaxLabel(labels));
  std::vector<RegionStats> stats;
  RegionStatsFromImage(source, labels, top, stats);

  long long pending = 0;
  // Only interior pixels are cleared. The frame keeps its labels, so the neighbour reads below
  // stay inside the matrix.
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const int l = labels(y, x);
      if (l >= 0 && stats[static_cast<size_t>(l)].count <= minimumSize) {
        labels(y, x) = 0;
        ++pending;
      }
    }
  }
  // The last pixel in scan order that carries a label decides its entry. Growth only looks up
  // labels above 0, so the overwritten entry 0 is never read.
  std::vector<BYTE> indexOf(static_cast<size_t>(top) + 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int l = labels(y, x);
      if (l >= 0) {
        indexOf[static_cast<size_t>(l)] = target.GetPixelIndexUnchecked(x, y);
      }
    }
  }
  // Each scan labels the pending pixels next to labelled ones. A scan that reaches none ends
  // the growth: the rest has no labelled pixel to grow from.
  while (pending > 0) {
    CArray2D<int> next = labels;
    long long done = 0;
    for (int y = 1; y < h - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        if (labels(y, x) != 0) {
          continue;
        }
        const RGBQUAD own = source.GetPixelColorUnchecked(x, y, false);
        double best = 1e100;
        int bestLabel = 0;
        for (const auto& d : kNeighbours) {
          const int nx = x + d[0];
          const int ny = y + d[1];
          const int l = labels(ny, nx);
          // Label 0 is no source to grow from, so neighbours that are still pending are passed
          // over.
          if (l <= 0) {
            continue;
          }
          const double dist =
              SquaredColorDistance(source.GetPixelColorUnchecked(nx, ny, false), own);
          // Strict <: among equally close neighbours the first in kNeighbours order wins, that is
          // x - 1, y + 1, x + 1, then y - 1.
          if (dist < best) {
            best = dist;
            bestLabel = l;
          }
        }
        if (bestLabel != 0) {
          next(y, x) = bestLabel;
          target.SetPixelIndexUnchecked(x, y, indexOf[static_cast<size_t>(bestLabel)]);
          ++done;
        }
      }
    }
    labels = std::move(next);
    // A scan that labels nothing would repeat forever; pixels cut off from every labelled pixel
    // keep label 0.
    if (done == 0) {
      break;
    }
    pending -= done;
  }
}
