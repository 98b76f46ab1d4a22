// Maker notes: the camera makers' private directories inside EXIF, with their header forms,
// shot information, white balance, black level, thumbnails and serial numbers.
#include "rawdecoder/Huffman.h"
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {
// A maker note with more entries than this is skipped.
constexpr unsigned kMaxNoteEntries = 1000;

// base is what entry offsets are relative to, and the header may move it. wb_index, serial,
// version and wb_block carry values from earlier entries to later ones, so entry order matters.
struct NoteState {
  int64_t base;
  unsigned upper;
  int wb_index = 0;
  int version = 0;
  uint32_t serial = 0;
  bool have_wb_block = false;
  unsigned char wb_block[324] = {};
};

bool Starts(const char* buf, const char* text, size_t n) { return std::memcmp(buf, text, n) == 0; }

// Some cameras keep multipliers in a plain run of 16-bit words ahead of the image data.
void ScanForMultipliers(rawd_context* ctx) {
  // Words are read big-endian, whatever order the note set.
  ctx->byte_order = 0x4D4D;
  unsigned wb[4] = {};
  // The scan stops at data_offset or at byte 16384, whichever is first. The last match wins.
  for (int64_t at = rawd_parse_tell(ctx); at < ctx->data_offset && at < 16384;) {
    // The window keeps the last four words read, a,b,c,d, as {a,c,b,d}. A match therefore needs
    // a,b,256,256 with a and b between 257 and 639, and the words 400,300,256,256 give multipliers
    // 400,256,300,256.
    wb[0] = wb[2];
    wb[2] = wb[1];
    wb[1] = wb[3];
    wb[3] = rawd_read16(ctx);
    const int64_t now = rawd_parse_tell(ctx);
    if (now <= at) break;  // end of the stream: no more words
    at = now;
    if (wb[1] == 256 && wb[3] == 256 && wb[0] > 256 && wb[0] < 640 && wb[2] > 256 && wb[2] < 640)
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c] = static_cast<float>(wb[c]);
  }
}

void ReadRggb(rawd_context* ctx) {
  // The four words go to indices 0, 1, 3, 2. After a 22-byte gap, the next four fill
  // small_raw_multipliers the same way.
  for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c >> 1)] = rawd_read16(ctx);
  if (!rawd_parse_skip(ctx, 22)) return;
  for (int c = 0; c < 4; ++c) ctx->small_raw_multipliers[c ^ (c >> 1)] = rawd_read16(ctx);
}

void ReadEightEight(rawd_context* ctx) {
  ctx->byte_order = 0x4D4D;
  // Two big-endian words scaled by 1/256 become the first and third multipliers. A word of 512
  // gives 2.0.
  ctx->camera_multipliers[0] = rawd_read16(ctx) / 256.0f;
  ctx->camera_multipliers[2] = rawd_read16(ctx) / 256.0f;
}

void ReadCanonShotInfo(rawd_context* ctx, NoteState& st) {
  rawd_read32(ctx);
  unsigned v = rawd_read16(ctx);
  // Both ISO and aperture are set only when still zero, and 0x7FFF marks them absent. ISO is
  // 50·2^(v/32−4), so v=160 gives 100; aperture is 2^(v/64), so v=128 gives 4.
  if (v != 0x7FFF && ctx->iso_speed == 0) ctx->iso_speed = static_cast<float>(50 * std::pow(2.0, v / 32.0 - 4));
  rawd_read16(ctx);
  v = rawd_read16(ctx);
  if (v != 0x7FFF && ctx->aperture == 0) ctx->aperture = static_cast<float>(std::pow(2.0, v / 64.0));
  const int16_t s = static_cast<int16_t>(rawd_read16(ctx));
  // The word is signed, and -1 marks it absent. A shutter of 2^(−s/32) gives 1/32 s for s=160.
  if (s != -1 && ctx->shutter == 0) ctx->shutter = static_cast<float>(std::pow(2.0, -s / 32.0));
  rawd_read16(ctx);
  // This index later selects the record read for tags 41 and 164.
  st.wb_index = rawd_read16(ctx);
  rawd_read16(ctx);
  ctx->shot_number = rawd_read16(ctx);
}

