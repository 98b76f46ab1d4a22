/*
 * Exercises the raw-processing corrections and scaling steps on small synthetic images built with
 * the ProcImage fixture: listed dead pixels, zero fills, dark-frame subtraction, white balance
 * scaling, half-size expansion, chromatic aberration, wavelet denoising, the colour-difference
 * median and highlight handling. Each test first sets the context fields a routine reads, then
 * fills the mosaic through a per-colour lambda, calls the routine and checks chosen samples by
 * row, column and channel. The two file helpers write inputs for the file-reading routines under
 * the test temp directory, and each test deletes what it wrote.
 */
#include "tests/rawdecoder/RawProcFixture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The process id keeps parallel test processes from sharing one file; nothing is inserted between
// TempDir and the prefix, so this relies on TempDir ending in a separator.
std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "rawproc_" + std::to_string(getpid()) + "_" + name;
}

// ASSERT_NE inside a void helper returns only from the helper, so the calling test carries on
// after a failed open.
void writeText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Indexed by colour k (0 red, 1 green, 2 blue); entry 3 repeats the green value so a second green
// channel gets the same base.
const int kBase[4] = {1000, 2000, 3000, 2000};

TEST(RawCorrections, ListedDeadPixelTakesNeighboursValue) {
  ProcImage img(12, 10, kRggb);
  // The third column of a list entry is compared with this timestamp: the "5 5 9000" entry is
  // newer than 5000, so it is skipped and the blue sample keeps its 7.
  img.ctx->timestamp = 5000;
  img.mosaic([](int, int, int k) { return kBase[k]; });
  img.at(4, 6)[img.colour(4, 6)] = 60000;  // red
  img.at(5, 5)[img.colour(5, 5)] = 7;      // blue, listed with a later date
  const std::string list = tempPath("badpixels");
  // Entries are column then row: "6 4 0" names the red at row 4, column 6 and is repaired to the
  // base red 1000. The trailing comment, the duplicate with a leading blank, the text line and
  // column 99 outside the 12-wide image must all be tolerated.
  writeText(list, "# col row time\n6 4 0 # stuck\n5 5 9000\n 6 4 5000\nnot a line\n99 1 0\n");
  rawd_fix_listed_dead_pixels(img.ctx, list.c_str());
  EXPECT_EQ(img.at(4, 6)[0], 1000);
  EXPECT_EQ(img.at(5, 5)[2], 7);
  std::remove(list.c_str());
}

TEST(RawCorrections, DeadPixelListFoundInWorkingDirectory) {
  const std::string dir = tempPath("cwd");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  // The old directory is restored before any expectation runs, so a failure here cannot leave
  // later tests in the temp directory.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  writeText(dir + "/.badpixels", "3 2 0\n");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ProcImage img(8, 8, kRggb);
  img.mosaic([](int, int, int k) { return kBase[k]; });
  // Row 2, column 3 is a green site in RGGB (even row, odd column), hence channel 1; the list
  // names it as column 3, row 2.
  img.at(2, 3)[1] = 5;
  rawd_fix_listed_dead_pixels(img.ctx, nullptr);
  EXPECT_EQ(chdir(old), 0);
  EXPECT_EQ(img.at(2, 3)[1], 2000);
  // Filter pattern 0 means every pixel holds all channels, so the same list entry leaves the
  // sample at 5.
  ProcImage plain(8, 8, 0);  // no colour filter: nothing to repair
  plain.at(2, 3)[1] = 5;
  rawd_fix_listed_dead_pixels(plain.ctx, (dir + "/.badpixels").c_str());
  EXPECT_EQ(plain.at(2, 3)[1], 5);
  std::remove((dir + "/.badpixels").c_str());
  rmdir(dir.c_str());
}

// A 1x1 image has no other red to copy from, so the listed pixel keeps its value instead of
// reading outside the image.
TEST(RawCorrections, DeadPixelWithoutSameColourNeighbourStays) {
  ProcImage img(1, 1, kRggb);
  img.at(0, 0)[0] = 123;
  const std::string list = tempPath("badpixels1");
  writeText(list, "0 0 0\n");
  rawd_fix_listed_dead_pixels(img.ctx, list.c_str());
  EXPECT_EQ(img.at(0, 0)[0], 123);
  std::remove(list.c_str());
}

