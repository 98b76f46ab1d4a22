#pragma once
// Square Gaussian kernels for the smoothing filters.
#include "imagecore/CArray2D.h"

// Resizes kernel to n x n and fills element (i, j) with exp(-r^2 / (2 sigma^2)) /
// (sqrt(2 pi) sigma), r being the distance of (i, j) from (n / 2, n / 2). Returns the sum of
// all elements, by which a convolution divides; 0 (and an empty kernel) for n < 1.
// A sigma of 0 or less (or not a number) has no spread: the kernel is 1 at its centre and 0
// elsewhere, so a convolution with it changes nothing.
double GaussianKernel(CArray2D<double>& kernel, int n, double sigma);

// The one-dimensional factor of the same kernel: weights[i] = exp(-(n/2 - i)^2 / (2 sigma^2)),
// so that kernel(i, j) = weights[i] * weights[j] / (sqrt(2 pi) sigma). Returns the sum of the
// weights (0 for n < 1). sigma <= 0 gives the centre weight 1 and the others 0.
double GaussianWeights1D(CArray2D<double>& weights, int n, double sigma);
