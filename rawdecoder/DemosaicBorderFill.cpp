// Fills the missing colours of the pixels near the image edges, which the demosaicing
// methods leave alone because their neighbourhoods would reach outside the image.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

void rawd_border_fill(rawd_context* ctx, int border) {
  const int height = ctx->height, width = ctx->width;
  if (border <= 0) return;
  for (int row = 0; row < height; ++row) {
    const bool band = row < border || row >= height - border;
    for (int col = 0; col < width; ++col) {
      // Skip the interior; only when the image is wide enough to have one.
      if (col == border && !band && width - border > border) col = width - border;
      if (col >= width) break;
      unsigned sum[4] = {0}, count[4] = {0};
      for (int y = row - 1; y <= row + 1; ++y) {
        if (y < 0 || y >= height) continue;
        for (int x = col - 1; x <= col + 1; ++x) {
          if (x < 0 || x >= width) continue;
          const int f = rawd_filter_colour(ctx, y, x);
          sum[f] += ctx->image[static_cast<size_t>(y) * width + x][f];
          ++count[f];
        }
      }
      const int own = rawd_filter_colour(ctx, row, col);
      uint16_t* pix = ctx->image[static_cast<size_t>(row) * width + col];
      for (int c = 0; c < ctx->colour_count && c < 4; ++c)
        if (c != own && count[c]) pix[c] = static_cast<uint16_t>(sum[c] / count[c]);
    }
  }
}
