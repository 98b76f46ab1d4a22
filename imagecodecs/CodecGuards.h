#pragma once
// Checks shared by the small codecs before they trust sizes read from a file: a file from
// outside may claim any dimensions, so nothing is allocated until the claim fits both a sane
// pixel budget and what the bytes left in the file could possibly encode.
#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

namespace codecguard {

// Largest picture a codec will allocate (pixels).
constexpr unsigned long long kMaxPixels = 1ULL << 27;

// Bytes from the current position to the end of the file (0 when unknown).
inline long long BytesLeft(CxFile* file) {
  const LONG pos = file->Tell();
  const LONG size = file->Size();
  return (size > pos && pos >= 0) ? static_cast<long long>(size - pos) : 0;
}

// True when width x height is within the budget and could come from `bytes` bytes of a
// coding that yields at most `pixelsPerByte` pixels a byte.
inline bool Plausible(unsigned long long width, unsigned long long height, long long bytes,
                      unsigned long long pixelsPerByte) {
  if (width == 0 || height == 0) return false;
  const unsigned long long pixels = width * height;
  if (width > 0xFFFFFFULL || height > 0xFFFFFFULL || pixels > kMaxPixels) return false;
  if (bytes < 0) bytes = 0;
  return pixels <= static_cast<unsigned long long>(bytes) * pixelsPerByte + pixelsPerByte;
}

inline WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
         (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
inline void PutLe16(BYTE* p, unsigned v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void PutLe32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace codecguard
