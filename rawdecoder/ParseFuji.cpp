// Fuji RAF directory: raw and visible sizes, sensor layout and white balance.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

void rawd_parse_fuji(rawd_context* ctx, int64_t offset) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, offset)) return;
  const uint32_t entries = rawd_read32(ctx);
  // More than 255 entries, or a count the entries budget refuses, rejects the directory.
  if (entries > 255 || !rawd_parse_take_entries(entries)) return;
  for (uint32_t e = 0; e < entries; ++e) {
    const unsigned tag = rawd_read16(ctx);
    const unsigned length = rawd_read16(ctx);
    // Each entry is a 16-bit tag, a 16-bit length and that many payload bytes. The position is
    // kept so the next entry is found whatever was read.
    const int64_t at = rawd_parse_tell(ctx);
    if (tag == 0x100) {
      ctx->raw_height = rawd_read16(ctx);
      ctx->raw_width = rawd_read16(ctx);
    } else if (tag == 0x121) {
      ctx->height = rawd_read16(ctx);
      ctx->width = rawd_read16(ctx);
      // A stored width of 4284 is replaced by 4287.
      if (ctx->width == 4284) ctx->width = 4287;
    } else if (tag == 0x130) {
      const int c = ctx->io_ops->getc(ctx->io_stream);
      // Only the top bit of the first byte counts, giving 0 or 1. End of stream gives 0.
      ctx->fuji_layout = c < 0 ? 0 : static_cast<uint32_t>(c >> 7);
    } else if (tag == 0x2FF0) {
      // The four words land at indices 1, 0, 3, 2, in that order.
      for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ 1] = rawd_read16(ctx);
    }
    if (!rawd_parse_seek(ctx, at + length)) break;
  }
  // With layout 1 the height doubles and the width halves, so 2000×3000 becomes 4000×1500. Layout
  // 0 leaves the size unchanged.
  ctx->height = static_cast<uint16_t>(ctx->height << ctx->fuji_layout);
  ctx->width = static_cast<uint16_t>(ctx->width >> ctx->fuji_layout);
}