TEST(RawCorrections, ZeroSamplesFilledFromSameColour) {
  ProcImage img(10, 10, kRggb);
  img.mosaic([](int, int, int k) { return kBase[k]; });
  img.at(4, 4)[0] = 0;
  img.at(5, 5)[2] = 0;
  rawd_fill_zero_pixels(img.ctx);
  EXPECT_EQ(img.at(4, 4)[0], 1000);
  EXPECT_EQ(img.at(5, 5)[2], 3000);
  // With no non-zero sample of the same colour nearby, the fill has nothing to average and leaves
  // zero.
  ProcImage lonely(3, 3, kRggb);  // all zero: stays zero
  rawd_fill_zero_pixels(lonely.ctx);
  EXPECT_EQ(lonely.at(1, 1)[1], 0);
}

TEST(RawCorrections, DarkFrameSubtractsAndRefusesWrongSizes) {
  ProcImage img(4, 2, kRggb);
  img.ctx->black_level = 77;
  img.mosaic([](int, int, int) { return 500; });
  const std::string bad = tempPath("dark255.pgm");
  // A maximum value of 255 means 8-bit samples, which are refused: the image and black_level both
  // stay unchanged.
  writeText(bad, "P5\n4 2\n255\n12345678");
  subtract(img.ctx, bad.c_str());
  EXPECT_EQ(img.at(0, 0)[0], 500);
  EXPECT_EQ(img.ctx->black_level, 77u);
  const std::string cut = tempPath("darkcut.pgm");
  writeText(cut, "P5\n4 2");  // header ends early: refused, no endless scan
  subtract(img.ctx, cut.c_str());
  EXPECT_EQ(img.at(0, 0)[0], 500);
  std::remove(cut.c_str());
  const std::string good = tempPath("dark.pgm");
  FILE* f = std::fopen(good.c_str(), "wb");
  // The header has a comment after the magic; samples follow as 16-bit values with the high byte
  // first.
  std::fputs("P5 # dark\n4 2\n65535\n", f);
  for (int i = 0; i < 8; ++i) {
    // Sample index 3 is row 0, column 3 of the 4-wide frame: 500 - 600 clips to 0, while the
    // others give 500 - 100 = 400.
    const int v = i == 3 ? 600 : 100;  // one dark value above the sample: clipped to zero
    std::fputc(v >> 8, f);
    std::fputc(v & 255, f);
  }
  std::fclose(f);
  subtract(img.ctx, good.c_str());
  EXPECT_EQ(img.at(0, 0)[0], 400);
  EXPECT_EQ(img.at(0, 3)[1], 0);
  // After a dark frame is subtracted, the black level is reset to 0 so scaling does not remove
  // black a second time.
  EXPECT_EQ(img.ctx->black_level, 0u);
  std::remove(bad.c_str());
  std::remove(good.c_str());
}

TEST(RawScaling, WhiteBalanceScalesEachChannel) {
  struct Case { int highlight; float expected[4]; };
  // With highlight mode 0 the multipliers {2, 1, 1.5, 1} are divided by the smallest (1); with
  // mode 2 they are divided by the largest (2), giving {1, 0.5, 0.75, 0.5}.
  const Case cases[] = {{0, {2.0f, 1.0f, 1.5f, 1.0f}}, {2, {1.0f, 0.5f, 0.75f, 0.5f}}};
  for (const Case& cs : cases) {
    ProcImage img(4, 4, kRggb);
    img.ctx->opt_highlight = cs.highlight;
    img.ctx->black_level = 100;
    // Saturation 4195 minus black 100 leaves the range 4095 checked below; each sample 1100
    // becomes 1000 after black.
    img.ctx->saturation_level = 4195;
    const float pre[4] = {2, 1, 1.5f, 0};  // fourth copies the second for three colours
    for (int c = 0; c < 4; ++c) img.ctx->preset_multipliers[c] = pre[c];
    img.mosaic([](int, int, int) { return 1100; });
    img.at(1, 1)[2] = 0;   // a zero sample is never scaled
    img.at(0, 2)[0] = 50;  // below black: clipped to zero
    scale_colors(img.ctx);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(img.ctx->preset_multipliers[c], cs.expected[c]);
    EXPECT_EQ(img.ctx->saturation_level, 4095u);
    for (int k = 0; k < 3; ++k) {
      // For red in mode 0 this gives 1000 * 2 * 65535 / 4095, about 32007, capped at 65535.
      const int want = static_cast<int>(std::min(65535.0, 1000.0 * cs.expected[k] * 65535.0 / 4095.0));
      // Chosen sites: k 0 at (0,0) red, k 1 at (0,1) green, k 2 at (3,1) blue (odd row, odd
      // column).
      EXPECT_NEAR(img.at(k == 2 ? 3 : 0, k == 0 ? 0 : 1)[k], want, 1) << "channel " << k;
    }
    EXPECT_EQ(img.at(1, 1)[2], 0);
    EXPECT_EQ(img.at(0, 2)[0], 0);
  }
}

