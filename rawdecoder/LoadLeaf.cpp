// Leaf tiled 16-bit raw data: one plane per sample, each tile found through a table of 32-bit
// offsets at the data offset.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace rawd_loader;

namespace {
// Frees the row buffer with std::free.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
}  // namespace

void leaf_hdr_load_raw(rawd_context* ctx) {
  const int raw_width = ctx->raw_width;
  // Holds at least width entries, since the placement loop reads pixel[col] for every visible
  // column.
  const size_t room = std::max<size_t>(raw_width, ctx->width);
  std::unique_ptr<uint16_t, FreeDeleter> samples(
      static_cast<uint16_t*>(rawd_calloc(ctx, room, sizeof(uint16_t), "leaf_hdr_load_raw()")));
  uint16_t* pixel = samples.get();
  std::vector<unsigned char> bytes(size_t(raw_width) * 2);
  const bool pattern = ctx->filter_pattern != 0;
  // Planes after the last one that can be stored are never read.
  const int64_t last_plane = pattern ? int64_t(ctx->opt_shot) + 1 : 4;
  const int64_t planes = std::min<int64_t>(ctx->tiff_samples, last_plane);
  // A zero tile length means a single tile spans the whole plane.
  const uint32_t tile_rows = ctx->tile_length ? ctx->tile_length : 0xFFFFFFFFu;
  uint32_t tile = 0;
  bool ended = false;
  for (int64_t c = 0; c < planes && !ended; ++c) {
    for (int r = 0; r < ctx->raw_height; ++r) {
      // At each tile's first row, the next 32-bit entry of the offset table is read. The tile
      // index keeps counting across planes, so plane 1 starts at the entry after plane 0's last
      // tile.
      if (uint32_t(r) % tile_rows == 0) {
        ctx->io_ops->seek(ctx->io_stream, int64_t(ctx->data_offset) + 4 * int64_t(tile++), 0);
        const int64_t at = rawd_read32(ctx);
        ctx->io_ops->seek(ctx->io_stream, at + 2 * int64_t(ctx->left_margin), 0);
      }
      // With a pattern, only plane opt_shot is read and placed, but the skipped planes still use
      // up their table entries.
      if (pattern && c != ctx->opt_shot) continue;
      ReadBytes(ctx, bytes.data(), bytes.size());
      for (int col = 0; col < raw_width; ++col) pixel[col] = rawd_peek16(ctx, &bytes[size_t(col) * 2]);
      const int row = r - ctx->top_margin;
      if (row >= 0 && row < ctx->height) {
        for (int col = 0; col < ctx->width; ++col) {
          if (pattern)
            Place(ctx, row, col, pixel[col]);
          else
            PlaceChannel(ctx, row, col, int(c), pixel[col]);
        }
      }
      if (StreamEnded(ctx)) {
        ended = true;
        break;
      }
    }
  }
  // Separate planes fill the colour channels with 16-bit samples.
  if (!pattern) {
    ctx->saturation_level = 0xFFFF;
    ctx->raw_colour_only = 1;
  }
}
