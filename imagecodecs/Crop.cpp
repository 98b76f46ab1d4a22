// Cutting a rectangle out of an image. Left and right are columns; top and bottom are rows
// counted from the top edge of the picture, while the pixel rows are stored bottom-up.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "imagecore/CxRaster.h"

namespace {

// Copies count 1- or 4-bit pixels starting at pixel `first` of src to the start of dst.
void CopySubBytePixels(const BYTE* src, LONG first, LONG count, LONG bpp, BYTE* dst) {
  if (bpp == 4) {
    for (LONG x = 0; x < count; ++x) {
      const LONG sx = first + x;
      const BYTE v = static_cast<BYTE>((sx & 1) ? (src[sx >> 1] & 0x0F) : (src[sx >> 1] >> 4));
      BYTE& d = dst[x >> 1];
      d = (x & 1) ? static_cast<BYTE>((d & 0xF0) | v) : static_cast<BYTE>((d & 0x0F) | (v << 4));
    }
    return;
  }
  for (LONG x = 0; x < count; ++x) {
    const LONG sx = first + x;
    const BYTE mask = static_cast<BYTE>(0x80u >> (x & 7));
    BYTE& d = dst[x >> 3];
    d = ((src[sx >> 3] >> (7 - (sx & 7))) & 1) ? static_cast<BYTE>(d | mask) : static_cast<BYTE>(d & ~mask);
  }
}

}  // namespace

bool CxRaster::Crop(LONG left, LONG top, LONG right, LONG bottom, CxRaster* destination) {
  if (!IsValid()) {
    SetLastError("Crop: the image holds no pixels");
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const LONG bpp = GetBpp();
  left = std::clamp(left, LONG{0}, width);
  right = std::clamp(right, LONG{0}, width);
  top = std::clamp(top, LONG{0}, height);
  bottom = std::clamp(bottom, LONG{0}, height);
  if (left == right || top == bottom) {
    SetLastError("Crop: the rectangle is empty");
    return false;
  }
  LONG startY = height - top;
  LONG endY = height - bottom;
  if (right < left) std::swap(left, right);
  if (endY < startY) std::swap(startY, endY);
  const LONG newWidth = right - left;
  const LONG newHeight = endY - startY;

  CxRaster cut;
  cut.CopyInfoBlock(*this);
  if (cut.Create(static_cast<DWORD>(newWidth), static_cast<DWORD>(newHeight), static_cast<DWORD>(bpp),
                 GetType()) == nullptr) {
    SetLastError(cut.GetLastErrorText());
    return false;
  }
  if (IsPaletteImage()) cut.SetPalette(PaletteEntries(), GetColorCount());

  const size_t rowBytes = static_cast<size_t>(newWidth) * static_cast<size_t>(bpp) / 8;
  const size_t firstByte = static_cast<size_t>(left) * static_cast<size_t>(bpp) / 8;
  for (LONG y = 0; y < newHeight; ++y) {
    info.progress = static_cast<LONG>(static_cast<int64_t>(y) * 100 / newHeight);
    const BYTE* src = RowAt(startY + y);
    BYTE* dst = cut.RowAt(y);
    if (bpp >= 8) {
      std::memcpy(dst, src + firstByte, rowBytes);
    } else {
      CopySubBytePixels(src, left, newWidth, bpp, dst);
    }
  }

  if (HasAlphaPlane()) {
    if (!cut.CreateAlphaPlane()) {
      SetLastError("Crop: can't allocate the alpha plane");
      return false;
    }
    for (LONG y = 0; y < newHeight; ++y) {
      std::memcpy(cut.alpha + cut.PlaneOffset(0, y), alpha + PlaneOffset(left, startY + y),
                  static_cast<size_t>(newWidth));
    }
  }
  // Frames are other pictures of the file and stay with the image that holds them.
  CxRaster& target = destination != nullptr ? *destination : *this;
  return target.Transfer(cut, false);
}
