// The Imacon geometry record (TIFF tag 46279): raw and visible frame, margins, white balance
// and rotation of an Ixpress back, whose samples are stored as full-colour 16-bit pixels.
#include "rawdecoder/ParseSupport.h"
#include "rawdecoder/ParserLoaders.h"
#include "rawdecoder/RawReaders.h"
#include "rawdecoder/rawd_loaders.h"
#include "rawdecoder/rawd_parsers.h"

#include <cmath>
#include <cstdio>

namespace {
uint16_t Dimension(uint32_t v) { return static_cast<uint16_t>(v > 0xFFFF ? 0 : v); }
}  // namespace

// The record, in the file's byte order: 32-bit raw width and height, left and top margins,
// visible width and height, three 32-bit float multipliers (red, green, blue) and the
// clockwise rotation in degrees (a multiple of 90), then the 32-bit offset of the samples.
void rawd_parse_imacon_geometry(rawd_context* ctx) {
  ctx->raw_width = Dimension(rawd_read32(ctx));
  ctx->raw_height = Dimension(rawd_read32(ctx));
  ctx->left_margin = Dimension(rawd_read32(ctx));
  ctx->top_margin = Dimension(rawd_read32(ctx));
  ctx->width = Dimension(rawd_read32(ctx));
  ctx->height = Dimension(rawd_read32(ctx));
  float multipliers[3] = {};
  rawd_read_reals(ctx, 11, multipliers, 3);  // TIFF FLOAT
  for (int c = 0; c < 3; ++c) ctx->camera_multipliers[c] = multipliers[c] > 0 ? multipliers[c] : 0;
  static const int kFlipOfQuarterTurns[4] = {0, 6, 3, 5};
  ctx->flip = kFlipOfQuarterTurns[(rawd_read32(ctx) / 90) & 3];
  ctx->data_offset = rawd_read32(ctx);
  const double megapixels = double(ctx->raw_width) * ctx->raw_height / 1e6;
  std::snprintf(ctx->model, sizeof ctx->model, "Ixpress %d-Mp", int(megapixels + 0.5));
  ctx->loader = rawd_imacon_loader;
  ctx->filter_pattern = 0;
  ctx->saturation_level = 0xFFFF;
}
