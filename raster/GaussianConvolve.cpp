#include <algorithm>
#include <vector>

#include "raster/FilterKernels.h"
#include "raster/GaussianConvolution.h"

// The Gaussian is separable, kernel(i, j) = w[i] * w[j] up to a constant, so each interior
// output row is a vertical weighted sum of n input rows followed by a horizontal weighted sum
// of that row: 2n multiplications a pixel instead of n^2, and no image-sized temporary. Every
// output pixel is computed by one thread in a fixed order, so the thread count cannot change
// a single byte.
void GaussianConvolve(const CArray2D<uint8_t>& in, int n, double sigma, CArray2D<uint8_t>& out) {
  const int half = n / 2;
  const int rows = in.GetRows();
  const int cols = in.GetCols();
  if (n < 1 || !(sigma > 0.0) || in.IsEmpty() || half >= rows - half || half >= cols - half) {
    out = in;
    return;
  }
  // Only the border band keeps the input: copying the whole matrix first would be a
  // one-thread pass as long as the convolution itself once that runs on every thread.
  out.Resize(rows, cols);
  CArray2D<double> weightRow;
  const double weightSum = GaussianWeights1D(weightRow, n, sigma);
  const double* w = weightRow.Row(0);
  const double scale = 1.0 / (weightSum * weightSum);
  const int firstRow = half;
  const int endRow = rows - half;
  const int endCol = cols - half;

#pragma omp parallel default(none) shared(in, out, w) \
    firstprivate(n, half, cols, scale, firstRow, endRow, endCol)
  {
    std::vector<double> column(static_cast<size_t>(cols));
#pragma omp for schedule(static)
    for (int y = firstRow; y < endRow; ++y) {
      std::fill(column.begin(), column.end(), 0.0);
      for (int i = 0; i < n; ++i) {
        const uint8_t* src = in.Row(y - half + i);
        const double wi = w[i];
        for (int x = 0; x < cols; ++x) {
          column[static_cast<size_t>(x)] += wi * src[x];
        }
      }
      const uint8_t* own = in.Row(y);
      uint8_t* dst = out.Row(y);
      std::copy(own, own + half, dst);
      std::copy(own + endCol, own + cols, dst + endCol);
      for (int x = half; x < endCol; ++x) {
        const double* c = column.data() + (x - half);
        double acc = 0.0;
        for (int j = 0; j < n; ++j) {
          acc += w[j] * c[j];
        }
        const double value = acc * scale + 0.5;
        dst[x] = static_cast<uint8_t>(std::min(255.0, std::max(0.0, value)));
      }
    }
  }
  for (int y = 0; y < firstRow; ++y) {
    std::copy(in.Row(y), in.Row(y) + cols, out.Row(y));
  }
  for (int y = endRow; y < rows; ++y) {
    std::copy(in.Row(y), in.Row(y) + cols, out.Row(y));
  }
}
