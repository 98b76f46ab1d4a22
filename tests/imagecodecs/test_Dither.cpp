// Dithering to black and white.
#include <gtest/gtest.h>

#include "tests/imagecodecs/PixelOpsFixtures.h"

namespace {

// This is an 8 x 8 ordered-dither matrix holding 0..63. The Bayer8x8Levels test indexes it as [x %
// 8][y % 8].
const int kM8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                       {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                       {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                       {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
// This is a 4 x 4 matrix holding 0..15, indexed as [y % 4][x % 4] by the Ordered4x4Levels test.
const int kM4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Summing the 1-bit indices counts the white pixels, because index 1 is white, as the palette
// check in WhiteCount's callers confirms.
int WhiteCount(const CxRaster& image) {
  int n = 0;
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) n += image.GetPixelIndex(x, y);
  }
  return n;
}

}  // namespace

// An image that is already 1 bit succeeds and is left unchanged, while an image never created
// fails.
TEST(DitherToBW, OneBitUnchangedAndEmptyFails) {
  CxRaster image;
  MakeIndexImage(image, 9, 4, 1, [](LONG x, LONG y) { return static_cast<BYTE>((x * y) & 1); });
  CxRaster before(image);
  EXPECT_TRUE(image.DitherToBW(0));
  EXPECT_TRUE(SameColours(image, before));
  CxRaster empty;
  EXPECT_FALSE(empty.DitherToBW(0));
}

TEST(DitherToBW, WhiteAndBlackStayForEveryMethod) {
  // For methods 0 through 10, pure white stays all white and pure black stays all black. Both grey
  // and RGB sources are used, and the result is 1 bit with palette entry 0 black and entry 1
  // white.
  for (DWORD method = 0; method <= 10; ++method) {
    CxRaster white, black;
    MakeGreyImage(white, 17, 9, [](LONG, LONG) { return 255; });
    MakeFlatRgb(black, 17, 9, RgbQuad(0, 0, 0));
    ASSERT_TRUE(white.DitherToBW(method));
    ASSERT_TRUE(black.DitherToBW(method));
    ASSERT_EQ(white.GetBpp(), 1);
    EXPECT_EQ(WhiteCount(white), 17 * 9) << method;
    EXPECT_EQ(WhiteCount(black), 0) << method;
    EXPECT_TRUE(SameColour(white.GetPaletteColor(1), RgbQuad(255, 255, 255)));
    EXPECT_TRUE(SameColour(white.GetPaletteColor(0), RgbQuad(0, 0, 0)));
  }
}

TEST(DitherToBW, MeanGreyIsKept) {
  // Method 10 is left out here. For the others the white share must track the grey level: for
  // level 128, about 128 / 255 of the 4096 pixels, roughly 2056, should be white.
  for (DWORD method = 0; method <= 9; ++method) {
    for (int level : {64, 128, 192}) {
      CxRaster image;
      MakeGreyImage(image, 64, 64, [level](LONG, LONG) { return level; });
      ASSERT_TRUE(image.DitherToBW(method));
      const double mean = 255.0 * WhiteCount(image) / (64.0 * 64.0);
      EXPECT_NEAR(mean, level, 20.0) << "method " << method << " level " << level;
    }
  }
}

TEST(DitherToBW, UnknownMethodActsAsFloydSteinberg) {
  CxRaster a, b;
  MakeRgbImage(a, 13, 11, Pattern);
  MakeRgbImage(b, 13, 11, Pattern);
  // Method 12 has no case of its own and must give exactly the output of method 0.
  ASSERT_TRUE(a.DitherToBW(12));
  ASSERT_TRUE(b.DitherToBW(0));
  EXPECT_TRUE(SameColours(a, b));
}

// Grey level 3 gives no white pixels, while level 4 lights only the cells whose matrix value is 0
// or 1. That is 2 of every 64 cells, so 8 white pixels over the 16 x 16 image.
TEST(DitherToBW, Bayer8x8Levels) {
  CxRaster three, four;
  MakeGreyImage(three, 16, 16, [](LONG, LONG) { return 3; });
  MakeGreyImage(four, 16, 16, [](LONG, LONG) { return 4; });
  ASSERT_TRUE(three.DitherToBW(8));
  ASSERT_TRUE(four.DitherToBW(8));
  EXPECT_EQ(WhiteCount(three), 0);
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) EXPECT_EQ(four.GetPixelIndex(x, y), kM8[x % 8][y % 8] <= 1 ? 1 : 0);
  }
}

TEST(DitherToBW, Ordered4x4Levels) {
  CxRaster full, half;
  MakeGreyImage(full, 8, 8, [](LONG, LONG) { return 255; });
  MakeGreyImage(half, 8, 8, [](LONG, LONG) { return 128; });
  // Level 255 lights all 64 pixels. Level 128 lights the cells where kM4 is below 8, which is 8 of
  // each 16, giving half white.
  ASSERT_TRUE(full.DitherToBW(1));
  ASSERT_TRUE(half.DitherToBW(1));
  EXPECT_EQ(WhiteCount(full), 64);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(half.GetPixelIndex(x, y), kM4[y % 4][x % 4] < 8 ? 1 : 0);
  }
}

TEST(DitherToBW, BayerMatrixOnByteScale) {
  CxRaster image;
  MakeGreyImage(image, 4, 4, [](LONG, LONG) { return 100; });
  ASSERT_TRUE(image.DitherToBW(7));
  // Method 7 compares the byte value against the matrix scaled to 0..240 using a strict
  // greater-than. For 100, the entries 0, 16, 32, 48, 64, 80 and 96 lie below it, so 7 of the 16
  // pixels are white.
  const int m[4][4] = {{0, 192, 48, 240}, {128, 64, 176, 112}, {32, 224, 16, 208}, {160, 96, 144, 80}};
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, y), 100 > m[y][x] ? 1 : 0) << x << "," << y;
  }
}

TEST(DitherToBW, CancelBeforeFirstRowGivesBlack) {
  CxRaster image;
  MakeGreyImage(image, 5, 5, [](LONG, LONG) { return 255; });
  // With cancel set before the call, DitherToBW still succeeds and yields 1 bit, but every pixel
  // stays black, so no row was processed.
  image.SetCancel(1);
  ASSERT_TRUE(image.DitherToBW(0));
  EXPECT_EQ(image.GetBpp(), 1);
  EXPECT_EQ(WhiteCount(image), 0);
}
