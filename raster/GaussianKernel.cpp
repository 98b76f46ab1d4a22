/*
 * Builds Gaussian weights, either as a one-row separable factor or as a full n x n kernel. Each
 * returns the sum by which a convolution divides. A sigma that is not positive, including NaN,
 * gives a single centre weight of 1.
 */
#include "raster/FilterKernels.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;

bool HasSpread(double sigma) { return sigma > 0.0; }  // false for NaN as well
}  // namespace

double GaussianWeights1D(CArray2D<double>& weights, int n, double sigma) {
  if (n < 1) {
    // An n below 1 gives an empty array and a sum of 0.
    weights.Resize(0, 0);
    return 0.0;
  }
  weights.Resize(1, n);
  // The centre index is n / 2: for n = 5 it is 2, and an even n such as 4 also centres at 2, right
  // of the middle.
  const int half = n / 2;
  double* w = weights.Row(0);
  if (!HasSpread(sigma)) {
    w[half] = 1.0;
    return 1.0;
  }
  const double a = 2.0 * sigma * sigma;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // For n = 5 and i = 0, d = 2, so the weight is exp(-4 / a).
    const double d = static_cast<double>(half - i);
    w[i] = std::exp(-(d * d) / a);
    sum += w[i];
  }
  return sum;
}

double GaussianKernel(CArray2D<double>& kernel, int n, double sigma) {
  if (n < 1) {
    kernel.Resize(0, 0);
    return 0.0;
  }
  kernel.Resize(n, n);
  const int half = n / 2;
  if (!HasSpread(sigma)) {
    kernel(half, half) = 1.0;
    return 1.0;
  }
  const double a = 2.0 * sigma * sigma;
  // This factor scales every element equally and cancels once a convolution divides by the
  // returned sum.
  const double b = std::sqrt(kTwoPi) * sigma;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double dy = static_cast<double>(half - i);
    for (int j = 0; j < n; ++j) {
      const double dx = static_cast<double>(half - j);
      const double r = std::sqrt(dx * dx + dy * dy);
      const double value = std::exp(-(r * r) / a) / b;
      kernel(i, j) = value;
      sum += value;
    }
  }
  return sum;
}
