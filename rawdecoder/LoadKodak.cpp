// Kodak loaders for the simple layouts: 8-bit samples through the tone curve, the YRGB
// planes, the DC120 rotated rows and 16-bit samples stored like a thumbnail.
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace rawd_loader;

namespace {
int Clip255(int v) { return std::min(255, std::max(0, v)); }
}  // namespace

void eight_bit_load_raw(rawd_context* ctx) {
  const int raw_width = ctx->raw_width;
  std::vector<unsigned char> bytes(raw_width);
  ctx->io_ops->seek(ctx->io_stream, int64_t(raw_width) * ctx->top_margin, 1);
  uint64_t black = 0;
  const int rows = StoredRows(ctx);
  for (int row = 0; row < rows; ++row) {
    ReadBytes(ctx, bytes.data(), bytes.size());
    for (int col = 0; col < raw_width; ++col) {
      const unsigned v = ctx->tone_curve[bytes[col]];
      const int c = col - ctx->left_margin;
      if (c >= 0 && c < ctx->width)
        Place(ctx, row, c, v);
      else
        black += v;
    }
    if (StreamEnded(ctx)) break;
  }
  // The margins of the rows read, not of a picture rounded up past the frame.
  if (raw_width > ctx->width + 1 && rows)
    ctx->black_level = uint32_t(black / (uint64_t(raw_width - ctx->width) * rows));
  if (!std::strncmp(ctx->model, "DC2", 3)) ctx->black_level = 0;
  ctx->saturation_level = ctx->tone_curve[0xFF];
}

void kodak_yrgb_load_raw(rawd_context* ctx) {
  // The planes are addressed by the visible width; a width beyond the raw width reads zeros.
  const size_t plane = std::max<size_t>(ctx->raw_width, ctx->width);
  std::vector<unsigned char> bytes(3 * plane + 2, 0);
  const int width = ctx->width;
  for (int row = 0; row < ctx->height; ++row) {
    if (!(row & 1)) {
      ReadBytes(ctx, bytes.data(), 3 * size_t(ctx->raw_width));
      if (StreamEnded(ctx)) break;
    }
    for (int col = 0; col < width; ++col) {
      const int y = bytes[size_t(2) * width * (row & 1) + col];
      const int cb = bytes[size_t(width) + (col & ~1)] - 128;
      const int cr = bytes[size_t(width) + (col & ~1) + 1] - 128;
      const int g = y - ((cb + cr + 2) >> 2);
      PlaceChannel(ctx, row, col, 0, Clip255(g + cr));
      PlaceChannel(ctx, row, col, 1, Clip255(g));
      PlaceChannel(ctx, row, col, 2, Clip255(g + cb));
    }
  }
  ctx->apply_gamma = 0;
}

void rawd_kodak_dc120_loader(rawd_context* ctx) {
  static const int kMul[4] = {162, 192, 187, 92};
  static const int kAdd[4] = {0, 636, 424, 212};
  enum { kRowBytes = 848 };
  unsigned char bytes[kRowBytes];
  for (int row = 0; row < ctx->height; ++row) {
    ReadBytes(ctx, bytes, kRowBytes);
    const int shift = row * kMul[row & 3] + kAdd[row & 3];
    for (int col = 0; col < ctx->width; ++col)
      Place(ctx, row, col, bytes[(col + shift) % kRowBytes]);
    if (StreamEnded(ctx)) break;
  }
  ctx->saturation_level = 0xFF;
}

void rawd_kodak_thumb_loader(rawd_context* ctx) {
  const int colours = int(ctx->thumb_format >> 5);
  // The image holds four channels at most; any other count cannot be stored.
  if (colours < 1 || colours > 4) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  ctx->colour_count = colours;
  std::vector<unsigned char> bytes(size_t(ctx->width) * colours * 2);
  for (int row = 0; row < ctx->height; ++row) {
    ReadBytes(ctx, bytes.data(), bytes.size());
    const unsigned char* p = bytes.data();
    for (int col = 0; col < ctx->width; ++col)
      for (int c = 0; c < colours; ++c, p += 2) PlaceChannel(ctx, row, col, c, rawd_peek16(ctx, p));
    if (StreamEnded(ctx)) break;
  }
  ctx->saturation_level = uint32_t((uint64_t(1) << (ctx->thumb_format & 31)) - 1);
}

void rawd_kodak_empty_loader(rawd_context*) {}
