/*
 * Converts the camera-colour image in place to the selected output space and counts the results
 * into per-channel histograms. The output matrix and rgb_from_camera are multiplied into one 3 x
 * colours matrix that is applied to each pixel. In raw-colour mode the samples keep their camera
 * values, and document mode moves each pixel's filter-colour sample into channel 0. The colour
 * count is then reduced to match.
 */
#include "rawdecoder/rawd_output.h"

#include "rawdecoder/RawNumbers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

uint16_t clipSample(float v) { return static_cast<uint16_t>(rawnum::clip16(v)); }

void countSample(int& bin) {
  if (bin != INT_MAX) ++bin;  // saturate rather than wrap on enormous frames
}

}  // namespace

void convert_to_rgb(rawd_context* ctx) {
  rawd_tone_curve_parameters(ctx->opt_gamma);

  // A colour space outside 1..5 has no output matrix, so it keeps camera colours.
  if (ctx->colour_count == 1 || ctx->opt_document || ctx->opt_colour_space < 1 || ctx->opt_colour_space > 5)
    ctx->raw_colour_only = 1;
  // Clamped to 0..4, the channels of a pixel and the columns of outCam.
  const int colours = std::min(std::max(ctx->colour_count, 0), 4);

  float outCam[3][4] = {};
  if (!ctx->raw_colour_only) {
    rawd_build_output_profile(ctx);
    const double(*matrix)[3] = rawd_output_matrix(ctx->opt_colour_space);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < colours; ++j) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += matrix[i][k] * ctx->rgb_from_camera[k][j];
        outCam[i][j] = static_cast<float>(sum);
      }
  }
  if (ctx->opt_verbose) {
    if (ctx->raw_colour_only)
      std::fprintf(stderr, "Building histograms...\n");
    else
      std::fprintf(stderr, "Converting to %s colorspace...\n", rawd_output_space_name(ctx->opt_colour_space));
  }

  std::memset(ctx->histogram, 0, sizeof ctx->histogram);
  const int height = ctx->height, width = ctx->width;
  for (int row = 0; row < height; ++row) {
    uint16_t(*pixel)[4] = ctx->image + static_cast<size_t>(row) * width;
    for (int col = 0; col < width; ++col, ++pixel) {
      uint16_t* s = *pixel;
      if (!ctx->raw_colour_only) {
        float out[3] = {0, 0, 0};
        for (int c = 0; c < colours; ++c)
          for (int i = 0; i < 3; ++i) out[i] += outCam[i][c] * s[c];
        // out is built from all of s before writing, so the channels read stay unchanged while
        // this pixel is converted. Channel 3 is left as it was.
        for (int i = 0; i < 3; ++i) s[i] = clipSample(out[i]);
      } else if (ctx->opt_document) {
        s[0] = s[rawd_filter_colour(ctx, row, col)];
      }
      // Each bin covers 8 sample values: 4095 lands in bin 511.
      for (int c = 0; c < colours; ++c) countSample(ctx->histogram[c][s[c] >> 3]);
    }
  }

  // A four-colour image converted to an output space now holds three channels. Document mode with
  // a filter pattern keeps only channel 0.
  if (ctx->colour_count == 4 && ctx->opt_colour_space) ctx->colour_count = 3;
  if (ctx->opt_document && ctx->filter_pattern) ctx->colour_count = 1;
}
