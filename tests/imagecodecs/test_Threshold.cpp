// Thresholds: fixed level, level image, band replacement, histogram levels and the local
// adaptive threshold.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imagecodecs/PixelOpsFixtures.h"

// Pixel x of the ramp has grey level x, so every level from 0 to 255 is tried once: 129 to 255 get
// index 1 and 0 to 128 get index 0, so the level itself falls on the black side of a
// black-then-white 1-bit palette.
TEST(Threshold, LevelSplitsAboveFromAtOrBelow) {
  CxRaster image;
  MakeGreyImage(image, 256, 1, [](LONG x, LONG) { return x; });
  ASSERT_TRUE(image.Threshold(128));
  ASSERT_EQ(image.GetBpp(), 1);
  for (LONG x = 0; x < 256; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), x > 128 ? 1 : 0) << x;
  EXPECT_TRUE(SameColour(image.GetPaletteColor(0), RgbQuad(0, 0, 0)));
  EXPECT_TRUE(SameColour(image.GetPaletteColor(1), RgbQuad(255, 255, 255)));
}

TEST(Threshold, ColourImageUsesGreyLevel) {
  CxRaster image;
  // Pure green has grey level 149, pure blue 29.
  MakeRgbImage(image, 2, 1, [](LONG x, LONG) { return x == 0 ? RgbQuad(0, 255, 0) : RgbQuad(0, 0, 255); });
  // Green's red and blue are zero, so it lands above 100 only because its grey level is compared
  // rather than one channel.
  ASSERT_TRUE(image.Threshold(100));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
}

TEST(Threshold, OneBitImageIsLeftAlone) {
  CxRaster image;
  MakeIndexImage(image, 9, 3, 1, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) & 1); });
  CxRaster before(image);
  // The casts pick the two overloads, a BYTE level and a level image (here null); on a 1-bit image
  // both return true and change no colour.
  EXPECT_TRUE(image.Threshold(BYTE{10}));
  EXPECT_TRUE(image.Threshold(static_cast<CxRaster*>(nullptr)));
  EXPECT_TRUE(SameColours(image, before));
}

TEST(Threshold, EmptyImageFails) {
  CxRaster image;
  // An image never created fails each bool threshold, while OptimalThreshold gives 0, not the -1
  // it gives a colour image or a bad box or mask.
  EXPECT_FALSE(image.Threshold(BYTE{1}));
  EXPECT_FALSE(image.ThresholdBand(1, false, RgbQuad(1, 2, 3), false));
  EXPECT_EQ(image.OptimalThreshold(), 0);
  EXPECT_FALSE(image.AdaptiveThreshold());
}

TEST(Threshold, LevelImagePerPixel) {
  CxRaster image, levels;
  MakeGreyImage(image, 4, 2, [](LONG, LONG) { return 100; });
  MakeGreyImage(levels, 4, 2, [](LONG x, LONG) { return x < 2 ? 50 : 150; });
  // Each pixel meets the level at its own place: 100 is above 50 in columns 0 and 1 (index 1) and
  // not above 150 in columns 2 and 3 (index 0).
  ASSERT_TRUE(image.Threshold(&levels));
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, 1), x < 2 ? 1 : 0);
}

TEST(Threshold, LevelImageOfWrongSizeIsRefused) {
  CxRaster image, levels;
  MakeGreyImage(image, 4, 2, [](LONG, LONG) { return 100; });
  MakeGreyImage(levels, 3, 2, [](LONG, LONG) { return 0; });
  // The narrower level image is refused before any conversion, so the image keeps its 8 bits.
  EXPECT_FALSE(image.Threshold(&levels));
  EXPECT_STREQ(image.GetLastErrorText(), "invalid ThresholdMask");
  EXPECT_EQ(image.GetBpp(), 8);
}