TEST(RawScaling, ZeroMultipliersAndZeroRangeStayFinite) {
  ProcImage img(4, 4, kRggb);
  img.ctx->black_level = 500;
  img.ctx->saturation_level = 500;
  img.mosaic([](int, int, int) { return 700; });
  // Equal black and white would make a zero range: saturation becomes 1, so 700 - 500 = 200 times
  // 65535 clips to 65535, and all-zero multipliers are reset to 1.
  scale_colors(img.ctx);  // all multipliers 0, white equal to black
  EXPECT_EQ(img.ctx->saturation_level, 1u);
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(img.ctx->preset_multipliers[c], 1.0f);
  EXPECT_EQ(img.at(0, 0)[0], 65535);
}

// Black levels from a file may take any 32-bit value: scaling, the camera white patch and
// denoising work with them without wrapping into negative ints.
TEST(RawScaling, BlackLevelBeyondTheIntRangeDarkensEverything) {
  ProcImage img(8, 8, kRggb);
  // Black is above INT_MAX and every sample lies between 1000 and 1336, so each clips to 0 whether
  // it passes through scaling, the camera white patch or denoising.
  img.ctx->black_level = 0x80000040u;
  img.ctx->saturation_level = 0xFFFFFFFFu;
  img.ctx->opt_camera_wb = 1;
  img.ctx->opt_denoise = 100;
  for (int c = 0; c < 3; ++c) img.ctx->preset_multipliers[c] = 1;
  for (auto& row : img.ctx->white_block)
    for (uint16_t& v : row) v = 2041;
  img.mosaic([](int r, int c, int) { return 1000 + 37 * r + 11 * c; });
  scale_colors(img.ctx);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(img.at(r, c)[img.colour(r, c)], 0) << r << "," << c;
}

TEST(RawScaling, AutoWhiteBalanceSkipsSaturatedBlocks) {
  ProcImage img(16, 8, kRggb);
  img.ctx->opt_auto_wb = 1;
  img.ctx->saturation_level = 4095;
  // Columns 0-7 hold red 400, green 800 and blue 1200; columns 8-15 hold 4090, next to saturation.
  // Means of 400, 800 and 1200 invert and normalise to 3, 1.5 and 1.
  img.mosaic([](int, int c, int k) { return c < 8 ? 400 * (k + 1) : 4090; });
  scale_colors(img.ctx);
  // Only the left block counts: multiplier = 1 / mean, normalised so the smallest is 1.
  EXPECT_FLOAT_EQ(img.ctx->preset_multipliers[0], 3.0f);
  EXPECT_FLOAT_EQ(img.ctx->preset_multipliers[1], 1.5f);
  EXPECT_FLOAT_EQ(img.ctx->preset_multipliers[2], 1.0f);
}

