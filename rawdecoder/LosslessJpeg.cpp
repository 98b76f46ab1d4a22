/*
 * Reads a lossless JPEG stream and decodes it one row at a time. rawd_ljpeg_start walks the marker
 * segments up to the start of scan and fills rawd_ljpeg_header with the precision, size, component
 * count, predictor, restart interval and Huffman trees, whose nodes come from the context's shared
 * pool, which is reset first. It then allocates a buffer holding two rows. rawd_ljpeg_row must
 * then be called for rows 0, 1, 2 and so on in order, because each row predicts from the row
 * before it in the other half of that buffer. rawd_ljpeg_end releases the buffer.
 */
#include "rawdecoder/LosslessJpeg.h"

#include "rawdecoder/BitReader.h"
#include "rawdecoder/Huffman.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Segment lengths are 16-bit, so any payload (length field less 2) fits in this many bytes.
constexpr int kMaxSegment = 0x10000;
// A table may reach 16 + 16 * 255 bytes past its start; the slack keeps a table near the
// end of a segment inside the buffer (reading zeros).
constexpr int kTableSlack = 16 + 16 * 255 + 16;
// Matches the six entries of vpred and huff in rawd_ljpeg_header.
constexpr int kMaxComponents = 6;

int Big16(const unsigned char* b) { return (b[0] << 8) | b[1]; }

// A short read gives false without zero-filling or reporting; the caller decides what a truncation
// means.
bool ReadBytes(rawd_context* ctx, unsigned char* dest, int count) {
  return count == 0 || ctx->io_ops->read(ctx->io_stream, dest, 1, count) == count;
}

enum class Segment { kContinue, kScan, kNotJpeg, kBroken };

// data holds the segment payload after the length field. kScan means the start of scan was
// reached; kBroken means the payload is too short for the fields read from it.
Segment ParseSegment(rawd_context* ctx, rawd_ljpeg_header* jh, int tag, const unsigned char* data,
                     int length, bool info_only) {
  switch (tag) {
    case 0xFFC3:
    case 0xFFC0: {
      if (length < 6) return Segment::kBroken;
      // The low three bytes of the first component spec begin at data[6], so data[7] holds its
      // horizontal and vertical sampling factors. Their product less one gives the extra luma
      // samples per unit: 2x1 gives 1, 2x2 gives 3, 1x1 gives 0.
      if (tag == 0xFFC3) jh->sraw = (((data[7] >> 4) * (data[7] & 15)) - 1) & 3;
      jh->bits = data[0];
      jh->high = Big16(data + 1);
      jh->wide = Big16(data + 3);
      // Extra luma samples count as extra components, so three components at 2x1 give clrs 4.
      jh->clrs = data[5] + jh->sraw;
      if (length == 9 && ctx->dng_version == 0) ctx->io_ops->getc(ctx->io_stream);
      return Segment::kContinue;
    }
    case 0xFFC4: {
      if (info_only) return Segment::kContinue;
      const unsigned char* dp = data;
      const unsigned char* end = data + length;
      // Each table begins with an id byte below 4 that picks its huff slot. The tree root is the
      // next free node, and rawd_build_huffman returns the position after the table. A byte of 4
      // or more, or the end of the payload, stops the loop.
      while (dp < end && *dp < 4) {
        const int id = *dp++;
        jh->huff[id] = ctx->free_node;
        dp = rawd_build_huffman(ctx, dp, 0);
      }
      return Segment::kContinue;
    }
    case 0xFFDA: {
      if (length < 1) return Segment::kBroken;
      // data[0] is the scan's component count, each with two bytes, so the predictor and the point
      // transform sit after 2 * count bytes.
      const int skip = 2 * data[0];
      if (length < 4 + skip) return Segment::kBroken;
      jh->psv = data[1 + skip];
      jh->bits -= data[3 + skip] & 15;
      return Segment::kScan;
    }
    case 0xFFDD:
      if (length < 2) return Segment::kBroken;
      // An interval of 0 means none; keeping the default avoids a division by zero.
      if (Big16(data) != 0) jh->restart = static_cast<unsigned>(Big16(data));
      return Segment::kContinue;
    default:
      return Segment::kContinue;
  }
}

// bits must lie within 1..16 because rawd_ljpeg_row seeds predictors with 1 << (bits - 1) and
// checks value >> bits.
bool UsableForDecoding(const rawd_ljpeg_header* jh) {
  return jh->bits >= 1 && jh->bits <= 16 && jh->wide >= 1 && jh->clrs >= 1 &&
         jh->clrs <= kMaxComponents;
}

// a is the left neighbour, b the one above and c the one above-left. A psv of 0 or above 7
// predicts 0, so each sample is its difference alone.
int Predict(unsigned psv, int a, int b, int c) {
  switch (psv) {
    case 1: return a;
    case 2: return b;
    case 3: return c;
    case 4: return a + b - c;
    case 5: return a + ((b - c) >> 1);
    case 6: return b + ((a - c) >> 1);
    case 7: return (a + b) >> 1;
    default: return 0;
  }
}

// Consumes bytes until the last two read form 0xFFD0..0xFFDF, or the stream ends.
void SkipToRestartMarker(rawd_context* ctx) {
  int last_two = 0;
  for (;;) {
    const int c = ctx->io_ops->getc(ctx->io_stream);
    if (c < 0) return;
    last_two = ((last_two << 8) | c) & 0xFFFF;
    if (last_two >= 0xFFD0 && last_two <= 0xFFDF) return;
  }
}
}  // namespace

