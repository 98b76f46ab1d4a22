// Canon CIFF heaps (CRW files): a tree of records holding names, shot data, white balance,
// sizes and the thumbnail.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cmath>
#include <cstring>

namespace {
// Limits the records read from one heap's table, checked before any record is read.
constexpr unsigned kMaxRecords = 100;
// The two words that unscramble Canon's stored white-balance values and white block.
constexpr uint16_t kCanonKey[2] = {0x410, 0x45F3};

// Picks a digit of a white-balance table; indices outside it fall back to its first entry.
int TableDigit(const char* table, int index) {
  // A digit's value is its character minus '0', so ':' gives 10. TableDigit("0134567028", 3) gives
  // 4.
  const int n = static_cast<int>(std::strlen(table));
  if (index < 0 || index >= n) index = 0;
  return table[index] - '0';
}

void ReadNames(rawd_context* ctx, int64_t at) {
  rawd_parse_read_text(ctx, ctx->make, sizeof ctx->make, 64);
  // The model starts just past the make's terminator: a make of 5 characters puts it at at + 6.
  if (rawd_parse_seek(ctx, at + int64_t(std::strlen(ctx->make)) + 1))
    rawd_parse_read_text(ctx, ctx->model, sizeof ctx->model, 64);
}

void ReadExposure(rawd_context* ctx, int* wb_index) {
  if (!rawd_parse_skip(ctx, 4)) return;
  // ISO is 50 * 2^(v/32 - 4), so v = 160 gives 100. Aperture and shutter use signed words as
  // 2^(v/64) and 2^(-v/32).
  ctx->iso_speed = static_cast<float>(50 * std::pow(2.0, rawd_read16(ctx) / 32.0 - 4));
  rawd_read16(ctx);
  ctx->aperture = static_cast<float>(std::pow(2.0, static_cast<int16_t>(rawd_read16(ctx)) / 64.0));
  ctx->shutter = static_cast<float>(std::pow(2.0, -static_cast<int16_t>(rawd_read16(ctx)) / 32.0));
  rawd_read16(ctx);
  *wb_index = rawd_read16(ctx);
  // Keeps the index inside the 18-digit tables that ReadWhiteBalance0032 uses.
  if (*wb_index >= 18) *wb_index = 0;
  if (!rawd_parse_skip(ctx, 32)) return;
  // A shutter above 1e6 comes from a large negative word; a value in tenths of a second, read 32
  // bytes later, replaces it.
  if (ctx->shutter > 1e6) ctx->shutter = rawd_read16(ctx) / 10.0f;
}

void ReadWhiteBalance102C(rawd_context* ctx) {
  // A first word above 512 selects the longer layout, stored in channel order 2,3,0,1. The other
  // layout is stored as 1,0,2,3.
  if (rawd_read16(ctx) > 512) {
    if (!rawd_parse_skip(ctx, 118)) return;
    for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ 2] = rawd_read16(ctx);
  } else {
    if (!rawd_parse_skip(ctx, 98)) return;
    for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c < 2)] = rawd_read16(ctx);
  }
}

void ReadWhiteBalance0032(rawd_context* ctx, uint32_t length, int wb_index) {
  // This layout stores reciprocals scaled by 1024, in order 0,1,3,2. Zero words are skipped to
  // avoid a division by zero.
  if (length == 768) {
    if (!rawd_parse_skip(ctx, 72)) return;
    for (int c = 0; c < 4; ++c) {
      const unsigned v = rawd_read16(ctx);
      if (v) ctx->camera_multipliers[c ^ (c >> 1)] = 1024.0f / v;
    }
  } else if (ctx->camera_multipliers[0] == 0) {
    uint16_t key[2] = {kCanonKey[0], kCanonKey[1]};
    int index;
    if (rawd_read16(ctx) == key[0]) {
      const char* table = std::strstr(ctx->model, "Pro1") ? "012346000000000000" : "01345:000000006008";
      index = TableDigit(table, wb_index) + 2;
    } else {
      index = TableDigit("023457000000006000", wb_index);
      key[0] = key[1] = 0;
    }
    // Each table entry is 8 bytes, four 16-bit values.
    if (!rawd_parse_skip(ctx, 78 + 8 * index)) return;
    for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c >> 1) ^ 1] = rawd_read16(ctx) ^ key[c & 1];
  }
  // With index 0 the first multiplier becomes -1, even after values were read above.
  if (wb_index == 0) ctx->camera_multipliers[0] = -1;
}

void ReadWhiteBalance10A9(rawd_context* ctx, uint32_t length, int* wb_index) {
  if (length <= 66) return;
  *wb_index = TableDigit("0134567028", *wb_index);
  // Entries are 8 bytes after a 2-byte lead, indexed by the mapped wb_index.
  if (!rawd_parse_skip(ctx, 2 + 8 * *wb_index)) return;
  for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c >> 1)] = rawd_read16(ctx);
}