TEST(RawScaling, PreInterpolateFoldsSecondGreenOrKeepsFourColours) {
  // kRggb4 gives the second green its own channel 3; row 1, column 0 is that second green,
  // carrying 100 + 3.
  ProcImage img(4, 4, kRggb4);
  img.mosaic([](int, int, int k) { return 100 + k; });
  pre_interpolate(img.ctx);
  // Without the four-colour option the second green is moved into channel 1 and the pattern
  // collapses to plain RGGB.
  EXPECT_EQ(img.ctx->filter_pattern, kRggb);
  EXPECT_EQ(img.at(1, 0)[1], 103);
  ProcImage four(4, 4, kRggb4);
  four.ctx->opt_four_colour = 1;
  pre_interpolate(four.ctx);
  EXPECT_EQ(four.ctx->colour_count, 4);
  EXPECT_EQ(four.ctx->filter_pattern, kRggb4);
}

TEST(RawScaling, PreInterpolateExpandsHalfSizeImage) {
  // Only 3x2 pixels are filled while width and height announce the 6x4 full size; shrink tells
  // pre_interpolate to expand.
  ProcImage img(3, 2, kRggb);  // holds the shrunk image
  img.ctx->shrink = 1;
  img.ctx->width = 6;
  img.ctx->height = 4;
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) img.ctx->image[i][k] = static_cast<uint16_t>(10 * i + k);
  pre_interpolate(img.ctx);
  EXPECT_EQ(img.ctx->shrink, 0);
  // Full-size (3,5) maps to shrunk pixel (1,2), index 1 * 3 + 2 = 5, whose blue is 10 * 5 + 2 =
  // 52; it is a blue site, so red stays 0.
  EXPECT_EQ(img.at(3, 5)[2], 10 * (1 * 3 + 2) + 2);
  EXPECT_EQ(img.at(3, 5)[0], 0);
}

TEST(RawScaling, AberrationCorrectsOnlyChannelsWithFactor) {
  ProcImage img(20, 20, 0);
  img.ctx->opt_aberration[2] = 0.5;  // blue magnified towards the centre; red untouched
  img.ctx->saturation_level = 65535;
  for (int c = 0; c < 4; ++c) img.ctx->preset_multipliers[c] = 1;
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) {
      uint16_t* p = img.at(r, c);
      // Red and blue carry the same column ramp, so any difference between them comes only from
      // resampling blue.
      p[0] = p[2] = static_cast<uint16_t>(1000 + 100 * c);
      p[1] = 500;
    }
  scale_colors(img.ctx);
  EXPECT_EQ(img.at(4, 2)[0], 1200);
  // Column 2 now samples column 10 + (2 - 10) * 0.5 = 6.
  EXPECT_EQ(img.at(4, 2)[2], 1600);
}

TEST(RawScaling, CameraMatrixFromXyz) {
  // The inverse of the XYZ-from-sRGB matrix: a camera that already sees linear sRGB.
  const double srgbFromXyz[3][3] = {{3.240479, -1.537150, -0.498535},
                                    {-0.969256, 1.875992, 0.041556},
                                    {0.055648, -0.204043, 1.057311}};
  ProcImage img(2, 2, kRggb);
  // Deriving a matrix clears raw_colour_only; with a camera that already sees sRGB, both the
  // multipliers and rgb_from_camera come out as identity.
  img.ctx->raw_colour_only = 1;
  rawd_camera_xyz_coefficients(img.ctx, srgbFromXyz);
  EXPECT_EQ(img.ctx->raw_colour_only, 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(img.ctx->preset_multipliers[i], 1.0, 1e-4);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(img.ctx->rgb_from_camera[i][j], i == j ? 1.0 : 0.0, 1e-4);
  }
}

TEST(RawWavelet, ZeroThresholdChangesNothing) {
  struct Case { int width, height; uint32_t pattern; };
  // Odd sizes, a pattern-free image and a single row exercise every edge of the transform with
  // threshold 0.
  const Case cases[] = {{33, 21, kRggb4}, {7, 5, kRggb4}, {2, 3, 0}, {40, 1, kRggb}};
  std::mt19937 rng(3);
  for (const Case& cs : cases) {
    ProcImage img(cs.width, cs.height, cs.pattern);
    img.ctx->saturation_level = 65535;
    img.ctx->opt_denoise = 0;
    for (int c = 0; c < 4; ++c) img.ctx->preset_multipliers[c] = 1;
    const size_t n = static_cast<size_t>(cs.width) * cs.height;
    for (size_t i = 0; i < n; ++i)
      for (int k = 0; k < 4; ++k) img.ctx->image[i][k] = static_cast<uint16_t>(rng() % 65536);
    // Snapshot of all four channels per pixel, compared element by element after denoising.
    std::vector<uint16_t> before(&img.ctx->image[0][0], &img.ctx->image[0][0] + n * 4);
    wavelet_denoise(img.ctx);
    std::vector<uint16_t> after(&img.ctx->image[0][0], &img.ctx->image[0][0] + n * 4);
    EXPECT_TRUE(before == after) << cs.width << "x" << cs.height;
  }
}

