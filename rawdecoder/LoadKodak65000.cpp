// Kodak 65000 block coding: blocks of 4-bit code lengths followed by the differences, or the
// same block stored as plain 12-bit samples. Used for Bayer, YCbCr and RGB data.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace rawd_loader;

namespace {
// Largest block the decoder handles; the RGB loader asks for 256 × 3 = 768 values, the YCbCr
// loader for 128 × 3 = 384.
enum { kMaxBlock = 768 };

// One byte of the stream; the end of the data reads as zero and is reported.
unsigned NextByte(rawd_context* ctx) {
  const int c = ctx->io_ops->getc(ctx->io_stream);
  if (c >= 0) return unsigned(c);
  rawd_report_corrupt_data(ctx);
  return 0;
}

// An index outside 0..0x4000 is reported and clamped, so -5 reads entry 0 and 0x5000 reads entry
// 0x4000.
int CurveAt(rawd_context* ctx, int value) {
  if (value < 0 || value > 0x4000) {
    rawd_report_corrupt_data(ctx);
    value = std::min(0x4000, std::max(0, value));
  }
  return ctx->tone_curve[value];
}
}  // namespace

int rawd_kodak_65000_decode(rawd_context* ctx, int16_t* output, int count) {
  // Rounds up to a multiple of four: 381, from an odd 127-column YCbCr block, becomes 384, while
  // 256 stays 256.
  count = (count + 3) & ~3;
  if (count <= 0) return 0;
  if (count > kMaxBlock) {  // callers never ask for more; a larger block cannot be stored
    rawd_report_corrupt_data(ctx);
    count = kMaxBlock;
  }
  // Plain blocks come in groups of eight outputs; the last group may run past count.
  int16_t out[kMaxBlock + 8] = {};
  unsigned char lengths[kMaxBlock];
  // Remembered so a plain block can be reread from its first byte, because the length bytes are
  // then part of the samples.
  const int64_t start = ctx->io_ops->tell(ctx->io_stream);
  bool plain = false;
  // Each byte holds two 4-bit lengths, low nibble first. Any length over 12 makes the whole block
  // plain; for example, byte 0xD3 gives 3 and 13.
  for (int i = 0; i < count; i += 2) {
    const unsigned b = NextByte(ctx);
    lengths[i] = b & 15;
    lengths[i + 1] = b >> 4;
    if (lengths[i] > 12 || lengths[i + 1] > 12) plain = true;
  }
  if (plain) {
    ctx->io_ops->seek(ctx->io_stream, start, 0);
    // Each 12-byte group gives eight samples. When count is 4 mod 8, the last group writes four
    // values past count into the spare room of out.
    for (int i = 0; i < count; i += 8) {
      unsigned char bytes[12];
      ReadBytes(ctx, bytes, sizeof bytes);
      unsigned r[6];
      for (int j = 0; j < 6; ++j) r[j] = rawd_peek16(ctx, bytes + 2 * j);
      // The top nibbles of words 0, 2 and 4 make sample 0, most significant first; those of words
      // 1, 3 and 5 make sample 1.
      out[i] = int16_t((r[0] >> 12) << 8 | (r[2] >> 12) << 4 | r[4] >> 12);
      out[i + 1] = int16_t((r[1] >> 12) << 8 | (r[3] >> 12) << 4 | r[5] >> 12);
      for (int j = 0; j < 6; ++j) out[i + 2 + j] = int16_t(r[j] & 0xFFF);
    }
    std::memcpy(output, out, sizeof(int16_t) * size_t(count));
    // A result of 1 tells the caller the values are samples; 0 means they are differences.
    return 1;
  }
  uint64_t buffer = 0;
  int bits = 0;
  // When count is 4 mod 8, two bytes are preloaded as one 16-bit value, and the second byte's bits
  // are used first.
  if ((count & 7) == 4) {
    buffer = NextByte(ctx) << 8;
    buffer += NextByte(ctx);
    bits = 16;
  }
  for (int i = 0; i < count; ++i) {
    const int len = lengths[i];
    if (bits < len) {
      // j ^ 8 swaps byte positions within each pair: the first new byte lands at bits + 8, the
      // second at bits, the third at bits + 24 and the fourth at bits + 16. Because bits < len ≤
      // 12, all of them stay within 64 bits.
      for (int j = 0; j < 32; j += 8) buffer += uint64_t(NextByte(ctx)) << (bits + (j ^ 8));
      bits += 32;
    }
    int diff = 0;
    if (len) {
      diff = int(buffer & ((1u << len) - 1));
      buffer >>= len;
      bits -= len;
      // A clear top bit means a negative value: for len 3, bits 010 = 2 give 2 - 7 = -5, while 110
      // = 6 stays 6.
      if (!(diff & (1 << (len - 1)))) diff -= (1 << len) - 1;
    }
    output[i] = int16_t(diff);
  }
  return 0;
}

