// 3 x 3 median of the colour differences red - green and blue - green: removes isolated
// colour artefacts that demosaicing leaves, without blurring the luminance.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <cstdio>

namespace {

// Exchange network that leaves the median of nine values in element 4.
const unsigned char kNetwork[19][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2},
                                       {4, 5}, {7, 8}, {0, 3}, {5, 8}, {4, 7}, {3, 6}, {1, 4},
                                       {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};

}  // namespace

void rawd_colour_difference_median(rawd_context* ctx) {
  const int height = ctx->height, width = ctx->width;
  const size_t pixels = static_cast<size_t>(height) * width;
  for (int pass = 1; pass <= ctx->opt_median_passes; ++pass) {
    if (ctx->opt_verbose) std::fprintf(stderr, "Median filter pass %d...\n", pass);
    for (int c = 0; c < 3; c += 2) {
      for (size_t i = 0; i < pixels; ++i) ctx->image[i][3] = ctx->image[i][c];
      // Reads channels 3 and 1, writes channel c: rows are independent.
#pragma omp parallel for schedule(static) if (rawproc::worthThreads(ctx))
      for (int row = 1; row < height - 1; ++row) {
        for (int col = 1; col < width - 1; ++col) {
          uint16_t(*pix)[4] = ctx->image + static_cast<ptrdiff_t>(row) * width + col;
          int med[9];
          int k = 0;
          for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) {
              const uint16_t* p = pix[y * width + x];
              med[k++] = p[3] - p[1];
            }
          for (const auto& s : kNetwork)
            if (med[s[0]] > med[s[1]]) {
              const int t = med[s[0]];
              med[s[0]] = med[s[1]];
              med[s[1]] = t;
            }
          pix[0][c] = static_cast<uint16_t>(rawproc::clip16(med[4] + pix[0][1]));
        }
      }
    }
  }
}
