// Bilateral filtering of byte rasters and images.
#include "raster/BilateralFilter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster/FilterKernels.h"
#include "imagecore/ImageToGrayMatrix.h"

void BilateralFilter(const CArray2D<uint8_t>& source, int window, double sigmaSpace,
                     double sigmaRange, CArray2D<uint8_t>& destination) {
  // The copy comes first. Every early return, and the border band of window / 2 that the loops
  // never visit, therefore leave destination equal to source.
  destination = source;
  if (window < 1 || !(sigmaRange > 0.0) || source.IsEmpty()) return;
  // A window wider than the raster leaves no interior element: return before the kernel, whose
  // window x window doubles would otherwise be allocated for nothing (or not at all).
  const int h = window / 2;
  // For example, window 5 gives h = 2, and a raster of 4 rows fails 2 < 4 - 2, so it only copies.
  if (h >= source.GetRows() - h || h >= source.GetCols() - h) return;
  CArray2D<double> kernel;
  // This is the spatial part of the weight: window x window Gaussian values indexed by offset
  // inside the window.
  GaussianKernel(kernel, window, sigmaSpace);
  const double twoPi = 6.283185307179586;
  std::vector<double> range(256);
  // The range weight depends only on the absolute difference 0..255, so it is tabulated once. The
  // normalising factor cancels in sum / weights.
  for (int i = 0; i < 256; ++i)
    range[static_cast<size_t>(i)] =
        std::exp(-double(i) * i / (2.0 * sigmaRange * sigmaRange)) / (std::sqrt(twoPi) * sigmaRange);
  const int rows = source.GetRows(), cols = source.GetCols();
  for (int row = h; row < rows - h; ++row)
    for (int col = h; col < cols - h; ++col) {
      const int p = source(row, col);
      double sum = 0.0, weights = 0.0;
      for (int i = 0; i < window; ++i) {
        const int rr = row - h + i;
        if (rr >= rows) break;
        for (int j = 0; j < window; ++j) {
          const int cc = col - h + j;
          if (cc >= cols) break;
          const int q = source(rr, cc);
          // The full weight is the spatial weight times the range weight, so neighbours far from
          // the centre value contribute little even when they are close in space.
          const double w = kernel(i, j) * range[static_cast<size_t>(std::abs(q - p))];
          sum += w * q;
          weights += w;
        }
      }
      // Rounds the weighted mean to nearest; for example, 100.6 stores 101.
      if (weights > 0.0) destination(row, col) = static_cast<uint8_t>(sum / weights + 0.5);
    }
}

void BilateralFilterImage(CxRaster& image, int window, double sigmaSpace, double sigmaRange) {
  // 1-bit images are returned unchanged.
  if (!image.IsValid() || image.GetBpp() == 1) return;
  // Grey 8-bit images go through one byte matrix and are written back as grey.
  if (image.GetBpp() == 8 && image.IsGrayScale()) {
    CArray2D<uint8_t> grey, filtered;
    if (!ImageToGrayMatrix(image, grey)) return;
    BilateralFilter(grey, window, sigmaSpace, sigmaRange, filtered);
    GrayMatrixToImage(filtered, image);
    return;
  }
  const LONG width = image.GetWidth(), height = image.GetHeight();
  CArray2D<uint8_t> r(height, width), g(height, width), b(height, width);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      // Every other depth is split into three byte rasters of its pixel colours.
      const RGBQUAD c = image.GetPixelColorRgb(x, y);
      r(y, x) = c.rgbRed;
      g(y, x) = c.rgbGreen;
      b(y, x) = c.rgbBlue;
    }
  CArray2D<uint8_t> fr, fg, fb;
  BilateralFilter(r, window, sigmaSpace, sigmaRange, fr);
  BilateralFilter(g, window, sigmaSpace, sigmaRange, fg);
  BilateralFilter(b, window, sigmaSpace, sigmaRange, fb);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      image.SetPixelColorUnchecked(x, y, RGBQUAD{fb(y, x), fg(y, x), fr(y, x), 0}, false);
}
