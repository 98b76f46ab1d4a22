/*
 * Maps a pixel's row and column to the colour index 0..3 of its filter cell. A filter_pattern of 1
 * selects a fixed 16 x 16 tile, shifted by the top and left margins. Any other value is itself the
 * pattern, read as sixteen 2-bit cells that repeat every 8 rows and 2 columns.
 */
#include "rawdecoder/rawd_context.h"

namespace {
// Colours of the 16 x 16 filter tile used when filter_pattern is 1.
const unsigned char kFilterTile[16][16] = {
    {2, 1, 1, 3, 2, 3, 2, 0, 3, 2, 3, 0, 1, 2, 1, 0},
    {0, 3, 0, 2, 0, 1, 3, 1, 0, 1, 1, 2, 0, 3, 3, 2},
    {2, 3, 3, 2, 3, 1, 1, 3, 3, 1, 2, 1, 2, 0, 0, 3},
    {0, 1, 0, 1, 0, 2, 0, 2, 2, 0, 3, 0, 1, 3, 2, 1},
    {3, 1, 1, 2, 0, 1, 0, 2, 1, 3, 1, 3, 0, 1, 3, 0},
    {2, 0, 0, 3, 3, 2, 3, 1, 2, 0, 2, 0, 3, 2, 2, 1},
    {2, 3, 3, 1, 2, 1, 2, 1, 2, 1, 1, 2, 3, 0, 0, 1},
    {1, 0, 0, 2, 3, 0, 0, 3, 0, 3, 0, 3, 2, 1, 2, 3},
    {2, 3, 3, 1, 1, 2, 1, 0, 3, 2, 3, 0, 2, 3, 1, 3},
    {1, 0, 2, 0, 3, 0, 3, 2, 0, 1, 1, 2, 0, 1, 0, 2},
    {0, 1, 1, 3, 3, 2, 2, 1, 1, 3, 3, 0, 2, 1, 3, 2},
    {2, 3, 2, 0, 0, 1, 3, 0, 2, 0, 1, 2, 3, 0, 1, 0},
    {1, 3, 1, 2, 3, 2, 3, 2, 0, 2, 0, 1, 1, 0, 3, 0},
    {0, 2, 0, 3, 1, 0, 0, 1, 1, 3, 3, 2, 3, 2, 2, 1},
    {2, 1, 3, 2, 3, 1, 2, 1, 0, 3, 0, 2, 0, 2, 0, 2},
    {0, 3, 1, 0, 0, 2, 0, 3, 2, 1, 3, 1, 1, 3, 1, 3},
};
}  // namespace

int rawd_filter_colour(const rawd_context* ctx, int row, int col) {
  if (ctx->filter_pattern == 1)
    return kFilterTile[(row + ctx->top_margin) & 15][(col + ctx->left_margin) & 15];
  // Sixteen 2-bit cells: an 8-row by 2-column tile, row-major.
  const int cell = ((row << 1) & 14) | (col & 1);
  // Row 3, column 1 gives cell (6 & 14) | 1 = 7, which selects bits 14..15 of filter_pattern; no
  // margin is added on this path.
  return static_cast<int>((ctx->filter_pattern >> (cell << 1)) & 3);
}
