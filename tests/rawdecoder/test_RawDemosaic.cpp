#include "tests/rawdecoder/RawProcFixture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Method {
  const char* name;
  void (*run)(rawd_context*);
  int frame;  // pixels along each edge that the method leaves to the border fill
};

const Method kMethods[] = {{"bilinear", rawd_bilinear_demosaic, 1},
                           {"vng", vng_interpolate, 2},
                           {"ppg", rawd_ppg_demosaic, 3},
                           {"ahd", ahd_interpolate, 5}};

const int kFlat[3] = {1200, 2500, 900};

// Three colours with greens on a checkerboard but red and blue repeating every fourth row,
// so that a red's diagonal neighbours include reds: not a Bayer layout.
uint32_t FourRowPattern() {
  const int rows[4][2] = {{0, 1}, {1, 2}, {2, 1}, {1, 0}};
  uint32_t pattern = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 2; ++c) pattern |= uint32_t(rows[r % 4][c]) << ((((r << 1) & 14) | c) << 1);
  return pattern;
}

TEST(RawDemosaic, FlatColourIsReconstructedExactly) {
  for (const Method& m : kMethods) {
    ProcImage img(37, 30, kRggb);
    img.mosaic([](int, int, int k) { return kFlat[k]; });
    m.run(img.ctx);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 37; ++c)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(img.at(r, c)[k], kFlat[k]) << m.name << " at " << r << "," << c << " channel " << k;
  }
}

TEST(RawDemosaic, SmoothGradientIsReconstructedClosely) {
  auto ramp = [](int r, int c, int k) { return 3000 + 40 * c + 25 * r + 500 * k; };
  for (const Method& m : kMethods) {
    ProcImage img(48, 40, kRggb);
    img.mosaic(ramp);
    m.run(img.ctx);
    int worst = 0;
    for (int r = m.frame; r < 40 - m.frame; ++r)
      for (int c = m.frame; c < 48 - m.frame; ++c)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(img.at(r, c)[k] - ramp(r, c, k)));
    EXPECT_LE(worst, 1) << m.name;  // a linear ramp is reproduced up to truncation
  }
}

TEST(RawDemosaic, TinyImagesStayInside) {
  const int sizes[][2] = {{1, 1}, {2, 3}, {4, 4}, {5, 5}, {7, 3}, {9, 12}};
  for (const Method& m : kMethods)
    for (const auto& s : sizes) {
      ProcImage img(s[0], s[1], kRggb);
      img.mosaic([](int r, int c, int k) { return 100 * k + r + c; });
      m.run(img.ctx);  // sanitizers report any access outside the image
    }
}

TEST(RawDemosaic, FourColourPatternGoesToVng) {
  ProcImage img(20, 20, kRggb4, 4);
  img.mosaic([](int, int, int k) { return 1000 + 100 * k; });
  ahd_interpolate(img.ctx);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(img.at(10, 10)[k], 1000 + 100 * k);
  ProcImage img2(20, 20, kRggb4, 4);
  img2.mosaic([](int, int, int k) { return 1000 + 100 * k; });
  rawd_ppg_demosaic(img2.ctx);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(img2.at(9, 11)[k], 1000 + 100 * k);
}

TEST(RawDemosaic, PpgUsesMeanOfEqualDiagonalGuesses) {
  ProcImage img(12, 12, kRggb);
  // Red and blue flat, green a diagonal-free pattern: both diagonal differences match.
  img.mosaic([](int, int, int k) { return k == 1 ? 2000 : (k == 0 ? 1000 : 3000); });
  img.at(4, 4)[0] = 1400;  // red at (4,4); blue at (5,5), (3,3), (3,5), (5,3) flat
  rawd_ppg_demosaic(img.ctx);
  // At blue (5,5) the four diagonal reds are (4,4)=1400 and three at 1000 ... only (4,4)
  // and (6,6) lie on one diagonal, (4,6) and (6,4) on the other.
  const int guess0 = 1400 + 1000 + 2 * img.at(5, 5)[1] - img.at(4, 4)[1] - img.at(6, 6)[1];
  const int guess1 = 1000 + 1000 + 2 * img.at(5, 5)[1] - img.at(4, 6)[1] - img.at(6, 4)[1];
  const int diff0 = 400 + std::abs(img.at(4, 4)[1] - img.at(5, 5)[1]) + std::abs(img.at(6, 6)[1] - img.at(5, 5)[1]);
  const int diff1 = std::abs(img.at(4, 6)[1] - img.at(5, 5)[1]) + std::abs(img.at(6, 4)[1] - img.at(5, 5)[1]);
  const int want = diff0 != diff1 ? (diff0 > diff1 ? guess1 : guess0) >> 1 : (guess0 + guess1) >> 2;
  EXPECT_EQ(img.at(5, 5)[0], want);
}

