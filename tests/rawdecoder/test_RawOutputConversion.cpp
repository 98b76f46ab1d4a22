/*
 * Exercises the output stage on small OutImage fixtures. It covers the tone-curve parameters, the
 * 16-bit to 8-bit table built from the histogram, and conversion to an RGB space with its
 * histogram and generated ICC profile. It also covers the index that maps output positions to
 * source pixels under each flip, the diagonal Fuji rotation and aspect-ratio stretching. The
 * histogram groups 16-bit levels in bins of eight, so level v counts in bin v >> 3 and 0x2000 bins
 * cover the whole range. The tone-table tests express the white point in those bin units.
 */
#include "tests/rawdecoder/RawOutputFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// Reads a 32-bit big-endian value at a byte offset into the generated profile, which is the byte
// order ICC profiles use.
uint32_t BigEndianWord(const rawd_context* ctx, uint32_t byte) {
  const auto* b = reinterpret_cast<const unsigned char*>(ctx->output_profile) + byte;
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

TEST(RawToneCurve, DefaultParametersMatchTheStandardCurve) {
  // g[0] is the power and g[1] the slope of the linear part; the call derives g[2], g[3] and g[4]
  // from them in place.
  double g[5] = {0.45, 4.5, 0, 0, 0};
  rawd_tone_curve_parameters(g);
  EXPECT_NEAR(g[2], 0.018054, 1e-6);
  EXPECT_NEAR(g[3], 0.099297, 1e-6);
  EXPECT_NEAR(g[4], 0.517181, 1e-6);
  // The two segments meet at the knee.
  EXPECT_NEAR(g[2] * g[1], std::pow(g[2], g[0]) * (1 + g[3]) - g[3], 1e-6);
  // The full curve maps 1.0 onto 1.0.
  EXPECT_NEAR(rawd_tone_curve_value(g, 1.0), 1.0, 1e-9);
}

// One combination of the three settings that shape the tone table.
struct TableCase {
  int applyGamma;
  float brightness;
  int noAutoBright;
};

class RawToneTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(RawToneTable, IsMonotonicFromBlackToFullWhite) {
  OutImage img(4, 4);
  img.ctx->apply_gamma = GetParam().applyGamma;
  img.ctx->opt_brightness = GetParam().brightness;
  img.ctx->opt_no_auto_bright = GetParam().noAutoBright;
  rawd_tone_curve_parameters(img.ctx->opt_gamma);
  // One occupied bin gives the automatic white point something to find.
  img.ctx->histogram[1][1000] = 16;
  // One entry per 16-bit level.
  std::vector<unsigned char> table(0x10000);
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[0xFFFF], 255);
  // ASSERT stops at the first drop, so a single failure does not flood the log.
  for (int i = 1; i < 0x10000; ++i) ASSERT_LE(table[i - 1], table[i]) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(Curves, RawToneTable,
                         ::testing::Values(TableCase{1, 1.0f, 0}, TableCase{0, 1.0f, 0}, TableCase{1, 2.5f, 0},
                                           TableCase{1, 1.0f, 1}, TableCase{0, 3.0f, 1}));

TEST(RawToneTable, EmptyHistogramPutsWhiteAtLevel32) {
  OutImage img(4, 4);
  img.ctx->apply_gamma = 0;
  std::vector<unsigned char> table(0x10000);
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[100], 100);  // white 32 x 8 = 256
  // Level 255 scales to 255 under white 256. With brightness 2 the linear table doubles, so level
  // 100 maps to 200.
  EXPECT_EQ(table[255], 255);
  img.ctx->opt_brightness = 2;
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[100], 200);
}

TEST(RawToneTable, NoColoursOrZeroBrightnessNeverDividesByZero) {
  OutImage img(4, 4);
  img.ctx->apply_gamma = 0;
  img.ctx->colour_count = 0;
  std::vector<unsigned char> table(0x10000);
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[100], 100);  // same as an empty histogram
  img.ctx->colour_count = 3;
  // Zero and negative brightness are expected to flatten the table to 0 at full white, with or
  // without gamma, rather than divide by zero.
  img.ctx->opt_brightness = 0;
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[0xFFFF], 0);
  img.ctx->opt_brightness = -1;
  img.ctx->apply_gamma = 1;
  rawd_tone_curve_parameters(img.ctx->opt_gamma);
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[0xFFFF], 0);
}

