// Perona-Malik diffusion of float rasters and images.
#include "raster/AnisotropicDiffusion.h"

#include <algorithm>
#include <cmath>

namespace {

// The weight of one neighbour difference d. Both forms are 1 at d = 0 and fall toward 0 as |d|
// grows past kappa; for example, the rational form at d = kappa gives 0.5. Any type other than
// exponential takes the rational form. kappa must not be 0, which AnisotropicDiffusion checks
// before any step.
double Conductance(double d, double kappa, int type) {
  const double q = d / kappa;
  return type == DiffusionExponential ? std::exp(-(q * q)) : 1.0 / (q * q + 1.0);
}

void DiffusionStep(CArray2D<float>& raster, double kappa, double lambda, int type) {
  const int rows = raster.GetRows(), cols = raster.GetCols();
  // All four differences are read from this padded copy, not from the raster being written.
  // Updates inside one step therefore never see values already changed in the same step. The
  // one-element frame holds the neighbours outside the raster.
  CArray2D<float> padded(rows + 2, cols + 2);
  for (int r = 0; r < rows; ++r) std::copy(raster.Row(r), raster.Row(r) + cols, padded.Row(r + 1) + 1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double v = padded(r + 1, c + 1);
      const double dN = padded(r, c + 1) - v, dS = padded(r + 2, c + 1) - v;
      const double dW = padded(r + 1, c) - v, dE = padded(r + 1, c + 2) - v;
      const double flow = Conductance(dS, kappa, type) * dS + Conductance(dN, kappa, type) * dN +
                          Conductance(dE, kappa, type) * dE + Conductance(dW, kappa, type) * dW;
      // One explicit step: the old value plus lambda times the sum of weighted differences. A
      // large lambda can overshoot, and the caller clamps when it writes bytes back.
      raster(r, c) = static_cast<float>(v + lambda * flow);
    }
}

}  // namespace

void AnisotropicDiffusion(CArray2D<float>& raster, int iterations, double kappa, double lambda, int type) {
  // The form !(kappa > 0.0) also rejects a NaN kappa. A zero or negative iteration count runs no
  // step.
  if (raster.IsEmpty() || !(kappa > 0.0)) return;
  if (type != DiffusionExponential && type != DiffusionRational) return;
  for (int i = 0; i < iterations; ++i) DiffusionStep(raster, kappa, lambda, type);
}

void DiffuseGrayImage(CxRaster& image, int iterations, double kappa, double lambda, int type) {
  if (!image.IsValid() || image.GetBpp() != 8) return;
  const LONG width = image.GetWidth(), height = image.GetHeight();
  CArray2D<float> grey(height, width);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) grey(y, x) = image.GetPixelGray(x, y);
  AnisotropicDiffusion(grey, iterations, kappa, lambda, type);
  // The grey palette is set before the levels are written back, so both the index shortcut and the
  // colour search below work against it.
  image.SetGrayPalette();
  // When the nearest-entry search sees all 256 entries of the grey palette, grey v is entry v,
  // so the search per pixel can be skipped.
  const DWORD important = image.GetImportantColors();
  const bool levelIsIndex = image.GetColorCount() == 256 && (important == 0 || important >= 256);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      // Rounds to the nearest level and clamps, because diffusion can leave the 0..255 range. For
      // example, 254.6 becomes 255 and -0.3 becomes 0.
      const double v = std::min(255.0, std::max(0.0, std::floor(double(grey(y, x)) + 0.5)));
      const BYTE b = static_cast<BYTE>(v);
      if (levelIsIndex)
        image.SetPixelIndexUnchecked(x, y, b);
      else
        image.SetPixelColorUnchecked(x, y, RGBQUAD{b, b, b, 0}, false);
    }
}

void DiffuseImage(CxRaster& image, int iterations, double kappa, double lambda, int type) {
  if (!image.IsValid() || image.GetBpp() < 8) return;
  // A grey palette or grey image is diffused as a single channel, with no split.
  if (image.IsGrayScale()) {
    DiffuseGrayImage(image, iterations, kappa, lambda, type);
    return;
  }
  CxRaster red, green, blue;
  // If the split fails, the image is left untouched.
  if (!image.SplitRgb(&red, &green, &blue)) return;
  DiffuseGrayImage(red, iterations, kappa, lambda, type);
  DiffuseGrayImage(green, iterations, kappa, lambda, type);
  DiffuseGrayImage(blue, iterations, kappa, lambda, type);
  // Rebuilds the image from the three separately diffused channel images.
  image.Combine(&red, &green, &blue, nullptr, 0);
}
