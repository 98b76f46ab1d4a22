// SMaL camera files: a small header with version, size check and image size.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cstdio>

void rawd_parse_smal(rawd_context* ctx, int64_t offset, int64_t file_size) {
  rawd_parse_scope scope(ctx);
  // The version byte sits 2 bytes into the header.
  if (!scope.ok() || !rawd_parse_seek(ctx, offset + 2)) return;
  const uint16_t saved_order = ctx->byte_order;
  ctx->byte_order = 0x4949;
  const int version = ctx->io_ops->getc(ctx->io_stream);
  // Version 6 headers have 5 more bytes before the size word.
  if (version == 6) rawd_parse_skip(ctx, 5);
  // The header's size word must equal the size the caller passed in. On a mismatch the byte order
  // is restored and the context is left unchanged.
  if (int64_t(rawd_read32(ctx)) != file_size) {
    ctx->byte_order = saved_order;
    return;
  }
  // Only versions above 6 store a data offset; otherwise the offset is left as it was.
  if (version > 6) ctx->data_offset = rawd_read32(ctx);
  ctx->raw_height = ctx->height = rawd_read16(ctx);
  ctx->raw_width = ctx->width = rawd_read16(ctx);
  std::snprintf(ctx->make, sizeof ctx->make, "SMaL");
  std::snprintf(ctx->model, sizeof ctx->model, "v%d %dx%d", version, ctx->width, ctx->height);
  // Only versions 6 and 9 get a loader here.
  if (version == 6) ctx->loader = rawd_smal_v6_loader;
  if (version == 9) ctx->loader = rawd_smal_v9_loader;
}
