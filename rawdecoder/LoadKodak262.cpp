// Kodak DCS 262: 8-bit values coded as Huffman differences against a chessboard predictor,
// in strips of 32 rows that each restart the bit reader.
#include "rawdecoder/BitReader.h"
#include "rawdecoder/Huffman.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders2.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace rawd_loader;

namespace {
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
}  // namespace

void kodak_262_load_raw(rawd_context* ctx) {
  static const unsigned char kTrees[2][26] = {
      {0, 1, 5, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
      {0, 3, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  const int raw_width = ctx->raw_width;
  const int raw_height = ctx->raw_height;
  if (!raw_width || !raw_height) return;
  rawd_reset_huffman(ctx);
  rawd_huff_node* trees[2];
  for (int t = 0; t < 2; ++t) {
    // Each tree starts at the node pool's next free node, so trees[t] must be taken before the
    // table is built.
    trees[t] = ctx->free_node;
    rawd_build_huffman(ctx, kTrees[t], 0);
  }
  // One offset is read per 32-row strip start; for example, 100 rows read (100 + 63) >> 5 = 5
  // offsets.
  const int strips = (raw_height + 63) >> 5;
  ctx->byte_order = 0x4D4D;
  std::unique_ptr<uint32_t, FreeDeleter> offsets(
      static_cast<uint32_t*>(rawd_calloc(ctx, strips, sizeof(uint32_t), "kodak_262_load_raw()")));
  for (int s = 0; s < strips; ++s) offsets.get()[s] = rawd_read32(ctx);
  std::unique_ptr<unsigned char, FreeDeleter> values(static_cast<unsigned char*>(
      rawd_calloc(ctx, size_t(32) * raw_width, 1, "kodak_262_load_raw()")));
  // values holds one 32-row strip of decoded 8-bit values; pi restarts at 0 with each strip, so
  // predictors only reach rows of the same strip.
  unsigned char* v = values.get();
  uint64_t black = 0;
  int pi = 0;
  for (int row = 0; row < raw_height; ++row) {
    if (!(row & 31)) {
      ctx->io_ops->seek(ctx->io_stream, offsets.get()[row >> 5], 0);
      rawd_get_bits(ctx, -1);
      pi = 0;
    }
    for (int col = 0; col < raw_width; ++col, ++pi) {
      const int chess = (row + col) & 1;
      // On chess squares the predictors are the value two to the left and the one two rows up; on
      // the others they are the upper-left and upper-right diagonals. A missing neighbour falls
      // back to the other one, then both fall back to two to the left, and with none the
      // prediction is 0.
      int pi1 = chess ? pi - 2 : pi - raw_width - 1;
      int pi2 = chess ? pi - 2 * raw_width : pi - raw_width + 1;
      if (col <= chess) pi1 = -1;
      if (pi1 < 0) pi1 = pi2;
      if (pi2 < 0) pi2 = pi1;
      if (pi1 < 0 && col > 1) pi1 = pi2 = pi - 2;
      // The prediction is the truncated mean of the two neighbours; for example, 100 and 103
      // predict 101.
      const int pred = pi1 < 0 ? 0 : (v[pi1] + v[pi2]) >> 1;
      const int value = pred + rawd_decode_diff(ctx, trees[chess]);
      if (value < 0 || value > 255) rawd_report_corrupt_data(ctx);
      v[pi] = static_cast<unsigned char>(value);
      const unsigned out = ctx->tone_curve[v[pi]];
      const int r = row - ctx->top_margin;
      const int c = col - ctx->left_margin;
      // Rows outside the visible area are decoded only to serve as predictors; columns outside it
      // add to the black sum.
      if (r < 0 || r >= ctx->height) continue;
      if (c >= 0 && c < ctx->width)
        Place(ctx, r, c, out);
      else
        black += out;
    }
    if (StreamEnded(ctx)) break;
  }
  // The black level is the mean of the margin values over the visible rows.
  if (raw_width > ctx->width && ctx->height)
    ctx->black_level = uint32_t(black / (uint64_t(raw_width - ctx->width) * ctx->height));
}
