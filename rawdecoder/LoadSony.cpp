// Sony raw layouts: the enciphered 14-bit layout, the column-wise difference coding and the
// 16-pixel block coding.
#include "rawdecoder/rawd_loaders3.h"

#include "rawdecoder/BitReader.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using rawd_loader::Place;
using rawd_loader::ReadBytes;
using rawd_loader::StreamEnded;

namespace {

// The key stream survives between calls: rows after the first continue where the previous
// row stopped.
thread_local uint32_t tl_pad[128];
thread_local unsigned tl_pad_index;

// Stores v so that its bytes lie in memory most significant first, whatever the host order.
uint32_t InBigEndianMemory(uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  uint32_t out;
  std::memcpy(&out, b, 4);
  return out;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

template <typename T>
std::unique_ptr<T[], FreeDeleter> Buffer(rawd_context* ctx, size_t count, const char* where) {
  return std::unique_ptr<T[], FreeDeleter>(static_cast<T*>(rawd_calloc(ctx, count ? count : 1, sizeof(T), where)));
}

uint16_t BigEndianSample(const uint16_t* words, size_t i) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(words + i);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

}  // namespace

void rawd_sony_decipher(uint32_t* data, int count, int start, uint32_t key) {
  if (start) {
    for (int p = 0; p < 4; ++p) tl_pad[p] = key = key * 48828125u + 1u;
    tl_pad[3] = tl_pad[3] << 1 | (tl_pad[0] ^ tl_pad[2]) >> 31;
    for (int p = 4; p < 127; ++p)
      tl_pad[p] = (tl_pad[p - 4] ^ tl_pad[p - 2]) << 1 | (tl_pad[p - 3] ^ tl_pad[p - 1]) >> 31;
    for (int p = 0; p < 127; ++p) tl_pad[p] = InBigEndianMemory(tl_pad[p]);
    tl_pad_index = 127;
  }
  if (!data) return;
  for (int i = 0; i < count; ++i) {
    const unsigned p = tl_pad_index++;
    tl_pad[p & 127] = tl_pad[(p + 1) & 127] ^ tl_pad[(p + 65) & 127];
    data[i] ^= tl_pad[p & 127];
  }
}

void sony_load_raw(rawd_context* ctx) {
  const rawd_io_ops* io = ctx->io_ops;
  io->seek(ctx->io_stream, 200896, 0);
  const int skip = io->getc(ctx->io_stream);
  if (skip < 0) rawd_report_corrupt_data(ctx);
  else io->seek(ctx->io_stream, int64_t(skip) * 4 - 1, 1);
  ctx->byte_order = 0x4D4D;
  uint32_t key = rawd_read32(ctx);

  uint32_t head[10];
  io->seek(ctx->io_stream, 164600, 0);
  ReadBytes(ctx, reinterpret_cast<unsigned char*>(head), sizeof head);
  rawd_sony_decipher(head, 10, 1, key);
  const unsigned char* h = reinterpret_cast<const unsigned char*>(head);
  key = uint32_t(h[25]) << 24 | uint32_t(h[24]) << 16 | uint32_t(h[23]) << 8 | h[22];

  io->seek(ctx->io_stream, ctx->data_offset, 0);
  const int raw_width = ctx->raw_width, left = ctx->left_margin, width = ctx->width;
  // Room for every column the row loop looks at, even when the margins disagree with the
  // row length; the part beyond the stored row stays zero.
  const size_t columns = std::max<size_t>(size_t(raw_width), size_t(left) + width) + 2;
  auto words = Buffer<uint32_t>(ctx, (columns + 1) / 2, "sony_load_raw()");
  uint16_t* pixel = reinterpret_cast<uint16_t*>(words.get());
  uint64_t black = 0;
  for (int row = 0; row < ctx->height; ++row) {
    if (row && StreamEnded(ctx)) break;
    ReadBytes(ctx, reinterpret_cast<unsigned char*>(pixel), size_t(raw_width) * 2);
    rawd_sony_decipher(words.get(), raw_width / 2, row == 0, key);
    for (int col = 9; col < left; ++col) black += BigEndianSample(pixel, size_t(col));
    for (int col = 0; col < width; ++col) {
      const unsigned v = BigEndianSample(pixel, size_t(left) + col);
      if (v >> 14) rawd_report_corrupt_data(ctx);
      Place(ctx, row, col, v);
    }
  }
  if (left > 9 && ctx->height) black /= uint64_t(left - 9) * ctx->height;
  else black = 0;
  ctx->black_level = static_cast<uint32_t>(black);
  ctx->saturation_level = 0x3FF0;
}

void rawd_sony_arw_loader(rawd_context* ctx) {
  rawd_get_bits(ctx, -1);
  const int raw_height = ctx->raw_height;
  int sum = 0;
  for (int col = ctx->raw_width - 1; col >= 0; --col) {
    if (StreamEnded(ctx)) break;
    // Each column holds its even rows, then its odd ones. An odd height ends the even rows
    // one past the last row, not on it: the odd rows must follow there too.
    for (int row = 0; row < raw_height; row += 2) {
      int len = 4 - int(rawd_get_bits(ctx, 2));
      if (len == 3 && rawd_get_bits(ctx, 1)) len = 0;
      if (len == 4)
        while (len < 17 && !rawd_get_bits(ctx, 1)) ++len;
      int diff = int(rawd_get_bits(ctx, len));
      if (len && (diff & (1 << (len - 1))) == 0) diff -= (1 << len) - 1;
      sum += diff;
      if (sum < 0 || sum > 4095) rawd_report_corrupt_data(ctx);
      if (row < ctx->height) Place(ctx, row, col, unsigned(sum) & 0xFFFF);
      if (row + 2 >= raw_height && !(row & 1)) row = -1;
    }
  }
}

namespace {

void DecodeArw2Blocks(rawd_context* ctx, int row, const unsigned char* data) {
  const int width = ctx->width;
  const unsigned char* dp = data;
  for (int col = 0; col < width - 30; dp += 16) {
    const uint32_t v = rawd_peek32(ctx, dp);
    const int max = v & 0x7FF, min = (v >> 11) & 0x7FF;
    const int imax = (v >> 22) & 15, imin = (v >> 26) & 15;
    int sh = 0;
    while (sh < 4 && (0x80 << sh) <= max - min) ++sh;
    int pix[16];
    for (int i = 0, bit = 30; i < 16; ++i) {
      if (i == imax) {
        pix[i] = max;
      } else if (i == imin) {
        pix[i] = min;
      } else {
        pix[i] = ((rawd_peek16(ctx, dp + (bit >> 3)) >> (bit & 7) & 0x7F) << sh) + min;
        if (pix[i] > 0x7FF) pix[i] = 0x7FF;
        bit += 7;
      }
    }
    for (int i = 0; i < 16; ++i, col += 2) Place(ctx, row, col, ctx->tone_curve[pix[i] << 1] >> 1);
    col -= (col & 1) ? 1 : 31;
  }
}

void DecodeArw2Pairs(rawd_context* ctx, int row, const unsigned char* data) {
  const unsigned char* dp = data;
  for (int col = 0; col < ctx->width; dp += 3, col += 2) {
    Place(ctx, row, col, ((dp[1] << 8 | dp[0]) & 0xFFF) << 1);
    Place(ctx, row, col + 1, (dp[2] << 4 | dp[1] >> 4) << 1);
  }
}

}  // namespace

void sony_arw2_load_raw(rawd_context* ctx) {
  const unsigned bps = ctx->tiff_bps;
  if (bps != 8 && bps != 12) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  const size_t row_bytes = size_t(ctx->raw_width) * bps / 8;
  // The decoders walk by the visible width; the buffer covers that walk (plus the two-byte
  // look-ahead of the last block) even when the stored row is shorter.
  const size_t walk = size_t(ctx->width) * bps / 8 + 48;
  auto data = Buffer<unsigned char>(ctx, std::max(row_bytes, walk), "sony_arw2_load_raw()");
  for (int row = 0; row < ctx->height; ++row) {
    if (row && StreamEnded(ctx)) break;
    ReadBytes(ctx, data.get(), row_bytes);
    if (bps == 8) DecodeArw2Blocks(ctx, row, data.get());
    else DecodeArw2Pairs(ctx, row, data.get());
  }
}
