// Reversing the pixel order of a row of 1- or 4-bit pixels a byte at a time.
#include "imagecodecs/RowReversal.h"

#include <array>
#include <cstddef>

namespace {

// Each byte with its pixels in reverse order: bits reversed for 1-bit pixels, nibbles
// swapped for 4-bit ones.
std::array<BYTE, 256> MakeReversalTable(LONG bpp) {
  std::array<BYTE, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    if (bpp == 4) {
      table[v] = static_cast<BYTE>(((v & 0x0F) << 4) | (v >> 4));
      continue;
    }
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
    table[v] = static_cast<BYTE>(r);
  }
  return table;
}

}  // namespace

void ReverseSubBytePixels(const BYTE* src, BYTE* dst, LONG width, LONG bpp, BYTE* scratch) {
  static const std::array<BYTE, 256> kBits = MakeReversalTable(1);
  static const std::array<BYTE, 256> kNibbles = MakeReversalTable(4);
  const std::array<BYTE, 256>& table = bpp == 4 ? kNibbles : kBits;
  const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bpp);
  const size_t bytes = (bits + 7) / 8;
  // Reversing whole bytes puts the row's unused low bits in front of the pixels...
  for (size_t i = 0; i < bytes; ++i) scratch[i] = table[src[bytes - 1 - i]];
  // ...so the reversed pixels are moved up by that many bits.
  const unsigned lead = static_cast<unsigned>(bytes * 8 - bits);
  if (lead == 0) {
    for (size_t i = 0; i < bytes; ++i) dst[i] = scratch[i];
    return;
  }
  for (size_t i = 0; i + 1 < bytes; ++i) {
    dst[i] = static_cast<BYTE>((scratch[i] << lead) | (scratch[i + 1] >> (8 - lead)));
  }
  dst[bytes - 1] = static_cast<BYTE>(scratch[bytes - 1] << lead);
}
