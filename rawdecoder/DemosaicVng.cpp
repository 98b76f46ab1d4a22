// Demosaicing by variable number of gradients: starting from the bilinear result, eight
// directional gradients are measured around each pixel, and only the directions whose
// gradient stays below a threshold contribute colour differences.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// y1 x1 y2 x2 weight grads (bit i set: the term counts for direction i)
const signed char kTerms[64][6] = {
    {-2, -2, 0, -1, 0, 0x01}, {-2, -2, 0, 0, 1, 0x01}, {-2, -1, -1, 0, 0, 0x01},
    {-2, -1, 0, -1, 0, 0x02}, {-2, -1, 0, 0, 0, 0x03}, {-2, -1, 0, 1, 1, 0x01},
    {-2, 0, 0, -1, 0, 0x06},  {-2, 0, 0, 0, 1, 0x02},  {-2, 0, 0, 1, 0, 0x03},
    {-2, 1, -1, 0, 0, 0x04},  {-2, 1, 0, -1, 1, 0x04}, {-2, 1, 0, 0, 0, 0x06},
    {-2, 1, 0, 1, 0, 0x02},   {-2, 2, 0, 0, 1, 0x04},  {-2, 2, 0, 1, 0, 0x04},
    {-1, -2, -1, 0, 0, -128}, {-1, -2, 0, -1, 0, 0x01}, {-1, -2, 1, -1, 0, 0x01},
    {-1, -2, 1, 0, 1, 0x01},  {-1, -1, -1, 1, 0, -120}, {-1, -1, 1, -2, 0, 0x40},
    {-1, -1, 1, -1, 0, 0x22}, {-1, -1, 1, 0, 0, 0x33},  {-1, -1, 1, 1, 1, 0x11},
    {-1, 0, -1, 2, 0, 0x08},  {-1, 0, 0, -1, 0, 0x44},  {-1, 0, 0, 1, 0, 0x11},
    {-1, 0, 1, -2, 1, 0x40},  {-1, 0, 1, -1, 0, 0x66},  {-1, 0, 1, 0, 1, 0x22},
    {-1, 0, 1, 1, 0, 0x33},   {-1, 0, 1, 2, 1, 0x10},  {-1, 1, 1, -1, 1, 0x44},
    {-1, 1, 1, 0, 0, 0x66},   {-1, 1, 1, 1, 0, 0x22},  {-1, 1, 1, 2, 0, 0x10},
    {-1, 2, 0, 1, 0, 0x04},   {-1, 2, 1, 0, 1, 0x04},  {-1, 2, 1, 1, 0, 0x04},
    {0, -2, 0, 0, 1, -128},   {0, -1, 0, 1, 1, -120},  {0, -1, 1, -2, 0, 0x40},
    {0, -1, 1, 0, 0, 0x11},   {0, -1, 2, -2, 0, 0x40}, {0, -1, 2, -1, 0, 0x20},
    {0, -1, 2, 0, 0, 0x30},   {0, -1, 2, 1, 1, 0x10},  {0, 0, 0, 2, 1, 0x08},
    {0, 0, 2, -2, 1, 0x40},   {0, 0, 2, -1, 0, 0x60},  {0, 0, 2, 0, 1, 0x20},
    {0, 0, 2, 1, 0, 0x30},    {0, 0, 2, 2, 1, 0x10},   {0, 1, 1, 0, 0, 0x44},
    {0, 1, 1, 2, 0, 0x10},    {0, 1, 2, -1, 1, 0x40},  {0, 1, 2, 0, 0, 0x60},
    {0, 1, 2, 1, 0, 0x20},    {0, 1, 2, 2, 0, 0x10},   {1, -2, 1, 0, 0, -128},
    {1, -1, 1, 1, 0, -120},   {1, 0, 1, 2, 0, 0x08},   {1, 0, 2, -1, 0, 0x40},
    {1, 0, 2, 1, 0, 0x10}};

const signed char kDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1},
                                       {1, 1},   {1, 0},  {1, -1}, {0, -1}};

struct GradientTerm {
  int first, second;  // sample offsets
  int weight;         // left shift
  unsigned mask;      // directions that the term counts for
};

struct PatternCode {
  std::vector<GradientTerm> terms;
  int neighbour[8];   // pixel offsets of the eight neighbours (in samples)
  int sameColour[8];  // offset of the same colour two steps away, or 0
};

