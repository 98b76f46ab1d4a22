// Adding margins round an image, and the rectangle form of Crop.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imagecore/CxRaster.h"

namespace {

// Writes the bits of `value` selected by `mask` (both aligned as a 16-bit window whose high
// byte is d[0]) into d[0] and, when the mask reaches it, d[1].
inline void MergeWindow(BYTE* d, unsigned value, unsigned mask) {
  d[0] = static_cast<BYTE>((d[0] & ~(mask >> 8)) | ((value & mask) >> 8));
  if (mask & 0xFFu) d[1] = static_cast<BYTE>((d[1] & ~mask) | (value & mask));
}

// Copies the first bitCount bits of src (most significant bit first) to dst starting at
// bit dstBit, leaving every other bit of dst as it was. A row of 1- or 4-bit pixels is moved
// a byte at a time instead of a pixel at a time.
void CopyBitsAt(const BYTE* src, size_t bitCount, BYTE* dst, size_t dstBit) {
  BYTE* d = dst + dstBit / 8;
  const unsigned shift = static_cast<unsigned>(dstBit % 8);
  size_t i = 0;
  for (; bitCount >= 8; bitCount -= 8, ++i) {
    MergeWindow(d + i, (static_cast<unsigned>(src[i]) << 8) >> shift, 0xFF00u >> shift);
  }
  if (bitCount == 0) return;
  const unsigned tailMask = (0xFF00u << (8 - bitCount)) & 0xFF00u;
  MergeWindow(d + i, (static_cast<unsigned>(src[i]) << 8) >> shift, tailMask >> shift);
}

// Sets the first bitCount bits of a row to the repeated pattern of `fill`; the bits after
// them (the row padding) stay zero.
void FillBits(BYTE* row, size_t bitCount, BYTE fill) {
  std::memset(row, fill, bitCount / 8);
  if (bitCount % 8) row[bitCount / 8] = static_cast<BYTE>(fill & (0xFF00u >> (bitCount % 8)));
}

// The fill index repeated over a byte of 1- or 4-bit pixels.
BYTE RepeatedIndex(BYTE index, LONG bpp) {
  return bpp == 1 ? static_cast<BYTE>(index ? 0xFF : 0x00) : static_cast<BYTE>((index & 0x0F) * 0x11);
}

}  // namespace

bool CxRaster::Crop(const RECT& rectangle, CxRaster* destination) {
  return Crop(rectangle.left, rectangle.top, rectangle.right, rectangle.bottom, destination);
}

bool CxRaster::ExtendCanvas(LONG left, LONG top, LONG right, LONG bottom, RGBQUAD canvasColor,
                            CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("ExtendCanvas: the image holds no pixels");
    return false;
  }
  if (left < 0 || top < 0 || right < 0 || bottom < 0) {
    SetLastError("ExtendCanvas: negative margin");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  // Summed in 64 bits: margins near the LONG limit must be refused, not wrapped.
  const int64_t newWidth = int64_t{left} + width + right;
  const int64_t newHeight = int64_t{bottom} + height + top;
  if (newWidth > INT32_MAX || newHeight > INT32_MAX) {
    SetLastError("ExtendCanvas: the new size is too large");
    return false;
  }
  const LONG bpp = GetBpp();
  CxRaster canvas;
  canvas.CopyInfoBlock(*this);
  if (!canvas.Create(static_cast<DWORD>(newWidth), static_cast<DWORD>(newHeight), static_cast<DWORD>(bpp),
                     GetType())) {
    SetLastError(canvas.GetLastErrorText());
    return false;
  }
  if (IsPaletteImage()) canvas.SetPalette(PaletteEntries(), std::min<DWORD>(GetColorCount(), 256));
  const LONG outWidth = static_cast<LONG>(newWidth);
  const LONG outHeight = static_cast<LONG>(newHeight);
  const BYTE fillIndex = IsPaletteImage() ? canvas.NearestPaletteIndex(canvasColor) : 0;

  if (bpp == 8) std::memset(canvas.info.pixels, fillIndex, static_cast<size_t>(canvas.GetRowStride()) * outHeight);
  for (LONG y = 0; y < outHeight; ++y) {
    info.progress = static_cast<LONG>(static_cast<int64_t>(y) * 100 / outHeight);
    BYTE* out = canvas.RowAt(y);
    const LONG sy = y - bottom;
    const bool pictureRow = sy >= 0 && sy < height;
    if (bpp == 24) {
      for (LONG x = 0; x < outWidth; ++x) {
        BYTE* d = out + 3 * static_cast<ptrdiff_t>(x);
        d[0] = canvasColor.rgbBlue;
        d[1] = canvasColor.rgbGreen;
        d[2] = canvasColor.rgbRed;
      }
    }
    if (bpp >= 8) {
      if (pictureRow) {
        std::memcpy(out + static_cast<size_t>(left) * (bpp / 8), RowAt(sy), static_cast<size_t>(width) * (bpp / 8));
      }
      continue;
    }
    FillBits(out, static_cast<size_t>(outWidth) * static_cast<size_t>(bpp), RepeatedIndex(fillIndex, bpp));
    if (pictureRow) {
      CopyBitsAt(RowAt(sy), static_cast<size_t>(width) * static_cast<size_t>(bpp), out,
                 static_cast<size_t>(left) * static_cast<size_t>(bpp));
    }
  }

  if (selection) {
    if (!canvas.CreateSelectionPlane()) {
      SetLastError("ExtendCanvas: can't allocate the selection plane");
      return false;
    }
    for (LONG y = 0; y < height; ++y) {
      std::memcpy(canvas.selection + canvas.PlaneOffset(left, y + bottom), selection + PlaneOffset(0, y),
                  static_cast<size_t>(width));
    }
    RECT box = info.selectionBox;
    box.left += left;
    box.right += left;
    box.top += bottom;
    box.bottom += bottom;
    canvas.info.selectionBox = box;
  }
  if (alpha) {
    if (!canvas.CreateAlphaPlane()) {
      SetLastError("ExtendCanvas: can't allocate the alpha plane");
      return false;
    }
    canvas.FillAlphaPlane(canvasColor.rgbReserved);
    for (LONG y = 0; y < height; ++y) {
      std::memcpy(canvas.alpha + canvas.PlaneOffset(left, y + bottom), alpha + PlaneOffset(0, y),
                  static_cast<size_t>(width));
    }
  }
  return (destination ? *destination : *this).Transfer(canvas, false);
}

bool CxRaster::ExtendCanvasCentered(LONG newWidth, LONG newHeight, RGBQUAD canvasColor,
                                    CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("ExtendCanvasCentered: the image holds no pixels");
    return false;
  }
  if (newWidth < GetWidth() || newHeight < GetHeight()) {
    SetLastError("ExtendCanvasCentered: the new size is smaller than the image");
    return false;
  }
  const LONG extraX = newWidth - GetWidth();
  const LONG extraY = newHeight - GetHeight();
  const LONG left = extraX / 2;
  const LONG top = extraY / 2;
  return ExtendCanvas(left, top, extraX - left, extraY - top, canvasColor, destination);
}
