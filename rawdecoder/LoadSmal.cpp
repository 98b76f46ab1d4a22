// SMaL raw files: an adaptive range decoder over segments of 8-bit differences, and the
// repair of the rows that some cameras leave out.
#include "rawdecoder/rawd_loaders3.h"

#include "rawdecoder/BitReader.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"

#include <algorithm>
#include <cstring>

using rawd_loader::Place;
using rawd_loader::Placed;

namespace {

// Uses bit ((row - raw_height) mod 8) of holes, so the 8-bit pattern repeats every eight rows.
// With raw_height 1000, row 3 tests bit 3.
bool IsHoleRow(const rawd_context* ctx, int row, int holes) {
  return (holes >> ((unsigned(row) - ctx->raw_height) & 7)) & 1;
}

// The three adaptive symbol models: byte 0 mask, 1 adaptation index, 2 counter, 3 limit,
// 4.. cumulative boundaries (descending).
struct SmalModel {
  // For model 2 the mask is 3, so only boundaries m[4..8] take part in its adaptation.
  unsigned char m[13];
};

// Longest run of pixels decoded between checks that the stream is still delivering data.
constexpr unsigned kEndCheckInterval = 4096;

// One state carries across all three models and every pixel of a segment, and each segment starts
// afresh. nbits is the number of bits the next call pulls in.
struct RangeState {
  int high = 0xFF, carry = 0, nbits = 8;
  uint16_t data = 0, range = 0;
};

// Decodes one symbol of model h; returns -1 when the coder state has become impossible
// (only hostile data gets there), which ends the segment.
int DecodeSymbol(rawd_context* ctx, RangeState& st, unsigned char* h) {
  // Shifts nbits new bits into the 16-bit window. A negative carry from the previous call then
  // shortens the scan below.
  st.data = static_cast<uint16_t>(unsigned(st.data) << st.nbits | rawd_get_bits(ctx, st.nbits));
  if (st.carry < 0) {
    st.nbits += st.carry + 1;
    st.carry = st.nbits < 1 ? st.nbits - 1 : 0;
  }
  // Scans downward for a shift at which the 8 window bits are all ones. When none is found, nbits
  // ends at -1 and no bit is removed or added.
  while (--st.nbits >= 0)
    if ((st.data >> st.nbits & 0xFF) == 0xFF) break;
  if (st.nbits > 0) {
    const unsigned d = st.data, half = 1u << (st.nbits - 1);
    // Drops bit nbits-1: the bits below it move up one place and its value is added at bit nbits.
    // Bit 0 is left free for the bit read next.
    st.data = static_cast<uint16_t>(((d & (half - 1)) << 1) | ((d + ((d & half) << 1)) & (~0u << st.nbits)));
  }
  if (st.nbits >= 0) {
    st.data = static_cast<uint16_t>(st.data + rawd_get_bits(ctx, 1));
    st.carry = st.nbits - 8;
  }
  // The current width is split into 16 steps, and boundaries are in quarter-steps.
  const int step = st.high >> 4;
  if (step <= 0) return -1;
  // Finds where the coded value lies inside the interval, in quarter-steps, to compare against the
  // descending boundaries.
  const int count = ((int((st.data - st.range + 1) & 0xFFFF) << 2) - 1) / step;
  // bin is the first boundary not above count, capped at 7. For the starting boundaries 55, 47,
  // ... and count 50, bin is 1.
  int bin = 0;
  while (bin < 7 && h[bin + 5] > count) ++bin;
  // The new interval runs from boundary bin up to boundary bin-1, or up to the old top for bin 0.
  const int low = h[bin + 5] * step >> 2;
  if (bin) st.high = h[bin + 4] * step >> 2;
  st.high -= low;
  if (st.high <= 0) return -1;
  // Renormalises by doubling until high reaches 128. The shift count becomes the number of bits
  // read on the next call.
  st.nbits = 0;
  while ((st.high << st.nbits) < 128) ++st.nbits;
  st.range = static_cast<uint16_t>((st.range + low) << st.nbits);
  st.high <<= st.nbits;
  const int index = h[1] & h[0] & 7;  // the mask is 7 or 3: says so to the optimiser
  int next = index;
  // Every symbol counts toward h[3]. Past that limit, the adaptation index moves to the next bin
  // (wrapping by the mask), the limit becomes that bin's width / 4, and the counter restarts.
  if (++h[2] > h[3]) {
    next = (next + 1) & h[0];
    h[3] = static_cast<unsigned char>((h[next + 4] - h[next + 5]) >> 2);
    h[2] = 1;
  }
  // When the index bin is wider than 1, the boundaries between the decoded bin and the index move
  // by one. For bin < index they move down; otherwise, when next <= bin, they move up.
  if (h[index + 4] - h[index + 5] > 1) {
    if (bin < index) {
      for (int i = bin; i < index; ++i) --h[i + 5];
    } else if (next <= bin) {
      for (int i = index; i < bin; ++i) ++h[i + 5];
    }
  }
  h[1] = static_cast<unsigned char>(next);
  return bin;
}

}  // namespace