int rawd_ljpeg_start(rawd_context* ctx, rawd_ljpeg_header* jh, int info_only) {
  if (!info_only) rawd_reset_huffman(ctx);
  std::memset(static_cast<void*>(jh), 0, sizeof *jh);
  // Every slot starts at the same free node, so a component with no table still has a root.
  for (rawd_huff_node*& tree : jh->huff) tree = ctx->free_node;
  jh->restart = INT_MAX;

  unsigned char start[2];
  // Only the second byte of the start-of-image marker is checked.
  if (!ReadBytes(ctx, start, 2) || start[1] != 0xD8) return 0;

  std::vector<unsigned char> data(kMaxSegment + kTableSlack, 0);
  for (;;) {
    unsigned char head[4];
    if (!ReadBytes(ctx, head, 4)) break;  // truncated before the scan
    const int tag = Big16(head);
    const int length = Big16(head + 2) - 2;
    // A word that is not a marker ends parsing without a corruption report.
    if (tag <= 0xFF00) return 0;
    if (length < 0 || !ReadBytes(ctx, data.data(), length)) break;
    // Clears the slack after this payload so that table building never reads bytes left by a
    // longer earlier segment.
    std::memset(data.data() + length, 0, kTableSlack);
    const Segment s = ParseSegment(ctx, jh, tag, data.data(), length, info_only != 0);
    if (s == Segment::kBroken) break;
    if (s == Segment::kScan) {
      if (info_only) return 1;
      if (!UsableForDecoding(jh)) break;
      if (jh->sraw) {
        // For example, with sraw 1, slots 2..5 take table 1 and then slot 1 takes table 0, so the
        // luma components 0..sraw share table 0.
        for (int c = 2; c < kMaxComponents; ++c) jh->huff[c] = jh->huff[1];
        for (int c = 1; c <= jh->sraw; ++c) jh->huff[c] = jh->huff[0];
      }
      // Two rows are allocated: even rows use the first half and odd rows the second.
      const size_t samples = size_t(jh->wide) * size_t(jh->clrs) * 2;
      jh->row = static_cast<uint16_t*>(
          rawd_calloc(ctx, samples, sizeof(uint16_t), "rawd_ljpeg_start()"));
      ctx->ff_stuffing = 1;
      return 1;
    }
  }
  // Reached on a truncation, a broken segment or a header unusable for decoding.
  rawd_report_corrupt_data(ctx);
  return 0;
}

int rawd_ljpeg_start_raw_data(rawd_context* ctx, rawd_ljpeg_header* jh) {
  if (rawd_ljpeg_start(ctx, jh, 0)) return 1;
  rawd_report_corrupt_data(ctx);
  return 0;
}

uint16_t* rawd_ljpeg_row(rawd_context* ctx, int jrow, rawd_ljpeg_header* jh) {
  if (!jh->row || jrow < 0) return nullptr;
  const int clrs = jh->clrs;
  const int wide = jh->wide;
  // Row 0 always resets. With wide 1000 and restart 2000, rows 0, 2, 4 and so on begin an
  // interval: predictors return to the midpoint, later rows skip to the marker, and the bit reader
  // restarts.
  if (jh->restart > 0 && (int64_t(jrow) * wide) % jh->restart == 0) {
    for (int& v : jh->vpred) v = 1 << (jh->bits - 1);
    if (jrow) SkipToRestartMarker(ctx);
    rawd_get_bits(ctx, -1);
  }
  const size_t row_samples = size_t(wide) * size_t(clrs);
  uint16_t* out = jh->row + (jrow & 1) * row_samples;
  const uint16_t* above = jh->row + ((jrow & 1) ^ 1) * row_samples;
  int small_pred = 0;
  for (int col = 0; col < wide; ++col) {
    for (int c = 0; c < clrs; ++c) {
      const int diff = rawd_decode_diff(ctx, jh->huff[c]);
      const size_t at = size_t(col) * clrs + c;
      int pred;
      // In the small-raw layout, each luma sample after the row's first predicts from the last
      // luma value decoded.
      if (jh->sraw && c <= jh->sraw && (col | c)) {
        pred = small_pred;
      } else if (col) {
        pred = out[at - clrs];
      } else {
        // The first column predicts from the column-0 value carried down from the previous row,
        // then stores this sample for the next row.
        pred = jh->vpred[c];
        // Kept to 16 bits: samples are 16-bit and hostile differences must not overflow.
        jh->vpred[c] = static_cast<uint16_t>(pred + diff);
      }
      // Only samples with both a row above and a column to the left use the scan's predictor. The
      // first row uses only the left neighbour.
      if (jrow && col) pred = Predict(jh->psv, pred, above[at], above[at - clrs]);
      const uint16_t value = static_cast<uint16_t>(pred + diff);
      out[at] = value;
      // With bits 12, a value of 4096 is reported but still stored.
      if (value >> jh->bits) rawd_report_corrupt_data(ctx);
      if (c <= jh->sraw) small_pred = value;
    }
  }
  return out;
}

void rawd_ljpeg_end(rawd_ljpeg_header* jh) {
  std::free(jh->row);
  // Nulling the pointer makes a second call free a null pointer, and rawd_ljpeg_row then returns
  // null.
  jh->row = nullptr;
}
