#include "raster/SegmentImage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "raster/GaussianConvolution.h"
#include "raster/MaxLabel.h"
#include "raster/MedianCut.h"
#include "raster/RegionMerge.h"
#include "raster/SmartBlur.h"

namespace {

// Closes the current stage; true when the caller asked to stop.
bool StageDone(CProgress* progress) {
  if (progress == nullptr) {
    return false;
  }
  progress->NextStep();
  return progress->IsStopped();
}

void StartProgress(CProgress* progress, bool reducesColours) {
  if (progress == nullptr) {
    return;
  }
  std::vector<std::string> names = {"Gaussian Smoothing", "Smart Blur"};
  if (reducesColours) {
    names.push_back("Colors Reduction");
  }
  names.insert(names.end(), {"Region Growing 1", "Region Growing 2", "Region Merging"});
  progress->Start(static_cast<int>(names.size()));
  progress->SetNames(names);
}

// Region sums weighted by 1 / sqrt(gradient + 1): pixels on edges say little about a region's
// colour.
std::vector<RegionStats> WeightedStats(const CxRaster& image, const CArray2D<int>& labels,
                                       const CArray2D<int16_t>& gradient) {
  std::vector<RegionStats> stats(static_cast<size_t>(MaxLabel(labels)) + 1);
  for (int y = 0; y < labels.GetRows(); ++y) {
    const int* lrow = labels.Row(y);
    const int16_t* grow = gradient.Row(y);
    for (int x = 0; x < labels.GetCols(); ++x) {
      const int l = lrow[x];
      if (l < 0) {
        continue;
      }
      const RGBQUAD c = image.GetPixelColorUnchecked(x, y, false);
      const float weight = 1.0f / std::sqrt(static_cast<float>(grow[x]) + 1.0f);
      RegionStats& s = stats[static_cast<size_t>(l)];
      const double wd = weight;
      s.red += c.rgbRed * wd;
      s.green += c.rgbGreen * wd;
      s.blue += c.rgbBlue * wd;
      s.weight += wd;
      s.count += 1;
    }
  }
  return stats;
}

void PaintRegions(CxRaster& image, const CArray2D<int>& labels,
                  const std::vector<RegionStats>& stats) {
  std::vector<RGBQUAD> colour(stats.size());
  for (size_t l = 0; l < stats.size(); ++l) {
    colour[l] = stats[l].MeanColor();
  }
  const int rows = labels.GetRows();
  const int cols = labels.GetCols();
  if (image.GetColorCount() == 0) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < rows; ++y) {
      const int* row = labels.Row(y);
      for (int x = 0; x < cols; ++x) {
        const size_t l = static_cast<size_t>(row[x]);
        if (l < colour.size()) {
          image.SetPixelColorUnchecked(x, y, colour[l], false);
        }
      }
    }
    return;
  }
  // A palette pixel takes the entry nearest to its region's colour: one palette search per
  // region instead of one per pixel gives the same indices.
  std::vector<BYTE> entry(colour.size());
  for (size_t l = 0; l < colour.size(); ++l) {
    entry[l] = image.NearestPaletteIndex(colour[l]);
  }
#pragma omp parallel for schedule(static)
  for (int y = 0; y < rows; ++y) {
    const int* row = labels.Row(y);
    for (int x = 0; x < cols; ++x) {
      const size_t l = static_cast<size_t>(row[x]);
      if (l < entry.size()) {
        image.SetPixelIndexUnchecked(x, y, entry[l]);
      }
    }
  }
}

}  // namespace

void SegmentImage(CxRaster& image, double sigma, int blurRadius, int colorTolerance,
                  int gradientThreshold, CArray2D<int>* labels, CProgress* progress) {
  if (!image.IsValid()) {
    return;
  }
  StartProgress(progress, image.GetBpp() > 8);
  if (sigma > 0.0) {
    GaussianSmooth(image, 7, sigma);
  }
  if (StageDone(progress)) {
    return;
  }
  if (blurRadius > 0 && colorTolerance > 0) {
    // Computed wide: 2 r + 1 overflows an int for large radii. SmartBlur leaves the image as
    // it is for any window above 255, so the window is capped just above that.
    const long long window = std::min(2LL * blurRadius + 1, 256LL);
    SmartBlur(image, static_cast<int>(window), colorTolerance);
  }
  if (StageDone(progress)) {
    return;
  }
  if (image.GetBpp() > 8) {
    CxRaster reduced;
    QuantizeMedianCut(image, reduced, 256, nullptr);
    if (reduced.IsValid()) {
      image = reduced;
    }
    if (StageDone(progress)) {
      return;
    }
  }
  CArray2D<int> localLabels;
  CArray2D<int>& regionLabels = labels != nullptr ? *labels : localLabels;
  CArray2D<int16_t> gradient;
  RegionGrowing(regionLabels, gradient, image, gradientThreshold, progress);
  if (StageDone(progress)) {
    return;
  }
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  if (regionLabels.GetRows() != h || regionLabels.GetCols() != w || gradient.GetRows() != h ||
      gradient.GetCols() != w || regionLabels.IsEmpty()) {
    // Too small to hold an interior: no regions; the image keeps what the filters made of it.
    regionLabels.Resize(h, w);
    return;
  }
  std::vector<RegionStats> stats = WeightedStats(image, regionLabels, gradient);
  RegionMerge(image, regionLabels, stats, MergeCloseColors, static_cast<double>(colorTolerance / 3),
              0, 1e10, progress);
  if (progress != nullptr && progress->IsStopped()) {
    return;
  }
  MajorityFilter(regionLabels, 3);
  PaintRegions(image, regionLabels, stats);
  if (progress != nullptr) {
    progress->NextStep();
  }
}