void ReadSerial(rawd_context* ctx, NoteState& st, unsigned count) {
  const unsigned limit = count < 64 ? count : 64;
  for (unsigned i = 0; i < limit; ++i) {
    const int c = ctx->io_ops->getc(ctx->io_stream);
    if (c <= 0) break;
    // Up to 64 bytes are folded into a decimal number. Digits count as themselves and other bytes
    // as c%10, so "123" gives 123. The result wraps modulo 2^32, and a zero byte or end of stream
    // stops the fold.
    st.serial = st.serial * 10 + (std::isdigit(c) ? unsigned(c - '0') : unsigned(c % 10));
  }
}

void ReadCaptureData(rawd_context* ctx, unsigned count) {
  ctx->byte_order = 0x4949;
  int64_t at = rawd_parse_tell(ctx) + 22;
  // The first record starts 22 bytes into the value. Records are little-endian: a 32-bit tag, 14
  // skipped bytes, a 32-bit size, then the data.
  for (uint64_t offset = 22; offset + 22 < count;) {
    if (!rawd_parse_seek(ctx, at) || !rawd_parse_take_entries(1)) return;
    const uint32_t tag = rawd_read32(ctx);
    if (!rawd_parse_skip(ctx, 14)) return;
    const uint32_t size = rawd_read32(ctx);
    if (tag == 0x76A43207) ctx->flip = rawd_read16(ctx);
    // The walk stops before a record whose end would reach the value's count.
    if (uint64_t(size) + offset + 40 >= count) return;
    offset += 22 + uint64_t(size);
    at += 22 + int64_t(size);
  }
}

void ReadVersion(rawd_context* ctx, NoteState& st) {
  st.version = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = ctx->io_ops->getc(ctx->io_stream);
    // Four ASCII digits are read as a decimal number, with other bytes counting as 0, so "0205"
    // gives 205.
    st.version = st.version * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  switch (st.version) {
    case 100:
      if (!rawd_parse_skip(ctx, 68)) break;
      // For version 100 the four words go to indices 0, 2, 1, 3.
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[(c >> 1) | ((c & 1) << 1)] = rawd_read16(ctx);
      break;
    case 102:
      if (rawd_parse_skip(ctx, 6)) ReadRggb(ctx);
      break;
    case 103:
      if (!rawd_parse_skip(ctx, 16)) break;
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c] = rawd_read16(ctx);
      break;
    default:
      // Version 200 and later keep a scrambled white-balance block for a later entry.
      if (st.version < 200) break;
      // Except at version 205, 280 bytes come before the 324-byte block. The block is kept only
      // when fully read.
      if (st.version != 205 && !rawd_parse_skip(ctx, 280)) break;
      st.have_wb_block = ctx->io_ops->read(ctx->io_stream, st.wb_block, 1, 324) == 324;
      break;
  }
}

