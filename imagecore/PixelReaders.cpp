// Pixel readers of the morphology and the per-row channel extremes built on them.
#include <algorithm>

#include "imagecore/RasterColorUtils.h"

PixelReadContext MakePixelReadContext(const CxRaster& image) {
  PixelReadContext ctx;
  ctx.image = &image;
  ctx.firstRow = image.GetBits(0);
  ctx.stride = static_cast<ptrdiff_t>(image.GetRowStride());
  return ctx;
}

int ReadPalettePixel(int x, int y, const PixelReadContext& ctx, DWORD& colour) {
  const CxRaster& image = *ctx.image;
  colour = PackRgb(image.GetPaletteColor(image.GetPixelIndex(x, y)));
  return 1;
}

int ReadPalettePixelChecked(int x, int y, const PixelReadContext& ctx, DWORD& colour) {
  if (!ReaderInside(x, y, ctx)) {
    return -1;
  }
  return ReadPalettePixel(x, y, ctx, colour);
}

void RowChannelExtremes(const PixelSample* samples, size_t rowCount, size_t rowLength, DWORD* result,
                        bool takeMax) {
  for (size_t r = 0; r < rowCount; ++r) {
    const PixelSample* row = samples + r * rowLength;
    int red = takeMax ? 0 : 255;
    int green = red;
    int blue = red;
    for (size_t k = 0; k < rowLength; ++k) {
      if (!row[k].present) {
        continue;
      }
      const DWORD c = row[k].color;
      const int cr = static_cast<int>((c >> 16) & 0xFF);
      const int cg = static_cast<int>((c >> 8) & 0xFF);
      const int cb = static_cast<int>(c & 0xFF);
      if (takeMax) {
        red = std::max(red, cr);
        green = std::max(green, cg);
        blue = std::max(blue, cb);
      } else {
        red = std::min(red, cr);
        green = std::min(green, cg);
        blue = std::min(blue, cb);
      }
    }
    result[r] = PackRgb(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
  }
}
