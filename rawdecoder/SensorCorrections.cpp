// Phase One sensor corrections from the file's metadata block: tone curves, defective
// columns and pixels, flat fields and a column-dependent linearisation of the samples.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawNumbers.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace rawd_loader;

namespace {
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Neighbour offsets (row, col): four diagonals, four at distance two, four far diagonals.
const int kNeighbour[12][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1},  {-2, 0},  {0, -2},
                               {0, 2},   {2, 0},  {-2, -2}, {-2, 2}, {2, -2}, {2, 2}};

unsigned Clip16(double v) { return unsigned(rawnum::clip16(v)); }

int64_t Tell(rawd_context* ctx) { return ctx->io_ops->tell(ctx->io_stream); }
void Seek(rawd_context* ctx, int64_t at) { ctx->io_ops->seek(ctx->io_stream, at, 0); }

int64_t BytesLeft(rawd_context* ctx) { return rawd_stream_bytes_left(ctx); }

// Reads n 32-bit floats in chunks so that a hostile count over a short file stops at its end.
// False when one of them is no usable number: the table then counts as absent.
bool ReadFloats(rawd_context* ctx, float* dest, size_t n) {
  std::vector<unsigned char> bytes;
  for (size_t done = 0; done < n;) {
    const size_t chunk = std::min<size_t>(n - done, 16384);
    bytes.resize(chunk * 4);
    ReadBytes(ctx, bytes.data(), bytes.size());
    for (size_t i = 0; i < chunk; ++i) {
      const uint32_t b = rawd_peek32(ctx, &bytes[i * 4]);
      float f;
      std::memcpy(&f, &b, sizeof f);
      if (!rawnum::usable(f)) return false;
      dest[done + i] = f;
    }
    done += chunk;
    if (StreamEnded(ctx)) return true;
  }
  return true;
}

void ReadShorts(rawd_context* ctx, uint16_t* dest, size_t n) {
  std::vector<unsigned char> bytes;
  for (size_t done = 0; done < n;) {
    const size_t chunk = std::min<size_t>(n - done, 32768);
    bytes.resize(chunk * 2);
    ReadBytes(ctx, bytes.data(), bytes.size());
    for (size_t i = 0; i < chunk; ++i) dest[done + i] = rawd_peek16(ctx, &bytes[i * 2]);
    done += chunk;
    if (StreamEnded(ctx)) return;
  }
}

void ApplyCurve(rawd_context* ctx, const std::vector<uint16_t>& curve, int first_col) {
  for (int row = 0; row < ctx->height; ++row)
    for (int col = first_col < 0 ? 0 : first_col; col < ctx->width; ++col)
      Place(ctx, row, col, curve[Placed(ctx, row, col)]);
}

void PolynomialCurve(rawd_context* ctx) {
  float p[8];
  rawd_read32(ctx);
  if (!rawd_read_reals(ctx, 11, p, 8)) return;
  p[3] += (ctx->phase_one.tag_210 - p[7]) * p[6] + 1;
  std::vector<uint16_t> curve(0x10000);
  for (int i = 0; i < 0x10000; ++i) curve[i] = uint16_t(Clip16((double(p[5]) * i + p[3]) * i + p[1]));
  ApplyCurve(ctx, curve, ctx->phase_one.split_col);
}

void CubicCurve(rawd_context* ctx) {
  float p[4];
  if (!rawd_read_reals(ctx, 11, p, 4)) return;
  std::vector<uint16_t> curve(0x10000);
  for (int i = 0; i < 0x10000; ++i) {
    const double x = i;
    curve[i] = uint16_t(Clip16(p[3] * x * x * x + p[2] * x * x + p[1] * x + p[0] + x));
  }
  ApplyCurve(ctx, curve, 0);
}

void MendColumn(rawd_context* ctx, int col) {
  for (int row = 0; row < ctx->height; ++row) {
    double value;
    if (rawd_filter_colour(ctx, row, col) == 1) {
      int n[4], sum = 0;
      for (int i = 0; i < 4; ++i) {
        n[i] = rawd_p1_sample(ctx, row + kNeighbour[i][0], col + kNeighbour[i][1]);
        sum += n[i];
      }
      int worst = 0, worst_dev = -1;
      for (int i = 0; i < 4; ++i) {
        const int dev = std::abs(4 * n[i] - sum);
        if (dev > worst_dev) {
          worst_dev = dev;
          worst = i;
        }
      }
      value = (sum - n[worst]) / 3.0 + 0.5;
    } else {
      int far = 0;
      for (int i = 8; i < 12; ++i)
        far += rawd_p1_sample(ctx, row + kNeighbour[i][0], col + kNeighbour[i][1]);
      value = 0.5 + far * 0.0732233 +
              (rawd_p1_sample(ctx, row, col - 2) + rawd_p1_sample(ctx, row, col + 2)) * 0.3535534;
    }
    Place(ctx, row, col, Clip16(value));
  }
}

