/*
 * Computes Otsu's threshold from a 256-bin grey histogram. It accumulates class weight omega and
 * first moment mu, then picks the level with the largest between-class variance.
 */
#include "raster/OtsuThreshold.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/CGreyRowReader.h"

int OtsuThreshold(const CxRaster& source) {
  if (!source.IsValid()) {
    return 128;
  }
  const CGreyRowReader reader(source);
  const int w = reader.Width();
  std::vector<BYTE> row(static_cast<size_t>(w));
  uint64_t histogram[256] = {};
  for (int y = 0; y < reader.Height(); ++y) {
    reader.Read(y, row.data());
    for (int x = 0; x < w; ++x) {
      ++histogram[row[x]];
    }
  }
  const double total = static_cast<double>(w) * reader.Height();
  if (total <= 0.0) {
    return 128;
  }
  double omega[256];
  double mu[256];
  double o = 0.0;
  double m = 0.0;
  for (int i = 0; i < 256; ++i) {
    const double p = static_cast<double>(histogram[i]) / total;
    o += p;
    // Weighting by i + 1 shifts every mean by one, but the shift cancels in muTotal * omega - mu.
    m += (i + 1) * p;
    omega[i] = o;
    mu[i] = m;
  }
  const double muTotal = mu[255];
  double best = -1e100;
  int first = 0;
  int last = 0;
  for (int i = 0; i < 256; ++i) {
    const double num = muTotal * omega[i] - mu[i];
    // Where omega is exactly 0 or 1, num is 0 too and 0/0 gives NaN, so those levels are skipped.
    const double sigma = num * num / (omega[i] * (1.0 - omega[i]));
    if (std::isnan(sigma)) {
      continue;
    }
    if (sigma > best) {
      best = sigma;
      first = i;
      last = i;
    } else if (sigma == best) {
      last = i;
    }
  }
  // For example, equal maxima at 100 and 103 give 101. One grey level leaves every sigma NaN,
  // hence 128.
  return best == -1e100 ? 128 : (first + last) / 2;
}
