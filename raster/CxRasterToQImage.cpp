/*
 * Converts a raster into a Qt image according to its bit depth. The entry point sends 1-bit
 * rasters to a new Format_Mono image, 4- and 8-bit rasters to a new Format_Indexed8 image, and
 * 24-bit rasters into the destination's own pixels. Other depths change nothing. Every path flips
 * the rows, so raster row r lands on Qt line h - 1 - r. If allocating a new image fails, the
 * destination is left untouched.
 */
#include "raster/CxRasterToQImage.h"

#include <algorithm>
#include <cstring>

namespace {

// Dots per inch times this gives dots per metre; for example, 300 dpi becomes 11811 after
// truncation to int.
constexpr double kInchesPerMetre = 39.37007874015748;

QRgb OpaqueOf(const RGBQUAD& q) {
  // Alpha is forced to 0xFF, so the palette's reserved byte never makes a colour transparent.
  return 0xFF000000u | (static_cast<QRgb>(q.rgbRed) << 16) | (static_cast<QRgb>(q.rgbGreen) << 8) |
         q.rgbBlue;
}

void SetResolution(const CxRaster& image, QImage& qimage) {
  qimage.setDotsPerMeterX(static_cast<int>(image.GetXDpi() * kInchesPerMetre));
  qimage.setDotsPerMeterY(static_cast<int>(image.GetYDpi() * kInchesPerMetre));
}

QVector<QRgb> ColourTable(const CxRaster& image, int entries) {
  QVector<QRgb> table(entries);
  for (int i = 0; i < entries; ++i) {
    table[i] = OpaqueOf(image.GetPaletteColor(static_cast<BYTE>(i)));
  }
  return table;
}

void ToMono(const CxRaster& image, int w, int h, QImage& qimage) {
  QImage out(w, h, QImage::Format_Mono);
  if (out.isNull()) {
    return;
  }
  SetResolution(image, out);
  out.setColorTable(ColourTable(image, 2));
  // Copies only the shorter of the two row lengths, so neither the Qt line nor the raster row is
  // overrun when their paddings differ.
  const size_t bytes = std::min(static_cast<size_t>(out.bytesPerLine()),
                                static_cast<size_t>(image.GetRowStride()));
  for (int r = 0; r < h; ++r) {
    std::memcpy(out.scanLine(h - 1 - r), image.GetBits(static_cast<DWORD>(r)), bytes);
  }
  qimage = std::move(out);
}

void ToIndexed8(const CxRaster& image, int w, int h, int bpp, QImage& qimage) {
  QImage out(w, h, QImage::Format_Indexed8);
  if (out.isNull()) {
    return;
  }
  SetResolution(image, out);
  out.setColorTable(ColourTable(image, bpp == 8 ? 256 : 16));
  for (int r = 0; r < h; ++r) {
    const BYTE* src = image.GetBits(static_cast<DWORD>(r));
    uchar* dst = out.scanLine(h - 1 - r);
    if (bpp == 8) {
      std::memcpy(dst, src, static_cast<size_t>(w));
      continue;
    }
    for (int x = 0; x < w; ++x) {
      // Two pixels per byte, high nibble first: x = 5 reads byte 2 and keeps its low nibble.
      const BYTE b = src[x >> 1];
      dst[x] = static_cast<uchar>((x & 1) ? (b & 0x0F) : (b >> 4));
    }
  }
  qimage = std::move(out);
}

void ToTrueColour(const CxRaster& image, int w, int h, QImage& qimage) {
  // A destination of at least 24 bits keeps its own format and size; only a null or shallower one
  // is replaced by a new RGB32 image.
  if (qimage.isNull() || qimage.depth() < 24) {
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull()) {
      return;
    }
    SetResolution(image, out);
    qimage = std::move(out);
  }
  const int cols = std::min(w, qimage.width());
  const int rows = std::min(h, qimage.height());
  const QImage::Format format = qimage.format();
  // In these formats each scanline word is a QRgb and is written directly; other true-colour
  // formats go through setPixel.
  const bool argbWords = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                         format == QImage::Format_ARGB32_Premultiplied;
  for (int r = 0; r < h; ++r) {
    const int y = h - 1 - r;
    // Rows and columns beyond the destination's size are skipped, so a smaller destination
    // receives only its overlapping part.
    if (y >= rows) {
      continue;
    }
    const BYTE* src = image.GetBits(static_cast<DWORD>(r));
    if (argbWords) {
      QRgb* dst = reinterpret_cast<QRgb*>(qimage.scanLine(y));
      for (int x = 0; x < cols; ++x, src += 3) {
        // Source pixels are blue, green, red triples, so src[2] is red.
        dst[x] = 0xFF000000u | (static_cast<QRgb>(src[2]) << 16) | (static_cast<QRgb>(src[1]) << 8) |
                 src[0];
      }
      continue;
    }
    for (int x = 0; x < cols; ++x, src += 3) {
      qimage.setPixel(x, y, qRgb(src[2], src[1], src[0]));
    }
  }
}

}  // namespace

void CxRasterToQImage(const CxRaster& image, QImage& qimage) {
  if (!image.IsValid()) {
    return;
  }
  const int w = static_cast<int>(image.GetWidth());
  const int h = static_cast<int>(image.GetHeight());
  const int bpp = static_cast<int>(image.GetBpp());
  switch (bpp) {
    case 1:
      ToMono(image, w, h, qimage);
      break;
    case 4:
    case 8:
      ToIndexed8(image, w, h, bpp, qimage);
      break;
    case 24:
      ToTrueColour(image, w, h, qimage);
      break;
    default:
      break;
  }
}
