/*
 * Two loaders for 12-bit data. One unpacks two samples from every three bytes, skipping a filler
 * byte at every sixteenth position. The other decodes variable-length differences whose widths
 * adapt per column parity, and adds them to a prediction from samples already placed two rows up
 * and two columns left, so rows must be decoded top to bottom.
 */
#include "rawdecoder/BitReader.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using rawd_loader::Place;
using rawd_loader::Placed;

void olympus_e300_load_raw(rawd_context* ctx) {
  // Bytes per row: 2560 samples take 4096 bytes, that is 1280 three-byte pairs plus 256 filler
  // bytes.
  const size_t dwide = size_t(ctx->raw_width) * 16 / 10;
  std::vector<unsigned char> data(dwide + 4);
  std::vector<uint16_t> pixel(size_t(ctx->raw_width) + 2);
  ctx->io_ops->seek(ctx->io_stream, int64_t(dwide) * ctx->top_margin, 1);
  const size_t needed = size_t(ctx->width) + ctx->left_margin;
  const int rows = rawd_loader::StoredRows(ctx);
  for (int row = 0; row < rows; ++row) {
    rawd_loader::ReadBytes(ctx, data.data(), dwide);
    size_t d = 0;
    for (size_t p = 0; p < ctx->raw_width; p += 2) {
      if ((d & 15) == 15) {
        // Every sixteenth byte is filler; data in it means the layout is not what we think.
        if (data[d++] && p < needed) rawd_report_corrupt_data(ctx);
      }
      if (d + 3 > data.size()) break;
      // Bytes are low first: d0 and the low nibble of d1 make the first sample, the high nibble of
      // d1 and d2 the second.
      pixel[p] = static_cast<uint16_t>((data[d + 1] << 8) | data[d]);
      pixel[p + 1] = static_cast<uint16_t>((data[d + 2] << 4) | (data[d + 1] >> 4));
      d += 3;
    }
    for (int col = 0; col < ctx->width && size_t(col) + ctx->left_margin < ctx->raw_width; ++col)
      Place(ctx, row, col, pixel[col + ctx->left_margin] & 0xFFF);
    if (rawd_loader::StreamEnded(ctx)) break;
  }
  ctx->saturation_level /= 16;
  ctx->black_level >>= 4;
}

namespace {
// Same-colour neighbours two rows up and two columns left predict the next sample.
int PredictOlympus(const rawd_context* ctx, int row, int col) {
  if (row < 2 && col < 2) return 0;
  if (row < 2) return Placed(ctx, row, col - 2);
  if (col < 2) return Placed(ctx, row - 2, col);
  const int w = Placed(ctx, row, col - 2);
  const int n = Placed(ctx, row - 2, col);
  const int nw = Placed(ctx, row - 2, col - 2);
  // For w 100, nw 110 and n 120, nw lies between the others with gaps of 10, so the mean 110 is
  // predicted; a gap over 32 predicts w + n - nw instead.
  if ((w < nw && nw < n) || (n < nw && nw < w)) {
    if (std::abs(w - nw) > 32 || std::abs(n - nw) > 32) return w + n - nw;
    return (w + n) >> 1;
  }
  return std::abs(w - nw) > std::abs(n - nw) ? w : n;
}
}  // namespace

void rawd_olympus_compressed_loader(rawd_context* ctx) {
  ctx->io_ops->seek(ctx->io_stream, 7, 1);
  rawd_get_bits(ctx, -1);
  rawd_loader::StallGuard guard(ctx);
  for (int row = 0; row < ctx->height; ++row) {
    // Kept per column parity and reset each row: the last magnitude, a running average folded into
    // the next difference, and a count of consecutive values of at most 16.
    int carries[2][3] = {};
    for (int col = 0; col < ctx->raw_width; ++col) {
      int* carry = carries[col & 1];
      // Until three values of at most 16 have come in a row, the width starts two bits higher and
      // grows more slowly.
      const int i = carry[2] < 3 ? 2 : 0;
      int nbits = 2 + i;
      while (nbits < 16 && ((carry[0] & 0xFFFF) >> (nbits + i))) ++nbits;
      const int sign = -int(rawd_get_bits(ctx, 1));
      const int low = int(rawd_get_bits(ctx, 2));
      int high = 0;
      while (high < 12 && !rawd_get_bits(ctx, 1)) ++high;
      if (high == 12) high = int(rawd_get_bits(ctx, 16 - nbits) >> 1);
      carry[0] = (high << nbits) | int(rawd_get_bits(ctx, nbits));
      const int diff = (carry[0] ^ sign) + carry[1];
      carry[1] = (diff * 3 + carry[1]) >> 5;
      carry[2] = carry[0] > 16 ? 0 : carry[2] + 1;
      // Columns past width are still decoded so that the carries and the bit position stay in
      // step.
      if (col >= ctx->width) continue;
      const int value = PredictOlympus(ctx, row, col) + diff * 4 + low;
      Place(ctx, row, col, static_cast<unsigned>(value));
      if (static_cast<uint16_t>(value) >> 12) rawd_report_corrupt_data(ctx);
    }
    if (guard.Stalled(ctx->raw_width)) break;
  }
}