void rawd_kodak_65000_loader(rawd_context* ctx) {
  int16_t buf[256];
  for (int row = 0; row < ctx->height; ++row) {
    for (int col = 0; col < ctx->width; col += 256) {
      int pred[2] = {0, 0};
      const int len = std::min(256, ctx->width - col);
      const int plain = rawd_kodak_65000_decode(ctx, buf, len);
      for (int i = 0; i < len; ++i) {
        // Differences accumulate separately for even and odd columns, so diffs 100, 50, -3 give
        // 100, 50, 97.
        const int v = plain ? buf[i] : (pred[i & 1] += buf[i]);
        const int out = CurveAt(ctx, v);
        if (out >= 4096) rawd_report_corrupt_data(ctx);
        Place(ctx, row, col + i, unsigned(out));
      }
    }
    if (StreamEnded(ctx)) break;
  }
}

void rawd_kodak_ycbcr_loader(rawd_context* ctx) {
  int16_t buf[384];
  for (int row = 0; row < ctx->height; row += 2) {
    for (int col = 0; col < ctx->width; col += 128) {
      const int len = std::min(128, ctx->width - col);
      rawd_kodak_65000_decode(ctx, buf, len * 3);
      int y[2][2] = {{0, 0}, {0, 0}};
      int cb = 0, cr = 0;
      const int16_t* bp = buf;
      // Each 2 x 2 group takes six values; an odd last column still consumes a whole group,
      // which the rounded block size covers.
      for (int i = 0; i < len; i += 2, bp += 6) {
        cb += bp[4];
        cr += bp[5];
        int offset[3];
        // Cb 8 and cr 4 give offset 1 = -(14 >> 2) = -3, offset 2 = -3 + 8 = 5 and offset 0 = -3 +
        // 4 = 1.
        offset[1] = -((cb + cr + 2) >> 2);
        offset[2] = offset[1] + cb;
        offset[0] = offset[1] + cr;
        const int16_t* lp = bp;
        for (int j = 0; j < 2; ++j)
          for (int k = 0; k < 2; ++k) {
            // For k = 0 the difference adds to the previous group's right pixel, and for k = 1 to
            // the left pixel just decoded, so luma runs along each row.
            y[j][k] = y[j][k ^ 1] + *lp++;
            if (y[j][k] >= 1024) rawd_report_corrupt_data(ctx);
            for (int c = 0; c < 3; ++c) {
              const int v = std::min(0xFFF, std::max(0, y[j][k] + offset[c]));
              PlaceChannel(ctx, row + j, col + i + k, c, ctx->tone_curve[v]);
            }
          }
      }
    }
    if (StreamEnded(ctx)) break;
  }
}

void rawd_kodak_rgb_loader(rawd_context* ctx) {
  int16_t buf[768];
  for (int row = 0; row < ctx->height; ++row) {
    for (int col = 0; col < ctx->width; col += 256) {
      const int len = std::min(256, ctx->width - col);
      rawd_kodak_65000_decode(ctx, buf, len * 3);
      int sum[3] = {0, 0, 0};
      const int16_t* bp = buf;
      for (int i = 0; i < len; ++i)
        for (int c = 0; c < 3; ++c) {
          sum[c] += *bp++;
          if (sum[c] >= 4096) rawd_report_corrupt_data(ctx);
          PlaceChannel(ctx, row, col + i, c, uint16_t(sum[c]));
        }
    }
    if (StreamEnded(ctx)) break;
  }
}
