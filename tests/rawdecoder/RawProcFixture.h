#pragma once
// A decoder context holding a small synthetic image for the processing-step tests.
#include "rawdecoder/rawd_context.h"
#include "rawdecoder/rawd_processing.h"

#include <cstdlib>
#include <memory>

// Bayer RGGB with both greens coded 1 (three colours after pre-interpolation) and the same
// layout with the second green coded 3.
constexpr uint32_t kRggb = 0x94949494u;
constexpr uint32_t kRggb4 = 0xB4B4B4B4u;

struct ProcImage {
  std::unique_ptr<rawd_context> holder{new rawd_context()};
  rawd_context* ctx = holder.get();

  ProcImage(int width, int height, uint32_t pattern, int colours = 3) {
    rawd_init_context(ctx);
    ctx->input_name = "test";
    ctx->width = ctx->image_width = static_cast<uint16_t>(width);
    ctx->height = ctx->image_height = static_cast<uint16_t>(height);
    ctx->filter_pattern = pattern;
    ctx->colour_count = colours;
    ctx->image = static_cast<uint16_t(*)[4]>(std::calloc(static_cast<size_t>(width) * height, 8));
    for (int i = 0; i < 3; ++i) ctx->rgb_from_camera[i][i] = 1;
  }
  ~ProcImage() { rawd_free_context(ctx); }

  uint16_t* at(int row, int col) { return ctx->image[static_cast<size_t>(row) * ctx->width + col]; }
  int colour(int row, int col) const { return rawd_filter_colour(ctx, row, col); }

  // Raw mosaic: every pixel holds only its own colour's sample, given by f(row, col, colour).
  template <typename F>
  void mosaic(F f) {
    for (int r = 0; r < ctx->height; ++r)
      for (int c = 0; c < ctx->width; ++c) {
        uint16_t* p = at(r, c);
        p[0] = p[1] = p[2] = p[3] = 0;
        const int k = colour(r, c);
        p[k] = static_cast<uint16_t>(f(r, c, k));
      }
  }
};
