// Canon small raw: a lossless-JPEG stream of luma and chroma samples converted to RGB.
#include "rawdecoder/rawd_loaders3.h"

#include "rawdecoder/LoaderSupport.h"
#include "rawdecoder/LosslessJpeg.h"

#include <algorithm>
#include <cstdio>

using rawd_loader::PixelIndex;

namespace {

// Ends the lossless-JPEG row buffer however the loader leaves.
struct LjpegGuard {
  rawd_ljpeg_header* jh;
  ~LjpegGuard() { rawd_ljpeg_end(jh); }
};

int16_t Signed(uint16_t v) { return static_cast<int16_t>(v); }

// Scatters the decoded luma and chroma samples: luma into channel 0 of its pixel, the
// chroma of each two-column cell into channels 1 and 2 of its first pixel.
void Scatter(rawd_context* ctx, rawd_ljpeg_header& jh) {
  const int clrs = jh.clrs, jwide = jh.wide * clrs;
  const int row_step = (clrs >> 1) - 1;
  const int width = ctx->width, height = ctx->height;
  const uint16_t* rp = nullptr;
  int jrow = 0, jcol = 0, ecol = 0;
  for (int slice = 0; slice <= ctx->canon_slices[0]; ++slice) {
    const int scol = ecol;
    ecol += ctx->canon_slices[1] * 2 / clrs;
    if (!ctx->canon_slices[0] || ecol > ctx->raw_width - 1) ecol = ctx->raw_width & ~1;
    if (scol >= ecol) continue;
    for (int row = 0; row < height; row += row_step) {
      for (int col = scol; col < ecol; col += 2, jcol += clrs) {
        if ((jcol %= jwide) == 0) {
          if (jrow && rawd_loader::StreamEnded(ctx)) return;
          rp = rawd_ljpeg_row(ctx, jrow++, &jh);
          if (!rp) return;
        }
        if (col >= width) continue;
        for (int c = 0; c < clrs - 2; ++c)
          rawd_loader::PlaceChannel(ctx, row + (c >> 1), col + (c & 1), 0, rp[jcol + c]);
        rawd_loader::PlaceChannel(ctx, row, col, 1, uint16_t(rp[jcol + clrs - 2] - 16384));
        rawd_loader::PlaceChannel(ctx, row, col, 2, uint16_t(rp[jcol + clrs - 1] - 16384));
      }
    }
  }
}

// Fills the chroma of the pixels that carry none: skipped rows from the rows around them,
// odd columns from their left and right neighbours.
void FillChroma(rawd_context* ctx, int sraw) {
  const int width = ctx->width, height = ctx->height;
  uint16_t(*img)[4] = ctx->image;
  for (int row = 0; row < height; ++row) {
    uint16_t(*ip)[4] = img + size_t(row) * width;
    if (row & (sraw >> 1))
      for (int col = 0; col < width; col += 2)
        for (int c = 1; c < 3; ++c) {
          if (row == height - 1) ip[col][c] = ip[col - width][c];
          else ip[col][c] = uint16_t((Signed(ip[col - width][c]) + Signed(ip[col + width][c]) + 1) >> 1);
        }
    for (int col = 1; col < width; col += 2)
      for (int c = 1; c < 3; ++c) {
        if (col == width - 1) ip[col][c] = ip[col - 1][c];
        else ip[col][c] = uint16_t((Signed(ip[col - 1][c]) + Signed(ip[col + 1][c]) + 1) >> 1);
      }
  }
}

int Hue(const rawd_context* ctx, int sraw) {
  int a = 0, b = 0, c = 0;
  std::sscanf(ctx->model_extra, "%d.%d.%d", &a, &b, &c);
  const long long ver = (static_cast<long long>(a) * 1000 + b) * 1000 + c;
  if (ctx->camera_id == 0x80000218u && ver > 1000006 && ver < 3000000) return sraw << 1;
  return (sraw + 1) << 2;
}

void ToRgb(rawd_context* ctx, int hue) {
  const size_t pixels = size_t(ctx->height) * ctx->width;
  for (size_t i = 0; i < pixels; ++i) {
    uint16_t* rp = ctx->image[i];
    const int y = Signed(rp[0]);
    int cb = Signed(rp[1]), cr = Signed(rp[2]);
    long long pix[3];
    if (ctx->camera_id < 0x80000200u) {
      pix[0] = y + cr - 512;
      pix[2] = y + cb - 512;
      pix[1] = y + ((-778 * cb - cr * 2048) >> 12) - 512;
    } else {
      cb = Signed(uint16_t(cb * 4 + hue));
      cr = Signed(uint16_t(cr * 4 + hue));
      pix[0] = y + ((200 * cb + 22929 * cr) >> 14);
      pix[1] = y + ((-5640 * cb - 11751 * cr) >> 14);
      pix[2] = y + ((29040 * cb - 101 * cr) >> 14);
    }
    for (int c = 0; c < 3; ++c)
      rp[c] = uint16_t(std::min(std::max(pix[c] * ctx->small_raw_multipliers[c] >> 10, 0LL), 65535LL));
  }
}

}  // namespace

void rawd_canon_sraw_loader(rawd_context* ctx) {
  rawd_ljpeg_header jh;
  if (!rawd_ljpeg_start_raw_data(ctx, &jh)) return;
  LjpegGuard guard{&jh};
  jh.wide >>= 1;
  // The layout needs two chroma values after at least two luma values per cell and a full
  // image of full-colour pixels; anything else cannot be a small raw.
  if (jh.clrs < 4 || jh.clrs > 6 || jh.wide <= 0 || !ctx->image || ctx->shrink ||
      PixelIndex(ctx, ctx->height - 1, ctx->width - 1) != ptrdiff_t(ctx->height) * ctx->width - 1) {
    rawd_report_corrupt_data(ctx);
    return;
  }
  Scatter(ctx, jh);
  FillChroma(ctx, jh.sraw);
  ToRgb(ctx, Hue(ctx, jh.sraw));
  ctx->saturation_level = 0x3FFF;
}
