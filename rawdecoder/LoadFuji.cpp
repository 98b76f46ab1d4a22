/*
 * Reads Fuji raw rows after skipping the top and left margins and places each sample on a frame
 * turned 45 degrees, using fuji_diagonal_width to map the stored row and column to image
 * coordinates. fuji_layout picks one of two mappings, and layout 0 reads twice the diagonal width
 * per row.
 */
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void fuji_load_raw(rawd_context* ctx) {
  const int fdw = ctx->fuji_diagonal_width;
  const int wide = fdw << (ctx->fuji_layout == 0 ? 1 : 0);
  ctx->io_ops->seek(ctx->io_stream,
                    (int64_t(ctx->top_margin) * ctx->raw_width + ctx->left_margin) * 2, 1);
  std::vector<uint16_t> pixel(size_t(wide) + 1);
  // After each read the rest of the stored row is skipped, which keeps the stream on a row
  // boundary.
  const int64_t rest = std::max<int64_t>(0, int64_t(ctx->raw_width) - wide);
  // The top margin was skipped above, so only the rows below it hold data.
  const int rows = std::max(0, int(ctx->raw_height) - int(ctx->top_margin));
  for (int row = 0; row < rows; ++row) {
    std::fill(pixel.begin(), pixel.end(), 0);
    rawd_read_shorts(ctx, pixel.data(), wide);
    if (rawd_loader::StreamEnded(ctx)) break;
    ctx->io_ops->seek(ctx->io_stream, rest * 2, 1);
    for (int col = 0; col < wide; ++col) {
      int r, c;
      if (ctx->fuji_layout) {
        // For example, with fdw 4 and a nonzero layout, row 0 col 0 maps to r 3, c 0, and each
        // further column moves up one row and right one column.
        r = fdw - 1 - col + (row >> 1);
        c = col + ((row + 1) >> 1);
      } else {
        r = fdw - 1 + row - (col >> 1);
        c = row + ((col + 1) >> 1);
      }
      rawd_loader::Place(ctx, r, c, pixel[col]);
    }
  }
}
