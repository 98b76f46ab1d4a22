// Phase One raw data: uncompressed rows whose sample pairs are interleaved under two keys, and
// compressed rows with code lengths that adapt every eight columns. Both end with the sensor
// corrections stored in the file's metadata block.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace rawd_loader;

namespace {
// Lets unique_ptr hand the rawd_calloc buffers to std::free when the loader returns.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

void Seek(rawd_context* ctx, int64_t offset) { ctx->io_ops->seek(ctx->io_stream, offset, 0); }
}  // namespace

void phase_one_load_raw(rawd_context* ctx) {
  const int raw_width = ctx->raw_width;
  // Room for an odd last sample's partner and for a visible area reaching past the raw row.
  const size_t room = std::max<size_t>(raw_width + 1, size_t(ctx->width) + ctx->left_margin);
  // With an odd raw_width, the pair loop reads and writes s[raw_width], so room reserves that one
  // extra sample.
  std::unique_ptr<uint16_t, FreeDeleter> samples(
      static_cast<uint16_t*>(rawd_calloc(ctx, room, sizeof(uint16_t), "phase_one_load_raw()")));
  std::vector<unsigned char> bytes(size_t(raw_width) * 2);
  Seek(ctx, ctx->phase_one.key_offset);
  const unsigned ka = rawd_read16(ctx);
  const unsigned kb = rawd_read16(ctx);
  // A set mask bit keeps that bit from the sample's own key-XORed value, and a clear bit takes it
  // from the partner. With 0x5555, the even bits stay and the odd bits swap.
  const unsigned mask = ctx->phase_one.format == 1 ? 0x5555 : 0x8948;
  // Skips top_margin stored rows, each raw_width * 2 bytes long.
  Seek(ctx, int64_t(ctx->data_offset) + int64_t(ctx->top_margin) * raw_width * 2);
  uint16_t* s = samples.get();
  for (int row = 0; row < ctx->height; ++row) {
    ReadBytes(ctx, bytes.data(), bytes.size());
    for (int col = 0; col < raw_width; ++col) s[col] = rawd_peek16(ctx, &bytes[size_t(col) * 2]);
    for (int col = 0; col < raw_width; col += 2) {
      const unsigned a = s[col] ^ ka;
      const unsigned b = s[col + 1] ^ kb;
      s[col] = uint16_t((a & mask) | (b & ~mask));
      s[col + 1] = uint16_t((b & mask) | (a & ~mask));
    }
    // Only columns left_margin .. left_margin + width - 1 of the descrambled row are placed.
    for (int col = 0; col < ctx->width; ++col) Place(ctx, row, col, s[col + ctx->left_margin]);
    if (StreamEnded(ctx)) break;
  }
  // Corrections run once, after every row has been placed.
  phase_one_correct(ctx);
}

void phase_one_load_raw_c(rawd_context* ctx) {
  static const int kLengths[10] = {8, 7, 6, 9, 11, 10, 5, 12, 14, 13};
  const int raw_width = ctx->raw_width;
  const int raw_height = ctx->raw_height;
  const size_t room = std::max<size_t>(raw_width, size_t(ctx->width) + ctx->left_margin);
  std::unique_ptr<uint16_t, FreeDeleter> row_samples(
      static_cast<uint16_t*>(rawd_calloc(ctx, room, sizeof(uint16_t), "phase_one_load_raw_c()")));
  uint16_t* pixel = row_samples.get();
  // The strip table holds one 32-bit offset per stored row, relative to data_offset, so each row
  // starts with its own seek and fresh predictors.
  std::vector<uint32_t> offsets(raw_height);
  std::vector<int16_t> black(size_t(raw_height) * 2, 0);
  {
    std::vector<unsigned char> raw(size_t(raw_height) * 4);
    Seek(ctx, ctx->strip_offset);
    ReadBytes(ctx, raw.data(), raw.size());
    for (int r = 0; r < raw_height; ++r) offsets[r] = rawd_peek32(ctx, &raw[size_t(r) * 4]);
    if (ctx->phase_one.black_offset) {
      Seek(ctx, ctx->phase_one.black_offset);
      ReadBytes(ctx, raw.data(), raw.size());
      // Holds two 16-bit black adjustments per stored row: one for columns before split_col and
      // one for the rest. When black_offset is 0, these stay 0.
      for (size_t i = 0; i < black.size(); ++i) black[i] = int16_t(rawd_peek16(ctx, &raw[i * 2]));
    }
  }
  // Square-law curve, rounded: i = 255 gives 65025 / 3.969 = 16383.2, so 16383. It is applied only
  // in format 5, and only to samples below 256.
  for (int i = 0; i < 256; ++i) ctx->tone_curve[i] = uint16_t(int(i * i / 3.969 + 0.5));
  int len[2] = {14, 14};
  for (int row = 0; row < raw_height; ++row) {
    Seek(ctx, int64_t(ctx->data_offset) + offsets[row]);
    rawd_p1_bits(ctx, -1);
    int pred[2] = {0, 0};
    for (int col = 0; col < raw_width; ++col) {
      // Columns in the last partial group of eight use length 14. With raw_width 8N+3, the last 3
      // columns are 16-bit literals.
      if (col >= (raw_width & -8)) {
        len[0] = len[1] = 14;
      } else if (!(col & 7)) {
        for (int& l : len) {
          // For each parity, up to five zero bits are counted as j. When j is 0, the length stays.
          // Otherwise one more bit picks kLengths[(j-1)*2 + bit]: j = 2 with bit 1 gives index 3,
          // length 9.
          int j = 0;
          while (j < 5 && !rawd_p1_bits(ctx, 1)) ++j;
          if (j > 0) l = kLengths[(j - 1) * 2 + rawd_p1_bits(ctx, 1)];
        }
      }
      const int i = len[col & 1];
      int& p = pred[col & 1];
      // Length 14 means a raw 16-bit value. Any other length i adds bits + 1 - 2^(i-1), so i = 8
      // spans -127..128.
      if (i == 14)
        p = int(rawd_p1_bits(ctx, 16));
      else
        p += int(rawd_p1_bits(ctx, i)) + 1 - (1 << (i - 1));
      if (p < 0 || p > 0xFFFF) rawd_report_corrupt_data(ctx);
      pixel[col] = uint16_t(p);
      if (ctx->phase_one.format == 5 && pixel[col] < 256) pixel[col] = ctx->tone_curve[pixel[col]];
    }
    // Rows above top_margin or below the visible area are still decoded, but none of their samples
    // are placed.
    const int r = row - ctx->top_margin;
    if (r >= 0 && r < ctx->height) {
      // Each sample is scaled by 4, has the global black subtracted and the row's black added. A
      // non-positive result is left unplaced, and anything above 0xFFFF is clamped.
      for (int col = 0; col < ctx->width; ++col) {
        // The black comes from the file as any 32-bit value: 64 bits cannot overflow.
        const int64_t v = (int64_t(pixel[col + ctx->left_margin]) << 2) - ctx->phase_one.black +
                          black[size_t(row) * 2 + (col >= ctx->phase_one.split_col ? 1 : 0)];
        if (v > 0) Place(ctx, r, col, unsigned(std::min<int64_t>(v, 0xFFFF)));
      }
    }
    if (StreamEnded(ctx)) break;
  }
  phase_one_correct(ctx);
  // Saturation follows the same black subtraction and is floored at 1.
  const int64_t saturation = 0xFFFC - int64_t(ctx->phase_one.black);
  ctx->saturation_level = uint32_t(std::max<int64_t>(saturation, 1));
}
