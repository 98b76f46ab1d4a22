// Demosaicing by variable number of gradients: starting from the bilinear result, eight
// directional gradients are measured around each pixel, and only the directions whose
// gradient stays below a threshold contribute colour differences.
#include "rawdecoder/RawProcSupport.h"
#include "rawdecoder/rawd_processing.h"

#include <algorithm>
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

// The VNG result of one row (columns 2 .. width - 3) into out, reading only the image.
void interpolateRow(const rawd_context* ctx, const std::vector<PatternCode>& codes, int prow, int pcol,
                    int colours, int row, uint16_t* out) {
  const int width = ctx->width;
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
}

void writeBack(rawd_context* ctx, int row, const uint16_t* result) {
  const int width = ctx->width;
  std::memcpy(ctx->image[static_cast<size_t>(row) * width + 2], result + 2 * 4,
              static_cast<size_t>(width - 4) * 4 * sizeof(uint16_t));
}

// Rows are interpolated in bands. A row is read by the rows up to two above and below it, so
// its result may replace it only once those are done: inside a band two rows later, while
// the first two and last two rows of a band (which the neighbouring bands read) wait until
// every band is done. Every row is thus computed from bilinear values alone, as a single pass
// that holds its results back two rows would, whatever the bands and threads.
struct Bands {
  int first, last;  // rows first .. last - 1 are interpolated
  int rows;         // rows a band
  int count;
  size_t rowLength;
  int start(int band) const { return first + band * rows; }
  int end(int band) const { return std::min(last, start(band) + rows); }
  static bool edge(int start, int end, int row) { return row < start + 2 || row >= end - 2; }
  // Slot of an edge row among its band's four.
  static int slot(int start, int end, int row) { return row < start + 2 ? row - start : 2 + row - (end - 2); }
};

void interpolateBand(rawd_context* ctx, const std::vector<PatternCode>& codes, int prow, int pcol,
                     int colours, const Bands& bands, int band, uint16_t* ring, uint16_t* edges) {
  const int start = bands.start(band), end = bands.end(band);
  uint16_t* bandEdges = edges + static_cast<size_t>(band) * 4 * bands.rowLength;
  for (int row = start; row < end; ++row) {
    uint16_t* out = Bands::edge(start, end, row)
                        ? bandEdges + static_cast<size_t>(Bands::slot(start, end, row)) * bands.rowLength
                        : ring + static_cast<size_t>(row % 3) * bands.rowLength;
    interpolateRow(ctx, codes, prow, pcol, colours, row, out);
    const int done = row - 2;
    if (done >= start && !Bands::edge(start, end, done))
      writeBack(ctx, done, ring + static_cast<size_t>(done % 3) * bands.rowLength);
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

  Bands bands;
  bands.first = 2;
  bands.last = height - 2;
  bands.rows = std::max(16, (bands.last - bands.first + 63) / 64);
  bands.count = (bands.last - bands.first + bands.rows - 1) / bands.rows;
  bands.rowLength = static_cast<size_t>(width) * 4;
  std::vector<uint16_t> edges;
  rawproc::allocate(ctx, edges, static_cast<size_t>(bands.count) * 4 * bands.rowLength, "vng_interpolate()");

  bool failed = false;
#pragma omp parallel if (rawproc::worthThreads(ctx) && bands.count > 1)
  {
    std::vector<uint16_t> ring;
    bool ready = true;
    try {
      ring.assign(3 * bands.rowLength, 0);
    } catch (const std::bad_alloc&) {
      ready = false;
#pragma omp atomic write
      failed = true;
    }
#pragma omp for schedule(dynamic)
    for (int band = 0; band < bands.count; ++band)
      if (ready) interpolateBand(ctx, codes, prow, pcol, colours, bands, band, ring.data(), edges.data());
  }
  if (failed) rawd_out_of_memory(ctx, nullptr, "vng_interpolate()");
  for (int band = 0; band < bands.count; ++band) {
    const int start = bands.start(band), end = bands.end(band);
    for (int row = start; row < end; ++row)
      if (Bands::edge(start, end, row))
        writeBack(ctx, row, edges.data() + (static_cast<size_t>(band) * 4 + Bands::slot(start, end, row)) * bands.rowLength);
  }
}