TEST(Threshold, BandPaintsBelowOrAbove) {
  CxRaster below, above;
  MakeGreyImage(below, 4, 1, [](LONG x, LONG) { return x * 60; });  // 0 60 120 180
  MakeRgbImage(above, 4, 1, [](LONG x, LONG) { const BYTE v = static_cast<BYTE>(x * 60); return RgbQuad(v, v, v); });
  const RGBQUAD red = RgbQuad(255, 0, 0);
  // With true, pixels at or above 120 are painted, so 120 itself turns red at x = 2; with false
  // only pixels below 120 are painted, so 0 and 60 become index 0 and 120 stays.
  ASSERT_TRUE(above.ThresholdBand(120, true, red, false));
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(SameColour(above.GetPixelColor(x, 0), red), x >= 2) << x;
  ASSERT_TRUE(below.ThresholdBand(120, false, RgbQuad(0, 0, 0), false));
  EXPECT_EQ(below.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(below.GetPixelIndex(1, 0), 0);
  EXPECT_EQ(below.GetPixelIndex(2, 0), 120);
}

TEST(Threshold, BandWithLevelZeroBelowChangesNothing) {
  CxRaster image;
  MakeRgbImage(image, 5, 4, Pattern);
  CxRaster before(image);
  // No pixel lies strictly below level 0, so nothing is painted.
  ASSERT_TRUE(image.ThresholdBand(0, false, RgbQuad(1, 2, 3), false));
  EXPECT_TRUE(SameColours(image, before));
}

TEST(Threshold, BandHonoursSelection) {
  CxRaster image;
  MakeFlatRgb(image, 6, 6, RgbQuad(200, 200, 200));
  // The square's corners (1, 1) and (2, 2) are inclusive; every pixel is 200, at or above 100, yet
  // only the four selected ones turn black.
  ASSERT_TRUE(image.SelectionAddRect(1, 1, 2, 2, 255));
  ASSERT_TRUE(image.ThresholdBand(100, true, RgbQuad(0, 0, 0), false));
  for (LONG y = 0; y < 6; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(image.GetPixelColor(x, y).rgbRed, inside ? 0 : 200) << x << "," << y;
    }
  }
}

TEST(OptimalThreshold, SingleLevelGivesOneBelow) {
  const int levels[] = {0, 1, 77, 255};
  for (int v : levels) {
    CxRaster image;
    MakeGreyImage(image, 5, 5, [v](LONG, LONG) { return v; });
    // A uniform level v gives v - 1, clamped to 0 at v = 0; under Threshold's strict test, v - 1
    // puts every pixel of level v on the white side.
    EXPECT_EQ(image.OptimalThreshold(0), v > 0 ? v - 1 : 0) << v;
  }
}

TEST(OptimalThreshold, TwoClustersSplitBetween) {
  CxRaster image;
  MakeGreyImage(image, 20, 10, [](LONG x, LONG) { return x < 10 ? 40 + x % 3 : 200 + x % 3; });
  for (int method = 0; method <= 4; ++method) {
    // Each method must land between the clusters: at least 42 keeps 40 to 42 at or below it, under
    // 200 keeps 200 to 202 above.
    const int t = image.OptimalThreshold(method);
    EXPECT_GE(t, 42) << method;
    EXPECT_LT(t, 200) << method;
  }
}

TEST(OptimalThreshold, RefusesColourAndBadMask) {
  CxRaster colour;
  MakeRgbImage(colour, 3, 3, Pattern);
  EXPECT_EQ(colour.OptimalThreshold(), -1);
  EXPECT_STREQ(colour.GetLastErrorText(), "OptimalThreshold works only on 8 bit images");
  CxRaster grey, mask;
  MakeGreyImage(grey, 3, 3, [](LONG x, LONG) { return x * 50; });
  MakeGreyImage(mask, 2, 3, [](LONG, LONG) { return 1; });
  EXPECT_EQ(grey.OptimalThreshold(0, nullptr, &mask), -1);
  EXPECT_STREQ(grey.GetLastErrorText(), "OptimalThreshold invalid ContrastMask");
}

TEST(OptimalThreshold, BoxAndMaskLimitTheHistogram) {
  CxRaster image, mask;
  MakeGreyImage(image, 8, 8, [](LONG x, LONG) { return x < 4 ? 10 : 90; });
  // RECT is left, top, right, bottom: this box spans columns 0 to 3, all level 10, giving 9; a box
  // wholly outside gives -1, and a mask passing only columns 4 to 7 leaves level 90 and gives 89.
  RECT left{0, 8, 4, 0};
  EXPECT_EQ(image.OptimalThreshold(0, &left), 9);
  RECT outside{20, 30, 30, 20};
  EXPECT_EQ(image.OptimalThreshold(0, &outside), -1);
  MakeGreyImage(mask, 8, 8, [](LONG x, LONG) { return x >= 4 ? 255 : 0; });
  EXPECT_EQ(image.OptimalThreshold(0, nullptr, &mask), 89);
}

