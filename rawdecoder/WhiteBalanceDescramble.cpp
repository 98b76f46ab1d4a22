// The scrambled white-balance block of some maker notes (version 200 and later): a keystream
// from two substitution tables, one picked by the camera's serial number and one by its
// shutter count, XORed over the block.
#include "rawdecoder/rawd_parsers.h"

void rawd_descramble_wb_block(unsigned char* block, size_t length, const rawd_wb_key_tables& keys,
                              uint32_t serial, const unsigned char shutter_count[4]) {
  if (!keys.by_serial || !keys.by_count) return;
  const unsigned step = keys.by_serial[serial & 0xFF];
  unsigned char key = keys.by_count[shutter_count[0] ^ shutter_count[1] ^ shutter_count[2] ^ shutter_count[3]];
  unsigned counter = 0x60;
  for (size_t i = 0; i < length; ++i) {
    key = static_cast<unsigned char>(key + step * counter++);
    block[i] ^= key;
  }
}

// The cameras' own tables and the place of the multipliers in each version's block are not
// part of this decoder: blocks stay scrambled and their multipliers unread.
const rawd_wb_key_tables& rawd_builtin_wb_keys() {
  static const rawd_wb_key_tables none{nullptr, nullptr, nullptr};
  return none;
}