TEST(RawToneTable, NoAutoBrightUsesTheTopLevel) {
  OutImage img(4, 4);
  img.ctx->apply_gamma = 0;
  img.ctx->opt_no_auto_bright = 1;
  img.ctx->histogram[0][100] = 16;
  std::vector<unsigned char> table(0x10000);
  // With automatic brightness off, the filled bin is ignored. Level 32764 is half of 65528, hence
  // 128.
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[8191 * 4], 128);  // white 8191 x 8
}

TEST(RawToneTable, LargestFrameCountsItsPercentileWithoutOverflow) {
  // 65535 x 65535 pixels: the pixel count exceeds an int, the 1 % limit does not.
  OutImage img(1, 1);
  // Only the size fields grow; the pixel buffer stays 1 by 1.
  img.ctx->width = img.ctx->height = 65535;
  img.ctx->apply_gamma = 0;
  // 65535 x 65535 = 4294836225 pixels, so 1 % is about 42948362. The expected white at bin 5000
  // means bin 7000's 40000000 alone stays under that limit. That gives white 5000 x 8 = 40000, so
  // level 20000 maps to 128.
  img.ctx->histogram[0][5000] = 50000000;  // more than 1 % of the frame
  img.ctx->histogram[0][7000] = 40000000;  // less than 1 % of the frame
  std::vector<unsigned char> table(0x10000);
  rawd_histogram_white_gamma(img.ctx, table.data());
  EXPECT_EQ(table[20000], 128);  // white = 5000 x 8
}

TEST(RawColourConversion, GreyPatchStaysGreyInEveryRgbSpace) {
  for (int space = 1; space <= 4; ++space) {
    OutImage img(5, 3);
    img.ctx->opt_colour_space = space;
    // Three equal channels and an empty fourth form a neutral patch.
    img.fill([](int, int, int k) { return k < 3 ? 30000 : 0; });
    convert_to_rgb(img.ctx);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) {
        const uint16_t* p = img.at(r, c);
        EXPECT_NEAR(p[0], 30000, 2) << "space " << space;
        // Neutral input must come out with equal channels in each space, within rounding.
        EXPECT_NEAR(p[1], p[0], 1) << "space " << space;
        EXPECT_NEAR(p[2], p[0], 1) << "space " << space;
      }
    int counted = 0;
    // Each of the 15 pixels is counted exactly once in channel 1's histogram.
    for (int level = 0; level < 0x2000; ++level) counted += img.ctx->histogram[1][level];
    EXPECT_EQ(counted, 15);
    ASSERT_NE(img.ctx->output_profile, nullptr);
  }
}

TEST(RawColourConversion, ResultsAreClippedNotWrapped) {
  OutImage img(2, 1);
  // Scaling channel 0 by 4 gives 160000 and negating channel 1 gives -40000. These must clip to
  // 65535 and 0 instead of wrapping, while channel 2 keeps 40000.
  img.ctx->rgb_from_camera[0][0] = 4;
  img.ctx->rgb_from_camera[1][1] = -1;
  img.fill([](int, int, int) { return 40000; });
  convert_to_rgb(img.ctx);
  EXPECT_EQ(img.at(0, 0)[0], 65535);
  EXPECT_EQ(img.at(0, 0)[1], 0);
  EXPECT_EQ(img.at(0, 0)[2], 40000);
  // Both pixels fall into the top bin of channel 0, 65535 >> 3.
  EXPECT_EQ(img.ctx->histogram[0][65535 >> 3], 2);
}

