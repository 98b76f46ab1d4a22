#include "rawdecoder/rawd_output.h"

#include "rawdecoder/RawProcSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The size fields are 16-bit: a rotated image larger than that is cut at the field's range.
constexpr double kMaxSide = 65535;
}  // namespace

void fuji_rotate(rawd_context* ctx) {
  if (!ctx->fuji_diagonal_width) return;
  if (ctx->opt_verbose) std::fprintf(stderr, "Rotating image 45 degrees...\n");

  const int diagonal = (ctx->fuji_diagonal_width - 1 + ctx->shrink) >> ctx->shrink;
  const double step = std::sqrt(0.5);
  const int height = ctx->height, width = ctx->width;
  const int wide = static_cast<int>(std::min(diagonal / step, kMaxSide));
  const int high = static_cast<int>(std::min((height - diagonal) / step, kMaxSide));
  if (wide <= 0 || high <= 0) {
    // A diagonal as tall as the frame leaves nothing to rotate: keep the image as it is.
    ctx->fuji_diagonal_width = 0;
    return;
  }
  auto* rotated = static_cast<uint16_t(*)[4]>(
      rawd_calloc(ctx, static_cast<size_t>(wide) * high, sizeof *ctx->image, "fuji_rotate()"));

  // Every new pixel is read from the old image alone, so rows are independent.
#pragma omp parallel for schedule(dynamic, 16) if (rawproc::worthThreads(ctx))
  for (int row = 0; row < high; ++row)
    for (int col = 0; col < wide; ++col) {
      const double r = diagonal + (row - col) * step;
      const double c = (row + col) * step;
      // Negative positions lie left of or above the source and stay black, as do positions
      // without a full 2 x 2 neighbourhood (also every position of a source below 2 x 2).
      if (r < 0 || c < 0) continue;
      const int ur = static_cast<int>(r), uc = static_cast<int>(c);
      if (ur > height - 2 || uc > width - 2) continue;
      const double fr = r - ur, fc = c - uc;
      const uint16_t* p00 = ctx->image[static_cast<size_t>(ur) * width + uc];
      const uint16_t* p01 = p00 + 4;
      const uint16_t* p10 = p00 + static_cast<size_t>(width) * 4;
      const uint16_t* p11 = p10 + 4;
      uint16_t* out = rotated[static_cast<size_t>(row) * wide + col];
      for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint16_t>((p00[i] * (1 - fc) + p01[i] * fc) * (1 - fr) +
                                       (p10[i] * (1 - fc) + p11[i] * fc) * fr);
    }

  std::free(ctx->image);
  ctx->image = rotated;
  ctx->width = ctx->image_width = static_cast<uint16_t>(wide);
  ctx->height = ctx->image_height = static_cast<uint16_t>(high);
  ctx->fuji_diagonal_width = 0;
}
