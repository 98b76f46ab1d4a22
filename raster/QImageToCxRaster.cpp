/*
 * Converts a QImage into a CxRaster and rejects depths between 8 and 24. It creates a raster of
 * the same depth (24 for deeper images), converts dots per metre to dots per inch, and sets the
 * palette. It then copies pixel rows, flipping them because Qt row y lands in raster row h - 1 -
 * y.
 */
#include "raster/QImageToCxRaster.h"

#include <cmath>
#include <cstring>

namespace {

// Bit-reversed bytes, for Qt's least-significant-bit-first 1-bit format.
struct BitReverseTable {
  // Each entry is its index with bit order reversed, e.g. 0x01 gives 0x80 and 0x03 gives 0xC0.
  BYTE value[256];
  BitReverseTable() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b) {
        if (i & (1 << b)) {
          r |= 0x80 >> b;
        }
      }
      value[i] = static_cast<BYTE>(r);
    }
  }
};

// Example: 3780 dots per metre times 0.0254 is 96.012, which rounds to 96.
int DpiFromDotsPerMetre(int dpm) {
  // 0 keeps the raster's default: SetXDpi maps values of 0 or less to 96.
  return dpm > 0 ? static_cast<int>(std::lround(dpm * 0.0254)) : 0;
}

void CopyColourTable(const QImage& qimage, CxRaster& image, int entries) {
  const int available = qimage.colorCount();
  // Entries beyond the Qt colour count are not touched.
  for (int i = 0; i < entries && i < available; ++i) {
    const QRgb c = qimage.color(i);
    image.SetPaletteColor(static_cast<BYTE>(i), static_cast<BYTE>(RedOf(c)),
                          static_cast<BYTE>(GreenOf(c)), static_cast<BYTE>(BlueOf(c)), 0);
  }
}

void CopyPaletteRows(const QImage& qimage, CxRaster& image) {
  const int w = qimage.width();
  const int h = qimage.height();
  const QImage::Format format = qimage.format();
  if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
    static const BitReverseTable reverse;
    const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
    // Qt leaves the bits past the last pixel undefined; the raster keeps them clear, as a
    // pixel-by-pixel copy into a new (zeroed) raster would.
    const int rest = w & 7;
    // Example: w = 10 gives rest 2, and (0xFF00 >> 2) & 0xFF = 0xC0 keeps the two leading bits of
    // the last byte.
    const BYTE tailMask = static_cast<BYTE>(rest == 0 ? 0xFF : (0xFF00 >> rest) & 0xFF);
    for (int y = 0; y < h; ++y) {
      const uchar* src = qimage.constScanLine(y);
      BYTE* dst = image.GetBits(static_cast<DWORD>(h - 1 - y));
      if (format == QImage::Format_Mono) {
        std::memcpy(dst, src, bytes);
      } else {
        for (size_t i = 0; i < bytes; ++i) {
          dst[i] = reverse.value[src[i]];
        }
      }
      dst[bytes - 1] &= tailMask;
    }
    return;
  }
  // Every 8-bit format stores one byte per pixel: an index, or a grey value that the grey
  // palette maps to itself.
  for (int y = 0; y < h; ++y) {
    // Only w bytes are copied, so Qt's row padding never reaches the raster.
    std::memcpy(image.GetBits(static_cast<DWORD>(h - 1 - y)), qimage.constScanLine(y),
                static_cast<size_t>(w));
  }
}

void CopyTrueColourRows(const QImage& qimage, CxRaster& image) {
  const int w = qimage.width();
  const int h = qimage.height();
  const QImage::Format format = qimage.format();
  // These formats store one QRgb per pixel and are read in place. RGB888 holds R, G, B bytes. Any
  // other format falls back to pixel(), one call per pixel.
  const bool argbWords = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                         format == QImage::Format_ARGB32_Premultiplied;
  for (int y = 0; y < h; ++y) {
    BYTE* dst = image.GetBits(static_cast<DWORD>(h - 1 - y));
    if (argbWords) {
      const QRgb* src = reinterpret_cast<const QRgb*>(qimage.constScanLine(y));
      for (int x = 0; x < w; ++x, dst += 3) {
        const QRgb c = src[x];
        // Raster pixels are stored blue, green, red.
        dst[0] = static_cast<BYTE>(BlueOf(c));
        dst[1] = static_cast<BYTE>(GreenOf(c));
        dst[2] = static_cast<BYTE>(RedOf(c));
      }
    } else if (format == QImage::Format_RGB888) {
      const uchar* src = qimage.constScanLine(y);
      for (int x = 0; x < w; ++x, dst += 3, src += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else {
      for (int x = 0; x < w; ++x, dst += 3) {
        const QRgb c = qimage.pixel(x, y);
        dst[0] = static_cast<BYTE>(BlueOf(c));
        dst[1] = static_cast<BYTE>(GreenOf(c));
        dst[2] = static_cast<BYTE>(RedOf(c));
      }
    }
  }
}

}  // namespace

void QImageToCxRaster(const QImage& qimage, CxRaster& image) {
  const int depth = qimage.depth();
  // 16-bit and other 9- to 23-bit formats return with the raster untouched.
  if (depth > 8 && depth < 24) {
    return;
  }
  const DWORD w = static_cast<DWORD>(qimage.width());
  const DWORD h = static_cast<DWORD>(qimage.height());
  // 32-bit images become 24 bpp, which drops alpha.
  const DWORD bpp = depth <= 8 ? static_cast<DWORD>(depth) : 24;
  if (image.Create(w, h, bpp, 0) == nullptr) {
    return;
  }
  image.SetXDpi(DpiFromDotsPerMetre(qimage.dotsPerMeterX()));
  image.SetYDpi(DpiFromDotsPerMetre(qimage.dotsPerMeterY()));
  if (depth > 8) {
    CopyTrueColourRows(qimage, image);
    return;
  }
  const int entries = depth == 1 ? 2 : (depth == 4 ? 16 : (depth == 8 ? 256 : 0));
  // 8-bit formats without a colour table get a grey ramp, so each byte's value is its own grey.
  if (depth == 8 && qimage.format() != QImage::Format_Indexed8) {
    image.SetGrayPalette();
  } else {
    CopyColourTable(qimage, image, entries);
  }
  CopyPaletteRows(qimage, image);
}