TEST(RawWavelet, ScalesLevelsAndSmoothsNoise) {
  ProcImage img(16, 16, kRggb4);  // the half-size image that denoising works on
  img.ctx->shrink = 1;
  // The 16x16 buffer is the half-size image of a 32x32 frame, as the shrink flag says.
  img.ctx->width = img.ctx->height = 32;
  img.ctx->saturation_level = 4095;
  img.ctx->black_level = 10;
  img.ctx->opt_denoise = 500;
  for (int c = 0; c < 4; ++c) img.ctx->preset_multipliers[c] = 1;
  std::mt19937 rng(5);
  double spreadBefore = 0, spreadAfter = 0;
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k) {
      img.ctx->image[i][k] = static_cast<uint16_t>(2000 + static_cast<int>(rng() % 41) - 20);
      spreadBefore += std::abs(img.ctx->image[i][k] - 2000);
    }
  wavelet_denoise(img.ctx);
  // Denoising scales samples and levels by 16: 4095 << 4 for white, 10 * 16 = 160 for black, and
  // 2000 becomes 32000.
  EXPECT_EQ(img.ctx->saturation_level, 4095u << 4);
  EXPECT_EQ(img.ctx->black_level, 160u);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k) spreadAfter += std::abs(img.ctx->image[i][k] - 32000);
  // Dividing by 16 brings the spread back to the original scale; smoothing must at least halve it.
  EXPECT_LT(spreadAfter / 16, spreadBefore / 2);  // values are now 16 times larger
}

// Big enough to be shared among threads, with a last band of columns narrower than the
// others: the same samples on one thread and on three, and the very samples (by digest) of
// the transform done one line at a time.
TEST(RawWavelet, LargeImageGivesTheSameSamplesOnAnyThreadCount) {
  // A fresh image for each run, so both thread counts start from identical samples.
  const auto denoise = [](int threads) {
    ProcImage img(301, 230, kRggb);
    img.ctx->saturation_level = 4095;
    img.ctx->opt_denoise = 100;
    for (int c = 0; c < 4; ++c) img.ctx->preset_multipliers[c] = 1;
    img.mosaic([](int r, int c, int) { return 1000 + (r * 37 + c * 91 + (r * c) % 17 * 13) % 2000; });
    // The global OpenMP thread count is restored so later tests are not affected by this one.
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    wavelet_denoise(img.ctx);
    omp_set_num_threads(before);
    const uint16_t* first = &img.ctx->image[0][0];
    return std::vector<uint16_t>(first, first + 301 * 230 * 4);
  };
  const std::vector<uint16_t> one = denoise(1);
  EXPECT_TRUE(one == denoise(3));
  uint64_t digest = 1469598103934665603ull;  // FNV-1a over the 16-bit samples
  for (const uint16_t v : one) digest = (digest ^ v) * 1099511628211ull;
  // Pins the exact output of the single-thread run; any change to the transform's arithmetic or
  // rounding changes it.
  EXPECT_EQ(digest, 0x374c7a054087e6afull);
}

TEST(RawMedian, RemovesIsolatedOutlier) {
  ProcImage img(9, 9, kRggb);
  img.ctx->opt_median_passes = 1;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      uint16_t* p = img.at(r, c);
      p[0] = 1000; p[1] = 2000; p[2] = 3000;
    }
  // A bright red at the centre and a dark blue elsewhere must both return to their flat values
  // while green is untouched.
  img.at(4, 4)[0] = 9000;
  img.at(2, 6)[2] = 100;
  rawd_colour_difference_median(img.ctx);
  EXPECT_EQ(img.at(4, 4)[0], 1000);
  EXPECT_EQ(img.at(2, 6)[2], 3000);
  EXPECT_EQ(img.at(4, 4)[1], 2000);
}

