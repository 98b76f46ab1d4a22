#pragma once
// Checks shared by the small codecs before they trust sizes read from a file: a file from
// outside may claim any dimensions, so nothing is allocated until the claim fits both a sane
// byte budget and what the bytes left in the file could possibly encode.
#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

#include <string>

namespace codecguard {

// Largest decoded raster a codec will allocate, in bytes of padded rows. A budget in bytes
// rather than pixels lets the large 1-bit scans users vectorise through (an A0 sheet at
// 400 dpi is 13000 x 18700) while a colour picture of the same byte size stays bounded.
constexpr unsigned long long kMaxDecodedBytes = 1ULL << 30;

// True when a width x height raster of `bitsPerPixel` fits the byte budget.
inline bool WithinByteBudget(unsigned long long width, unsigned long long height,
                             unsigned bitsPerPixel) {
  if (width == 0 || height == 0 || bitsPerPixel == 0) return false;
  if (width > 0xFFFFFFULL || height > 0xFFFFFFULL || bitsPerPixel > 64) return false;
  const unsigned long long stride = ((width * bitsPerPixel + 31) / 32) * 4;
  return stride * height <= kMaxDecodedBytes;
}

// A file cut short decodes the rows it has, but it must hold one row at least, and a few
// bytes may not claim a picture out of all proportion to them.
constexpr unsigned long long kCutAmplification = 1024;
constexpr unsigned long long kCutSlack = 1ULL << 20;

// True when `have` bytes (none when negative) could be a whole or cut picture of
// `declaredBytes` whose first row takes `rowBytes`.
inline bool CouldHoldCut(long long have, unsigned long long rowBytes, unsigned long long declaredBytes) {
  const unsigned long long bytes = have > 0 ? static_cast<unsigned long long>(have) : 0;
  return bytes >= rowBytes && declaredBytes <= bytes * kCutAmplification + kCutSlack;
}

// The last-error text of a file whose data ends early: the rows it had were decoded and the
// call succeeded, and this text lets a caller tell the damaged file from a sound one.
inline std::string TruncatedText(const char* format, unsigned long long rowsDecoded,
                                 unsigned long long rowsTotal) {
  return std::string(format) + ": file truncated: " + std::to_string(rowsDecoded) + " of " +
         std::to_string(rowsTotal) + " rows decoded";
}

// Bytes from the current position to the end of the file (0 when unknown).
inline long long BytesLeft(CxFile* file) {
  const LONG pos = file->Tell();
  const LONG size = file->Size();
  return (size > pos && pos >= 0) ? static_cast<long long>(size - pos) : 0;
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
