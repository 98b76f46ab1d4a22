// Quarter and half turns: whole pixels moved, nothing interpolated.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagecodecs/RowReversal.h"
#include "imagecore/CxRaster.h"

namespace {

// Tiles of the new image visited one at a time so that the source columns being read
// stay in cache.
constexpr LONG kTile = 64;

// Where the EXIF summary keeps the orientation tag: after the version, make, model and
// date texts (97 bytes, padded to 100) and the height and width.
constexpr size_t kExifOrientationOffset = 108;

// Directions are those of the stored pixel grid.
enum class Turn { Clockwise, Counterclockwise };

// Source position of new pixel (x, y) for a turn of an image oldWidth x oldHeight.
inline void SourceOf(Turn turn, LONG x, LONG y, LONG oldWidth, LONG oldHeight, LONG& sx, LONG& sy) {
  // Counterclockwise, new (x, y) reads old (y, oldHeight - 1 - x); clockwise, it reads old
  // (oldWidth - 1 - y, x). For an old image 4 wide and 3 high, new (0, 0) reads old (0, 2)
  // counterclockwise and old (3, 0) clockwise.
  if (turn == Turn::Counterclockwise) {
    sx = y;
    sy = oldHeight - 1 - x;
  } else {
    sx = oldWidth - 1 - y;
    sy = x;
  }
}

// Copies one byte plane (selection or alpha) of width x height with the turn's mapping.
void TurnPlane(const BYTE* src, BYTE* dst, Turn turn, LONG oldWidth, LONG oldHeight) {
  // Width and height swap. Tiles at the right and top edges are cut short by the min calls.
  const LONG newWidth = oldHeight;
  const LONG newHeight = oldWidth;
  for (LONG ty = 0; ty < newHeight; ty += kTile) {
    for (LONG tx = 0; tx < newWidth; tx += kTile) {
      const LONG yEnd = std::min(ty + kTile, newHeight);
      const LONG xEnd = std::min(tx + kTile, newWidth);
      for (LONG y = ty; y < yEnd; ++y) {
        // The plane is indexed as rows of exactly width bytes, with no padding.
        BYTE* out = dst + static_cast<size_t>(y) * static_cast<size_t>(newWidth);
        for (LONG x = tx; x < xEnd; ++x) {
          LONG sx, sy;
          SourceOf(turn, x, y, oldWidth, oldHeight, sx, sy);
          out[x] = src[static_cast<size_t>(sy) * static_cast<size_t>(oldWidth) + static_cast<size_t>(sx)];
        }
      }
    }
  }
}

}  // namespace

