#include "rawdecoder/rawd_output.h"

#include "rawdecoder/RawNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Level below which the white point never falls: an empty or nearly black histogram still
// maps to a usable curve.
constexpr int kLowestWhiteLevel = 32;

// Histogram level at which more than `limit` samples of colour c lie above.
int whiteLevelOf(const int* histogram, int64_t limit) {
  int64_t total = 0;  // 64-bit: a large frame holds more samples than an int counts
  int level = 0x2000;
  while (--level > kLowestWhiteLevel) {
    total += histogram[level];
    if (total > limit) break;
  }
  return level;
}

}  // namespace

void rawd_histogram_white_gamma(rawd_context* ctx, unsigned char* table) {
  int64_t limit = static_cast<int64_t>(static_cast<double>(ctx->width) * ctx->height * 0.01);
  if (ctx->fuji_diagonal_width) limit /= 2;
  if ((ctx->opt_highlight & ~2) || ctx->opt_no_auto_bright) limit = -1;

  const int colours = std::min(std::max(ctx->colour_count, 0), 4);
  int white = kLowestWhiteLevel;  // also the answer for a histogram without colours
  for (int c = 0; c < colours; ++c) white = std::max(white, whiteLevelOf(ctx->histogram[c], limit));

  const double scaled = white * 8.0 / ctx->opt_brightness;
  // From r = 1 on the power branch of a curve with non-negative exponent and offset gives at
  // least 1, which saturates: most of the table of a dark picture is filled without a pow.
  const double* g = ctx->opt_gamma;
  const bool saturatesFromOne = !ctx->apply_gamma || (g[0] >= 0 && g[3] >= 0 && g[2] < 1);
  for (int i = 0; i < 0x10000; ++i) {
    double r = i / scaled;
    if (!(r > 0)) r = 0;  // non-positive or undefined brightness: black, never a wild cast
    if (r >= 1 && saturatesFromOne) {
      std::fill(table + i, table + 0x10000, static_cast<unsigned char>(255));
      break;
    }
    const double v = ctx->apply_gamma ? rawd_tone_curve_value(ctx->opt_gamma, r) : r;
    const double entry = 256 * v;
    table[i] = rawnum::saturate<unsigned char>(entry);
  }
}
