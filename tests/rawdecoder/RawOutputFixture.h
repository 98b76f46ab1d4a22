/*
 * Wraps a decoder context around a zeroed buffer of width×height pixels, four 16-bit channels
 * each, so output tests can set pixels through at() or fill() and hand ctx to the output code. The
 * destructor passes the context to rawd_free_context. ReadFileBytes and ScratchPath let a test
 * write a per-process file and read it back.
 */
#pragma once
// A decoder context holding a small developed image for the output tests.
#include "rawdecoder/rawd_context.h"
#include "rawdecoder/rawd_output.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

struct OutImage {
  // ctx is declared after holder, so its initializer runs once holder already owns the record.
  std::unique_ptr<rawd_context> holder{new rawd_context()};
  rawd_context* ctx = holder.get();
  // Handed to ctx as error_text together with its size.
  char error[256] = {};

  OutImage(int width, int height, int colours = 3) {
    rawd_init_context(ctx);
    ctx->input_name = "test";
    ctx->error_text = error;
    ctx->error_text_size = sizeof error;
    ctx->width = ctx->image_width = static_cast<uint16_t>(width);
    ctx->height = ctx->image_height = static_cast<uint16_t>(height);
    ctx->colour_count = colours;
    ctx->pixel_aspect = 1;
    ctx->apply_gamma = 1;
    // Allocates width*height+1 zeroed pixels of 8 bytes (four uint16_t), so a 4x3 image gets 104
    // bytes. The size_t cast keeps the product from overflowing int.
    ctx->image = static_cast<uint16_t(*)[4]>(std::calloc(static_cast<size_t>(width) * height + 1, 8));
    // Only the diagonal of the 3x3 part is set, which gives identity colour conversion.
    for (int i = 0; i < 3; ++i) ctx->rgb_from_camera[i][i] = 1;
  }
  ~OutImage() { rawd_free_context(ctx); }

  // Row-major index with no bounds check, so at(1, 2) on a 4-wide image is pixel 6.
  uint16_t* at(int row, int col) { return ctx->image[static_cast<size_t>(row) * ctx->width + col]; }

  template <typename F>
  void fill(F f) {
    // Every channel, including the fourth, gets f(row, col, channel) truncated to 16 bits.
    for (int r = 0; r < ctx->height; ++r)
      for (int c = 0; c < ctx->width; ++c)
        for (int k = 0; k < 4; ++k) at(r, c)[k] = static_cast<uint16_t>(f(r, c, k));
  }
};

// Whole content of a file.
inline std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  // A file that cannot be opened yields an empty vector, not an error.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// A scratch file name unique to this process and test.
inline std::string ScratchPath(const std::string& name) {
  // The process id keeps parallel test processes from sharing a file.
  return "/tmp/qf_rawout_" + std::to_string(::getpid()) + "_" + name;
}