// The sum minus the largest and the smallest leaves the two middle values, halved. For 1, 5, 7 and
// 20: (33 - 20 - 1) >> 1 = 6.
int rawd_median_of_four(int a, int b, int c, int d) {
  const int hi = std::max(std::max(a, b), std::max(c, d));
  const int lo = std::min(std::min(a, b), std::min(c, d));
  return (a + b + c + d - hi - lo) >> 1;
}

// seg[0] is {first pixel, byte before its data} and seg[1] is {end pixel, end byte}. Each pixel
// takes one symbol from each of the three models, and the models restart per segment.
void rawd_smal_decode_segment(rawd_context* ctx, const uint32_t seg[2][2], int holes) {
  static const SmalModel kStart[3] = {{{7, 7, 0, 0, 63, 55, 47, 39, 31, 23, 15, 7, 0}},
                                      {{7, 7, 0, 0, 63, 55, 47, 39, 31, 23, 15, 7, 0}},
                                      {{3, 3, 0, 0, 63, 47, 31, 15, 0, 0, 0, 0, 0}}};
  const unsigned raw_width = ctx->raw_width;
  if (!raw_width) return;
  SmalModel model[3];
  std::memcpy(model, kStart, sizeof model);
  RangeState st;
  unsigned char pred[2] = {0, 0};
  ctx->io_ops->seek(ctx->io_stream, int64_t(seg[0][1]) + 1, 0);
  rawd_get_bits(ctx, -1);
  // The end pixel is clamped to the frame, so a table value past it stops at the last raw pixel.
  const uint64_t end = std::min<uint64_t>(seg[1][0], uint64_t(raw_width) * ctx->raw_height);
  unsigned since_check = 0;
  for (uint64_t pix = seg[0][0]; pix < end; ++pix) {
    if (++since_check == kEndCheckInterval) {
      since_check = 0;
      if (rawd_loader::StreamEnded(ctx)) break;
    }
    int sym[3];
    for (int s = 0; s < 3; ++s) {
      sym[s] = DecodeSymbol(ctx, st, model[s].m);
      if (sym[s] < 0) {
        rawd_report_corrupt_data(ctx);
        ctx->saturation_level = 0xFF;
        return;
      }
    }
    // Model 0 gives the low two bits and the sign bit 4, model 1 bits 2-4, and model 2 bits 5-7.
    // For symbols 5, 2 and 1: 32 | 8 | 1 = 41, negated to 215 as a byte.
    unsigned char diff = static_cast<unsigned char>(sym[2] << 5 | sym[1] << 2 | (sym[0] & 3));
    // A negative zero stands for 0x80.
    if (sym[0] & 4) diff = diff ? static_cast<unsigned char>(-diff) : 0x80;
    // Within 12 bytes of the segment's end byte, the difference is forced to 0, so the predictor
    // holds its value.
    if (ctx->io_ops->tell(ctx->io_stream) + 12 >= int64_t(seg[1][1])) diff = 0;
    // Two predictors by pixel parity, wrapping at 8 bits.
    pred[pix & 1] = static_cast<unsigned char>(pred[pix & 1] + diff);
    const int row = int(pix / raw_width) - ctx->top_margin;
    const int col = int(pix % raw_width) - ctx->left_margin;
    Place(ctx, row, col, pred[pix & 1]);
    // In a hole row, two positions are skipped after each even pixel: pixel 10 is followed by
    // pixel 13.
    if (!(pix & 1) && IsHoleRow(ctx, row, holes)) pix += 2;
  }
  ctx->saturation_level = 0xFF;
}

