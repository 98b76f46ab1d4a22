#pragma once
// Little-endian byte writers and a TIFF directory writer for hand-made camera files, shared by
// the decoder's own tests and the RAW codec tests.
#include <cstdint>
#include <cstring>
#include <vector>

namespace tiffbytes {

using Bytes = std::vector<unsigned char>;

inline void Le16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
inline void LeFloat(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  Le32(b, v);
}

struct TiffEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

// One directory: its entry count, the entries and the offset of the next directory. A SHORT
// (type 3) value sits in the first two bytes of its field, as a reader takes it.
inline void WriteDirectory(Bytes& b, const std::vector<TiffEntry>& entries, uint32_t next) {
  Le16(b, static_cast<uint16_t>(entries.size()));
  for (const TiffEntry& e : entries) {
    Le16(b, e.tag);
    Le16(b, e.type);
    Le32(b, e.count);
    if (e.type == 3) {
      Le16(b, e.value);
      Le16(b, 0);
    } else {
      Le32(b, e.value);
    }
  }
  Le32(b, next);
}

}  // namespace tiffbytes
