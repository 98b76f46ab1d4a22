// Small pictures of an image: the integer box shrink and fitting into a box on a canvas.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagecore/CxRaster.h"

namespace {

// Sums of the source pixels that fall into one new column of the row being built.
struct ShrinkCell {
  // 64 bits: one cell of a strong shrink of a very large image sums far more than 2^32.
  uint64_t blue = 0;
  uint64_t red = 0;
  uint64_t green = 0;
  uint64_t count = 0;
  uint64_t alpha = 0;
};

}  // namespace

bool CxRaster::QIShrink(LONG newWidth, LONG newHeight, CxRaster* destination, bool changeBpp) {
  if (!IsValid()) {
    SetLastError("QIShrink: the image holds no pixels");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  if (newWidth > width || newHeight > height) {
    SetLastError("QIShrink can't enlarge image");
    return false;
  }
  if (newWidth <= 0 || newHeight <= 0) {
    SetLastError("QIShrink: the new size must be greater than zero");
    return false;
  }
  if (newWidth == width && newHeight == height) {
    if (destination && destination != this) return destination->Copy(*this, true, true, true);
    return true;
  }
  CxRaster out;
  out.CopyInfoBlock(*this);
  if (!out.Create(static_cast<DWORD>(newWidth), static_cast<DWORD>(newHeight),
                  changeBpp ? 24u : static_cast<DWORD>(GetBpp()), GetType())) {
    SetLastError(out.GetLastErrorText());
    return false;
  }
  if (out.IsPaletteImage()) out.SetPalette(PaletteEntries(), std::min<DWORD>(GetColorCount(), 256));
  if (alpha && !out.CreateAlphaPlane()) {
    SetLastError("QIShrink: can't allocate the alpha plane");
    return false;
  }

  std::vector<ShrinkCell> cells(static_cast<size_t>(newWidth));
  const bool palette = IsPaletteImage();
  const bool paletteOut = out.IsPaletteImage();
  LONG rowSum = 0;
  LONG outY = 0;
  for (LONG y = 0; y < height && outY < newHeight; ++y) {
    if (info.cancel) break;
    rowSum += newHeight;
    const BYTE* in = RowAt(y);
    const BYTE* a = alpha ? alpha + PlaneOffset(0, y) : nullptr;
    // A new column takes source pixels until its share of the width is full; the same
    // rule as for rows, so a 2:1 shrink averages whole 2 x 2 blocks.
    LONG colSum = 0;
    size_t cell = 0;
    for (LONG x = 0; x < width; ++x) {
      ShrinkCell& c = cells[cell];
      RGBQUAD p;
      if (palette) {
        p = GetPixelColorRgb(x, y);
      } else {
        const BYTE* q = in + 3 * static_cast<ptrdiff_t>(x);
        p = RGBQUAD{q[0], q[1], q[2], 0};
      }
      c.blue += p.rgbBlue;
      c.green += p.rgbGreen;
      c.red += p.rgbRed;
      if (a) c.alpha += a[x];
      ++c.count;
      colSum += newWidth;
      if (colSum >= width) {
        colSum -= width;
        if (cell + 1 < cells.size()) ++cell;
      }
    }
    if (rowSum < height) continue;
    rowSum -= height;
    info.progress = static_cast<LONG>(int64_t{outY} * 100 / newHeight);
    BYTE* o = out.RowAt(outY);
    for (LONG x = 0; x < newWidth; ++x) {
      ShrinkCell& c = cells[static_cast<size_t>(x)];
      const uint64_t n = c.count ? c.count : 1;
      const RGBQUAD v{static_cast<BYTE>(c.blue / n), static_cast<BYTE>(c.green / n),
                      static_cast<BYTE>(c.red / n), static_cast<BYTE>(c.alpha / n)};
      if (paletteOut) {
        out.SetPixelColorFast(x, outY, v, alpha != nullptr);
      } else {
        o[3 * x] = v.rgbBlue;
        o[3 * x + 1] = v.rgbGreen;
        o[3 * x + 2] = v.rgbRed;
        if (alpha) out.alpha[out.PlaneOffset(x, outY)] = v.rgbReserved;
      }
      c = ShrinkCell();
    }
    ++outY;
  }
  return (destination ? *destination : *this).Transfer(out, false);
}

bool CxRaster::FitInto(LONG width, LONG height, RGBQUAD canvasColor, CxRaster* destination) {
  if (!IsValid() || width <= 0 || height <= 0) {
    SetLastError("FitInto: no pixels or an empty box");
    return false;
  }
  CxRaster work(*this, true, true, true);
  if (!work.IsValid()) {
    SetLastError(work.GetLastErrorText());
    return false;
  }
  const LONG oldWidth = GetWidth();
  const LONG oldHeight = GetHeight();
  if (oldWidth > width || oldHeight > height) {
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    const float scale = static_cast<float>(oldWidth) < static_cast<float>(oldHeight) * ratio
                            ? static_cast<float>(height) / static_cast<float>(oldHeight)
                            : static_cast<float>(width) / static_cast<float>(oldWidth);
    // A sliver of an image still keeps one pixel across, and never grows past the box.
    const LONG fitWidth = std::clamp(static_cast<LONG>(static_cast<float>(oldWidth) * scale), LONG{1}, width);
    const LONG fitHeight = std::clamp(static_cast<LONG>(static_cast<float>(oldHeight) * scale), LONG{1}, height);
    if (!work.ResampleFast(fitWidth, fitHeight, 0)) {
      SetLastError(work.GetLastErrorText());
      return false;
    }
  }
  work.ExtendCanvasCentered(width, height, canvasColor);
  return (destination ? *destination : *this).Transfer(work, false);
}
