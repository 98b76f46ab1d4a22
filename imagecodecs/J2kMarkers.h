#pragma once
// Reading a JPEG 2000 file's boxes and marker segments by hand, for the walks that judge a
// code stream before OpenJPEG builds it. Every read is bounded by the bytes the file has.
#include <cstddef>
#include <cstdint>

#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

namespace j2kmarkers {

inline uint32_t Be16(const BYTE* p) { return (uint32_t{p[0]} << 8) | p[1]; }
inline uint32_t Be32(const BYTE* p) { return (Be16(p) << 16) | Be16(p + 2); }

// `n` bytes at `at`; false when the file does not hold them.
bool ReadAt(CxFile* file, long long at, BYTE* out, size_t n);

// The code stream's first byte and the byte after its end: a JP2 file's contiguous code
// stream box, else the whole file from `start`. False when there is none.
bool FindCodeStream(CxFile* file, long long start, long long fileEnd, bool jp2, long long& begin, long long& end);

// The reference grid and its tiles as SIZ declares them: Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz
// XTOsiz YTOsiz, the 32 bytes `fields` points at.
struct SizGrid {
  uint64_t xsiz = 0, ysiz = 0, xosiz = 0, yosiz = 0, xt = 0, yt = 0, xto = 0, yto = 0;
};
SizGrid ReadSizGrid(const BYTE* fields);

}  // namespace j2kmarkers