namespace {

// The pixel walk shared by both quarter turns; `turned` is already created.
void TurnPixels(CxRaster& src, CxRaster& turned, Turn turn) {
  const LONG oldWidth = src.GetWidth();
  const LONG oldHeight = src.GetHeight();
  const LONG newWidth = oldHeight;
  const LONG newHeight = oldWidth;
  const LONG bpp = src.GetBpp();
  // The 1-bit path only sets bits and never clears them, so the new image must start all zeros.
  if (bpp == 1) turned.Clear(0);
  for (LONG ty = 0; ty < newHeight; ty += kTile) {
    src.SetProgress(static_cast<LONG>(int64_t{ty} * 100 / newHeight));
    const LONG yEnd = std::min(ty + kTile, newHeight);
    for (LONG tx = 0; tx < newWidth; tx += kTile) {
      const LONG xEnd = std::min(tx + kTile, newWidth);
      for (LONG y = ty; y < yEnd; ++y) {
        BYTE* out = turned.GetRowUnchecked(y);
        for (LONG x = tx; x < xEnd; ++x) {
          LONG sx, sy;
          SourceOf(turn, x, y, oldWidth, oldHeight, sx, sy);
          const BYTE* in = src.GetRowUnchecked(sy);
          switch (bpp) {
            case 24: {
              const BYTE* s = in + 3 * static_cast<ptrdiff_t>(sx);
              BYTE* d = out + 3 * static_cast<ptrdiff_t>(x);
              d[0] = s[0];
              d[1] = s[1];
              d[2] = s[2];
              break;
            }
            case 8: out[x] = in[sx]; break;
            case 1:
              // The most significant bit is the leftmost pixel. For sx = 10, the bit read is byte
              // 1 shifted right by 5.
              if ((in[sx >> 3] >> (7 - (sx & 7))) & 1) out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
              break;
            default: turned.WritePixelIndex(x, y, src.ReadPixelIndex(sx, sy)); break;
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// Builds the turned image with its palette, pixels and planes; the selection box is left
// to the caller, which alone may set it. False (with the reason in self) on failure.
bool BuildTurned(CxRaster& self, CxRaster& turned, Turn turn) {
  const LONG oldWidth = self.GetWidth();
  const LONG oldHeight = self.GetHeight();
  turned.CopyInfoBlock(self);
  if (!turned.Create(static_cast<DWORD>(oldHeight), static_cast<DWORD>(oldWidth),
                     static_cast<DWORD>(self.GetBpp()), self.GetType())) {
    // On failure the reason is copied into self, since turned is discarded by the caller.
    std::strncpy(self.GetLastErrorText(), turned.GetLastErrorText(), kLastErrorSize - 1);
    return false;
  }
  // At most 256 palette entries are copied.
  if (self.IsPaletteImage()) turned.SetPalette(self.GetPalette(), std::min<DWORD>(self.GetColorCount(), 256));
  TurnPixels(self, turned, turn);
  if (self.HasSelection()) {
    if (!turned.CreateSelectionPlane()) {
      std::strncpy(self.GetLastErrorText(), "Rotate: can't allocate the selection plane", kLastErrorSize - 1);
      return false;
    }
    TurnPlane(self.SelectionPointerAt(0, 0), turned.SelectionPointerAt(0, 0), turn, oldWidth, oldHeight);
  }
  if (self.HasAlphaPlane()) {
    if (!turned.CreateAlphaPlane()) {
      std::strncpy(self.GetLastErrorText(), "Rotate: can't allocate the alpha plane", kLastErrorSize - 1);
      return false;
    }
    TurnPlane(self.AlphaPointerAt(0, 0), turned.AlphaPointerAt(0, 0), turn, oldWidth, oldHeight);
  }
  self.SetProgress(100);
  return true;
}

}  // namespace

bool CxRaster::RotateCounterclockwise90(CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("RotateCounterclockwise90: the image holds no pixels");
    return false;
  }
  CxRaster turned;
  if (!BuildTurned(*this, turned, Turn::Counterclockwise)) return false;
  const RECT& old = info.selectionBox;
  const LONG oldHeight = GetHeight();
  // The RECT order is left, top, right, bottom, with top above bottom. With an old height of 3,
  // the box left 1, right 3, bottom 0, top 2 becomes left 1, top 3, right 3, bottom 1. This
  // matches the pixel mapping, where old x lands on new y.
  turned.info.selectionBox = RECT{oldHeight - old.top, old.right, oldHeight - old.bottom, old.left};
  // With a destination, the turned image goes there and this image keeps its pixels.
  return (destination ? *destination : *this).Transfer(turned, false);
}

bool CxRaster::RotateClockwise90(CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("RotateClockwise90: the image holds no pixels");
    return false;
  }
  CxRaster turned;
  if (!BuildTurned(*this, turned, Turn::Clockwise)) return false;
  const RECT& old = info.selectionBox;
  const LONG oldWidth = GetWidth();
  // With an old width of 4, the box left 1, right 3, bottom 0, top 2 becomes left 0, top 3, right
  // 2, bottom 1.
  turned.info.selectionBox = RECT{old.bottom, oldWidth - old.left, old.top, oldWidth - old.right};
  return (destination ? *destination : *this).Transfer(turned, false);
}

bool CxRaster::RotateHalfTurn(CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("RotateHalfTurn: the image holds no pixels");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const LONG bpp = GetBpp();
  CxRaster turned;
  turned.CopyInfoBlock(*this);
  if (!turned.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bpp), GetType())) {
    SetLastError(turned.GetLastErrorText());
    return false;
  }
  if (IsPaletteImage()) turned.SetPalette(PaletteEntries(), std::min<DWORD>(GetColorCount(), 256));
  if (alpha && !turned.CreateAlphaPlane()) {
    SetLastError("RotateHalfTurn: can't allocate the alpha plane");
    return false;
  }
  // Only depths below 8 need the scratch row for ReverseSubBytePixels; otherwise it stays empty.
  std::vector<BYTE> scratch(bpp < 8 ? static_cast<size_t>(GetRowStride()) : 0);
  for (LONG y = 0; y < height; ++y) {
    info.progress = static_cast<LONG>(static_cast<int64_t>(y) * 100 / height);
    const BYTE* in = RowAt(y);
    // Row y lands on row height - 1 - y, with its pixels reversed, which together make the half
    // turn.
    BYTE* out = turned.RowAt(height - 1 - y);
    if (bpp == 24) {
      for (LONG x = 0; x < width; ++x) {
        const BYTE* s = in + 3 * static_cast<ptrdiff_t>(x);
        BYTE* d = out + 3 * static_cast<ptrdiff_t>(width - 1 - x);
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    } else if (bpp == 8) {
      for (LONG x = 0; x < width; ++x) out[width - 1 - x] = in[x];
    } else {
      ReverseSubBytePixels(in, out, width, bpp, scratch.data());
    }
    if (alpha) {
      // The alpha plane is reversed the same way. No selection plane is carried over.
      const BYTE* a = alpha + PlaneOffset(0, y);
      BYTE* b = turned.alpha + turned.PlaneOffset(0, height - 1 - y);
      for (LONG x = 0; x < width; ++x) b[width - 1 - x] = a[x];
    }
  }
  // The selection belongs to the unturned picture; the result starts without one.
  turned.SetEmptySelectionBox();
  return (destination ? *destination : *this).Transfer(turned, false);
}

// The stored value is read with memcpy because the offset need not be aligned for an int32. A
// non-positive argument means the image's own value is used. Value 3 gives a half turn, 5 and 8 a
// counterclockwise quarter turn, 6 a clockwise one, and any other value no turn.
bool CxRaster::RotateByExifOrientation(LONG orientation) {
  int32_t stored = 0;
  std::memcpy(&stored, info.exif + kExifOrientationOffset, sizeof(stored));
  if (orientation <= 0) orientation = stored;
  bool result = true;
  switch (orientation) {
    case 3: result = RotateHalfTurn(); break;
    case 5:
    case 8: result = RotateCounterclockwise90(); break;
    case 6: result = RotateClockwise90(); break;
    default: break;
  }
  const int32_t upright = 1;
  // The stored value becomes 1 even when a turn failed, so a second call does nothing.
  std::memcpy(info.exif + kExifOrientationOffset, &upright, sizeof(upright));
  return result;
}