void ParseRecord(rawd_context* ctx, unsigned type, uint32_t length, int64_t at, int* wb_index) {
  switch (type) {
    case 0x080A: ReadNames(ctx, at); break;
    case 0x0810: rawd_parse_read_text(ctx, ctx->artist, sizeof ctx->artist, 64); break;
    case 0x102A: ReadExposure(ctx, wb_index); break;
    case 0x102C: ReadWhiteBalance102C(ctx); break;
    case 0x0032: ReadWhiteBalance0032(ctx, length, *wb_index); break;
    case 0x10A9: ReadWhiteBalance10A9(ctx, length, wb_index); break;
    case 0x1030:
      // The bounds check keeps the shift defined; the mask selects which exposure indices read the
      // white block.
      if (*wb_index >= 0 && *wb_index < 32 && (0x18040u >> *wb_index & 1)) rawd_read_canon_white_block(ctx);
      break;
    case 0x1031:
      rawd_read16(ctx);
      ctx->raw_width = rawd_read16(ctx);
      ctx->raw_height = rawd_read16(ctx);
      break;
    case 0x180E: ctx->timestamp = rawd_read32(ctx); break;
    case 0x1810:
      if (rawd_parse_skip(ctx, 12)) ctx->flip = static_cast<int>(rawd_read32(ctx));
      break;
    case 0x1818: {
      float apex[2];  // exposure time and aperture value
      if (!rawd_parse_skip(ctx, 4) || !rawd_read_reals(ctx, 11, apex, 2)) break;
      // Stores 2^-apex[0] as the shutter and 2^(apex[1]/2) as the aperture.
      rawd_parse_store_power_of_two(&ctx->shutter, -apex[0]);
      rawd_parse_store_power_of_two(&ctx->aperture, apex[1] / 2.0);
      break;
    }
    case 0x1835: ctx->tiff_compression = rawd_read32(ctx); break;
    case 0x2007:
      // The thumbnail's position is the record's data offset, stored in 32 bits.
      ctx->thumb_offset = static_cast<uint32_t>(at);
      ctx->thumb_length = length;
      break;
    case 0x5029:
      // The high half holds the focal length; a low half of 2 means 1/32 units. 0x01900002 gives
      // 400 / 32 = 12.5.
      ctx->focal_length = static_cast<float>(length >> 16);
      if ((length & 0xFFFF) == 2) ctx->focal_length /= 32;
      break;
    case 0x580E: ctx->timestamp = length; break;
    case 0x5813: ctx->flash_used = rawd_parse_bits_float(length); break;
    case 0x5814: ctx->canon_exposure = rawd_parse_bits_float(length); break;
    case 0x5817: ctx->shot_number = length; break;
    case 0x5834: ctx->camera_id = length; break;
    default: break;
  }
}

// The last 4 bytes of a heap give the offset of its record table, relative to the heap's start.
// The table is a 16-bit count followed by 10-byte records holding a type, a length and an offset.
void ParseHeap(rawd_context* ctx, int64_t offset, int64_t length, int* wb_index) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || length < 4 || offset < 0) return;
  if (!rawd_parse_seek(ctx, offset + length - 4)) return;
  if (!rawd_parse_seek(ctx, offset + rawd_read32(ctx))) return;
  const unsigned records = rawd_read16(ctx);
  if (records > kMaxRecords || !rawd_parse_take_entries(records)) return;
  for (unsigned r = 0; r < records; ++r) {
    const unsigned type = rawd_read16(ctx);
    const uint32_t record_length = rawd_read32(ctx);
    const int64_t at = offset + rawd_read32(ctx);
    // Saved so that each record starts from the table, however far its reader moved.
    const int64_t next = rawd_parse_tell(ctx);
    const unsigned high = type >> 8;
    // Records of the 0x5xxx family keep their value in the length field and have no data.
    if (high == 0x28 || high == 0x30) ParseHeap(ctx, at, record_length, wb_index);
    // 0x5xxx records are read from their length field, so they need no seek.
    if (type >= 0x5000 || rawd_parse_seek(ctx, at)) ParseRecord(ctx, type, record_length, at, wb_index);
    if (!rawd_parse_seek(ctx, next)) break;
  }
}
}  // namespace

void rawd_parse_ciff(rawd_context* ctx, int64_t offset, int64_t length) {
  // The exposure record sets the index that later white-balance records look up; a heap
  // without one uses -1, which the lookups map to their first entry.
  int wb_index = -1;
  ParseHeap(ctx, offset, length, &wb_index);
}

void rawd_read_canon_white_block(rawd_context* ctx) {
  rawd_read16(ctx);
  // The block is read only after a skipped word, the word 0x80008, a non-zero word and a depth of
  // 10 or 12 bits.
  if (rawd_read32(ctx) != 0x80008 || !rawd_read32(ctx)) return;
  const int bits = rawd_read16(ctx);
  if (bits != 10 && bits != 12) return;
  uint64_t buffer = 0;
  int held = 0, word = 0;
  for (int i = 0; i < 64; ++i) {
    if (held < bits) {
      // Words are XORed alternately with the two key words. Fewer than bits are held on each read,
      // so at most 27 bits are live and the 48-bit mask loses none.
      buffer = (buffer << 16 | (rawd_read16(ctx) ^ kCanonKey[word++ & 1])) & 0xFFFFFFFFFFFFull;
      held += 16;
    }
    held -= bits;
    // Packs 64 values row by row into an 8 x 8 block: with 12 bits, 48 words give 768 bits.
    ctx->white_block[i >> 3][i & 7] = static_cast<uint16_t>((buffer >> held) & ((1u << bits) - 1));
  }
}
