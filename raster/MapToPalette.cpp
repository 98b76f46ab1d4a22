// Nearest-palette mapping with optional smart-blur remap, edge correction and small-region
// merging.
#include "raster/MapToPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/CVecEngine.h"
#include "platform/FormatString.h"
#include "imagecore/ImageFormat.h"
#include "imagecore/CArray2D.h"
#include "raster/ClusterColors.h"
#include "raster/CorrectEdgeColors.h"
#include "raster/RegionMerge.h"
#include "raster/SmartBlur.h"

namespace {

// Both BuildPaletteGrid and FindNearestInGrid take this value, so they must agree.
constexpr int kGridLevels = 16;

bool HasPixels(const CxRaster& image) {
  return image.IsValid() && image.GetWidth() > 0 && image.GetHeight() > 0;
}

// Writes indices unchecked: the destination must already be an 8-bit image of the source's size,
// as MapToPalette creates it.
void MapPixels(const CxRaster& source, CxRaster& destination, const PaletteGrid& grid,
               const std::vector<RGBQUAD>& palette) {
  for (LONG y = 0; y < source.GetHeight(); ++y)
    for (LONG x = 0; x < source.GetWidth(); ++x) {
      const int index = FindNearestInGrid(grid, kGridLevels, palette, source.GetPixelColorRgb(x, y));
      destination.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(index));
    }
}

// Copies the indices into a class matrix (row y, column x), labels its connected regions, then
// merges those below minRegion pixels.
void MergeRegionsBelow(CxRaster& destination, int minRegion, const std::vector<RGBQUAD>& palette) {
  const LONG width = destination.GetWidth(), height = destination.GetHeight();
  CArray2D<BYTE> classes(height, width);
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = classes.Row(y);
    for (LONG x = 0; x < width; ++x) row[x] = destination.GetPixelIndexUnchecked(x, y);
  }
  CArray2D<int> labels;
  {
    CVecEngine engine;
    engine.LabelRegions(classes, static_cast<int>(palette.size()), labels, nullptr);
  }
  if (labels.IsEmpty()) return;
  // The largest label value is passed to MergeSmallRegions as the region count.
  const int largest = *std::max_element(labels.Data(), labels.Data() + labels.Size());
  MergeSmallRegions(destination, destination, labels, largest, minRegion, palette);
}

}  // namespace

void MapToPalette(CxRaster& source, CxRaster& destination, const std::vector<RGBQUAD>& palette,
                  int flags, int /*unused*/, int minRegion, std::string& log) {
  // Returns before the destination or the log is touched.
  if (palette.empty() || !HasPixels(source)) return;
  // An 8-bit image holds at most 256 indices; further entries could never be written.
  const std::vector<RGBQUAD> used(palette.begin(),
                                  palette.begin() + std::min<size_t>(palette.size(), 256));
  PaletteGrid grid;
  BuildPaletteGrid(used, kGridLevels, grid);

  const LONG width = source.GetWidth(), height = source.GetHeight();
  if (!destination.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8)) return;
  destination.SetXDpi(source.GetXDpi());
  destination.SetYDpi(source.GetYDpi());
  // All 256 entries are blackened first so entries past the palette keep no older colours.
  for (DWORD i = 0; i < 256; ++i) destination.SetPaletteColor(i, 0, 0, 0, 0);
  for (size_t i = 0; i < used.size(); ++i)
    destination.SetPaletteColor(static_cast<DWORD>(i), used[i].rgbRed, used[i].rgbGreen, used[i].rgbBlue, 0);
  MapPixels(source, destination, grid, used);

  if (flags & MapSmartBlurAndRemap) {
    // The RMSE measures the first mapping against the source before blurring.
    log += FormatString("RMSE before Adaptive SmartBlur = %.2lf\n", ComputeRmse(source, destination));
    // The blur changes the source in place, so the second mapping uses the blurred colours and the
    // caller's source stays altered.
    AdaptiveSmartBlur(source, destination, 3);
    MapPixels(source, destination, grid, used);
  }
  // Runs after any remap so it corrects the final indices, before regions are merged.
  if (flags & MapCorrectEdges) CorrectEdgeColors(destination, source, used);
  if (minRegion > 0) MergeRegionsBelow(destination, minRegion, used);
}

// Example: two pixels with squared distances 9 and 16 give sqrt(25 / 2) ≈ 3.54.
double ComputeRmse(const CxRaster& a, const CxRaster& b) {
  if (!HasPixels(a) || !HasPixels(b) || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
    return 0.0;
  double sum = 0.0;
  for (LONG y = 0; y < a.GetHeight(); ++y)
    for (LONG x = 0; x < a.GetWidth(); ++x)
      sum += ColorDistanceSquared(a.GetPixelColorRgb(x, y), b.GetPixelColorRgb(x, y));
  // Doubles keep width times height from overflowing an integer.
  const double pixels = double(a.GetWidth()) * double(a.GetHeight());
  return std::sqrt(sum / pixels);
}

bool WriteErrorImage(const CxRaster& a, const CxRaster& b, const char* path) {
  if (!path || !HasPixels(a) || !HasPixels(b) || a.GetWidth() != b.GetWidth() ||
      a.GetHeight() != b.GetHeight())
    return false;
  CxRaster error;
  if (!error.Create(static_cast<DWORD>(a.GetWidth()), static_cast<DWORD>(a.GetHeight()), 8)) return false;
  error.SetGrayPalette();
  for (LONG y = 0; y < a.GetHeight(); ++y)
    for (LONG x = 0; x < a.GetWidth(); ++x) {
      const double d = std::sqrt(double(ColorDistanceSquared(a.GetPixelColorRgb(x, y), b.GetPixelColorRgb(x, y))));
      // Rounds half up and caps: 3.54 becomes 4, and distances up to about 441.7 (full RGB
      // diagonal) clamp to 255.
      error.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(std::min(255.0, std::floor(d + 0.5))));
    }
  return error.Save(path, FormatBmp);
}

void ReduceColors(CxRaster& source, CxRaster& destination, int count, int maxIterations,
                  int flags, int unused, int minRegion, std::vector<RGBQUAD>& palette,
                  std::string& log) {
  // Returns before clustering, so the palette, destination and log are left as they were.
  if (count < 1) return;
  ClusterColors(source, count, maxIterations, palette, log);
  MapToPalette(source, destination, palette, flags, unused, minRegion, log);
}
