#pragma once
// Small inline helpers shared by the raw loaders: checked sample placement and reads that
// never leave stale bytes behind.
#include "rawdecoder/rawd_context.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rawd_loader {

// Index of the image pixel that holds raw position (row, col) of the visible area, or -1
// when the position lies outside the visible area or the allocated image.
inline ptrdiff_t PixelIndex(const rawd_context* ctx, int row, int col) {
  if (!ctx->image || row < 0 || col < 0 || row >= ctx->height || col >= ctx->width) return -1;
  const int r = row >> ctx->shrink;
  const int c = col >> ctx->shrink;
  if (r >= ctx->image_height || c >= ctx->image_width) return -1;
  return ptrdiff_t(r) * ctx->image_width + c;
}

// Stores a raw sample at (row, col) in the channel of its filter colour; positions outside
// the image are dropped.
inline void Place(rawd_context* ctx, int row, int col, unsigned value) {
  const ptrdiff_t at = PixelIndex(ctx, row, col);
  if (at < 0) return;
  ctx->image[at][rawd_filter_colour(ctx, row, col)] = static_cast<uint16_t>(value);
}

// The sample placed at (row, col), 0 outside the image.
inline int Placed(const rawd_context* ctx, int row, int col) {
  const ptrdiff_t at = PixelIndex(ctx, row, col);
  if (at < 0) return 0;
  return ctx->image[at][rawd_filter_colour(ctx, row, col)];
}

// Stores channel c of a full-colour pixel (no filter pattern, no shrink).
inline void PlaceChannel(rawd_context* ctx, int row, int col, int c, unsigned value) {
  if (c < 0 || c > 3) return;
  const ptrdiff_t at = PixelIndex(ctx, row, col);
  if (at < 0) return;
  ctx->image[at][c] = static_cast<uint16_t>(value);
}

// Reads count bytes; missing bytes become zero and a short read is reported.
inline void ReadBytes(rawd_context* ctx, unsigned char* dest, size_t count) {
  if (!count) return;
  const int got = ctx->io_ops->read(ctx->io_stream, dest, 1, static_cast<int>(count));
  const size_t have = got > 0 ? size_t(got) : 0;
  if (have < count) {
    std::memset(dest + have, 0, count - have);
    rawd_report_corrupt_data(ctx);
  }
}

// One 32-bit word in the file's byte order; past the end of the data the missing bytes are
// zero (not the all-ones of the header readers) and the loss is reported.
inline uint32_t ReadWord(rawd_context* ctx) {
  unsigned char b[4];
  ReadBytes(ctx, b, 4);
  if (ctx->byte_order == 0x4949)
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
}

// Rows of the picture the stored frame holds below the top margin. A camera's settings may
// round the picture's height up past the last stored row; that row stays empty rather than
// being read from whatever follows the frame.
inline int StoredRows(const rawd_context* ctx) {
  const int below = int(ctx->raw_height) - int(ctx->top_margin);
  if (!ctx->raw_height || below >= int(ctx->height)) return ctx->height;
  return below > 0 ? below : 0;
}

// True once the data has run out: the stream says so and the loss was reported. Loaders
// check it once per row so that a truncated file ends the decode promptly.
inline bool StreamEnded(rawd_context* ctx) {
  if (!ctx->io_ops->eof(ctx->io_stream)) return false;
  rawd_report_corrupt_data(ctx);
  return true;
}

// Notices an entropy decoder that has stopped consuming data: after a marker inside stuffed
// data, or with a table whose root is a leaf, rows decode from nothing, and a hostile frame of
// 65535 x 65535 samples would then spin for minutes. Every real code takes at least one bit,
// so a row of 64 or more samples that leaves the stream position where it was has no data
// behind it.
class StallGuard {
 public:
  explicit StallGuard(rawd_context* ctx) : ctx_(ctx), last_(ctx->io_ops->tell(ctx->io_stream)) {}
  // Call after each decoded row; true (with a report) when the decode should stop.
  bool Stalled(int64_t samples_in_row) {
    const int64_t now = ctx_->io_ops->tell(ctx_->io_stream);
    const bool stalled = samples_in_row >= 64 && now == last_;
    last_ = now;
    if (stalled) rawd_report_corrupt_data(ctx_);
    return stalled || StreamEnded(ctx_);
  }

 private:
  rawd_context* ctx_;
  int64_t last_;
};

}  // namespace rawd_loader