TEST(RawDemosaic, VngOnSixteenBySixteenPattern) {
  ProcImage img(40, 40, 1, 4);
  img.mosaic([](int, int, int k) { return 500 + 1000 * k; });
  vng_interpolate(img.ctx);
  // Some tile positions lack a colour among their eight neighbours, so only the samples
  // themselves are predictable here; the run must stay inside the image (sanitizers).
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 40; ++c) {
      const int k = img.colour(r, c);
      ASSERT_EQ(img.at(r, c)[k], 500 + 1000 * k) << r << "," << c;
    }
}

TEST(RawDemosaic, SameResultForAnyThreadCount) {
  std::mt19937 rng(7);
  std::vector<uint16_t> samples(700 * 530);
  for (auto& s : samples) s = static_cast<uint16_t>(rng() % 65536);
  // The second layout is smaller: it only has to show a dependence on the thread count.
  for (const uint32_t pattern : {kRggb, FourRowPattern()})
    for (const Method& m : kMethods) {
      const int width = pattern == kRggb ? 700 : 300, height = pattern == kRggb ? 530 : 200;
      std::vector<std::vector<uint16_t>> results;
      for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        ProcImage img(width, height, pattern);
        img.mosaic([&](int r, int c, int) { return samples[static_cast<size_t>(r) * 700 + c]; });
        m.run(img.ctx);
        results.emplace_back(&img.ctx->image[0][0], &img.ctx->image[0][0] + size_t(width) * height * 4);
      }
      EXPECT_TRUE(results[0] == results[1]) << m.name << " pattern " << std::hex << pattern;
    }
  std::vector<std::vector<uint16_t>> medians;
  for (int threads : {1, 3}) {
    omp_set_num_threads(threads);
    ProcImage img(300, 200, kRggb);
    img.ctx->opt_median_passes = 2;
    for (size_t i = 0; i < 300 * 200; ++i)
      for (int k = 0; k < 3; ++k) img.ctx->image[i][k] = samples[i * 3 + k];
    rawd_colour_difference_median(img.ctx);
    medians.emplace_back(&img.ctx->image[0][0], &img.ctx->image[0][0] + 300 * 200 * 4);
  }
  EXPECT_TRUE(medians[0] == medians[1]) << "median";
  omp_set_num_threads(omp_get_num_procs());
}

TEST(RawDemosaic, BorderFillAveragesSameColourNeighbours) {
  ProcImage img(6, 6, kRggb);
  img.mosaic([](int r, int c, int) { return 100 + 10 * r + c; });
  rawd_border_fill(img.ctx, 1);
  // (0,0) is red; its greens are (0,1) and (1,0), its blue (1,1).
  EXPECT_EQ(img.at(0, 0)[0], 100);
  EXPECT_EQ(img.at(0, 0)[1], (101 + 110) / 2);
  EXPECT_EQ(img.at(0, 0)[2], 111);
  // (5,5) is blue: reds at (4,4); greens at (4,5), (5,4).
  EXPECT_EQ(img.at(5, 5)[0], 144);
  EXPECT_EQ(img.at(5, 5)[1], (145 + 154) / 2);
  // Interior pixels are left alone.
  EXPECT_EQ(img.at(2, 2)[1], 0);
  EXPECT_EQ(img.at(2, 2)[2], 0);
}

TEST(RawDemosaic, BorderWiderThanHalfTheImageTerminates) {
  ProcImage img(4, 9, kRggb);
  img.mosaic([](int, int, int k) { return kFlat[k]; });
  rawd_border_fill(img.ctx, 3);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(img.at(r, c)[k], kFlat[k]);
}

TEST(RawDemosaic, BilinearLeavesOutermostFrameToBorderFill) {
  ProcImage img(8, 8, kRggb);
  img.mosaic([](int r, int c, int) { return 1000 + 50 * r + 7 * c; });
  rawd_bilinear_demosaic(img.ctx);
  // Corner (0,0) red: its green is the mean of the two edge greens (border fill of 1).
  EXPECT_EQ(img.at(0, 0)[1], (1007 + 1050) / 2);
  // Interior green pixel (2,3): red is mean of (2,2) and (2,4).
  EXPECT_EQ(img.at(2, 3)[0], (1114 + 1128) / 2);
}

}  // namespace
