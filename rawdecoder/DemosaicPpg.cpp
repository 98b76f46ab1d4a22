// Patterned pixel grouping: green first along the direction of the smaller gradient, then
// red and blue from colour differences against the completed green.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <cstdio>
#include <cstdlib>


void rawd_ppg_demosaic(rawd_context* ctx) {
  // Rows run in parallel below because, on a Bayer layout, no pass reads what the same pass
  // writes; other layouts would make the result depend on the thread count, and VNG handles
  // them as it handles four colours.
  if (!rawproc::bayerPattern(ctx)) {
    vng_interpolate(ctx);
    return;
  }
  rawd_border_fill(ctx, 3);
  if (ctx->opt_verbose) std::fprintf(stderr, "PPG interpolation...\n");
  const int height = ctx->height, width = ctx->width;
  const int dir[5] = {1, width, -1, -width, 1};

  // Each pass writes channels that the same pass never reads, so rows run independently.
#pragma omp parallel for schedule(static) if (rawproc::worthThreads(ctx))
  for (int row = 3; row < height - 3; ++row) {
    for (int col = 3 + (rawd_filter_colour(ctx, row, 3) & 1); col < width - 3; col += 2) {
      const int c = rawd_filter_colour(ctx, row, col);
      uint16_t(*pix)[4] = ctx->image + static_cast<ptrdiff_t>(row) * width + col;
      int diff[2], guess[2];
      for (int i = 0; i < 2; ++i) {
        const int d = dir[i];
        guess[i] = (pix[-d][1] + pix[0][c] + pix[d][1]) * 2 - pix[-2 * d][c] - pix[2 * d][c];
        diff[i] = (std::abs(pix[-d][1] - pix[d][1]) + std::abs(pix[-2 * d][c] - pix[0][c]) +
                   std::abs(pix[2 * d][c] - pix[0][c])) * 3 +
                  (std::abs(pix[3 * d][1] - pix[d][1]) + std::abs(pix[-3 * d][1] - pix[-d][1])) * 2;
      }
      const int k = diff[0] > diff[1];
      const int d = dir[k];
      pix[0][1] = static_cast<uint16_t>(rawproc::ulim(guess[k] >> 2, pix[d][1], pix[-d][1]));
    }
  }
#pragma omp parallel for schedule(static) if (rawproc::worthThreads(ctx))
  for (int row = 1; row < height - 1; ++row) {
    for (int col = 1 + (rawd_filter_colour(ctx, row, 2) & 1); col < width - 1; col += 2) {
      uint16_t(*pix)[4] = ctx->image + static_cast<ptrdiff_t>(row) * width + col;
      int c = rawd_filter_colour(ctx, row, col + 1);
      for (int i = 0; i < 2; ++i, c = 2 - c) {
        const int d = dir[i];
        pix[0][c] = static_cast<uint16_t>(
            rawproc::clip16((pix[-d][c] + pix[d][c] + 2 * pix[0][1] - pix[-d][1] - pix[d][1]) >> 1));
      }
    }
  }
#pragma omp parallel for schedule(static) if (rawproc::worthThreads(ctx))
  for (int row = 1; row < height - 1; ++row) {
    for (int col = 1 + (rawd_filter_colour(ctx, row, 1) & 1); col < width - 1; col += 2) {
      uint16_t(*pix)[4] = ctx->image + static_cast<ptrdiff_t>(row) * width + col;
      const int c = 2 - rawd_filter_colour(ctx, row, col);
      int diff[2], guess[2];
      for (int i = 0; i < 2; ++i) {
        const int d = i == 0 ? width + 1 : width - 1;
        diff[i] = std::abs(pix[-d][c] - pix[d][c]) + std::abs(pix[-d][1] - pix[0][1]) +
                  std::abs(pix[d][1] - pix[0][1]);
        guess[i] = pix[-d][c] + pix[d][c] + 2 * pix[0][1] - pix[-d][1] - pix[d][1];
      }
      const int v = diff[0] != diff[1] ? guess[diff[0] > diff[1]] >> 1 : (guess[0] + guess[1]) >> 2;
      pix[0][c] = static_cast<uint16_t>(rawproc::clip16(v));
    }
  }
}
