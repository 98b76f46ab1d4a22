/*
 * Smooths a raster in place with the Gaussian convolution. 8-bit grey images go through one grey
 * matrix. Other images deeper than 1 bit are split into red, green and blue byte planes, which are
 * convolved one after another and written back. Invalid, empty or 1-bit images stay unchanged.
 */
#include "raster/GaussianConvolution.h"
#include "imagecore/ImageToGrayMatrix.h"

namespace {

void SmoothChannels(CxRaster& image, int n, double sigma) {
  const LONG w = image.GetWidth();
  const LONG h = image.GetHeight();
  CArray2D<uint8_t> channel[3];
  for (auto& c : channel) {
    c.Resize(static_cast<int32_t>(h), static_cast<int32_t>(w));
  }
  for (LONG y = 0; y < h; ++y) {
    uint8_t* r = channel[0].Row(y);
    uint8_t* g = channel[1].Row(y);
    uint8_t* b = channel[2].Row(y);
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD colour = image.GetPixelColorUnchecked(x, y, false);
      r[x] = colour.rgbRed;
      g[x] = colour.rgbGreen;
      b[x] = colour.rgbBlue;
    }
  }
  CArray2D<uint8_t> smoothed[3];
  for (int c = 0; c < 3; ++c) {
    GaussianConvolve(channel[c], n, sigma, smoothed[c]);
    // Releases each input plane as soon as it is smoothed, so fewer full-size planes are held at
    // once.
    channel[c] = CArray2D<uint8_t>();
  }
  for (LONG y = 0; y < h; ++y) {
    const uint8_t* r = smoothed[0].Row(y);
    const uint8_t* g = smoothed[1].Row(y);
    const uint8_t* b = smoothed[2].Row(y);
    for (LONG x = 0; x < w; ++x) {
      RGBQUAD colour{};
      colour.rgbRed = r[x];
      colour.rgbGreen = g[x];
      colour.rgbBlue = b[x];
      // The reserved byte stays 0; only red, green and blue come from the smoothed planes.
      image.SetPixelColorUnchecked(x, y, colour, false);
    }
  }
}

}  // namespace

void GaussianSmooth(CxRaster& image, int n, double sigma) {
  if (!image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0 ||
      image.GetBpp() == 1) {
    return;
  }
  if (image.GetBpp() == 8 && image.IsGrayScale()) {
    CArray2D<uint8_t> grey;
    // If the grey matrix cannot be produced, the image is left as it was.
    if (!ImageToGrayMatrix(image, grey)) {
      return;
    }
    CArray2D<uint8_t> smoothed;
    GaussianConvolve(grey, n, sigma, smoothed);
    GrayMatrixToImage(smoothed, image);
    return;
  }
  SmoothChannels(image, n, sigma);
}
