/*
 * Decodes a row-major raw image from fields that PanasonicBits serves from the end of each
 * 16384-byte block back toward its start. Columns form groups of 14, each with one predictor per
 * column parity that restarts at the group's first column. Columns past width are decoded, so the
 * stream stays in step, but are not placed.
 */
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/rawd_loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// The coder reads its 16384-byte blocks backwards in 17-bit positions; each block is stored
// rotated by loader_flags bytes.
class PanasonicBits {
 public:
  explicit PanasonicBits(rawd_context* ctx)
      : ctx_(ctx), split_(std::min<uint32_t>(ctx->loader_flags, kBlock)) {
    if (ctx->loader_flags > kBlock) rawd_report_corrupt_data(ctx);
  }

  unsigned Take(int n) {
    if (position_ == 0) Refill();
    // The position counts down through the block's 0x20000 bits. XOR with 0x3FF0 takes 16-byte
    // groups from the last one back but keeps byte order inside a group, so the first Take(8)
    // reads bytes 15 and 16 at bit 0.
    position_ = (position_ - n) & 0x1FFFF;
    const unsigned byte = (position_ >> 3) ^ 0x3FF0;
    const unsigned word = block_[byte] | (unsigned(block_[byte + 1]) << 8);
    return (word >> (position_ & 7)) & ((1u << n) - 1);
  }

 private:
  static constexpr uint32_t kBlock = 0x4000;
  rawd_context* ctx_;
  uint32_t split_;
  unsigned position_ = 0;
  unsigned char block_[kBlock + 1] = {};  // one spare byte for the pair read at the end

  void Refill() {
    // The stored block is rotated: its first kBlock - split_ bytes land at block_[split_] and the
    // rest at block_[0].
    rawd_loader::ReadBytes(ctx_, block_ + split_, kBlock - split_);
    rawd_loader::ReadBytes(ctx_, block_, split_);
  }
};
}  // namespace

void rawd_panasonic_loader(rawd_context* ctx) {
  PanasonicBits bits(ctx);
  int sh = 0;
  int pred[2] = {0, 0}, nonzero[2] = {0, 0};
  for (int row = 0; row < ctx->height; ++row) {
    for (int col = 0; col < ctx->raw_width; ++col) {
      const int i = col % 14;
      if (i == 0) pred[0] = pred[1] = nonzero[0] = nonzero[1] = 0;
      // At group positions 2, 5, 8 and 11, the 2-bit field 0, 1, 2 or 3 gives shift 0, 1, 2 or 4.
      if (i % 3 == 2) sh = 4 >> (3 - int(bits.Take(2)));
      int& p = pred[i & 1];
      const int j = int(bits.Take(8));
      if (nonzero[i & 1]) {
        if (j) {
          p -= 0x80 << sh;
          if (p < 0 || sh == 4) p &= (1 << sh) - 1;
          p += j << sh;
        }
      } else {
        nonzero[i & 1] = j;
        if (j || i > 11) p = (j << 4) | int(bits.Take(4));
      }
      if (col < ctx->width) {
        rawd_loader::Place(ctx, row, col, static_cast<unsigned>(p));
        if (p > 4098) rawd_report_corrupt_data(ctx);
      }
    }
    if (rawd_loader::StreamEnded(ctx)) break;
  }
}
