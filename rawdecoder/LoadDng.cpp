#include "rawdecoder/BitReader.h"
#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/LosslessJpeg.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

uint16_t Curve(const rawd_context* ctx, uint16_t v) { return v < 0x1000 ? ctx->tone_curve[v] : v; }

// Samples one pixel occupies in the DNG stream.
int SamplesPerPixel(const rawd_context* ctx) {
  return static_cast<int>(ctx->filter_pattern ? ctx->raw_count : ctx->tiff_samples);
}
}  // namespace

void rawd_dng_copy_pixel(rawd_context* ctx, int row, int col, const uint16_t** cursor) {
  row -= ctx->top_margin;
  col -= ctx->left_margin;
  const bool second_shot = ctx->raw_count == 2 && ctx->opt_shot;
  if (second_shot) ++*cursor;
  if (ctx->filter_pattern) {
    int r = row, c = col;
    if (ctx->fuji_diagonal_width) {
      r = row + ctx->fuji_diagonal_width - 1 - (col >> 1);
      c = row + ((col + 1) >> 1);
    }
    rawd_loader::Place(ctx, r, c, Curve(ctx, **cursor));
    *cursor += ctx->raw_count;
  } else {
    if (rawd_loader::PixelIndex(ctx, row, col) >= 0) {
      const int n = std::min<int>(static_cast<int>(std::min<uint32_t>(ctx->tiff_samples, 4)), 4);
      for (int c = 0; c < n; ++c) rawd_loader::PlaceChannel(ctx, row, col, c, Curve(ctx, (*cursor)[c]));
    }
    *cursor += ctx->tiff_samples;
  }
  if (second_shot) --*cursor;
}

void rawd_dng_ljpeg_loader(rawd_context* ctx) {
  // Degenerate tiling would never advance; a pixel must occupy at least one sample.
  const int step = SamplesPerPixel(ctx);
  if (!ctx->tile_width || !ctx->tile_length || step <= 0 || step > 64) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  int64_t trow = 0, tcol = 0;
  while (trow < ctx->raw_height) {
    const int64_t save = ctx->io_ops->tell(ctx->io_stream);
    // Tiles are found through their list of offsets; a single tile has no list to go through.
    if (ctx->tile_length < 0x7FFFFFFF && ctx->tile_count != 1) ctx->io_ops->seek(ctx->io_stream, rawd_read32(ctx), 0);
    rawd_ljpeg_header jh;
    if (!rawd_ljpeg_start_raw_data(ctx, &jh)) break;
    const int64_t row_samples = int64_t(jh.wide) * jh.clrs;
    int64_t jwide = jh.wide;
    if (ctx->filter_pattern) jwide *= jh.clrs;
    jwide /= ctx->raw_count ? ctx->raw_count : 1;
    // The cursor walks the decoded row; it must not run past it (plus the shot offset).
    const int64_t fit = (row_samples - (ctx->raw_count == 2 && ctx->opt_shot ? 1 : 0)) / step;
    if (jwide > fit) {
      rawd_report_corrupt_data(ctx);
      jwide = std::max<int64_t>(fit, 0);
    }
    // A tile's rows are tile_width samples long even where the tile reaches past the
    // picture's right edge (the padding is dropped on placing); without tiles a row is the
    // frame's width.
    const int64_t row_length = ctx->tile_width < 0x7FFFFFFF ? int64_t(ctx->tile_width) : int64_t(ctx->raw_width);
    int64_t row = 0, col = 0;
    rawd_loader::StallGuard guard(ctx);
    for (int jrow = 0; jrow < jh.high; ++jrow) {
      const uint16_t* rp = rawd_ljpeg_row(ctx, jrow, &jh);
      if (!rp) break;
      for (int64_t jcol = 0; jcol < jwide; ++jcol) {
        const int64_t r = trow + row, c = tcol + col;
        if (r <= 0xFFFF && c <= 0xFFFF) rawd_dng_copy_pixel(ctx, int(r), int(c), &rp);
        else rp += step;
        if (++col >= row_length) {
          col = 0;
          ++row;
        }
      }
      if (guard.Stalled(row_samples)) break;
    }
    rawd_ljpeg_end(&jh);
    if (rawd_loader::StreamEnded(ctx)) break;
    ctx->io_ops->seek(ctx->io_stream, save + 4, 0);
    tcol += ctx->tile_width;
    if (tcol >= ctx->raw_width) {
      tcol = 0;
      trow += ctx->tile_length;
    }
  }
}

