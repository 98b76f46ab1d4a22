#include "rawdecoder/rawd_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kMaxSide = 65535;  // the size fields are 16-bit

inline uint16_t blend(uint16_t a, uint16_t b, double frac) {
  return static_cast<uint16_t>(a * (1 - frac) + b * frac + 0.5);
}

}  // namespace

void stretch(rawd_context* ctx) {
  const double aspect = ctx->pixel_aspect;
  if (aspect == 1) return;
  // An aspect from a damaged file (zero, negative, infinite, undefined) cannot be honoured.
  if (!std::isfinite(aspect) || aspect <= 0) return;
  if (ctx->opt_verbose) std::fprintf(stderr, "Stretching the image...\n");

  const int height = ctx->height, width = ctx->width;
  if (height == 0 || width == 0) return;
  uint16_t(*stretched)[4] = nullptr;
  if (aspect < 1) {
    const int newHeight = static_cast<int>(std::min(height / aspect + 0.5, kMaxSide));
    stretched = static_cast<uint16_t(*)[4]>(
        rawd_calloc(ctx, static_cast<size_t>(newHeight) * width, sizeof *ctx->image, "stretch()"));
    double rc = 0;
    for (int row = 0; row < newHeight; ++row, rc += aspect) {
      const int c = std::min(static_cast<int>(rc), height - 1);  // rounding may creep past the end
      const double frac = rc - c;
      const uint16_t(*upper)[4] = ctx->image + static_cast<size_t>(c) * width;
      const uint16_t(*lower)[4] = c + 1 < height ? upper + width : upper;
      uint16_t(*out)[4] = stretched + static_cast<size_t>(row) * width;
      for (int col = 0; col < width; ++col)
        for (int i = 0; i < 4; ++i) out[col][i] = blend(upper[col][i], lower[col][i], frac);
    }
    ctx->height = ctx->image_height = static_cast<uint16_t>(newHeight);
  } else {
    const int newWidth = static_cast<int>(std::min(width * aspect + 0.5, kMaxSide));
    stretched = static_cast<uint16_t(*)[4]>(
        rawd_calloc(ctx, static_cast<size_t>(height) * newWidth, sizeof *ctx->image, "stretch()"));
    // Source columns and fractions come first, from one running position, so that the rows
    // can be walked in memory order rather than one column of the whole image at a time.
    std::vector<int> left(static_cast<size_t>(newWidth)), right(static_cast<size_t>(newWidth));
    std::vector<double> fraction(static_cast<size_t>(newWidth));
    double rc = 0;
    for (int col = 0; col < newWidth; ++col, rc += 1 / aspect) {
      const int c = std::min(static_cast<int>(rc), width - 1);
      left[static_cast<size_t>(col)] = c;
      right[static_cast<size_t>(col)] = c + 1 < width ? c + 1 : c;
      fraction[static_cast<size_t>(col)] = rc - c;
    }
    for (int row = 0; row < height; ++row) {
      const uint16_t(*src)[4] = ctx->image + static_cast<size_t>(row) * width;
      uint16_t(*out)[4] = stretched + static_cast<size_t>(row) * newWidth;
      for (int col = 0; col < newWidth; ++col) {
        const size_t at = static_cast<size_t>(col);
        for (int i = 0; i < 4; ++i) out[col][i] = blend(src[left[at]][i], src[right[at]][i], fraction[at]);
      }
    }
    ctx->width = ctx->image_width = static_cast<uint16_t>(newWidth);
  }
  std::free(ctx->image);
  ctx->image = stretched;
}
