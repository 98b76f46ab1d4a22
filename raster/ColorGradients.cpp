// Colour gradient family: one Sobel-like scheme over three channels, parameterised by the tap
// spacing and the kernel, for Qt images and raster images alike.
#include <cmath>

#include "raster/Gradients.h"

namespace {

struct Rgb {
  int r;
  int g;
  int b;
};

// Adapter that gives the gradient templates Width, Height and At over a QImage. Each At call reads
// one pixel through QImage::pixel and keeps only red, green and blue.
struct QImageSource {
  const QImage& image;
  int Width() const { return image.width(); }
  int Height() const { return image.height(); }
  Rgb At(int x, int y) const {
    const QRgb c = image.pixel(x, y);
    return Rgb{qRed(c), qGreen(c), qBlue(c)};
  }
};

struct CxRasterSource {
  const CxRaster& image;
  // An invalid raster reports 0 x 0, so ColourGradient's loops never run and out is resized to an
  // empty array.
  int Width() const { return image.IsValid() ? static_cast<int>(image.GetWidth()) : 0; }
  int Height() const { return image.IsValid() ? static_cast<int>(image.GetHeight()) : 0; }
  Rgb At(int x, int y) const {
    // The read is unchecked. ColourGradient passes only coordinates that lie at least the tap
    // reach inside the border.
    const RGBQUAD c = image.GetPixelColorUnchecked(x, y, false);
    return Rgb{c.rgbRed, c.rgbGreen, c.rgbBlue};
  }
};

// Horizontal and vertical differences of one pixel, per channel.
struct ChannelPair {
  int gx[3] = {0, 0, 0};
  int gy[3] = {0, 0, 0};

  void AddX(const Rgb& c, int weight) {
    gx[0] += weight * c.r;
    gx[1] += weight * c.g;
    gx[2] += weight * c.b;
  }
  void AddY(const Rgb& c, int weight) {
    gy[0] += weight * c.r;
    gy[1] += weight * c.g;
    gy[2] += weight * c.b;
  }
  // sqrt of the sum over the channels of gx^2 + gy^2: the channel magnitudes combined.
  double Magnitude() const {
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double x = gx[c];
      const double y = gy[c];
      sum += x * x + y * y;
    }
    return std::sqrt(sum);
  }
};

// Sobel taps spaced d pixels apart, with d = 2 for the wide variant. gx is the right column minus
// the left column and gy the lower row minus the upper row, both weighted 1, 2, 1. One channel
// reaches at most 4 * 255 = 1020.
template <typename Source>
ChannelPair SobelAt(const Source& src, int x, int y, int d) {
  ChannelPair p;
  const Rgb ul = src.At(x - d, y - d);
  const Rgb uc = src.At(x, y - d);
  const Rgb ur = src.At(x + d, y - d);
  const Rgb ml = src.At(x - d, y);
  const Rgb mr = src.At(x + d, y);
  const Rgb dl = src.At(x - d, y + d);
  const Rgb dc = src.At(x, y + d);
  const Rgb dr = src.At(x + d, y + d);
  p.AddX(ur, 1);
  p.AddX(mr, 2);
  p.AddX(dr, 1);
  p.AddX(ul, -1);
  p.AddX(ml, -2);
  p.AddX(dl, -1);
  p.AddY(dl, 1);
  p.AddY(dc, 2);
  p.AddY(dr, 1);
  p.AddY(ul, -1);
  p.AddY(uc, -2);
  p.AddY(ur, -1);
  return p;
}

// Unweighted 5 x 5 window that skips the centre column for gx and the centre row for gy. Each side
// sums 10 pixels, so one channel reaches at most 10 * 255 = 2550.
template <typename Source>
ChannelPair BoxAt(const Source& src, int x, int y) {
  ChannelPair p;
  for (int k = -2; k <= 2; ++k) {
    for (int l = 1; l <= 2; ++l) {
      p.AddX(src.At(x + l, y + k), 1);
      p.AddX(src.At(x - l, y + k), -1);
    }
  }
  for (int l = 1; l <= 2; ++l) {
    for (int c = x - 2; c <= x + 2; ++c) {
      p.AddY(src.At(c, y + l), 1);
      p.AddY(src.At(c, y - l), -1);
    }
  }
  return p;
}

enum class Taps { Sobel, WideSobel, Box };

// Resizes out to the source's size (all 0) and stores store(magnitude) at every pixel whose
// neighbourhood lies inside the image.
template <typename Source, typename T, typename Store>
void ColourGradient(const Source& src, Taps taps, CArray2D<T>& out, Store store) {
  const int w = src.Width();
  const int h = src.Height();
  out.Resize(h, w);
  // frame is the farthest tap offset, so every At call stays inside the image. Images narrower or
  // lower than 2 * frame + 1 get no values.
  const int frame = taps == Taps::Sobel ? 1 : 2;
  for (int y = frame; y < h - frame; ++y) {
    T* row = out.Row(y);
    for (int x = frame; x < w - frame; ++x) {
      const ChannelPair p = taps == Taps::Box       ? BoxAt(src, x, y)
                            : taps == Taps::Sobel ? SobelAt(src, x, y, 1)
                                                  : SobelAt(src, x, y, 2);
      row[x] = store(p.Magnitude());
    }
  }
}

// Adds 0.5 before the truncating cast, which rounds non-negative magnitudes half up. The largest
// Sobel magnitude, about 2498, and the largest box magnitude, sqrt(6) * 2550 ≈ 6246, both fit in
// int16_t.
int16_t Rounded16(double magnitude) { return static_cast<int16_t>(magnitude + 0.5); }

uint8_t Scaled8(double magnitude) {
  // The largest Sobel magnitude of three channels: sqrt(3 * 2 * 1020^2).
  static const double factor = 255.0 / std::sqrt(6242400.0);
  return static_cast<uint8_t>(magnitude * factor + 0.5);
}

}  // namespace

void ColorGradient16CxRaster(const CxRaster& image, CArray2D<int16_t>& out) {
  ColourGradient(CxRasterSource{image}, Taps::Sobel, out, Rounded16);
}

void ColorGradient16QImage(const QImage& image, CArray2D<int16_t>& out) {
  ColourGradient(QImageSource{image}, Taps::Sobel, out, Rounded16);
}

void ColorGradient8QImage(const QImage& image, CArray2D<uint8_t>& out) {
  ColourGradient(QImageSource{image}, Taps::Sobel, out, Scaled8);
}

void ColorGradient8CxRaster(const CxRaster& image, CArray2D<uint8_t>& out) {
  ColourGradient(CxRasterSource{image}, Taps::Sobel, out, Scaled8);
}

void ColorGradientWide16QImage(const QImage& image, CArray2D<int16_t>& out) {
  ColourGradient(QImageSource{image}, Taps::WideSobel, out, Rounded16);
}

void ColorBoxGradient16QImage(const QImage& image, CArray2D<int16_t>& out) {
  ColourGradient(QImageSource{image}, Taps::Box, out, Rounded16);
}
