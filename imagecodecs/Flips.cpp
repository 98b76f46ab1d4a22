// Flipping an image top to bottom and mirroring it left to right.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagecodecs/RowReversal.h"
#include "imagecore/CxRaster.h"

// Swaps row k with row height - 1 - k through one row-sized buffer, and the middle row of an odd
// height stays put. Whole strides are swapped, padding included, so every bit depth goes through
// the same path.
bool CxRaster::FlipVertical(bool flipSelection, bool flipAlpha) {
  if (!IsValid()) {
    SetLastError("FlipVertical: the image holds no pixels");
    return false;
  }
  const size_t stride = static_cast<size_t>(GetRowStride());
  std::vector<BYTE> buffer;
  try {
    buffer.resize(stride);
  } catch (...) {
    SetLastError("FlipVertical: can't allocate a row buffer");
    return false;
  }
  const LONG height = GetHeight();
  for (LONG k = 0; k < height / 2; ++k) {
    BYTE* a = RowAt(k);
    BYTE* b = RowAt(height - 1 - k);
    std::memcpy(buffer.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, buffer.data(), stride);
  }
  // The selection and alpha planes are flipped only on request and only when present.
  if (flipSelection && HasSelection()) FlipSelectionPlane();
  if (flipAlpha && HasAlphaPlane()) FlipAlphaPlane();
  return true;
}

bool CxRaster::MirrorHorizontal(bool mirrorSelection, bool mirrorAlpha) {
  if (!IsValid()) {
    SetLastError("MirrorHorizontal: the image holds no pixels");
    return false;
  }
  // Mirroring writes into a separate image so the source rows stay intact while they are read;
  // Transfer then puts it in place of this image.
  CxRaster mirrored(*this, false, true, true);
  if (!mirrored.IsValid()) {
    SetLastError(mirrored.GetLastErrorText());
    return false;
  }
  const LONG width = GetWidth();
  const LONG height = GetHeight();
  const LONG bpp = GetBpp();
  // The scratch row is allocated only for depths below 8 bits, whose packed pixels go through
  // ReverseSubBytePixels.
  std::vector<BYTE> scratch(bpp < 8 ? static_cast<size_t>(GetRowStride()) : 0);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* src = RowAt(y);
    BYTE* dst = mirrored.RowAt(y);
    if (bpp == 8) {
      for (LONG j = 0; j < width; ++j) dst[j] = src[width - 1 - j];
    } else if (bpp == 24) {
      for (LONG j = 0; j < width; ++j) {
        // 24-bit pixels move as 3-byte groups, so their channel order is kept.
        const BYTE* s = src + 3 * static_cast<ptrdiff_t>(width - 1 - j);
        dst[3 * j] = s[0];
        dst[3 * j + 1] = s[1];
        dst[3 * j + 2] = s[2];
      }
    } else {
      ReverseSubBytePixels(src, dst, width, bpp, scratch.data());
    }
  }
  // Selection and alpha are mirrored on the copy before it replaces this image.
  if (mirrorSelection && mirrored.HasSelection()) mirrored.MirrorSelectionPlane();
  if (mirrorAlpha && mirrored.HasAlphaPlane()) mirrored.MirrorAlphaPlane();
  return Transfer(mirrored, false);
}
