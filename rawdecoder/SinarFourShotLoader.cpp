// Sinar four-shot backs: one raw frame per shot, each shifted by one photosite, combined
// into a full-colour image (or a single shot taken as an ordinary raw image).
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"

#include <cstdlib>
#include <memory>

namespace {
// Each shot's offset is a 32-bit entry in a table at data_offset: shot 2 reads the entry at
// data_offset + 8, then seeks to where it points.
void SeekShot(rawd_context* ctx, int shot) {
  ctx->io_ops->seek(ctx->io_stream, int64_t(ctx->data_offset) + 4 * shot, 0);
  ctx->io_ops->seek(ctx->io_stream, rawd_read32(ctx), 0);
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
}  // namespace

void sinar_4shot_load_raw(rawd_context* ctx) {
  if (ctx->opt_shot > 0 || ctx->opt_half_size) {
    // Shots are numbered from 1 and clamped to the fourth; half size without a chosen shot takes
    // the first.
    const int shot = ctx->opt_shot > 0 ? (ctx->opt_shot - 1 > 3 ? 3 : ctx->opt_shot - 1) : 0;
    SeekShot(ctx, shot);
    unpacked_load_raw(ctx);
    return;
  }
  const size_t pixels = size_t(ctx->height) * ctx->width;
  // The image is reallocated at height by width, at least one pixel, and the old buffer is freed.
  auto* image = static_cast<uint16_t(*)[4]>(rawd_calloc(ctx, pixels ? pixels : 1, sizeof *ctx->image,
                                                          "sinar_4shot_load_raw()"));
  std::free(ctx->image);
  ctx->image = image;
  ctx->image_height = ctx->height;
  ctx->image_width = ctx->width;
  std::unique_ptr<uint16_t, FreeDeleter> row_buffer(static_cast<uint16_t*>(
      rawd_calloc(ctx, size_t(ctx->raw_width) + 1, sizeof(uint16_t), "sinar_4shot_load_raw()")));
  uint16_t* samples = row_buffer.get();
  for (int shot = 0; shot < 4; ++shot) {
    SeekShot(ctx, shot);
    for (int raw_row = 0; raw_row < ctx->raw_height; ++raw_row) {
      rawd_read_shorts(ctx, samples, ctx->raw_width);
      // Bit 1 of the shot shifts rows back by one and bit 0 shifts columns, so shot 3 moves both.
      const int row = raw_row - ctx->top_margin - (shot >> 1 & 1);
      if (row < 0 || row >= ctx->height) continue;
      for (int raw_col = 0; raw_col < ctx->raw_width; ++raw_col) {
        const int col = raw_col - ctx->left_margin - (shot & 1);
        if (col < 0 || col >= ctx->width) continue;
        // Each shot fills the channel of its raw position's filter colour, so the four shots
        // together give each pixel several colours.
        ctx->image[size_t(row) * ctx->width + col][rawd_filter_colour(ctx, raw_row, raw_col)] = samples[raw_col];
      }
    }
  }
  // The combined image no longer follows a filter pattern, nor is it shrunk.
  ctx->filter_pattern = 0;
  ctx->shrink = 0;
}
