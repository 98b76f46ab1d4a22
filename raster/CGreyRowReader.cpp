/*
 * Turns each image row into one byte per pixel. The constructors pick a layout from the Qt format
 * or the raster bit depth and, for indexed layouts, fill a 256-entry table from palette index to
 * value. Read then dispatches to ReadQt or ReadRaster, which decode packed bits, nibbles, bytes or
 * colour words through that table or through GreyOf. The reader keeps a pointer to the image, so
 * the image must outlive it and stay unchanged while rows are read.
 */
#include "raster/CGreyRowReader.h"

#include <algorithm>

namespace {

// Qt packs a QRgb as 0xAARRGGBB, so its low byte is blue. The grey weights sum to 1024, so white
// gives (1024 * 255) >> 10 = 255.
BYTE ValueOf(QRgb c, CGreyRowReader::Channel channel) {
  if (channel == CGreyRowReader::Channel::Blue) {
    return static_cast<BYTE>(c & 0xFF);
  }
  return CGreyRowReader::GreyOf(qRed(c), qGreen(c), qBlue(c));
}

}  // namespace

CGreyRowReader::CGreyRowReader(const QImage& image, Channel ch)
    : qimage(&image), channel(ch), width(image.width()), height(image.height()), lut(256, 0) {
  switch (image.format()) {
    case QImage::Format_Mono:
      layout = Layout::QtBits1Msb;
      break;
    case QImage::Format_MonoLSB:
      layout = Layout::QtBits1Lsb;
      break;
    case QImage::Format_Indexed8:
      layout = Layout::QtBytes8;
      break;
    case QImage::Format_Grayscale8:
      layout = Layout::QtBytes8;
      // Grayscale8 has no colour table. It gets an identity table and returns before the
      // colour-table fill below.
      for (int i = 0; i < 256; ++i) {
        lut[i] = static_cast<BYTE>(i);  // grey i: both channels read i
      }
      return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      // Colour words are converted per pixel by ValueOf, with no table.
      layout = Layout::QtWords32;
      return;
    case QImage::Format_RGB888:
      layout = Layout::QtRgb888;
      return;
    default:
      // Any other format falls back to QImage::pixel for every pixel, which is the slow path.
      layout = Layout::QtAny;
      return;
  }
  // Only Mono, MonoLSB and Indexed8 get here. The table is capped at 256 entries.
  const int n = std::min(image.colorCount(), 256);
  for (int i = 0; i < n; ++i) {
    lut[i] = ValueOf(image.color(i), channel);
  }
}

CGreyRowReader::CGreyRowReader(const CxRaster& image)
    : raster(&image),
      width(static_cast<int>(image.GetWidth())),
      height(static_cast<int>(image.GetHeight())),
      lut(256, 0) {
  switch (image.GetBpp()) {
    case 1:
      layout = Layout::Packed1;
      break;
    case 4:
      layout = Layout::Packed4;
      break;
    case 8:
      layout = Layout::Packed8;
      break;
    default:
      // Every depth other than 1, 4 and 8 is read in ReadRaster as 3-byte pixels.
      layout = Layout::Rgb24;
      return;
  }
  const int n = std::min(static_cast<int>(image.GetColorCount()), 256);
  for (int i = 0; i < n; ++i) {
    const RGBQUAD q = image.GetPaletteColor(static_cast<BYTE>(i));
    // Raster palettes always map to grey; the channel choice applies only to Qt images.
    lut[i] = GreyOf(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
}

void CGreyRowReader::Read(int y, BYTE* out) const {
  if (qimage != nullptr) {
    ReadQt(y, out);
  } else {
    ReadRaster(y, out);
  }
}

void CGreyRowReader::ReadQt(int y, BYTE* out) const {
  const uchar* src = qimage->constScanLine(y);
  switch (layout) {
    case Layout::QtBits1Msb:
      for (int x = 0; x < width; ++x) {
        // Most significant bit first: pixel x sits in byte x >> 3 at bit 7 - (x & 7). For example,
        // x = 10 is bit 5 of byte 1.
        out[x] = lut[(src[x >> 3] >> (7 - (x & 7))) & 1];
      }
      return;
    case Layout::QtBits1Lsb:
      for (int x = 0; x < width; ++x) {
        // Least significant bit first: x = 10 is bit 2 of byte 1.
        out[x] = lut[(src[x >> 3] >> (x & 7)) & 1];
      }
      return;
    case Layout::QtBytes8:
      for (int x = 0; x < width; ++x) {
        out[x] = lut[src[x]];
      }
      return;
    case Layout::QtWords32: {
      // The scan line of a 32-bit format is read as an array of QRgb words.
      const QRgb* words = reinterpret_cast<const QRgb*>(src);
      for (int x = 0; x < width; ++x) {
        out[x] = ValueOf(words[x], channel);
      }
      return;
    }
    case Layout::QtRgb888:
      for (int x = 0; x < width; ++x, src += 3) {
        // RGB888 stores red, green, blue in that byte order.
        out[x] = ValueOf(qRgb(src[0], src[1], src[2]), channel);
      }
      return;
    default:
      for (int x = 0; x < width; ++x) {
        out[x] = ValueOf(qimage->pixel(x, y), channel);
      }
      return;
  }
}

void CGreyRowReader::ReadRaster(int y, BYTE* out) const {
  // The rows come in stored order, as the header says for raster rows.
  const BYTE* src = raster->GetBits(static_cast<DWORD>(y));
  switch (layout) {
    case Layout::Packed1:
      for (int x = 0; x < width; ++x) {
        out[x] = lut[(src[x >> 3] >> (7 - (x & 7))) & 1];
      }
      return;
    case Layout::Packed4:
      for (int x = 0; x < width; ++x) {
        const BYTE b = src[x >> 1];
        // An even x takes the high nibble and an odd x the low one. For example, x = 3 reads the
        // low nibble of byte 1.
        out[x] = lut[(x & 1) ? (b & 0x0F) : (b >> 4)];
      }
      return;
    case Layout::Packed8:
      for (int x = 0; x < width; ++x) {
        out[x] = lut[src[x]];
      }
      return;
    default:
      for (int x = 0; x < width; ++x, src += 3) {
        // The stored bytes are blue, green, red, so red is src[2].
        out[x] = GreyOf(src[2], src[1], src[0]);
      }
      return;
  }
}
