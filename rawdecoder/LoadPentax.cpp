/*
 * Decodes Huffman-coded differences row by row. Column 0 and column 1 of each row add to a
 * vertical predictor kept per row parity and column, which also seeds that row's horizontal
 * predictors. Every later column adds to the horizontal predictor of its column parity. Values
 * outside 0..4095 are reported as corrupt, but decoding goes on.
 */
#include "rawdecoder/BitReader.h"
#include "rawdecoder/Huffman.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders.h"

#include <cstdint>

void rawd_pentax_loader(rawd_context* ctx) {
  // The maker-note parser has read the tree into the pool; its root is the first node.
  const rawd_huff_node* root = ctx->huffman_nodes;
  int64_t vpred[2][2] = {{0, 0}, {0, 0}}, hpred[2] = {0, 0};
  rawd_get_bits(ctx, -1);
  rawd_loader::StallGuard guard(ctx);
  for (int row = 0; row < ctx->height; ++row) {
    for (int col = 0; col < ctx->raw_width; ++col) {
      const int diff = rawd_decode_diff(ctx, root);
      if (col < 2) hpred[col] = vpred[row & 1][col] += diff;
      else hpred[col & 1] += diff;
      const int64_t value = hpred[col & 1];
      if (col < ctx->width) rawd_loader::Place(ctx, row, col, static_cast<unsigned>(value));
      if (value > 4095 || value < 0) rawd_report_corrupt_data(ctx);
    }
    if (guard.Stalled(ctx->raw_width)) break;
  }
}
