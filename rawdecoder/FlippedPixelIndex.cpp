/*
 * Maps a row and column to an image index under the flip bits: 4 swaps the axes, 2 mirrors rows, 1
 * mirrors columns.
 */
#include "rawdecoder/rawd_output.h"

int rawd_flipped_pixel_index(const rawd_context* ctx, int row, int col) {
  if (ctx->flip & 4) {
    const int t = row;
    row = col;
    col = t;
  }
  if (ctx->flip & 2) row = ctx->image_height - row - 1;
  if (ctx->flip & 1) col = ctx->image_width - col - 1;
  return row * ctx->image_width + col;
}
