/*
 * Random-access helpers over a CxFile for the JPEG 2000 readers: ReadAt reads bytes at an absolute
 * offset, FindCodeStream walks JP2 boxes from `start` to the jp2c box and sets the code stream's
 * bounds, and ReadSizGrid decodes the SIZ grid's eight 32-bit fields.
 */
#include "imagecodecs/J2kMarkers.h"

#include <cstdio>
#include <cstring>

namespace j2kmarkers {

bool ReadAt(CxFile* file, long long at, BYTE* out, size_t n) {
  // Offsets beyond the LONG range fail here rather than wrap when narrowed for Seek.
  if (at < 0 || at > 0x7FFFFFFFLL) return false;
  return file->Seek(static_cast<LONG>(at), SEEK_SET) && file->Read(out, 1, n) == n;
}

bool FindCodeStream(CxFile* file, long long start, long long fileEnd, bool jp2, long long& begin, long long& end) {
  begin = start;
  end = fileEnd;
  if (!jp2) return true;
  for (long long box = start; box + 8 <= fileEnd;) {
    BYTE head[16];
    if (!ReadAt(file, box, head, 8)) return false;
    uint64_t length = Be32(head);
    long long header = 8;
    // A length of 1 means a 64-bit length follows, so the header is 16 bytes.
    if (length == 1) {
      if (!ReadAt(file, box + 8, head + 8, 8)) return false;
      length = (uint64_t{Be32(head + 8)} << 32) | Be32(head + 12);
      header = 16;
    }
    if (std::memcmp(head + 4, "jp2c", 4) == 0) {
      begin = box + header;
      // The box narrows `end` only when its length is nonzero, covers its header and stops short
      // of the file's end. Example: a box at 100 of length 50 gives begin 108, end 150.
      if (length != 0 && length >= static_cast<uint64_t>(header) &&
          length - header < static_cast<uint64_t>(fileEnd - begin)) {
        end = begin + static_cast<long long>(length - header);
      }
      return true;
    }
    // A box of length 0 before jp2c fails here, as does one running past the file.
    if (length < static_cast<uint64_t>(header) || length > static_cast<uint64_t>(fileEnd - box)) return false;
    box += static_cast<long long>(length);
  }
  return false;
}

// `f` must hold 32 bytes, read at 4-byte steps.
SizGrid ReadSizGrid(const BYTE* f) {
  SizGrid g;
  g.xsiz = Be32(f);
  g.ysiz = Be32(f + 4);
  g.xosiz = Be32(f + 8);
  g.yosiz = Be32(f + 12);
  g.xt = Be32(f + 16);
  g.yt = Be32(f + 20);
  g.xto = Be32(f + 24);
  g.yto = Be32(f + 28);
  return g;
}

}  // namespace j2kmarkers
