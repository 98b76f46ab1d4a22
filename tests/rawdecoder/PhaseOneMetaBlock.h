#pragma once
// A Phase One metadata block for loader tests: a directory of (tag, length, data offset
// relative to the block) entries followed by their payloads.
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/rawdecoder/TiffBytes.h"

namespace tiffbytes {

// `count` is written as the directory's entry count and may lie about the entries that follow.
inline Bytes MetaBlock(const std::vector<std::pair<uint32_t, Bytes>>& entries, uint32_t count) {
  Bytes b;
  Le16(b, 0x4949);
  for (int i = 0; i < 6; ++i) b.push_back(0);
  Le32(b, 12);  // directory right after this header
  Le32(b, count);
  Le32(b, 0);
  uint32_t data_at = uint32_t(b.size() + 12 * entries.size());
  for (const auto& e : entries) {
    Le32(b, e.first);
    Le32(b, uint32_t(e.second.size()));
    Le32(b, data_at);
    data_at += uint32_t(e.second.size());
  }
  for (const auto& e : entries) b.insert(b.end(), e.second.begin(), e.second.end());
  return b;
}

inline Bytes MetaBlock(const std::vector<std::pair<uint32_t, Bytes>>& entries) {
  return MetaBlock(entries, uint32_t(entries.size()));
}

}  // namespace tiffbytes
