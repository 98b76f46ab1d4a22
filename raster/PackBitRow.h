#pragma once
// Packs a row of palette indices 0/1 into the most-significant-bit-first layout shared by
// QImage::Format_Mono and 1-bit raster rows.
#include <cstddef>
#include <cstring>

#include "platform/WinTypes.h"

inline void PackBitRow(const BYTE* indices, int width, BYTE* dst) {
  const int full = width / 8;
  for (int i = 0; i < full; ++i) {
    const BYTE* p = indices + i * 8;
    dst[i] = static_cast<BYTE>((p[0] << 7) | (p[1] << 6) | (p[2] << 5) | (p[3] << 4) | (p[4] << 3) |
                               (p[5] << 2) | (p[6] << 1) | p[7]);
  }
  const int rest = width - full * 8;
  if (rest > 0) {
    BYTE b = 0;
    for (int j = 0; j < rest; ++j) {
      b = static_cast<BYTE>(b | (indices[full * 8 + j] << (7 - j)));
    }
    dst[full] = b;
  }
}

// Unpacks width bits (most significant first) into one byte 0/1 per pixel.
inline void UnpackBitRow(const BYTE* src, int width, BYTE* indices) {
  for (int x = 0; x < width; ++x) {
    indices[x] = static_cast<BYTE>((src[x >> 3] >> (7 - (x & 7))) & 1);
  }
}
