/*
 * Averages each label's pixel colours with rounding to nearest and packs the result as blue *
 * 65536 + green * 256 + red. colors is indexed by label and sized MaxLabel + 1. Negative labels
 * are skipped, and labels without pixels stay 0.
 */
#include "raster/MaxLabel.h"
#include "raster/SegmentImage.h"

void RegionMeanColors(const CxRaster& image, const CArray2D<int>& labels,
                      std::vector<uint32_t>& colors) {
  // On a size mismatch colors is left as it was.
  if (!image.IsValid() || labels.IsEmpty() || image.GetWidth() != labels.GetCols() ||
      image.GetHeight() != labels.GetRows()) {
    return;
  }
  const size_t n = static_cast<size_t>(MaxLabel(labels)) + 1;
  std::vector<double> red(n), green(n), blue(n);
  std::vector<long long> count(n);
  for (int y = 0; y < labels.GetRows(); ++y) {
    const int* row = labels.Row(y);
    for (int x = 0; x < labels.GetCols(); ++x) {
      if (row[x] < 0) {
        continue;
      }
      const size_t l = static_cast<size_t>(row[x]);
      const RGBQUAD c = image.GetPixelColorUnchecked(x, y, false);
      red[l] += c.rgbRed;
      green[l] += c.rgbGreen;
      blue[l] += c.rgbBlue;
      ++count[l];
    }
  }
  colors.assign(n, 0u);
  for (size_t l = 0; l < n; ++l) {
    if (count[l] == 0) {
      continue;
    }
    const double k = static_cast<double>(count[l]);
    // Adding 0.5 rounds to nearest: reds 10 and 13 average 11.5, which gives 12.
    const uint32_t r = static_cast<uint32_t>(red[l] / k + 0.5);
    const uint32_t g = static_cast<uint32_t>(green[l] / k + 0.5);
    const uint32_t b = static_cast<uint32_t>(blue[l] / k + 0.5);
    // Example: r 1, g 2, b 3 packs to 0x030201.
    colors[l] = b * 65536u + g * 256u + r;
  }
}