// Multipliers from the scrambled block kept at version 200..211, keyed by the serial number
// and the shutter count stored at this entry; only when no multiplier is known yet.
void ReadScrambledWhiteBalance(rawd_context* ctx, NoteState& st, const rawd_wb_key_tables& keys) {
  if (!st.have_wb_block || st.version < 200 || st.version > 211 || ctx->camera_multipliers[0] != 0) return;
  if (!keys.by_serial || !keys.by_count || !keys.multiplier_offset) return;
  // The key tables give each version 200..211 its offset of the four multiplier words inside the
  // descrambled block.
  const int at = keys.multiplier_offset[st.version - 200];
  if (at < 0 || at + 8 > int(sizeof st.wb_block)) return;
  unsigned char count[4];
  // The four bytes at this entry's value feed the descrambling along with the serial number.
  if (ctx->io_ops->read(ctx->io_stream, count, 1, 4) != 4) return;
  unsigned char block[sizeof st.wb_block];
  // A copy is descrambled, so the kept block stays as read.
  std::memcpy(block, st.wb_block, sizeof block);
  rawd_descramble_wb_block(block, sizeof block, keys, st.serial, count);
  for (int c = 0; c < 4; ++c) {
    const unsigned char* p = block + at + 2 * c;
    ctx->camera_multipliers[c ^ (c >> 1)] =
        float(ctx->byte_order == 0x4949 ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
  }
}

void ParseNoteEntry(rawd_context* ctx, NoteState& st, unsigned tag, unsigned type, unsigned count) {
  const bool nikon = std::strstr(ctx->make, "NIKON") != nullptr;
  if (std::strstr(ctx->make, "PENTAX")) {
    if (tag == 27) tag = 4120;
    else if (tag == 28) tag = 4119;
  }
  if (tag == 2 && nikon) {
    rawd_read16(ctx);
    ctx->iso_speed = rawd_read16(ctx);
  }
  if (tag == 4 && count >= 27 && count <= 34) ReadCanonShotInfo(ctx, st);
  if (tag == 7 && type == 2 && count > 20)
    rawd_parse_read_text(ctx, ctx->model_extra, sizeof ctx->model_extra, count, true);
  if (tag == 8 && type == 4) ctx->shot_number = rawd_read32(ctx);
  if (tag == 9 && std::strcmp(ctx->make, "Canon") == 0)
    rawd_parse_read_text(ctx, ctx->artist, sizeof ctx->artist, 64);
  float red_blue[2];
  if (tag == 12 && count == 4 && rawd_read_reals(ctx, type, red_blue, 2)) {
    ctx->camera_multipliers[0] = red_blue[0];
    ctx->camera_multipliers[2] = red_blue[1];
  }
  if (tag == 16 && type == 4) ctx->camera_id = rawd_read32(ctx);
  if (tag == 17 && ctx->raw_count && nikon) {
    // For NIKON with raw_count set, this is a nested TIFF directory at base plus the stored
    // offset.
    if (rawd_parse_seek(ctx, st.base + rawd_read32(ctx))) rawd_read_tiff_directory(ctx, st.base);
  }
  if (tag == 20 && type == 7 && count == 2560 && rawd_parse_skip(ctx, 1248)) ReadEightEight(ctx);
  if (tag == 21 && type == 2 && ctx->raw_count)
    rawd_parse_read_text(ctx, ctx->model, sizeof ctx->model, count, true);
  if (tag == 29) ReadSerial(ctx, st, count);
  if (tag == 41 && type == 1) {
    // A digit d is picked from the string by wb_index, and indices outside 0..17 give 0. The skip
    // is then 8+32·d bytes, 104 for d=3, and four 32-bit values follow at indices 1, 0, 3, 2.
    const int d = st.wb_index >= 0 && st.wb_index < 18 ? "012347800000005896"[st.wb_index] - '0' : 0;
    if (rawd_parse_skip(ctx, 8 + 32 * d))
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ 1] = static_cast<float>(rawd_read32(ctx));
  }
  if (tag == 129 && type == 4) {
    ctx->data_offset = rawd_read32(ctx);
    if (rawd_parse_seek(ctx, int64_t(ctx->data_offset) + 41)) {
      // The 16-bit height found 41 bytes past data_offset is doubled.
      ctx->raw_height = static_cast<uint16_t>(rawd_read16(ctx) * 2);
      ctx->raw_width = rawd_read16(ctx);
      ctx->filter_pattern = 0x61616161;
    }
  } else if ((tag == 129 && type == 7) || (tag == 256 && type == 7) || (tag == 640 && type == 1)) {
    ctx->thumb_offset = static_cast<uint32_t>(rawd_parse_tell(ctx));
    ctx->thumb_length = count;
  }
  if (tag == 136 && type == 4) {
    const uint32_t v = rawd_read32(ctx);
    // This offset is relative to base, and zero leaves the thumbnail untouched.
    if (v) ctx->thumb_offset = static_cast<uint32_t>(st.base + v);
  }
  if (tag == 137 && type == 4) ctx->thumb_length = rawd_read32(ctx);
  if (tag == 140 || tag == 150) ctx->meta_offset = static_cast<uint32_t>(rawd_parse_tell(ctx));
  if (tag == 151) ReadVersion(ctx, st);
  // This needs the serial from tag 29 and the block from tag 151 to have come earlier in the note.
  if (tag == 167) ReadScrambledWhiteBalance(ctx, st, rawd_builtin_wb_keys());
  // Records are 48 bytes apart, so wb_index 2 skips 96 bytes before the three words.
  if (tag == 164 && type == 3 && st.wb_index >= 0 && rawd_parse_skip(ctx, 48 * int64_t(st.wb_index)))
    for (int c = 0; c < 3; ++c) ctx->camera_multipliers[c] = rawd_read16(ctx);
  if (tag == 512 && count == 3) {
    rawd_read32(ctx);
    ctx->shot_number = rawd_read32(ctx);
  }
  if (tag == 512 && count == 4) {
    unsigned sum = 0;
    for (int c = 0; c < 4; ++c) sum += rawd_read16(ctx);
    // The black level is the average of four words, rounded down.
    ctx->black_level = sum / 4;
  }
  if (tag == 513 && count == 4) ReadRggb(ctx);
  if (tag == 544 && count == 53 && rawd_parse_skip(ctx, 14)) rawd_pentax_tree(ctx);
  if (tag == 1025 && count == 4) {
    uint64_t sum = 0;
    // The 64-bit sum keeps four 32-bit values from overflowing before the average.
    for (int c = 0; c < 4; ++c) sum += rawd_read32(ctx);
    ctx->black_level = static_cast<uint32_t>(sum / 4);
  }
  if (tag == 3585) ReadCaptureData(ctx, count);
  if (tag == 3712 && type == 7 && count == 256 && rawd_parse_skip(ctx, 48)) {
    // Two words are scaled by fixed factors. A word of 32768 gives about 273.8 for the first
    // multiplier.
    ctx->camera_multipliers[0] = static_cast<float>(rawd_read16(ctx) * 508 * 1.078 / 65536);
    ctx->camera_multipliers[2] = static_cast<float>(rawd_read16(ctx) * 382 * 1.173 / 65536);
  }
  if (tag == 3840 && type == 7) {
    // The skip depends on the value's byte count, and other counts read nothing.
    const int skip = count == 614 ? 176 : (count == 734 || count == 1502) ? 148 : -1;
    if (skip > 0 && rawd_parse_skip(ctx, skip)) ReadEightEight(ctx);
  }
  if ((tag == 4113 && count == 9) || tag == 0x20400200)
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c)
        ctx->camera_matrix[i][c] = static_cast<int16_t>(rawd_read16(ctx)) / 256.0f;
  if ((tag == 4114 || tag == 0x20400600) && count == 4) {
    unsigned sum = 0;
    for (int c = 0; c < 4; ++c) sum += rawd_read16(ctx) * 4u;
    // The black level is four times the sum of the words, not their average: four words of 64 give
    // 1024.
    ctx->black_level = sum;
  }
  // Tag 0x20400100 runs both lines, reading two consecutive words into the first and third
  // multipliers.
  if (tag == 4119 || tag == 0x20400100) ctx->camera_multipliers[0] = rawd_read16(ctx) / 256.0f;
  if (tag == 4120 || tag == 0x20400100) ctx->camera_multipliers[2] = rawd_read16(ctx) / 256.0f;
  if (tag == 8209 && count == 2) ReadEightEight(ctx);
  // These entries hold a pointer to data at base plus the value. A failed seek ends this entry.
  if (tag >= 8208 && tag <= 8304 && tag % 16 == 0 && type == 4) {
    if (!rawd_parse_seek(ctx, st.base + rawd_read32(ctx))) return;
  }
  if (tag == 8208 && type != 7) ctx->loader = rawd_olympus_compressed_loader;
  if (tag == 8224) rawd_parse_thumb_note(ctx, st.base, 257, 258);
  // The nested note passes 8256 as its upper tag, so its entries arrive as tag | 0x20400000. Its
  // 0x100 arrives as 0x20400100.
  if (tag == 8256) rawd_read_maker_notes(ctx, st.base, 8256);
  if (tag == 16385 && count > 500) {
    // The skip depends on the value's byte count. Any count other than the three listed skips 126.
    const int skip = count == 582 ? 50 : count == 653 ? 68 : count == 5120 ? 142 : 126;
    if (rawd_parse_skip(ctx, skip)) ReadRggb(ctx);
  }
  if (tag == 45096) {
    // This offset is absolute, not relative to base.
    if (rawd_parse_seek(ctx, rawd_read32(ctx))) rawd_parse_thumb_note(ctx, st.base, 136, 137);
  }
}

