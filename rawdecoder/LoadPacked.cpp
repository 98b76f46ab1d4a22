#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using rawd_loader::Place;
using rawd_loader::ReadBytes;
using rawd_loader::StoredRows;
using rawd_loader::StreamEnded;

namespace {
// Places a sample given by its index in the raw frame, relative to the visible area.
void PlaceByIndex(rawd_context* ctx, int64_t index, unsigned value) {
  const int64_t row = index / ctx->raw_width - ctx->top_margin;
  const int64_t col = index % ctx->raw_width - ctx->left_margin;
  if (row < 0 || row >= ctx->height || col < 0 || col >= ctx->width) return;
  Place(ctx, static_cast<int>(row), static_cast<int>(col), value);
}

// 12-bit samples taken most significant first from 32-bit words.
struct WordBits {
  uint64_t buffer = 0;
  int count = 0;  // valid bits at the low end
  unsigned Take12(rawd_context* ctx) {
    Fill(ctx);
    count -= 12;
    return static_cast<unsigned>((buffer >> count) & 0xFFF);
  }
  void Fill(rawd_context* ctx) {
    while (count < 12) {
      buffer = (buffer << 32) | rawd_loader::ReadWord(ctx);
      count += 32;
    }
  }
  // Drops n bits, fetching words as needed.
  void Skip(rawd_context* ctx, int n) {
    while (n > 0) {
      if (count == 0) {
        buffer = (buffer << 32) | rawd_loader::ReadWord(ctx);
        count = 32;
      }
      const int k = std::min(n, count);
      count -= k;
      n -= k;
    }
  }
};
}  // namespace

void rawd_rollei_loader(rawd_context* ctx) {
  if (!ctx->raw_width) return;
  int64_t ten = 0;
  int64_t six = int64_t(ctx->raw_width) * ctx->raw_height * 5 / 8;
  uint32_t acc = 0;
  unsigned char b[10];
  // Every group of ten bytes holds eight samples of the frame. A group past the frame would
  // place its first five samples over the frame's low-bit part, so reading stops there.
  const int64_t groups = int64_t(ctx->raw_width) * ctx->raw_height / 8;
  int64_t read = 0;
  for (; read < groups && ctx->io_ops->read(ctx->io_stream, b, 1, 10) == 10; ++read) {
    for (int i = 0; i < 10; i += 2) {
      PlaceByIndex(ctx, ten++, ((b[i] << 8) | b[i + 1]) & 0x3FF);
      acc = (acc << 6) | (b[i] >> 2);
    }
    for (int i = 10; i < 16; i += 2) PlaceByIndex(ctx, six++, (acc >> ((14 - i) * 5)) & 0x3FF);
  }
  if (read < groups) rawd_report_corrupt_data(ctx);
  ctx->saturation_level = 1023;
}

void rawd_imacon_loader(rawd_context* ctx) {
  std::vector<uint16_t> line(size_t(ctx->width) * 3 + 1);
  for (int row = 0; row < ctx->height; ++row) {
    std::fill(line.begin(), line.end(), 0);
    rawd_read_shorts(ctx, line.data(), ctx->width * 3);
    for (int col = 0; col < ctx->width; ++col)
      for (int c = 0; c < 3; ++c) rawd_loader::PlaceChannel(ctx, row, col, c, line[size_t(col) * 3 + c]);
    if (StreamEnded(ctx)) break;
  }
}

void rawd_packed_12_loader(rawd_context* ctx) {
  int rbits = 0;
  if (2 * ctx->raw_width >= 3 * ctx->width) {
    // raw_width counts bytes: convert to samples and note the padding bits of each row.
    const int samples = 2 * ctx->raw_width / 3;
    rbits = 8 * ctx->raw_width - 12 * samples;
    ctx->raw_width = static_cast<uint16_t>(samples);
  }
  ctx->byte_order = (ctx->loader_flags & 1) ? 0x4949 : 0x4D4D;
  // Rows follow one another from the start of the data, the top margin included; an
  // interlaced frame stores its even rows first, then its odd ones, and so spreads the
  // picture's rows over the whole stored height. An odd height has one even row more.
  const int evens = (ctx->height + 1) / 2;
  const bool interlaced = (ctx->loader_flags & 2) && ctx->height > 1;
  const int rows = interlaced || !ctx->raw_height ? ctx->height : std::min<int>(ctx->height, ctx->raw_height);
  WordBits bits;
  for (int irow = 0; irow < rows; ++irow) {
    int row = irow;
    if (interlaced) {
      row = irow < evens ? 2 * irow : 2 * (irow - evens) + 1;
      if (row == 1 && (ctx->loader_flags & 4)) {
        bits.count = 0;
        int64_t at;
        if (ctx->tiff_compression) {
          const int64_t interlace = (-(int64_t(ctx->width) * ctx->height * 3) / 4) & -2048;
          at = int64_t(ctx->data_offset) - interlace;
        } else {
          at = rawd_stream_length(ctx) / 2;
        }
        ctx->io_ops->seek(ctx->io_stream, at, 0);
      }
    }
    for (int col = 0; col < ctx->raw_width; ++col) {
      const unsigned v = bits.Take12(ctx);
      Place(ctx, row, col - ctx->left_margin, v);
      if ((ctx->loader_flags & 8) && col % 10 == 9) {
        // These cameras pad every ten samples to a byte boundary with zero bits.
        if (bits.buffer & 0xFF) rawd_report_corrupt_data(ctx);
        bits.count = 0;
      }
    }
    bits.Skip(ctx, rbits);
    if (StreamEnded(ctx)) break;
  }
  if (std::strcmp(ctx->make, "OLYMPUS") == 0) ctx->black_level >>= 4;
}

