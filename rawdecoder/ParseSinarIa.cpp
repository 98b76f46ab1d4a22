// Sinar IA files: a table of named blocks (metadata, thumbnail, raw data).
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdio>
#include <cstring>

namespace {
// This caps the block table before its entries are taken from the budget.
constexpr uint32_t kMaxBlocks = 1024;
}

void rawd_parse_sinar_ia(rawd_context* ctx) {
  rawd_parse_scope scope(ctx);
  // The block count sits at byte 4, and the table's offset follows it.
  if (!scope.ok() || !rawd_parse_seek(ctx, 4)) return;
  ctx->byte_order = 0x4949;
  const uint32_t entries = rawd_read32(ctx);
  if (entries > kMaxBlocks || !rawd_parse_take_entries(entries)) return;
  if (!rawd_parse_seek(ctx, rawd_read32(ctx))) return;
  for (uint32_t e = 0; e < entries; ++e) {
    // Each table entry is an offset, an unused word and an 8-byte name. name has a ninth byte that
    // stays zero, so a full 8-character name still ends.
    const uint32_t offset = rawd_read32(ctx);
    rawd_read32(ctx);
    char name[9] = {};
    rawd_parse_read_bytes(ctx, name, 8);
    if (!std::strcmp(name, "META")) ctx->meta_offset = offset;
    if (!std::strcmp(name, "THUMB")) ctx->thumb_offset = offset;
    if (!std::strcmp(name, "RAW0")) ctx->data_offset = offset;
  }
  // The make and model text sits 20 bytes into the META block. Text before the first space is the
  // make and the rest is the model; with no space, all of it is the make.
  if (!rawd_parse_seek(ctx, int64_t(ctx->meta_offset) + 20)) return;
  char names[65] = {};
  rawd_parse_read_bytes(ctx, names, 64);
  if (char* blank = std::strchr(names, ' ')) {
    *blank = 0;
    std::snprintf(ctx->model, sizeof ctx->model, "%s", blank + 1);
  }
  std::snprintf(ctx->make, sizeof ctx->make, "%.63s", names);
  // The 16-bit sizes follow the 64 bytes of names directly.
  ctx->raw_width = rawd_read16(ctx);
  ctx->raw_height = rawd_read16(ctx);
  ctx->loader = unpacked_load_raw;
  rawd_read32(ctx);
  ctx->thumb_width = rawd_read16(ctx);
  ctx->thumb_height = rawd_read16(ctx);
  ctx->thumbnail_writer = ppm_thumb;
  ctx->saturation_level = 0x3FFF;
}
