#pragma once
// Reads whole pixel rows of a Qt image or a raster image as one byte per pixel, so the
// black-and-white conversions can run on row pointers instead of one accessor call per pixel.
#include <QImage>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

class CGreyRowReader {
 public:
  enum class Channel {
    Grey,  // (306 R + 601 G + 117 B) >> 10
    Blue,  // the low byte of the pixel's QRgb
  };

  // Rows of a Qt image, row 0 the top row. Indexed pixels read their colour-table entry
  // (an index beyond the table reads as black, as QImage::pixel answers).
  CGreyRowReader(const QImage& qimage, Channel channel);
  // Rows of a raster image in stored order, row 0 the bottom row.
  explicit CGreyRowReader(const CxRaster& image);

  int Width() const { return width; }
  int Height() const { return height; }

  // Writes Width() bytes of row y into out.
  void Read(int y, BYTE* out) const;

  static BYTE GreyOf(unsigned r, unsigned g, unsigned b) {
    return static_cast<BYTE>((306 * r + 601 * g + 117 * b) >> 10);
  }

 private:
  enum class Layout { QtBits1Msb, QtBits1Lsb, QtBytes8, QtWords32, QtRgb888, QtAny, Packed1, Packed4, Packed8, Rgb24 };

  void ReadQt(int y, BYTE* out) const;
  void ReadRaster(int y, BYTE* out) const;

  const QImage* qimage = nullptr;
  const CxRaster* raster = nullptr;
  Channel channel = Channel::Grey;
  Layout layout = Layout::QtAny;
  int width = 0;
  int height = 0;
  std::vector<BYTE> lut;  // value per palette index (256 entries)
};