void unpacked_load_raw(rawd_context* ctx) {
  int bits = 1;
  while (bits < 32 && (uint64_t(1) << bits) < ctx->saturation_level) ++bits;
  ctx->io_ops->seek(ctx->io_stream,
                    (int64_t(ctx->top_margin) * ctx->raw_width + ctx->left_margin) * 2, 1);
  std::vector<uint16_t> line(size_t(ctx->width) + 1);
  const int64_t rest = std::max<int64_t>(0, int64_t(ctx->raw_width) - ctx->width);
  const int rows = StoredRows(ctx);
  for (int row = 0; row < rows; ++row) {
    std::fill(line.begin(), line.end(), 0);
    rawd_read_shorts(ctx, line.data(), ctx->width);
    for (int col = 0; col < ctx->width; ++col) {
      if (bits < 32 && (uint32_t(line[col]) >> bits)) rawd_report_corrupt_data(ctx);
      Place(ctx, row, col, line[col]);
    }
    if (StreamEnded(ctx)) break;
    ctx->io_ops->seek(ctx->io_stream, rest * 2, 1);
  }
}

void nokia_load_raw(rawd_context* ctx) {
  const size_t dwide = size_t(ctx->raw_width) * 5 / 4;
  std::vector<unsigned char> data(dwide + 5);
  std::vector<uint16_t> pixel(size_t(ctx->raw_width) + 4);
  const int usable = std::min<int>(ctx->width, ctx->raw_width);
  uint64_t black = ctx->black_level;
  for (int row = 0; row < ctx->raw_height; ++row) {
    ReadBytes(ctx, data.data(), dwide);
    size_t p = 0;
    for (size_t d = 0; d + 5 <= data.size() && p < ctx->raw_width; d += 5, p += 4)
      for (int c = 0; c < 4; ++c)
        pixel[p + c] = static_cast<uint16_t>((data[d + c] << 2) | ((data[d + 4] >> (c << 1)) & 3));
    if (row < ctx->top_margin) {
      for (int col = 0; col < usable; ++col) black += pixel[col];
    } else {
      for (int col = 0; col < usable; ++col) Place(ctx, row - ctx->top_margin, col, pixel[col]);
    }
    if (StreamEnded(ctx)) break;
  }
  if (ctx->top_margin && ctx->width)
    ctx->black_level = static_cast<uint32_t>(black / (uint64_t(ctx->top_margin) * ctx->width));
  else
    ctx->black_level = static_cast<uint32_t>(black);
  ctx->saturation_level = 1023;
}

void rawd_casio_10bit_loader(rawd_context* ctx) {
  unsigned char data[3232];
  uint16_t pixel[644 * 4];
  const int usable = std::min<int>(ctx->width, 644 * 4);
  for (int row = 0; row < ctx->height; ++row) {
    ReadBytes(ctx, data, sizeof data);
    for (int g = 0; g < 644; ++g) {
      const unsigned char* d = data + g * 5;
      uint16_t* out = pixel + g * 4;
      out[0] = static_cast<uint16_t>((d[0] << 2) + (d[1] >> 6));
      out[1] = static_cast<uint16_t>((d[1] << 4) + (d[2] >> 4));
      out[2] = static_cast<uint16_t>((d[2] << 6) + (d[3] >> 2));
      out[3] = static_cast<uint16_t>((d[3] << 8) + d[4]);
    }
    for (int col = 0; col < usable; ++col) Place(ctx, row, col, pixel[col] & 0x3FF);
    if (StreamEnded(ctx)) break;
  }
  ctx->saturation_level = 0x3FC;
}

void rawd_minolta_rd175_loader(rawd_context* ctx) {
  unsigned char pixel[768];
  for (int irow = 0; irow < 1481; ++irow) {
    ReadBytes(ctx, pixel, sizeof pixel);
    int box = irow / 82;
    int row = irow % 82 * 12 + (box < 12 ? box | 1 : (box - 12) * 2);
    switch (irow) {
      case 1477:
      case 1479: continue;
      case 1476: row = 984; break;
      case 1480: row = 985; break;
      case 1478: row = 985; box = 1; break;
      default: break;
    }
    if (box < 12 && (box & 1)) {
      // Odd boxes hold every other sample of a row that alternates between two rows;
      // the missing ones are the mean of their neighbours.
      for (int col = 0; col < 1533; ++col, row ^= 1) {
        if (col == 1) continue;
        const unsigned v = ((col + 1) & 2) ? pixel[col / 2 - 1] + pixel[col / 2 + 1]
                                           : unsigned(pixel[col / 2]) << 1;
        Place(ctx, row, col, v);
      }
      Place(ctx, row, 1, unsigned(pixel[1]) << 1);
      Place(ctx, row, 1533, unsigned(pixel[765]) << 1);
    } else {
      for (int col = row & 1; col < 1534; col += 2) Place(ctx, row, col, unsigned(pixel[col / 2]) << 1);
    }
  }
  ctx->saturation_level = 510;
}
