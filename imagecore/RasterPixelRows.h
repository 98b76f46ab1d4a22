#pragma once
// Row-level helpers of the raster colour utilities: palette indices of one stored row unpacked
// into bytes, so the per-pixel loops never branch on the bit depth.
#include <cstddef>

#include "platform/WinTypes.h"

// Writes the width palette indices of a 1-, 4- or 8-bit row into out.
inline void UnpackRowIndices(const BYTE* row, int width, int bpp, BYTE* out) {
  if (bpp == 8) {
    for (int x = 0; x < width; ++x) out[x] = row[x];
  } else if (bpp == 4) {
    for (int x = 0; x < width; ++x) {
      const BYTE b = row[x >> 1];
      out[x] = (x & 1) ? static_cast<BYTE>(b & 0x0F) : static_cast<BYTE>(b >> 4);
    }
  } else {
    for (int x = 0; x < width; ++x) out[x] = static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
  }
}

// Packs width indices back into a 1-, 4- or 8-bit row (only the pixel bits are written).
inline void PackRowIndices(const BYTE* in, int width, int bpp, BYTE* row) {
  if (bpp == 8) {
    for (int x = 0; x < width; ++x) row[x] = in[x];
  } else if (bpp == 4) {
    for (int x = 0; x < width; ++x) {
      BYTE& b = row[x >> 1];
      b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | (in[x] & 0x0F))
                  : static_cast<BYTE>((b & 0x0F) | ((in[x] & 0x0F) << 4));
    }
  } else {
    for (int x = 0; x < width; ++x) {
      BYTE& b = row[x >> 3];
      const BYTE mask = static_cast<BYTE>(0x80u >> (x & 7));
      b = (in[x] & 1) ? static_cast<BYTE>(b | mask) : static_cast<BYTE>(b & ~mask);
    }
  }
}
