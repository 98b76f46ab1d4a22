// Bilinear demosaicing: every missing colour is the weighted mean of the eight neighbours
// that carry it (edge neighbours count twice). The neighbourhood geometry is compiled once
// per pattern position into offsets, so the pixel loop does no colour lookups.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <cstdio>
#include <vector>

namespace {

struct NeighbourTerm {
  int offset;  // into the flat sample array, relative to the pixel's first channel
  int shift;   // 1 for edge neighbours, 0 for corners
  int colour;
};

struct BilinearCode {
  NeighbourTerm terms[8];
  int targets;        // number of colours to fill
  int target[4];      // which colours
  int factor[4];      // 256 / weight
};

}  // namespace

void rawd_bilinear_demosaic(rawd_context* ctx) {
  if (ctx->opt_verbose) std::fprintf(stderr, "Bilinear interpolation...\n");
  rawd_border_fill(ctx, 1);
  const int height = ctx->height, width = ctx->width;
  const int colours = ctx->colour_count < 4 ? ctx->colour_count : 4;
  if (height < 3 || width < 3) return;

  std::vector<BilinearCode> code;
  rawproc::allocate(ctx, code, 256, "rawd_bilinear_demosaic()");
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      BilinearCode& bc = code[row * 16 + col];
      int weight[4] = {0};
      int n = 0;
      for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
          if (!y && !x) continue;
          const int colour = rawproc::colourAt(ctx, row + y, col + x);
          const int shift = (y == 0) + (x == 0);
          bc.terms[n++] = {(width * y + x) * 4 + colour, shift, colour};
          weight[colour] += 1 << shift;
        }
      const int own = rawproc::colourAt(ctx, row, col);
      bc.targets = 0;
      for (int c = 0; c < colours; ++c) {
        if (c == own || weight[c] == 0) continue;  // no neighbour of that colour: leave it
        bc.target[bc.targets] = c;
        bc.factor[bc.targets] = 256 / weight[c];
        ++bc.targets;
      }
    }

  // Each pixel writes only colours it lacks and reads only neighbours' own samples, so rows
  // are independent and the result does not depend on the thread count.
#pragma omp parallel for schedule(static) if (rawproc::worthThreads(ctx))
  for (int row = 1; row < height - 1; ++row) {
    uint16_t* pix = ctx->image[static_cast<size_t>(row) * width + 1];
    for (int col = 1; col < width - 1; ++col, pix += 4) {
      const BilinearCode& bc = code[(row & 15) * 16 + (col & 15)];
      int sum[4] = {0};
      for (const NeighbourTerm& t : bc.terms) sum[t.colour] += pix[t.offset] << t.shift;
      for (int i = 0; i < bc.targets; ++i)
        pix[bc.target[i]] = static_cast<uint16_t>(sum[bc.target[i]] * bc.factor[i] >> 8);
    }
  }
}