TEST(RawColourConversion, RawSpaceAndOneColourKeepSamplesAndBuildNoProfile) {
  for (int variant = 0; variant < 3; ++variant) {
    OutImage img(3, 3, variant == 2 ? 1 : 3);
    // The variants are space 0 and space 6 with three colours, and space 1 with one colour.
    img.ctx->opt_colour_space = variant == 0 ? 0 : (variant == 1 ? 6 : 1);
    // A non-identity entry that would change the samples if the matrix were applied.
    img.ctx->rgb_from_camera[0][0] = 2;
    img.fill([](int r, int c, int k) { return 1000 * r + 100 * c + k; });
    convert_to_rgb(img.ctx);
    EXPECT_EQ(img.ctx->output_profile, nullptr);
    // Pixel (2,1) channel 0 is 1000 x 2 + 100 x 1 + 0 = 2100, unchanged.
    EXPECT_EQ(img.at(2, 1)[0], 2100);
    EXPECT_EQ(img.ctx->histogram[0][2100 >> 3], 1);
  }
}

TEST(RawColourConversion, ProfileLayoutAndCurveGamma) {
  for (int bits : {8, 16}) {
    OutImage img(2, 2, 4);
    img.ctx->opt_output_bits = bits;
    img.ctx->opt_colour_space = 2;
    convert_to_rgb(img.ctx);
    ASSERT_NE(img.ctx->output_profile, nullptr);
    // A 476-byte profile with the "acsp" signature at 36 and a tag count of 10 at 128.
    EXPECT_EQ(rawd_output_profile_size(img.ctx), 476u);
    EXPECT_EQ(BigEndianWord(img.ctx, 36), 0x61637370u);  // "acsp"
    EXPECT_EQ(BigEndianWord(img.ctx, 128), 10u);
    const uint32_t expectedOffsets[10] = {252, 288, 328, 348, 368, 384, 400, 416, 436, 456};
    // Each 12-byte tag entry starts at 132 + 12t; its second word, at 136 + 12t, is the offset of
    // that tag's data.
    for (int t = 0; t < 10; ++t) EXPECT_EQ(BigEndianWord(img.ctx, 128 + 8 + 12 * t), expectedOffsets[t]);
    EXPECT_EQ(BigEndianWord(img.ctx, 368), 0x63757276u);  // "curv"
    // The curve value sits in the top 16 bits as 8.8 fixed point: 256 (1.0) for 16-bit output and
    // 495, about 1.93, for 8-bit output.
    EXPECT_EQ(BigEndianWord(img.ctx, 368 + 12), bits == 8 ? 495u << 16 : 0x1000000u);
    const char* text = reinterpret_cast<const char*>(img.ctx->output_profile);
    // Text data begins 8 bytes into the tag at 252.
    EXPECT_STREQ(text + 260, "auto-generated by vuvud");
    EXPECT_STREQ(text + 300, "Adobe RGB (1998)");
    // The description tag at 288 stores its length at 296. Its 16 characters plus the terminating
    // zero make 17, and the text follows at 300.
    EXPECT_EQ(BigEndianWord(img.ctx, 296), 17u);
    EXPECT_EQ(img.ctx->colour_count, 3);  // four colours become three in an RGB space
    // The colorants of all three primaries add up to the D50 white.
    double y = 0;
    // Each colorant tag at 416 + 20j holds signed 16.16 values; adding 12 skips the type, the
    // reserved word and X to reach Y.
    for (int j = 0; j < 3; ++j) y += static_cast<int32_t>(BigEndianWord(img.ctx, 416 + 20 * j + 12)) / 65536.0;
    EXPECT_NEAR(y, 1.0, 1e-3);
  }
}

TEST(RawColourConversion, XyzProfileUsesTheConnectionSpace) {
  OutImage img(1, 1);
  img.ctx->opt_colour_space = 5;
  convert_to_rgb(img.ctx);
  convert_to_rgb(img.ctx);  // a second conversion replaces the profile (the leak check sees it)
  // Byte 16 of the header holds the profile's colour-space signature.
  EXPECT_EQ(BigEndianWord(img.ctx, 16), 0x58595A20u);
}