void MendPixel(rawd_context* ctx, int row, int col) {
  if (row < 0 || row >= ctx->height) return;
  const int j = rawd_filter_colour(ctx, row, col) == 1 ? 0 : 4;
  int sum = 4;
  for (int i = j; i < j + 8; ++i)
    sum += rawd_p1_sample(ctx, row + kNeighbour[i][0], col + kNeighbour[i][1]);
  Place(ctx, row, col, unsigned(sum >> 3));
}

// Each correction of the list applies once to the frame: a list that asks for a correction
// again, or for more entries than its block holds, is hostile. What follows is refused with
// a note and the frame keeps the corrections applied so far.
void RefuseTheRest(rawd_context* ctx) {
  rawd_report_note(ctx, "Phase One corrections beyond what the frame needs were refused\n");
}

void Defects(rawd_context* ctx, int64_t length) {
  int columns = 0;  // a column needs mending once: more mends than columns is hostile
  while ((length -= 8) >= 0) {
    const int col = int(rawd_read16(ctx)) - ctx->left_margin;
    const int row = int(rawd_read16(ctx)) - ctx->top_margin;
    const int type = rawd_read16(ctx);
    rawd_read16(ctx);
    if (StreamEnded(ctx)) return;
    if (col >= ctx->width) continue;
    if (type == 131 && ++columns > ctx->width) {
      RefuseTheRest(ctx);
      return;
    }
    if (type == 131) MendColumn(ctx, col);
    if (type == 129) MendPixel(ctx, row, col);
  }
}

// Column-dependent linearisation: each sample is mapped through two tables picked by its
// column band and blended by the position inside the band, scaled by the row.
void Linearise(rawd_context* ctx, int64_t at) {
  Seek(ctx, at);
  unsigned h[9];
  for (unsigned& v : h) v = rawd_read32(ctx) & 0x7FFF;
  const size_t n0 = size_t(h[1]) * h[3], n1 = size_t(h[2]) * h[4], n = n0 + n1;
  if (!n) return;
  // Tables the file cannot hold are corrupt; allocating for them would only fail later.
  if (BytesLeft(ctx) < int64_t(n) * int64_t(sizeof(float) + sizeof(uint16_t)) + 2) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  std::unique_ptr<unsigned char, FreeDeleter> block(static_cast<unsigned char*>(
      rawd_calloc(ctx, n, sizeof(float) + sizeof(uint16_t), "phase_one_correct()")));
  float* yv = reinterpret_cast<float*>(block.get());
  uint16_t* xv = reinterpret_cast<uint16_t*>(block.get() + n * sizeof(float));
  rawd_read16(ctx);
  if (!ReadFloats(ctx, yv, n)) return;
  ReadShorts(ctx, xv, n);
  // Table 0 lookups may run into table 1 as the tables lie one after the other; nothing past
  // both is read.
  auto x = [&](int64_t k) { return k >= 0 && size_t(k) < n ? double(xv[k]) : 0.0; };
  auto y = [&](int64_t k) { return k >= 0 && size_t(k) < n ? double(yv[k]) : 0.0; };
  const int h1 = int(h[1]);
  // The first entry of a band above a value is the first place where the band's running
  // maximum rises above it, and running maxima are sorted: a binary search finds it, so the
  // work per pixel grows with the logarithm of the band, not with its length.
  const int64_t bands = h1 ? int64_t(n / size_t(h1)) + 1 : 0;
  std::vector<double> running(size_t(bands) * size_t(h1));
  for (int64_t i = 0; i < bands; ++i) {
    double top = 0;
    for (int j = 0; j < h1; ++j) {
      top = j ? std::max(top, x(int64_t(h1) * i + j)) : x(int64_t(h1) * i);
      running[size_t(i) * h1 + j] = top;
    }
  }
  auto first_above = [&](int64_t band, double num) -> int {
    if (band < 0 || band >= bands) return num < 0 ? 0 : h1;  // a band of zeros
    const double* first = running.data() + size_t(band) * h1;
    return int(std::upper_bound(first, first + h1, num) - first);
  };
  for (int row = 0; row < ctx->height; ++row)
    for (int col = 0; col < ctx->width; ++col) {
      double cfrac = double(col) * h[3] / (ctx->raw_width ? ctx->raw_width : 1);
      const int cip = int(cfrac);
      cfrac -= cip;
      const double num = Placed(ctx, row, col) * 0.5;
      double mult[2];
      for (int i = cip; i < cip + 2; ++i) {
        const int j = h1 ? first_above(i, num) : 0;
        const int64_t k = h1 ? int64_t(h1) * i + (j < h1 ? j : h1 - 1) : 0;
        const double frac = (j == 0 || j == h1) ? 0 : (x(k) - num) / (x(k) - x(k - 1));
        mult[i - cip] = y(k - 1) * frac + y(k) * (1 - frac);
      }
      const double v = ((mult[0] * (1 - cfrac) + mult[1] * cfrac) * (row + ctx->top_margin) + num) * 2;
      Place(ctx, row, col, Clip16(v));
    }
}

