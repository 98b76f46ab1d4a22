// Phase One raw blocks: geometry, colour, sensor-correction positions and the loader.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstring>

namespace {
// This caps the directory's entry count before anything is taken from the shared entry budget.
constexpr uint32_t kMaxEntries = 4096;

void ReadModel(rawd_context* ctx) {
  rawd_parse_read_text(ctx, ctx->model, sizeof ctx->model, 63);
  // Only the first " camera" is cut, and everything after it goes with it.
  if (char* cut = std::strstr(ctx->model, " camera")) *cut = 0;
}

void ParseEntry(rawd_context* ctx, int64_t base, uint32_t tag, uint32_t length, uint32_t data,
                int64_t entry_end) {
  rawd_phase_one& p1 = ctx->phase_one;
  // Tags that read their value from the file act only when base + data lies inside the stream. The
  // other tags use data itself as the value.
  const bool at_data = rawd_parse_seek(ctx, base + data);
  switch (tag) {
    // The low two bits pick a digit: 0 gives 0, 1 gives 6, 2 gives 5 and 3 gives 3.
    case 0x100: ctx->flip = "0653"[data & 3] - '0'; break;
    case 0x106: if (at_data) rawd_read_romm_matrix(ctx); break;
    case 0x107: if (at_data) rawd_read_reals(ctx, 11, ctx->camera_multipliers, 3); break;
    case 0x108: ctx->raw_width = static_cast<uint16_t>(data); break;
    case 0x109: ctx->raw_height = static_cast<uint16_t>(data); break;
    case 0x10A: ctx->left_margin = static_cast<uint16_t>(data); break;
    case 0x10B: ctx->top_margin = static_cast<uint16_t>(data); break;
    case 0x10C: ctx->width = static_cast<uint16_t>(data); break;
    case 0x10D: ctx->height = static_cast<uint16_t>(data); break;
    case 0x10E: p1.format = static_cast<int>(data); break;
    case 0x10F: ctx->data_offset = static_cast<uint32_t>(base + data); break;
    case 0x110:
      ctx->meta_offset = static_cast<uint32_t>(base + data);
      ctx->meta_length = length;
      break;
    // entry_end - 4 is the position of this entry's data word, so the key is read later from the
    // directory itself.
    case 0x112: p1.key_offset = static_cast<int>(entry_end - 4); break;
    case 0x210: p1.tag_210 = rawd_parse_bits_float(data); break;
    case 0x21A: p1.tag_21a = static_cast<int>(data); break;
    case 0x21C: ctx->strip_offset = static_cast<uint32_t>(base + data); break;
    case 0x21D: p1.black = static_cast<int>(data); break;
    // The column is stored relative to the left margin already set. Tag 0x10A must therefore come
    // earlier in the directory, or the raw value stays unadjusted.
    case 0x222: p1.split_col = static_cast<int>(data - ctx->left_margin); break;
    case 0x223: p1.black_offset = static_cast<int>(base + data); break;
    case 0x301: if (at_data) ReadModel(ctx); break;
    default: break;
  }
}
}  // namespace

void rawd_parse_phase_one(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  // The Phase One fields are cleared even when the parse stops at once, so values from an earlier
  // file never survive.
  std::memset(&ctx->phase_one, 0, sizeof ctx->phase_one);
  if (!scope.ok() || !rawd_parse_seek(ctx, base)) return;
  const uint16_t saved_order = ctx->byte_order;
  // The first word carries the byte-order marker in its low 16 bits. Any value other than 0x4949
  // or 0x4D4D restores the caller's order and gives up.
  ctx->byte_order = static_cast<uint16_t>(rawd_read32(ctx) & 0xFFFF);
  if (ctx->byte_order != 0x4949 && ctx->byte_order != 0x4D4D) {
    ctx->byte_order = saved_order;
    return;
  }
  // Only the top three bytes are compared; the lowest byte of the word may hold anything.
  if (rawd_read32(ctx) >> 8 != 0x526177) {  // "Raw"
    ctx->byte_order = saved_order;
    return;
  }
  // The directory offset is relative to base.
  if (!rawd_parse_seek(ctx, base + rawd_read32(ctx))) return;
  const uint32_t entries = rawd_read32(ctx);
  // This word after the entry count is not used.
  rawd_read32(ctx);
  if (entries > kMaxEntries || !rawd_parse_take_entries(entries)) return;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t tag = rawd_read32(ctx);
    rawd_read32(ctx);  // type
    const uint32_t length = rawd_read32(ctx);
    const uint32_t data = rawd_read32(ctx);
    // Each entry is four 32-bit words. ParseEntry may seek away to read data, so the position
    // after the entry is kept to return to.
    const int64_t next = rawd_parse_tell(ctx);
    ParseEntry(ctx, base, tag, length, data, next);
    if (!rawd_parse_seek(ctx, next)) break;
  }
  // When tag 0x10E is absent, format stays 0 from the clearing above, which selects
  // phase_one_load_raw.
  ctx->loader = ctx->phase_one.format < 3 ? phase_one_load_raw : phase_one_load_raw_c;
  ctx->saturation_level = 0xFFFF;
  std::strcpy(ctx->make, "Phase One");
  // A model read from tag 0x301 wins. Otherwise only these four raw heights name a model, and any
  // other height leaves it empty.
  if (ctx->model[0]) return;
  switch (ctx->raw_height) {
    case 2060: std::strcpy(ctx->model, "LightPhase"); break;
    case 2682: std::strcpy(ctx->model, "H 10"); break;
    case 4128: std::strcpy(ctx->model, "H 20"); break;
    case 5488: std::strcpy(ctx->model, "H 25"); break;
    default: break;
  }
}
