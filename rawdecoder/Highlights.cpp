// Treatment of clipped highlights after demosaicing: blending keeps the hue of the clipped
// colour while restoring its lightness; rebuilding estimates the lost channels from the
// ratio to the strongest channel found in nearby just-saturated areas.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const double kTrans3[3][3] = {{1, 1, 1}, {1.7320508, -1.7320508, 0}, {-1, -1, 2}};
const double kInverse3[3][3] = {{1, 0.8660254, -0.5}, {1, -0.8660254, -0.5}, {1, 0, 1}};
const double kTrans4[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}};

}  // namespace

void rawd_highlight_blending(rawd_context* ctx) {
  const int n = ctx->colour_count;
  if (n != 3 && n != 4) return;
  if (ctx->opt_verbose) std::fprintf(stderr, "Blending highlights...\n");
  auto T = [n](int i, int j) { return n == 3 ? kTrans3[i][j] : kTrans4[i][j]; };
  auto I = [n](int i, int j) { return n == 3 ? kInverse3[i][j] : kTrans4[i][j]; };
  int clip = 65535;
  for (int c = 0; c < n; ++c) {
    const double v = 65535.0 * ctx->preset_multipliers[c];
    const int t = rawnum::saturate<int>(v);
    if (t < clip) clip = t;
  }
  const long long pixels = static_cast<long long>(ctx->height) * ctx->width;
  // Every pixel is blended on its own; clipped pixels cluster, so work is handed out in
  // chunks rather than in one share a thread.
#pragma omp parallel for schedule(dynamic, 1 << 14) if (rawproc::worthThreads(ctx))
  for (long long p = 0; p < pixels; ++p) {
    uint16_t* pix = ctx->image[p];
    bool above = false;
    for (int c = 0; c < n; ++c) above |= pix[c] > clip;
    if (!above) continue;
    double cam[2][4], lab[2][4];
    for (int c = 0; c < n; ++c) {
      cam[0][c] = pix[c];
      cam[1][c] = pix[c] < clip ? pix[c] : clip;
    }
    double sum[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < n; ++c) {
        lab[i][c] = 0;
        for (int j = 0; j < n; ++j) lab[i][c] += T(c, j) * cam[i][j];
        if (c) sum[i] += lab[i][c] * lab[i][c];
      }
    // A grey pixel has no chroma to rescale: its hue is undefined, so it stays as it is.
    if (!(sum[0] > 0)) continue;
    const double ratio = std::sqrt(sum[1] / sum[0]);
    for (int c = 1; c < n; ++c) lab[0][c] *= ratio;
    for (int c = 0; c < n; ++c) {
      double v = 0;
      for (int j = 0; j < n; ++j) v += I(c, j) * lab[0][j];
      pix[c] = static_cast<uint16_t>(rawproc::clip16(v / n));
    }
  }
}

void recover_highlights(rawd_context* ctx) {
  if (ctx->opt_verbose) std::fprintf(stderr, "Rebuilding highlights...\n");
  const int colours = ctx->colour_count < 4 ? ctx->colour_count : 4;
  if (colours <= 0) return;
  const float grow = std::pow(2.0f, static_cast<float>(4 - ctx->opt_highlight));
  int hsat[4];
  int kc = 0;
  for (int c = 0; c < colours; ++c) {
    const double level = 32000.0 * ctx->preset_multipliers[c];
    hsat[c] = level > 0 ? rawnum::saturate<int>(level) : 0;
    if (ctx->preset_multipliers[kc] < ctx->preset_multipliers[c]) kc = c;
  }
  const int scale = 4 >> ctx->shrink;
  if (scale <= 0) return;
  const int high = ctx->height / scale, wide = ctx->width / scale;
  if (high <= 0 || wide <= 0) return;
  const int width = ctx->width;
  std::vector<float> map;
  rawproc::allocate(ctx, map, static_cast<size_t>(high) * wide, "recover_highlights()");
  auto mapAt = [&](int r, int c) -> float& { return map[static_cast<size_t>(r) * wide + c]; };
  static const signed char kDir[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
  // High modes shrink the growth towards nothing (to exactly 0 far enough up), which leaves
  // the spreading bounded only by the map running out of blocks to fill; the quotient is
  // then beyond int's range, and the largest int stands for it.
  const double roundLimit = 32.0 / grow;
  const int rounds = roundLimit < INT_MAX ? static_cast<int>(roundLimit) : INT_MAX;

  for (int c = 0; c < colours; ++c) {
    if (c == kc || hsat[c] <= 0) continue;  // a zero saturation level gives no band to test
    std::fill(map.begin(), map.end(), 0.0f);
    for (int mrow = 0; mrow < high; ++mrow)
      for (int mcol = 0; mcol < wide; ++mcol) {
        double sum = 0, wgt = 0;
        int count = 0;
        for (int row = mrow * scale; row < (mrow + 1) * scale; ++row)
          for (int col = mcol * scale; col < (mcol + 1) * scale; ++col) {
            const uint16_t* pix = ctx->image[static_cast<size_t>(row) * width + col];
            if (pix[c] / hsat[c] == 1 && pix[kc] > 24000) {
              sum += pix[c];
              wgt += pix[kc];
              ++count;
            }
          }
        if (count == scale * scale) mapAt(mrow, mcol) = static_cast<float>(sum / wgt);
      }
    for (int spread = 0; spread < rounds; ++spread) {
      bool change = false;
      for (int mrow = 0; mrow < high; ++mrow)
        for (int mcol = 0; mcol < wide; ++mcol) {
          if (mapAt(mrow, mcol) != 0) continue;
          float sum = 0;
          int count = 0;
          for (int d = 0; d < 8; ++d) {
            const int y = mrow + kDir[d][0], x = mcol + kDir[d][1];
            if (y < 0 || y >= high || x < 0 || x >= wide) continue;
            const float v = mapAt(y, x);
            if (v > 0) {
              sum += (1 + (d & 1)) * v;
              count += 1 + (d & 1);
            }
          }
          if (count > 3) {
            mapAt(mrow, mcol) = -(sum + grow) / (count + grow);
            change = true;
          }
        }
      for (float& v : map)
        if (v < 0) v = -v;
      if (!change) break;
    }
    for (float& v : map)
      if (v == 0) v = 1;
    for (int mrow = 0; mrow < high; ++mrow)
      for (int mcol = 0; mcol < wide; ++mcol)
        for (int row = mrow * scale; row < (mrow + 1) * scale; ++row)
          for (int col = mcol * scale; col < (mcol + 1) * scale; ++col) {
            uint16_t* pix = ctx->image[static_cast<size_t>(row) * width + col];
            if (pix[c] / hsat[c] > 1) {
              const double val = static_cast<double>(pix[kc]) * mapAt(mrow, mcol);
              if (pix[c] < val) pix[c] = static_cast<uint16_t>(rawproc::clip16(val));
            }
          }
  }
}