void buildCode(const rawd_context* ctx, int row, int col, PatternCode& code) {
  const int width = ctx->width;
  for (const auto& t : kTerms) {
    const int y1 = t[0], x1 = t[1], y2 = t[2], x2 = t[3];
    const int colour = rawproc::colourAt(ctx, row + y1, col + x1);
    if (rawproc::colourAt(ctx, row + y2, col + x2) != colour) continue;
    const int diag = (rawproc::colourAt(ctx, row, col + 1) == colour &&
                      rawproc::colourAt(ctx, row + 1, col) == colour) ? 2 : 1;
    if (std::abs(y1 - y2) == diag && std::abs(x1 - x2) == diag) continue;
    code.terms.push_back({(y1 * width + x1) * 4 + colour, (y2 * width + x2) * 4 + colour, t[4],
                          static_cast<unsigned>(static_cast<unsigned char>(t[5]))});
  }
  const int own = rawproc::colourAt(ctx, row, col);
  for (int d = 0; d < 8; ++d) {
    const int y = kDirections[d][0], x = kDirections[d][1];
    code.neighbour[d] = (y * width + x) * 4;
    const int colour = rawproc::colourAt(ctx, row + y, col + x);
    code.sameColour[d] = (colour != own && rawproc::colourAt(ctx, row + 2 * y, col + 2 * x) == own)
                             ? (y * width + x) * 8 + own : 0;
  }
}

}  // namespace

void vng_interpolate(rawd_context* ctx) {
  rawd_bilinear_demosaic(ctx);
  if (ctx->opt_verbose) std::fprintf(stderr, "VNG interpolation...\n");
  const int height = ctx->height, width = ctx->width;
  const int colours = ctx->colour_count < 4 ? ctx->colour_count : 4;
  if (height < 5 || width < 5 || colours <= 0) return;
  const int prow = ctx->filter_pattern == 1 ? 16 : 8;
  const int pcol = ctx->filter_pattern == 1 ? 16 : 2;

  std::vector<PatternCode> codes(static_cast<size_t>(prow) * pcol);
  for (int row = 0; row < prow; ++row)
    for (int col = 0; col < pcol; ++col) buildCode(ctx, row, col, codes[static_cast<size_t>(row) * pcol + col]);

  // Results are held back for two rows so that the pass reads only bilinear values.
  std::vector<uint16_t> rows;
  rawproc::allocate(ctx, rows, static_cast<size_t>(3) * width * 4, "vng_interpolate()");
  auto resultRow = [&](int r) { return rows.data() + static_cast<size_t>(r % 3) * width * 4; };
  auto writeBack = [&](int r) {
    std::memcpy(ctx->image[static_cast<size_t>(r) * width + 2], resultRow(r) + 2 * 4,
                static_cast<size_t>(width - 4) * 4 * sizeof(uint16_t));
  };

  const int lastRow = height - 2;
  for (int row = 2; row < lastRow; ++row) {
    uint16_t* out = resultRow(row);
    for (int col = 2; col < width - 2; ++col) {
      const uint16_t* pix = ctx->image[static_cast<size_t>(row) * width + col];
      uint16_t* dst = out + static_cast<size_t>(col) * 4;
      std::memcpy(dst, pix, 4 * sizeof(uint16_t));
      const PatternCode& code = codes[static_cast<size_t>(row & (prow - 1)) * pcol + (col & (pcol - 1))];
      int gval[8] = {0};
      for (const GradientTerm& t : code.terms) {
        const int diff = std::abs(pix[t.first] - pix[t.second]) << t.weight;
        for (unsigned m = t.mask, d = 0; m; m >>= 1, ++d)
          if (m & 1) gval[d] += diff;
      }
      int gmin = gval[0], gmax = gval[0];
      for (int d = 1; d < 8; ++d) {
        if (gval[d] < gmin) gmin = gval[d];
        if (gval[d] > gmax) gmax = gval[d];
      }
      if (gmax == 0) continue;
      const int thold = gmin + (gmax >> 1);
      const int own = rawproc::colourAt(ctx, row, col);
      int sum[4] = {0};
      int num = 0;
      for (int d = 0; d < 8; ++d) {
        if (gval[d] > thold) continue;
        for (int c = 0; c < colours; ++c) {
          if (c == own && code.sameColour[d])
            sum[c] += (pix[c] + pix[code.sameColour[d]]) >> 1;
          else
            sum[c] += pix[code.neighbour[d] + c];
        }
        ++num;
      }
      for (int c = 0; c < colours; ++c) {
        int t = pix[own];
        if (c != own) t += (sum[c] - sum[own]) / num;
        dst[c] = static_cast<uint16_t>(rawproc::clip16(t));
      }
    }
    if (row - 2 >= 2) writeBack(row - 2);
  }
  for (int r = lastRow - 2; r < lastRow; ++r)
    if (r >= 2) writeBack(r);
}
