// Every loader of the Sony, SMaL and Canon families against short noise streams and sizes
// that disagree with the data: each must finish promptly without a fault.
#include "rawdecoder/rawd_loaders3.h"
#include "tests/rawdecoder/LoaderTestRig.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Raw size, visible size and top/left margins for one case.
struct Geometry {
  int raw_width, raw_height, width, height, top, left;
};

TEST(RawLoadHostile, LoadersFinishOnNoiseWithDisagreeingSizes) {
  const struct {
    const char* name;
    rawd_load_raw_fn fn;
  } loaders[] = {
      {"sony enciphered", sony_load_raw},      {"sony columns", rawd_sony_arw_loader},
      {"sony blocks", sony_arw2_load_raw},     {"smal 6", rawd_smal_v6_loader},
      {"smal 9", rawd_smal_v9_loader},         {"canon 600", rawd_canon_600_loader},
      {"canon 10-bit", rawd_canon_10bit_loader}, {"canon compressed", canon_compressed_load_raw},
      {"canon small raw", rawd_canon_sraw_loader},
  };
  // The cases are empty, 1x1, 65535-wide or -tall, visible larger than raw, margins pushing the
  // visible area past the raw edge, and a huge raw with left margin 65000.
  const Geometry geometries[] = {
      {0, 0, 0, 0, 0, 0},          {1, 1, 1, 1, 0, 0},          {65535, 3, 40, 3, 0, 0},
      {5, 65535, 5, 40, 0, 0},     {8, 8, 64, 64, 0, 0},        {64, 64, 8, 8, 60, 60},
      {30000, 30000, 16, 16, 9, 65000},
  };
  std::mt19937 rng(99);
  for (const auto& l : loaders) {
    SCOPED_TRACE(l.name);
    for (const Geometry& g : geometries) {
      // Fresh noise for each geometry, shared by its three sample-depth runs.
      std::vector<unsigned char> noise(300);
      for (unsigned char& b : noise) b = static_cast<unsigned char>(rng());
      // Bits per sample of 8, 12 and the unusable 99.
      for (unsigned bps : {8u, 12u, 99u}) {
        LoaderRig rig(noise, g.raw_width, g.raw_height, g.width, g.height);
        rig.ctx->top_margin = static_cast<uint16_t>(g.top);
        rig.ctx->left_margin = static_cast<uint16_t>(g.left);
        rig.ctx->tiff_bps = bps;
        rig.ctx->tiff_compression = 7;
        rig.ctx->colour_count = 4;
        // Small slice values so the small-raw loader runs with them.
        rig.ctx->canon_slices[0] = 3;
        rig.ctx->canon_slices[1] = 20;
        const auto t0 = std::chrono::steady_clock::now();
        rig.Run(l.fn);
        // Each run must finish within 10 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10))
            << g.raw_width << "x" << g.raw_height;
      }
    }
  }
}

}  // namespace