TEST(RawColourConversion, DocumentModeTakesTheFilterColour) {
  OutImage img(2, 2);
  img.ctx->opt_document = 1;
  img.ctx->filter_pattern = 0x94949494u;  // RGGB
  // Channel k holds 100 (k + 1), so each output value names the channel that was picked.
  img.fill([](int, int, int k) { return 100 * (k + 1); });
  convert_to_rgb(img.ctx);
  // Under this pattern, (0,0) takes channel 0, (0,1) takes channel 1 and (1,1) takes channel 2.
  EXPECT_EQ(img.at(0, 0)[0], 100);
  EXPECT_EQ(img.at(0, 1)[0], 200);
  EXPECT_EQ(img.at(1, 1)[0], 300);
  EXPECT_EQ(img.ctx->colour_count, 1);
}

// Walks the output like the image writer and checks that every pixel is visited once.
TEST(RawFlippedIndex, EveryOrientationVisitsEachPixelOnceForOddSizes) {
  const int h = 3, w = 5;
  for (int flip = 0; flip < 8; ++flip) {
    OutImage img(w, h);
    img.ctx->flip = flip;
    int outH = h, outW = w;
    // Flips with bit 4 set swap the output's width and height.
    if (flip & 4) std::swap(outH, outW);
    // The index is computed for output positions, so width is set to the output width before
    // calling it.
    img.ctx->width = static_cast<uint16_t>(outW);
    int offset = rawd_flipped_pixel_index(img.ctx, 0, 0);
    const int colStep = rawd_flipped_pixel_index(img.ctx, 0, 1) - offset;
    // Mimics the writer, which steps a fixed amount per column and, at each row end, jumps from
    // the index one past the row to the next row's start.
    const int rowStep = rawd_flipped_pixel_index(img.ctx, 1, 0) - rawd_flipped_pixel_index(img.ctx, 0, outW);
    std::set<int> seen;
    for (int r = 0; r < outH; ++r, offset += rowStep)
      for (int c = 0; c < outW; ++c, offset += colStep) {
        ASSERT_GE(offset, 0);
        ASSERT_LT(offset, h * w);
        seen.insert(offset);
      }
    EXPECT_EQ(seen.size(), static_cast<size_t>(h * w)) << "flip " << flip;
  }
  OutImage img(w, h);
  img.ctx->flip = 3;  // half turn
  // A half turn starts at the last source pixel, 3 x 5 - 1 = 14.
  EXPECT_EQ(rawd_flipped_pixel_index(img.ctx, 0, 0), h * w - 1);
  img.ctx->flip = 6;  // quarter turn clockwise: first output row is the first source column, bottom up
  // (h - 1) x w = 10 is the first pixel of the last source row.
  EXPECT_EQ(rawd_flipped_pixel_index(img.ctx, 0, 0), (h - 1) * w);
}

struct RotateCase {
  // The source size and the value stored in fuji_diagonal_width.
  int width, height, diagonal;
};