// Masks of 1 and 4 bits with a grey-ramp palette are read by their depth: the mask picks the
// odd columns, so the even columns' level never counts (reading the packed rows as bytes would
// run past them).
TEST(OptimalThreshold, PackedGreyMasksSelectByDepth) {
  CxRaster wide;
  // The 8-bit mask passing the odd columns gives the reference result.
  MakeGreyImage(wide, 40, 8, [](LONG x, LONG) { return x % 2 ? 255 : 0; });
  for (const DWORD bpp : {1u, 4u}) {
    CxRaster image, mask;
    MakeGreyImage(image, 40, 8, [](LONG x, LONG) { return x % 2 == 0 ? 200 : (x < 20 ? 10 : 90); });
    // Odd columns take the top index, 1 for 1 bit and 15 for 4 bits.
    MakeIndexImage(mask, 40, 8, bpp, [bpp](LONG x, LONG) { return static_cast<BYTE>(x % 2 ? (1u << bpp) - 1 : 0); });
    // The grey-scale test wants entry i to be (i, i, i).
    for (DWORD i = 0; i < (1u << bpp); ++i) mask.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
    ASSERT_TRUE(mask.IsGrayScale()) << bpp;
    for (int method = 0; method <= 4; ++method) {
      // The odd columns hold only 10 and 90.
      const int expected = image.OptimalThreshold(method, nullptr, &wide);
      EXPECT_LT(expected, 90);
      EXPECT_EQ(image.OptimalThreshold(method, nullptr, &mask), expected) << bpp << " " << method;
    }
    CxRaster adaptive(image);
    ASSERT_TRUE(adaptive.AdaptiveThreshold(0, 8, &mask, 0, 0.0f)) << bpp;
    EXPECT_EQ(adaptive.GetBpp(), 1);
    EXPECT_EQ(adaptive.GetPixelIndex(0, 0), 1);  // 200 lies above every masked level
  }
}

TEST(AdaptiveThreshold, SmallBoxWorksAsEight) {
  CxRaster image;
  // Left half dark with a lighter stripe, right half light with a darker stripe.
  MakeGreyImage(image, 32, 16, [](LONG x, LONG) { return (x % 4 == 0 ? 60 : 20) + (x >= 16 ? 150 : 0); });
  // Stripe columns (x a multiple of 4) are 60 left and 210 right, the rest 20 and 170; with a box
  // of 3 the stripes still come out 1, their neighbours 0, and the size stays 32x16.
  ASSERT_TRUE(image.AdaptiveThreshold(0, 3, nullptr, 0, 0.0f));
  ASSERT_EQ(image.GetBpp(), 1);
  EXPECT_EQ(image.GetWidth(), 32);
  EXPECT_EQ(image.GetHeight(), 16);
  // Inside each box the stripes separate from the background.
  EXPECT_EQ(image.GetPixelIndex(4, 4), 1);
  EXPECT_EQ(image.GetPixelIndex(5, 4), 0);
  EXPECT_EQ(image.GetPixelIndex(28, 4), 1);
  EXPECT_EQ(image.GetPixelIndex(29, 4), 0);
}

TEST(AdaptiveThreshold, HugeBoxStaysOneBlock) {
  CxRaster image;
  MakeGreyImage(image, 10, 6, [](LONG x, LONG) { return x < 5 ? 30 : 220; });
  // A box of 2^30 far exceeds the 10x6 image; the dark half (30) goes to 0 and the light half
  // (220) to 1.
  ASSERT_TRUE(image.AdaptiveThreshold(0, 1 << 30, nullptr, 0, 0.5f));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(9, 5), 1);
}

TEST(AdaptiveThreshold, RefusesBadMask) {
  CxRaster image, mask;
  MakeGreyImage(image, 10, 6, [](LONG, LONG) { return 1; });
  MakeRgbImage(mask, 10, 6, Pattern);
  EXPECT_FALSE(image.AdaptiveThreshold(0, 8, &mask));
  EXPECT_STREQ(image.GetLastErrorText(), "AdaptiveThreshold invalid ContrastMask");
}

TEST(Threshold, CancelStopsTheRowLoop) {
  CxRaster image;
  MakeGreyImage(image, 4, 4, [](LONG, LONG) { return 255; });
  // Cancel is set before the call: Threshold still returns true and makes the 1-bit image, but
  // writes no row, so pixels of 255, all above 10, stay 0.
  image.SetCancel(1);
  ASSERT_TRUE(image.Threshold(10));
  // No row was written: the new 1-bit image is still all black.
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, y), 0);
  }
}
