// 3 x 3 median of the colour differences red - green and blue - green: removes isolated
// colour artefacts that demosaicing leaves, without blurring the luminance.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <algorithm>
#include <cstdio>

namespace {

// One exchange as a minimum and a maximum: the same order as swapping when the first is
// larger, without a branch that noisy colour differences would mispredict half the time.
inline void exchange(int& a, int& b) {
  const int low = std::min(a, b);
  b = std::max(a, b);
  a = low;
}

// Exchange network that leaves the median of nine values in element 4. Spelt out rather than
// read from a table so that the nine values stay in registers.
inline int medianOfNine(int m[9]) {
  exchange(m[1], m[2]); exchange(m[4], m[5]); exchange(m[7], m[8]);
  exchange(m[0], m[1]); exchange(m[3], m[4]); exchange(m[6], m[7]);
  exchange(m[1], m[2]); exchange(m[4], m[5]); exchange(m[7], m[8]);
  exchange(m[0], m[3]); exchange(m[5], m[8]); exchange(m[4], m[7]);
  exchange(m[3], m[6]); exchange(m[1], m[4]); exchange(m[2], m[5]);
  exchange(m[4], m[7]); exchange(m[4], m[2]); exchange(m[6], m[4]);
  exchange(m[4], m[2]);
  return m[4];
}

}  // namespace

void rawd_colour_difference_median(rawd_context* ctx) {
  const int height = ctx->height, width = ctx->width;
  const size_t pixels = static_cast<size_t>(height) * width;
  for (int pass = 1; pass <= ctx->opt_median_passes; ++pass) {
    if (ctx->opt_verbose) std::fprintf(stderr, "Median filter pass %d...\n", pass);
    for (int c = 0; c < 3; c += 2) {
      const long long count = static_cast<long long>(pixels);
#pragma omp parallel for schedule(static) if (rawproc::worthThreads(ctx))
      for (long long i = 0; i < count; ++i) ctx->image[i][3] = ctx->image[i][c];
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
          pix[0][c] = static_cast<uint16_t>(rawproc::clip16(medianOfNine(med) + pix[0][1]));
        }
      }
    }
  }
}
