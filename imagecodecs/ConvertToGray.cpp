// Conversion of any image to 8-bit grey with the grey ramp palette: each pixel's index is its
// grey level afterwards, which the grey spot filter of the engine relies on.
#include <array>
#include <cstring>

#include "imagecore/CxRaster.h"

namespace {

inline BYTE Grey(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>((r * 306 + g * 601 + b * 117) >> 10); }

}  // namespace

bool CxRaster::ConvertToGray() {
  if (!IsValid()) {
    SetLastError("ConvertToGray: the image holds no pixels");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const LONG bpp = GetBpp();

  if (bpp == 8) {
    // In place: the pixel bytes already are indices, only their meaning changes.
    std::array<BYTE, 256> grey{};
    const RGBQUAD* pal = PaletteEntries();
    const DWORD colours = GetColorCount();
    for (DWORD i = 0; i < colours && i < 256; ++i) grey[i] = GrayOf(pal[i]);
    if (HasBackgroundIndex() && static_cast<DWORD>(info.backgroundIndex) < colours) {
      info.backgroundIndex = grey[static_cast<size_t>(info.backgroundIndex)];
    }
    for (LONG y = 0; y < height; ++y) {
      BYTE* row = RowAt(y);
      for (LONG x = 0; x < width; ++x) row[x] = grey[row[x]];
    }
    SetGrayPalette();
    // The fourth bytes and the important-colour count described the old colours, not the
    // grey levels now in their places: kept, the fourth bytes would make other pixels
    // transparent and the count would keep colour writes to the darkest levels. The other
    // depths get a new palette without either, so this one ends the same.
    ClearPaletteAlpha();
    SetImportantColors(0);
    return true;
  }

  // 24, 4 and 1 bits build an 8-bit image beside this one and move it in, so a failed
  // allocation leaves this image untouched.
  CxRaster grey8;
  grey8.CopyInfoBlock(*this);
  if (grey8.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8, GetType()) == nullptr) {
    SetLastError(grey8.GetLastErrorText());
    return false;
  }
  grey8.SetGrayPalette();
  if (HasSelection()) grey8.CopySelectionPlane(*this);
  if (HasAlphaPlane()) grey8.CopyAlphaPlane(*this);

  if (bpp == 24) {
    if (HasBackgroundIndex()) {
      const RGBQUAD bg = GetBackgroundColor();
      grey8.info.backgroundIndex = Grey(bg.rgbRed, bg.rgbGreen, bg.rgbBlue);
    }
    for (LONG y = 0; y < height; ++y) {
      const BYTE* src = RowAt(y);
      BYTE* dst = grey8.RowAt(y);
      for (LONG x = 0; x < width; ++x, src += 3) dst[x] = Grey(src[2], src[1], src[0]);
    }
  } else {
    std::array<BYTE, 256> grey{};
    const RGBQUAD* pal = PaletteEntries();
    const DWORD colours = GetColorCount();
    for (DWORD i = 0; i < colours && i < 256; ++i) grey[i] = GrayOf(pal[i]);
    if (HasBackgroundIndex() && static_cast<DWORD>(info.backgroundIndex) < colours) {
      grey8.info.backgroundIndex = grey[static_cast<size_t>(info.backgroundIndex)];
    }
    for (LONG y = 0; y < height; ++y) {
      const BYTE* src = RowAt(y);
      BYTE* dst = grey8.RowAt(y);
      if (bpp == 4) {
        for (LONG x = 0; x < width; ++x) {
          const BYTE b = src[x >> 1];
          dst[x] = grey[(x & 1) ? (b & 0x0F) : (b >> 4)];
        }
      } else {
        for (LONG x = 0; x < width; ++x) dst[x] = grey[(src[x >> 3] >> (7 - (x & 7))) & 1];
      }
    }
  }
  // The frames are other pictures of the file: keep them.
  return Transfer(grey8, false);
}