TEST(RawHighlights, BlendingKeepsLightnessAndClipsChroma) {
  ProcImage img(3, 1, 0);
  const float pre[3] = {1.0f, 0.5f, 0.8f};  // clip = 32767
  for (int c = 0; c < 3; ++c) img.ctx->preset_multipliers[c] = pre[c];
  const uint16_t below[3] = {30000, 20000, 10000};
  const uint16_t grey[3] = {50000, 50000, 50000};
  const uint16_t hot[3] = {60000, 40000, 20000};
  for (int k = 0; k < 3; ++k) {
    img.at(0, 0)[k] = below[k];
    img.at(0, 1)[k] = grey[k];
    img.at(0, 2)[k] = hot[k];
  }
  // Pixel 0 lies wholly below the clip and pixel 1 is grey, so both pass through; pixel 2 has red
  // above the clip.
  rawd_highlight_blending(img.ctx);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(img.at(0, 0)[k], below[k]);
    EXPECT_EQ(img.at(0, 1)[k], grey[k]);  // no chroma: nothing to rescale
  }
  const uint16_t* p = img.at(0, 2);
  // Lightness, the channel sum 60000 + 40000 + 20000, is kept within rounding.
  EXPECT_NEAR(p[0] + p[1] + p[2], 120000, 3);
  // Chroma energy now equals that of the clipped colour (32767, 32767, 20000).
  auto chroma = [](double r, double g, double b) {
    const double a = 1.7320508 * (r - g), c = 2 * b - r - g;
    return a * a + c * c;
  };
  EXPECT_NEAR(std::sqrt(chroma(p[0], p[1], p[2])), std::sqrt(chroma(32767, 32767, 20000)), 10);
}

TEST(RawHighlights, RebuildRaisesClippedChannelFromNeighbourRatio) {
  // Modes 40 and 200 make the growth vanish (200 to exactly 0 in float): the spreading is
  // then bounded only by the map, never skipped.
  for (int mode : {3, 5, 40, 200}) {
    ProcImage img(32, 16, 0);
    img.ctx->opt_highlight = mode;
    const float pre[3] = {0.5f, 1.0f, 0.5f};  // green strongest; red and blue saturate at 16000
    for (int c = 0; c < 3; ++c) img.ctx->preset_multipliers[c] = pre[c];
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 32; ++c) {
        uint16_t* p = img.at(r, c);
        const bool left = c < 16;
        p[0] = left ? 20000 : 33000;
        p[1] = left ? 30000 : 60000;
        p[2] = left ? 20000 : 33000;
      }
    recover_highlights(img.ctx);
    EXPECT_EQ(img.at(5, 3)[0], 20000) << mode;
    EXPECT_GT(img.at(5, 20)[0], 33000) << mode;  // about 60000 * 2/3
    // First block beyond the patch: three left neighbours (weights 1, 2, 1) of ratio 2/3,
    // pulled towards 1 by the growth term.
    const double grow = std::pow(2.0f, static_cast<float>(4 - mode));
    EXPECT_NEAR(img.at(5, 17)[0], 60000 * (4 * (2 / 3.0) + grow) / (4 + grow), 2) << mode;
    // Green is the strongest channel and is never rebuilt.
    EXPECT_EQ(img.at(5, 20)[1], 60000) << mode;
  }
}

TEST(RawHighlights, ZeroMultipliersDoNotDivideByZero) {
  ProcImage img(8, 8, 0);
  img.ctx->opt_highlight = 4;
  img.ctx->preset_multipliers[1] = 1;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) img.at(r, c)[0] = img.at(r, c)[1] = 40000;
  recover_highlights(img.ctx);  // red and blue have no saturation level: left alone
  EXPECT_EQ(img.at(3, 3)[0], 40000);
  rawd_highlight_blending(img.ctx);  // clip level 0: everything loses its chroma
  // (40000, 40000, 0) with no chroma left becomes its mean, 80000 / 3, which truncates to 26666 in
  // each channel.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(img.at(3, 3)[k], 26666);
}

}  // namespace
