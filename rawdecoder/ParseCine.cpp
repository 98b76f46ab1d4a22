// Phantom Cine files: image count, geometry, colour-filter code, rotation, white balance and
// the offset of the chosen image.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdio>

void rawd_parse_cine(rawd_context* ctx) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, 4)) return;
  ctx->byte_order = 0x4949;
  // raw_count starts at 1 only when the word at offset 4 is 2, then is multiplied by the image
  // count at offset 20.
  ctx->raw_count = rawd_read16(ctx) == 2;
  rawd_parse_skip(ctx, 14);
  ctx->raw_count *= rawd_read32(ctx);
  const uint32_t header = rawd_read32(ctx);
  const uint32_t setup = rawd_read32(ctx);
  const uint32_t images = rawd_read32(ctx);
  ctx->timestamp = rawd_read32(ctx);
  if (const uint32_t t = rawd_read32(ctx)) ctx->timestamp = t;
  // At header + 4, a depth of 8 or 16 picks the loader. Any other depth leaves it unset.
  if (rawd_parse_seek(ctx, int64_t(header) + 4)) {
    ctx->raw_width = static_cast<uint16_t>(rawd_read32(ctx));
    ctx->raw_height = static_cast<uint16_t>(rawd_read32(ctx));
    rawd_read16(ctx);
    switch (rawd_read16(ctx)) {
      case 8: ctx->loader = eight_bit_load_raw; break;
      case 16: ctx->loader = unpacked_load_raw; break;
      default: break;
    }
  }
  if (rawd_parse_seek(ctx, int64_t(setup) + 792)) {
    std::snprintf(ctx->make, sizeof ctx->make, "CINE");
    std::snprintf(ctx->model, sizeof ctx->model, "%d", static_cast<int>(rawd_read32(ctx)));
    rawd_parse_skip(ctx, 12);
    // Only codes 3 and 4 give a filter pattern. Any other code sets raw_count to 0.
    switch (rawd_read32(ctx) & 0xFFFFFF) {
      case 3: ctx->filter_pattern = 0x94949494; break;
      case 4: ctx->filter_pattern = 0x49494949; break;
      default: ctx->raw_count = 0; break;
    }
    rawd_parse_skip(ctx, 72);
    // Adding 3600 before the modulo maps the rotation to 0..359. Only exact multiples of 90 set
    // flip.
    switch ((rawd_read32(ctx) + 3600) % 360) {
      case 270: ctx->flip = 4; break;
      case 180: ctx->flip = 1; break;
      case 90: ctx->flip = 7; break;
      case 0: ctx->flip = 2; break;
      default: break;
    }
    float red_blue[2];
    if (rawd_read_reals(ctx, 11, red_blue, 2)) {
      ctx->camera_multipliers[0] = red_blue[0];
      ctx->camera_multipliers[2] = red_blue[1];
    }
    const uint32_t bits = rawd_read32(ctx);
    // 12 bits give 4095. 32 or more give all ones rather than shifting out of range.
    ctx->saturation_level = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    rawd_parse_skip(ctx, 668);
    // The stored exposure is in nanoseconds.
    ctx->shutter = static_cast<float>(rawd_read32(ctx) / 1e9);
  }
  if (!rawd_parse_seek(ctx, images)) return;
  // Entries are 8 bytes. A shot outside raw_count falls back to the first entry.
  if (ctx->opt_shot >= 0 && uint32_t(ctx->opt_shot) < ctx->raw_count) rawd_parse_skip(ctx, 8 * int64_t(ctx->opt_shot));
  // The image data starts 8 bytes past the stored offset.
  ctx->data_offset = rawd_read32(ctx) + 8;
  rawd_read32(ctx);  // high half of the 64-bit offset; files here stay below 4 GiB
}