class RawFujiRotate : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RawFujiRotate, OddSizesRotateInsideTheSource) {
  const RotateCase rc = GetParam();
  OutImage img(rc.width, rc.height);
  img.ctx->fuji_diagonal_width = static_cast<uint16_t>(rc.diagonal);
  img.fill([](int, int, int k) { return 1000 + k; });
  fuji_rotate(img.ctx);
  // The expected size repeats the rotation's arithmetic. For {7, 9, 4}, diagonal 3 gives wide
  // int(3 / 0.7071) = 4 and high int(6 / 0.7071) = 8.
  const int diagonal = rc.diagonal - 1;
  const int wide = static_cast<int>(diagonal / std::sqrt(0.5));
  const int high = static_cast<int>((rc.height - diagonal) / std::sqrt(0.5));
  EXPECT_EQ(img.ctx->fuji_diagonal_width, 0);
  // When either side comes out zero, as for {9, 1, 1} or {5, 5, 6}, the image keeps its size.
  // fuji_diagonal_width is cleared in every case.
  if (wide <= 0 || high <= 0) {
    EXPECT_EQ(img.ctx->width, rc.width);
    EXPECT_EQ(img.ctx->height, rc.height);
    return;
  }
  EXPECT_EQ(img.ctx->width, wide);
  EXPECT_EQ(img.ctx->height, high);
  // Every pixel is either untouched (black) or interpolated from the constant source.
  int filled = 0;
  for (int r = 0; r < high; ++r)
    for (int c = 0; c < wide; ++c) {
      const uint16_t v = img.at(r, c)[2];
      // Pixels the rotation left black are skipped.
      if (v == 0) continue;
      ++filled;
      EXPECT_NEAR(v, 1002, 1);
    }
  // Smaller sources may yield no interpolated pixel at all, so only these must fill some.
  if (rc.width >= 5 && rc.height >= 5) {
    EXPECT_GT(filled, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawFujiRotate,
                         ::testing::Values(RotateCase{7, 9, 4}, RotateCase{9, 7, 5}, RotateCase{1, 9, 3},
                                           RotateCase{9, 1, 1}, RotateCase{5, 5, 6}, RotateCase{3, 11, 3},
                                           RotateCase{2, 2, 2}));

struct StretchCase {
  int width, height;
  double aspect;
  int newWidth, newHeight;
};

class RawStretch : public ::testing::TestWithParam<StretchCase> {};

// The table shows width growing when the aspect is above 1 and height growing when it is below 1.
// Channel 3 must stay 503 everywhere.
TEST_P(RawStretch, OddSizesGetTheExpectedShapeAndKeepFlatAreasFlat) {
  const StretchCase sc = GetParam();
  OutImage img(sc.width, sc.height);
  img.ctx->pixel_aspect = sc.aspect;
  img.fill([](int, int, int k) { return 500 + k; });
  stretch(img.ctx);
  ASSERT_EQ(img.ctx->width, sc.newWidth);
  ASSERT_EQ(img.ctx->height, sc.newHeight);
  for (int r = 0; r < sc.newHeight; ++r)
    for (int c = 0; c < sc.newWidth; ++c) ASSERT_EQ(img.at(r, c)[3], 503);
}

// 5 x 1.5 = 7.5 becomes 8 and 1 / 0.3 = 3.33 becomes 3. Aspects of 1, zero, negative, NaN and
// infinity leave the size unchanged.
INSTANTIATE_TEST_SUITE_P(Aspects, RawStretch,
                         ::testing::Values(StretchCase{3, 5, 0.5, 3, 10}, StretchCase{5, 3, 2.0, 10, 3},
                                           StretchCase{5, 1, 1.5, 8, 1}, StretchCase{1, 1, 0.3, 1, 3},
                                           StretchCase{3, 3, 1.0, 3, 3}, StretchCase{3, 3, 0.0, 3, 3},
                                           StretchCase{3, 3, -2.0, 3, 3}, StretchCase{3, 3, NAN, 3, 3},
                                           StretchCase{3, 3, INFINITY, 3, 3}));

TEST(RawStretch, ResultLargerThanTheSizeFieldsIsCutAtTheirRange) {
  OutImage img(1, 40000);
  img.ctx->pixel_aspect = 0.5;
  // Each row holds its own index, so the output rows show which source row they came from.
  img.fill([](int r, int, int) { return r; });
  stretch(img.ctx);
  // 40000 / 0.5 = 80000 exceeds the 16-bit size fields and is cut to 65535.
  ASSERT_EQ(img.ctx->height, 65535);
  EXPECT_EQ(img.ctx->image_height, 65535);
  // Output row 65534 maps to source row 65534 x 0.5 = 32767.
  EXPECT_EQ(img.at(65534, 0)[0], 32767);
}

TEST(RawStretch, RowsBlendBetweenNeighbours) {
  OutImage img(1, 2);
  img.ctx->pixel_aspect = 0.5;
  img.fill([](int r, int, int) { return r == 0 ? 100 : 300; });
  stretch(img.ctx);
  ASSERT_EQ(img.ctx->height, 4);
  EXPECT_EQ(img.at(0, 0)[0], 100);
  // Row 1 sits halfway between source rows 0 and 1, giving (100 + 300) / 2 = 200.
  EXPECT_EQ(img.at(1, 0)[0], 200);
  EXPECT_EQ(img.at(2, 0)[0], 300);
  EXPECT_EQ(img.at(3, 0)[0], 300);  // the last row repeats at the edge
}

}  // namespace