namespace {
// One stored row of `count` samples into buf: 16-bit samples in the file's byte order, any
// other width packed most significant bit first from a byte boundary.
void ReadSampleRow(rawd_context* ctx, uint16_t* buf, size_t count) {
  if (ctx->tiff_bps == 16) {
    std::fill(buf, buf + count, 0);
    rawd_read_shorts(ctx, buf, static_cast<int>(count));
    return;
  }
  rawd_get_bits(ctx, -1);
  for (size_t i = 0; i < count; ++i) buf[i] = static_cast<uint16_t>(rawd_get_bits(ctx, static_cast<int>(ctx->tiff_bps)));
}

// Tiles of tile_width x tile_length pixels, row by row of tiles; a tile reaching past the
// frame's right or bottom edge is padded there, and the padding is skipped.
void LoadUncompressedTiles(rawd_context* ctx, int samples, int step) {
  const int64_t tile_width = ctx->tile_width, tile_length = ctx->tile_length;
  if (tile_width <= 0 || tile_length <= 0 || tile_width > 0xFFFF || tile_length > 0xFFFF) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  const size_t count = size_t(tile_width) * samples;
  std::unique_ptr<uint16_t, FreeDeleter> pixel(static_cast<uint16_t*>(
      rawd_calloc(ctx, count + 1, sizeof(uint16_t), "adobe_dng_load_raw_nc()")));
  int64_t tile = 0;
  for (int64_t trow = 0; trow < ctx->raw_height; trow += tile_length) {
    for (int64_t tcol = 0; tcol < ctx->raw_width; tcol += tile_width, ++tile) {
      // A single tile's offset is the data offset itself; several are listed there.
      int64_t at = ctx->data_offset;
      if (ctx->tile_count != 1) {
        ctx->io_ops->seek(ctx->io_stream, int64_t(ctx->data_offset) + 4 * tile, 0);
        at = rawd_read32(ctx);
      }
      ctx->io_ops->seek(ctx->io_stream, at, 0);
      for (int64_t row = trow; row < trow + tile_length && row < ctx->raw_height; ++row) {
        ReadSampleRow(ctx, pixel.get(), count);
        const uint16_t* rp = pixel.get();
        for (int64_t col = tcol; col < tcol + tile_width; ++col) {
          if (col < ctx->raw_width) rawd_dng_copy_pixel(ctx, int(row), int(col), &rp);
          else rp += step;
        }
      }
      if (rawd_loader::StreamEnded(ctx)) return;
    }
  }
}
}  // namespace

void adobe_dng_load_raw_nc(rawd_context* ctx) {
  const int samples = static_cast<int>(std::min<uint32_t>(ctx->tiff_samples, 64));
  const int step = SamplesPerPixel(ctx);
  if (samples <= 0 || step <= 0 || step > samples || ctx->tiff_bps < 1 || ctx->tiff_bps > 16) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  if (ctx->tile_count && ctx->tile_width < 0x7FFFFFFF && ctx->tile_length < 0x7FFFFFFF) {
    LoadUncompressedTiles(ctx, samples, step);
    return;
  }
  const size_t count = size_t(ctx->raw_width) * samples;
  // One spare sample for the second-shot offset of the pixel copier.
  std::unique_ptr<uint16_t, FreeDeleter> pixel(static_cast<uint16_t*>(
      rawd_calloc(ctx, count + 1, sizeof(uint16_t), "adobe_dng_load_raw_nc()")));
  for (int row = 0; row < ctx->raw_height; ++row) {
    uint16_t* buf = pixel.get();
    ReadSampleRow(ctx, buf, count);
    const uint16_t* rp = buf;
    for (int col = 0; col < ctx->raw_width; ++col) rawd_dng_copy_pixel(ctx, row, col, &rp);
    if (rawd_loader::StreamEnded(ctx)) break;
  }
}
