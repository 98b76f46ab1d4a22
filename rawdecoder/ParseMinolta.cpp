// Minolta MRW blocks: raw size, white balance and the embedded TIFF directory.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstring>

void rawd_parse_minolta(rawd_context* ctx, int64_t base) {
  rawd_parse_scope scope(ctx);
  if (!scope.ok() || !rawd_parse_seek(ctx, base)) return;
  unsigned char head[4] = {};
  rawd_parse_read_bytes(ctx, head, 4);
  // The block starts with a zero byte and "MR". The fourth byte, repeated into both halves of the
  // order word, becomes the byte order: 0x4D gives 0x4D4D and 0x49 gives 0x4949.
  if (head[0] != 0 || head[1] != 'M' || head[2] != 'R') return;
  const uint16_t saved_order = ctx->byte_order;
  ctx->byte_order = static_cast<uint16_t>(head[3] * 0x101);
  // The stated length counts only the bytes after the 8-byte header of tag and length, so the
  // header is added back to find where the blocks end.
  const int64_t end = base + int64_t(rawd_read32(ctx)) + 8;
  unsigned high = 0, wide = 0;
  bool sized = false;
  // Each block costs one entry from the budget of the top-level call, so a chain of zero-length
  // blocks cannot loop for long.
  for (int64_t at = rawd_parse_tell(ctx); at < end && rawd_parse_take_entries(1);) {
    unsigned char tag[4] = {};
    rawd_parse_read_bytes(ctx, tag, 4);
    const uint32_t length = rawd_read32(ctx);
    if (tag[0] == 0 && !std::memcmp(tag + 1, "PRD", 3)) {
      if (rawd_parse_skip(ctx, 8)) {
        high = rawd_read16(ctx);
        wide = rawd_read16(ctx);
        sized = true;
      }
    } else if (tag[0] == 0 && !std::memcmp(tag + 1, "WBG", 3)) {
      // For the named model the index is XORed with 3. c ^ (c >> 1) alone stores c = 0..3 into
      // slots 0, 1, 3, 2; with order 3 they go to slots 3, 2, 0, 1.
      const int order = std::strcmp(ctx->model, "DiMAGE A200") ? 0 : 3;
      if (rawd_parse_skip(ctx, 4))
        for (int c = 0; c < 4; ++c) ctx->camera_multipliers[c ^ (c >> 1) ^ order] = rawd_read16(ctx);
    } else if (tag[0] == 0 && !std::memcmp(tag + 1, "TTW", 3)) {
      rawd_choose_tiff_loader(ctx, rawd_parse_tell(ctx));
      // The TIFF directory is parsed first. The raw data is then taken to start right after the
      // whole MRW header, which overrides any offset the TIFF chooser set.
      ctx->data_offset = static_cast<uint32_t>(end);
    }
    // The next block is found from the stated length, however much of this block was read. A
    // length that points past the stream stops the walk at the seek below.
    at += int64_t(length) + 8;
    if (!rawd_parse_seek(ctx, at)) break;
  }
  if (sized) {
    ctx->raw_height = static_cast<uint16_t>(high);
    ctx->raw_width = static_cast<uint16_t>(wide);
  }
  // The caller's byte order comes back on every path past the header check.
  ctx->byte_order = saved_order;
}
