#pragma once
// A decoder context over an in-memory stream with an allocated image, for loader tests.
#include "rawdecoder/rawd_loaders.h"
#include <gtest/gtest.h>
#include "tests/rawdecoder/RawTestStream.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

struct LoaderRig {
  RawTestContext t;
  rawd_context* ctx = t.ctx;

  LoaderRig(std::vector<unsigned char> bytes, int raw_width, int raw_height, int width, int height,
            uint32_t filter = 0x94949494)
      : t(std::move(bytes)) {
    ctx->raw_width = static_cast<uint16_t>(raw_width);
    ctx->raw_height = static_cast<uint16_t>(raw_height);
    ctx->width = static_cast<uint16_t>(width);
    ctx->height = static_cast<uint16_t>(height);
    ctx->filter_pattern = filter;
    ctx->raw_count = 1;
    ctx->byte_order = 0x4949;
    ctx->tile_width = ctx->tile_length = 0x7FFFFFFF;
    for (int i = 0; i < 0x4000; ++i) ctx->tone_curve[i] = static_cast<uint16_t>(i);
  }

  // Allocates the zeroed image for the current size, as the codec does before loading.
  void Allocate() {
    std::free(ctx->image);
    ctx->image_height = static_cast<uint16_t>((ctx->height + ctx->shrink) >> ctx->shrink);
    ctx->image_width = static_cast<uint16_t>((ctx->width + ctx->shrink) >> ctx->shrink);
    ctx->image = static_cast<uint16_t(*)[4]>(
        std::calloc(size_t(ctx->image_height) * ctx->image_width + 1, sizeof *ctx->image));
  }

  void Run(rawd_load_raw_fn loader) {
    if (!ctx->image) Allocate();
    t.stream.pos = 0;
    loader(ctx);
  }

  int At(int row, int col) const {
    return ctx->image[size_t(row >> ctx->shrink) * ctx->image_width + (col >> ctx->shrink)]
                     [rawd_filter_colour(ctx, row, col)];
  }
  int Channel(int row, int col, int c) const {
    return ctx->image[size_t(row) * ctx->image_width + col][c];
  }
  bool Reported() const { return ctx->error_reported != 0; }
};

// Most-significant-first bit packer.
struct MsbBitWriter {
  std::vector<unsigned char> out;
  uint64_t acc = 0;
  int n = 0;
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc = (acc << 1) | ((value >> i) & 1);
      if (++n == 8) {
        out.push_back(static_cast<unsigned char>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  std::vector<unsigned char> Finish(int align_bytes = 1) {
    while (n) Put(0, 1);
    while (out.size() % align_bytes) out.push_back(0);
    return out;
  }
};

// Writes 32-bit big-endian words of an MSB-first bit string as little-endian words.
inline std::vector<unsigned char> SwapWords(std::vector<unsigned char> be) {
  while (be.size() % 4) be.push_back(0);
  for (size_t i = 0; i < be.size(); i += 4) {
    std::swap(be[i], be[i + 3]);
    std::swap(be[i + 1], be[i + 2]);
  }
  return be;
}

inline std::vector<uint16_t> RandomValues(size_t n, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> v(n);
  for (uint16_t& s : v) s = static_cast<uint16_t>(rng() & ((1u << bits) - 1));
  return v;
}

// Runs a loader over truncated and mutated copies of a valid stream: it must finish without
// a fault, and a truncated stream must be reported. `frame_bytes`, when the frame the setup
// describes holds fewer bytes than the stream, is what it holds: only cuts inside it lack data.
template <typename Setup>
void FuzzLoader(const std::vector<unsigned char>& good, rawd_load_raw_fn loader, Setup setup,
                bool expect_truncation_report = true, size_t frame_bytes = SIZE_MAX) {
  std::mt19937 rng(7);
  for (size_t cut : {size_t(0), size_t(1), good.size() / 3, good.size() / 2, good.size() - 1}) {
    if (cut >= good.size()) continue;
    LoaderRig rig(std::vector<unsigned char>(good.begin(), good.begin() + cut), 0, 0, 0, 0);
    setup(rig);
    rig.Run(loader);
    // Cuts this short leave every loader under test without the data it needs.
    if (expect_truncation_report && cut <= good.size() / 3 && cut < frame_bytes) {
      EXPECT_TRUE(rig.Reported()) << "cut at " << cut;
    }
  }
  for (int round = 0; round < 40; ++round) {
    std::vector<unsigned char> bytes = good;
    const int flips = 1 + int(rng() % 8);
    for (int f = 0; f < flips && !bytes.empty(); ++f) bytes[rng() % bytes.size()] = uint8_t(rng());
    LoaderRig rig(bytes, 0, 0, 0, 0);
    setup(rig);
    rig.Run(loader);
  }
}