// Tags whose correction passes over the whole frame.
bool FrameWide(unsigned tag) {
  return tag == 0x419 || tag == 0x41A || tag == 0x400 || tag == 0x401 || tag == 0x410 ||
         tag == 0x416 || tag == 0x40B;
}
}  // namespace

int rawd_p1_sample(rawd_context* ctx, int row, int col) { return Placed(ctx, row, col); }

void phase_one_flat_field(rawd_context* ctx, int values_are_floats, int nc) {
  if (nc != 2 && nc != 4) return;
  unsigned h[8];
  for (unsigned& v : h) v = rawd_read16(ctx);
  if (!h[4] || !h[5]) {  // a zero step cannot place any block
    rawd_report_corrupt_data(ctx);
    return;
  }
  const int wide = int(h[2] / h[4]);
  if (!wide) return;
  std::unique_ptr<float, FreeDeleter> values(static_cast<float*>(
      rawd_calloc(ctx, size_t(nc) * wide, sizeof(float), "phase_one_flat_field()")));
  float* v = values.get();
  const int blocks = int(h[3] / h[5]);
  for (int y = 0; y < blocks; ++y) {
    for (int x = 0; x < wide; ++x)
      for (int c = 0; c < nc; c += 2) {
        float num = 0;
        if (!values_are_floats)
          num = rawd_read16(ctx) / 32768.0f;
        else if (!rawd_read_reals(ctx, 11, &num, 1))
          return;  // a gain that is no number ends the field; the blocks before it stay corrected
        if (y == 0)
          v[c * wide + x] = num;
        else
          v[(c + 1) * wide + x] = (num - v[c * wide + x]) / h[5];
      }
    if (StreamEnded(ctx)) return;
    if (y == 0) continue;
    const int rend = int(h[1]) - ctx->top_margin + y * int(h[5]);
    for (int row = rend - int(h[5]); row < ctx->height && row < rend; ++row) {
      if (row >= 0) {
        for (int x = 1; x < wide; ++x) {
          float mult[4];
          for (int c = 0; c < nc; c += 2) {
            mult[c] = v[c * wide + x - 1];
            mult[c + 1] = (v[c * wide + x] - mult[c]) / h[4];
          }
          const int cend = int(h[0]) - ctx->left_margin + x * int(h[4]);
          for (int col = cend - int(h[4]); col < ctx->width && col < cend; ++col) {
            const int c = nc > 2 ? rawd_filter_colour(ctx, row, col) : 0;
            if (!(c & 1)) Place(ctx, row, col, Clip16(Placed(ctx, row, col) * double(mult[c])));
            for (int k = 0; k < nc; k += 2) mult[k] += mult[k + 1];
          }
        }
      }
      for (int x = 0; x < wide; ++x)
        for (int c = 0; c < nc; c += 2) v[c * wide + x] += v[(c + 1) * wide + x];
    }
  }
}

void phase_one_correct(rawd_context* ctx) {
  if (ctx->opt_half_size || !ctx->meta_length) return;
  if (ctx->opt_verbose) std::fprintf(stderr, "Phase One correction...\n");
  const int64_t base = ctx->meta_offset;
  Seek(ctx, base);
  ctx->byte_order = rawd_read16(ctx);
  ctx->io_ops->seek(ctx->io_stream, 6, 1);
  Seek(ctx, base + rawd_read32(ctx));
  int64_t entries = rawd_read32(ctx);
  rawd_read32(ctx);
  if (entries > BytesLeft(ctx) / 12) {
    RefuseTheRest(ctx);
    return;
  }
  int64_t linear_at = -1;
  unsigned best = ~0u;
  std::vector<unsigned> applied;
  while (entries-- > 0) {
    const unsigned tag = rawd_read32(ctx);
    const int64_t length = rawd_read32(ctx);
    const int64_t data = rawd_read32(ctx);
    if (StreamEnded(ctx)) break;
    if (FrameWide(tag)) {
      if (std::find(applied.begin(), applied.end(), tag) != applied.end()) {
        RefuseTheRest(ctx);
        break;
      }
      applied.push_back(tag);
    }
    const int64_t next = Tell(ctx);
    Seek(ctx, base + data);
    switch (tag) {
      case 0x419:
        PolynomialCurve(ctx);
        break;
      case 0x41A:
        CubicCurve(ctx);
        break;
      case 0x400:
        Defects(ctx, length);
        break;
      case 0x401:
        phase_one_flat_field(ctx, 1, 2);
        break;
      case 0x410:
      case 0x416:
        phase_one_flat_field(ctx, 0, 2);
        break;
      case 0x40B:
        phase_one_flat_field(ctx, 0, 4);
        break;
      case 0x412: {
        ctx->io_ops->seek(ctx->io_stream, 36, 1);
        const unsigned diff = unsigned(std::abs(int(rawd_read16(ctx)) - ctx->phase_one.tag_21a));
        if (diff < best) {
          best = diff;
          linear_at = Tell(ctx) - 38;
        }
        break;
      }
      default:
        break;
    }
    Seek(ctx, next);
  }
  if (linear_at >= 0) Linearise(ctx, linear_at);
}