void rawd_smal_v6_loader(rawd_context* ctx) {
  // The 16-bit value at byte 16 is the start of the single segment. That segment spans every
  // pixel, and its end byte is set so high that the difference cut-off never triggers.
  ctx->io_ops->seek(ctx->io_stream, 16, 0);
  uint32_t seg[2][2];
  seg[0][0] = 0;
  seg[0][1] = rawd_read16(ctx);
  seg[1][0] = uint32_t(ctx->raw_width) * ctx->raw_height;
  seg[1][1] = 2147483647u;
  rawd_smal_decode_segment(ctx, seg, 0);
  ctx->apply_gamma = 0;
}

void rawd_smal_v9_loader(rawd_context* ctx) {
  const rawd_io_ops* io = ctx->io_ops;
  // The file holds a 32-bit table offset at byte 67, followed by a one-byte segment count.
  io->seek(ctx->io_stream, 67, 0);
  const uint32_t offset = rawd_read32(ctx);
  int count = io->getc(ctx->io_stream);
  if (count < 0) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  uint32_t seg[256][2];
  io->seek(ctx->io_stream, offset, 0);
  // Each table pair is {start pixel, byte offset}, and data_offset is added only to the byte
  // offset.
  for (int i = 0; i < count * 2; ++i) seg[i >> 1][i & 1] = rawd_read32(ctx) + (i & 1 ? ctx->data_offset : 0);
  // A table the file does not hold reads as all ones: segments that start nowhere would
  // leave the picture black, or read it from the wrong bytes, without a word of the loss.
  if (rawd_loader::StreamEnded(ctx)) return;
  io->seek(ctx->io_stream, 78, 0);
  // A missing hole byte reads as no holes.
  const int holes = std::max(io->getc(ctx->io_stream), 0);
  io->seek(ctx->io_stream, 88, 0);
  // A final entry closes the last segment at the frame's end, with its end byte taken from byte
  // 88.
  seg[count][0] = uint32_t(ctx->raw_width) * ctx->raw_height;
  seg[count][1] = rawd_read32(ctx) + ctx->data_offset;
  if (rawd_loader::StreamEnded(ctx)) return;
  // &seg[i] passes entry i as the start and entry i+1 as the end, so each segment stops where the
  // next one begins.
  for (int i = 0; i < count; ++i) rawd_smal_decode_segment(ctx, &seg[i], holes);
  // Holes are filled only after every segment is decoded, since the fill reads placed neighbours.
  if (holes) rawd_smal_fill_holes(ctx, holes);
}

void rawd_smal_fill_holes(rawd_context* ctx, int holes) {
  const int height = ctx->height, width = ctx->width;
  for (int row = 2; row < height - 2; ++row) {
    if (!IsHoleRow(ctx, row, holes)) continue;
    // Columns 1, 5, 9, ... of a hole row take the median of their four diagonal neighbours.
    for (int col = 1; col < width - 1; col += 4)
      Place(ctx, row, col,
            rawd_median_of_four(Placed(ctx, row - 1, col - 1), Placed(ctx, row - 1, col + 1),
                                Placed(ctx, row + 1, col - 1), Placed(ctx, row + 1, col + 1)));
    // Columns 2, 6, 10, ... use the horizontal pair two away. They add the vertical pair only when
    // neither row two away is itself a hole.
    for (int col = 2; col < width - 2; col += 4) {
      if (IsHoleRow(ctx, row - 2, holes) || IsHoleRow(ctx, row + 2, holes))
        Place(ctx, row, col, (Placed(ctx, row, col - 2) + Placed(ctx, row, col + 2)) >> 1);
      else
        Place(ctx, row, col,
              rawd_median_of_four(Placed(ctx, row, col - 2), Placed(ctx, row, col + 2),
                                  Placed(ctx, row - 2, col), Placed(ctx, row + 2, col)));
    }
  }
}
