#include <QVector>

#include "raster/GaussianConvolution.h"
#include "raster/ImageToByteMatrix.h"

namespace {

bool HasGreyTable(const QImage& image) {
  for (const QRgb entry : image.colorTable()) {
    if (qRed(entry) != qGreen(entry) || qGreen(entry) != qBlue(entry)) {
      return false;
    }
  }
  return true;
}

// Formats whose stored words are the QRgb values that pixel() and setPixel() exchange (for
// opaque colours): these rows are read and written directly.
bool HasDirectPixels(const QImage& image) {
  return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

void BlurGrey(QImage& image, int n, double sigma) {
  const int dpmX = image.dotsPerMeterX();
  const int dpmY = image.dotsPerMeterY();
  CArray2D<uint8_t> grey;
  ImageToByteMatrix(image, grey);
  CArray2D<uint8_t> smoothed;
  GaussianConvolve(grey, n, sigma, smoothed);
  ByteMatrixToImage(smoothed, image);
  image.setDotsPerMeterX(dpmX);
  image.setDotsPerMeterY(dpmY);
}

void BlurChannels(QImage& image, int n, double sigma) {
  const int w = image.width();
  const int h = image.height();
  CArray2D<uint8_t> channel[3];
  for (auto& c : channel) {
    c.Resize(h, w);
  }
  const bool direct = HasDirectPixels(image);
  const QImage& source = image;  // const: reading rows must not detach on several threads
  // Rows are independent; the images that need pixel() and setPixel() stay on one thread.
#pragma omp parallel for schedule(static) if (direct)
  for (int y = 0; y < h; ++y) {
    uint8_t* r = channel[0].Row(y);
    uint8_t* g = channel[1].Row(y);
    uint8_t* b = channel[2].Row(y);
    const QRgb* line = direct ? reinterpret_cast<const QRgb*>(source.constScanLine(y)) : nullptr;
    for (int x = 0; x < w; ++x) {
      const QRgb colour = direct ? line[x] : source.pixel(x, y);
      r[x] = static_cast<uint8_t>(qRed(colour));
      g[x] = static_cast<uint8_t>(qGreen(colour));
      b[x] = static_cast<uint8_t>(qBlue(colour));
    }
  }
  CArray2D<uint8_t> smoothed[3];
  for (int c = 0; c < 3; ++c) {
    GaussianConvolve(channel[c], n, sigma, smoothed[c]);
    channel[c] = CArray2D<uint8_t>();  // give the memory back before the next channel
  }
  // bits() detaches once here; scanLine() on every thread would count a detach each time.
  uchar* const bits = direct ? image.bits() : nullptr;
  const qsizetype stride = image.bytesPerLine();
#pragma omp parallel for schedule(static) if (direct)
  for (int y = 0; y < h; ++y) {
    const uint8_t* r = smoothed[0].Row(y);
    const uint8_t* g = smoothed[1].Row(y);
    const uint8_t* b = smoothed[2].Row(y);
    QRgb* line = direct ? reinterpret_cast<QRgb*>(bits + y * stride) : nullptr;
    for (int x = 0; x < w; ++x) {
      const QRgb colour = 0xFF000000u | (static_cast<QRgb>(r[x]) << 16) |
                          (static_cast<QRgb>(g[x]) << 8) | b[x];
      if (direct) {
        line[x] = colour;
      } else {
        image.setPixel(x, y, colour);
      }
    }
  }
}

}  // namespace

void GaussianBlurQImage(QImage& image, int n, double sigma) {
  if (image.isNull() || image.depth() == 1) {
    return;
  }
  if (image.depth() == 8) {
    if (HasGreyTable(image)) {
      BlurGrey(image, n, sigma);
      return;
    }
    // Smoothed colours are not in the table; an indexed setter would take them for indices.
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  BlurChannels(image, n, sigma);
}