// Reads the note header; false ends the note. May move base and the byte order.
bool ReadNoteHeader(rawd_context* ctx, NoteState& st) {
  char buf[10] = {};
  rawd_parse_read_bytes(ctx, buf, 10);
  // Notes starting with these prefixes are not read.
  if (Starts(buf, "KDK", 3) || Starts(buf, "VER", 3) || Starts(buf, "IIII", 4) || Starts(buf, "MMMM", 4))
    return false;
  if (Starts(buf, "KC", 2) || Starts(buf, "MLY", 3)) {
    ScanForMultipliers(ctx);
    return false;
  }
  // The directory is inside an embedded TIFF header after the 10-byte prefix, which becomes base.
  // Its byte order, the number 42 and an IFD offset follow, and eight header bytes are already
  // read, hence offset−8.
  if (Starts(buf, "Nikon", 6)) {
    st.base = rawd_parse_tell(ctx);
    ctx->byte_order = rawd_read16(ctx);
    if (rawd_read16(ctx) != 42) return false;
    const int64_t offset = rawd_read32(ctx);
    return rawd_parse_skip(ctx, offset - 8);
  }
  if (Starts(buf, "OLYMPUS", 8)) {
    // Base is the note start. Stepping back two bytes reads the byte order at offset 8 and skips
    // one word, so entries begin at offset 12.
    st.base = rawd_parse_tell(ctx) - 10;
    rawd_parse_skip(ctx, -2);
    ctx->byte_order = rawd_read16(ctx);
    rawd_read16(ctx);
    return true;
  }
  if (Starts(buf, "FUJIFILM", 8) || Starts(buf, "SONY", 4) || Starts(buf, "Panasonic", 9)) {
    ctx->byte_order = 0x4949;
    // These are little-endian, and entries begin at offset 12.
    return rawd_parse_skip(ctx, 2);
  }
  if (Starts(buf, "OLYMP", 6) || Starts(buf, "LEICA", 5) || Starts(buf, "Ricoh", 5) || Starts(buf, "EPSON", 5))
    return rawd_parse_skip(ctx, -2);
  // Entries begin at offset 6.
  if (Starts(buf, "AOC", 4) || Starts(buf, "QVC", 4)) return rawd_parse_skip(ctx, -4);
  // Any other note starts its entry count at the note's first byte.
  return rawd_parse_skip(ctx, -10);
}
}  // namespace

void rawd_read_maker_notes(rawd_context* ctx, int64_t base, unsigned upper_tag) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok()) return;
  // Headers and entries change the byte order, so the caller's order is put back on every exit
  // path.
  const uint16_t saved_order = ctx->byte_order;
  NoteState st;
  st.base = base;
  st.upper = upper_tag;
  if (ReadNoteHeader(ctx, st)) {
    const unsigned entries = rawd_read16(ctx);
    if (entries <= kMaxNoteEntries && rawd_parse_take_entries(entries)) {
      for (unsigned e = 0; e < entries; ++e) {
        unsigned tag, type, count;
        int64_t next;
        rawd_read_tiff_tag_header(ctx, st.base, &tag, &type, &count, &next);
        // The upper tag fills the high 16 bits, so nested notes reach their own cases in
        // ParseNoteEntry.
        ParseNoteEntry(ctx, st, tag | (upper_tag << 16), type, count);
        if (!rawd_parse_seek(ctx, next)) break;
      }
    }
  }
  ctx->byte_order = saved_order;
}
