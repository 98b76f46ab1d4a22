// Look-up tables, brightness and contrast, gamma, channel offsets, solarize, red-eye
// softening and the mean grey level.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/imagecodecs/PixelOpsFixtures.h"

namespace {

// Every value maps to its complement: 0 becomes 255 and 200 becomes 55.
void InversionTable(BYTE table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<BYTE>(255 - i);
}

}  // namespace

TEST(ApplyLut, InversionOnColourImage) {
  CxRaster image;
  MakeRgbImage(image, 5, 3, Pattern);
  CxRaster before(image);
  BYTE table[256];
  InversionTable(table);
  ASSERT_TRUE(image.ApplyLut(table));
  for (LONG y = 0; y < 3; ++y) {
    for (LONG x = 0; x < 5; ++x) {
      const RGBQUAD a = image.GetPixelColor(x, y), b = before.GetPixelColor(x, y);
      EXPECT_EQ(a.rgbRed, 255 - b.rgbRed);
      EXPECT_EQ(a.rgbGreen, 255 - b.rgbGreen);
      EXPECT_EQ(a.rgbBlue, 255 - b.rgbBlue);
    }
  }
  // A null table is rejected.
  EXPECT_FALSE(image.ApplyLut(nullptr));
}

TEST(ApplyLut, GreyPaletteImageKeepsGreyRamp) {
  CxRaster image;
  // Grey levels 0, 50, 100 and 150 invert to 255, 205, 155 and 105, and the image stays greyscale
  // with index equal to level.
  MakeGreyImage(image, 4, 1, [](LONG x, LONG) { return x * 50; });
  BYTE table[256];
  InversionTable(table);
  ASSERT_TRUE(image.ApplyLut(table));
  EXPECT_TRUE(image.IsGrayScale());
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixelIndex(x, 0), 255 - x * 50);
}

TEST(ApplyLut, GreyImageWithSelectionChangesOnlySelected) {
  CxRaster image;
  MakeGreyImage(image, 4, 4, [](LONG, LONG) { return 10; });
  // The inclusive rectangle covers only pixels (0,0) and (1,0). Those invert from 10 to 245; all
  // other pixels keep 10.
  ASSERT_TRUE(image.SelectionAddRect(0, 0, 1, 0, 255));
  BYTE table[256];
  InversionTable(table);
  ASSERT_TRUE(image.ApplyLut(table));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 245);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 245);
  EXPECT_EQ(image.GetPixelIndex(2, 0), 10);
  EXPECT_EQ(image.GetPixelIndex(0, 1), 10);
}

TEST(ApplyLut, ChannelTablesAndAlpha) {
  CxRaster image;
  MakeFlatRgb(image, 2, 2, RgbQuad(10, 20, 30));
  ASSERT_TRUE(image.CreateAlphaPlane());
  BYTE red[256], green[256], blue[256], alpha[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<BYTE>(i + 1);
    green[i] = static_cast<BYTE>(i + 2);
    blue[i] = static_cast<BYTE>(i + 3);
    alpha[i] = static_cast<BYTE>(i / 2);
  }
  // Each table is applied to its own channel: 10→11, 20→22, 30→33. The new alpha plane starts at
  // 255, which maps to 255/2 = 127.
  ASSERT_TRUE(image.ApplyLut(red, green, blue, alpha));
  const RGBQUAD c = image.GetPixelColor(1, 1, true);
  EXPECT_EQ(c.rgbRed, 11);
  EXPECT_EQ(c.rgbGreen, 22);
  EXPECT_EQ(c.rgbBlue, 33);
  EXPECT_EQ(c.rgbReserved, 127);
  // A null green table makes the call fail even when alpha is also null.
  EXPECT_FALSE(image.ApplyLut(red, nullptr, blue, nullptr));
}

TEST(BrightnessContrast, NeutralAndFlattening) {
  CxRaster image;
  MakeRgbImage(image, 6, 4, Pattern);
  CxRaster before(image);
  ASSERT_TRUE(image.BrightnessContrast(0, 0));
  EXPECT_TRUE(SameColours(image, before));
  // Contrast -100 flattens every pixel to 128 grey.
  ASSERT_TRUE(image.BrightnessContrast(0, -100));
  for (const RGBQUAD& c : Colours(image)) EXPECT_TRUE(SameColour(c, RgbQuad(128, 128, 128)));
}

// Contrast at the int limits gives a hard step at 128 (or a flat 128); it must not
// overflow on the way.
TEST(BrightnessContrast, ExtremeContrastGivesHardStep) {
  struct Case {
    int contrast;
    BYTE below, at, above;
  };
  // At INT_MAX, 127 becomes 0, 128 stays 128 and 129 becomes 255; INT_MIN swaps the two sides.
  const Case cases[] = {{INT_MAX, 0, 128, 255}, {INT_MAX - 50, 0, 128, 255}, {INT_MIN, 255, 128, 0}};
  for (const Case& c : cases) {
    CxRaster image;
    MakeRgbImage(image, 3, 1, [](LONG x, LONG) {
      const BYTE v = static_cast<BYTE>(127 + x);
      return RgbQuad(v, v, v);
    });
    ASSERT_TRUE(image.BrightnessContrast(0, c.contrast)) << c.contrast;
    EXPECT_EQ(image.GetPixelColor(0, 0).rgbRed, c.below) << c.contrast;
    EXPECT_EQ(image.GetPixelColor(1, 0).rgbGreen, c.at) << c.contrast;
    EXPECT_EQ(image.GetPixelColor(2, 0).rgbBlue, c.above) << c.contrast;
  }
}

TEST(Gamma, OneIsNeutralZeroDoesNothing) {
  CxRaster image;
  MakeRgbImage(image, 6, 4, Pattern);
  CxRaster before(image);
  image.Gamma(1.0f);
  EXPECT_TRUE(SameColours(image, before));
  // Zero and negative gamma leave the image unchanged, as gamma 1.0 does.
  image.Gamma(0.0f);
  image.Gamma(-2.0f);
  EXPECT_TRUE(SameColours(image, before));
}

TEST(Gamma, TableMatchesFormula) {
  CxRaster image;
  MakeRgbImage(image, 256, 1, [](LONG x, LONG) { const BYTE v = static_cast<BYTE>(x); return RgbQuad(v, v, v); });
  image.Gamma(2.0f);
  // The table uses exponent 1/gamma, scaled so 255 maps to 255. For example, 64 gives 8 /
  // (15.969/255) = 127.7, truncated to 127.
  const float p = 0.5f, k = std::pow(255.0f, p) / 255.0f;
  for (LONG x = 0; x < 256; ++x) {
    const int expected = static_cast<int>(std::pow(static_cast<float>(x), p) / k);
    EXPECT_EQ(image.GetPixelColor(x, 0).rgbRed, std::min(expected, 255)) << x;
  }
  // A zero gamma on any one channel is rejected; all ones are accepted.
  EXPECT_FALSE(image.GammaPerChannel(1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(image.GammaPerChannel(1.0f, 1.0f, 1.0f));
}

TEST(OffsetChannels, ClampsAndHonoursPalette) {
  CxRaster image;
  MakeFlatRgb(image, 2, 2, RgbQuad(250, 5, 100));
  // 250+10 clamps to 255, 5-10 clamps to 0, and 100+1 gives 101.
  ASSERT_TRUE(image.OffsetChannels(10, -10, 1));
  EXPECT_TRUE(SameColour(image.GetPixelColor(0, 0), RgbQuad(255, 0, 101)));
  CxRaster palette;
  MakeIndexImage(palette, 2, 2, 4, [](LONG, LONG) { return BYTE{3}; });
  // On a palette image the offset changes the palette entry, not the indices: (100,100,100)
  // becomes (105,106,107).
  palette.SetPaletteColor(3, 100, 100, 100, 0);
  ASSERT_TRUE(palette.OffsetChannels(5, 6, 7));
  EXPECT_TRUE(SameColour(palette.GetPaletteColor(3), RgbQuad(105, 106, 107)));
}

TEST(Solarize, LevelRules) {
  CxRaster image;
  MakeRgbImage(image, 6, 4, Pattern);
  CxRaster before(image);
  // Level 255 leaves every pixel unchanged.
  ASSERT_TRUE(image.Solarize(255, false));
  EXPECT_TRUE(SameColours(image, before));
  CxRaster one;
  MakeFlatRgb(one, 1, 1, RgbQuad(200, 50, 150));
  CxRaster linked(one);
  // Per channel, only values above 100 invert: 200→55 and 150→105, while 50 is kept.
  ASSERT_TRUE(one.Solarize(100, false));
  EXPECT_TRUE(SameColour(one.GetPixelColor(0, 0), RgbQuad(55, 50, 105)));
  // Grey level of (200, 50, 150) is 106: above 100, so all three invert.
  ASSERT_TRUE(linked.Solarize(100, true));
  EXPECT_TRUE(SameColour(linked.GetPixelColor(0, 0), RgbQuad(55, 205, 105)));
  CxRaster grey;
  MakeGreyImage(grey, 2, 1, [](LONG x, LONG) { return x == 0 ? 50 : 200; });
  // On grey, 50 stays 50 and 200 inverts to 55.
  ASSERT_TRUE(grey.Solarize(100, false));
  EXPECT_EQ(grey.GetPixelIndex(0, 0), 50);
  EXPECT_EQ(grey.GetPixelIndex(1, 0), 55);
}

TEST(SoftenRedEye, CentreLosesRedOutsideKept) {
  CxRaster image;
  MakeFlatRgb(image, 20, 20, RgbQuad(250, 40, 60));
  // The selection runs from 5 to 14 inclusive on both axes. Only red is reduced, with a weight
  // that is zero at the corner.
  ASSERT_TRUE(image.SelectionAddRect(5, 5, 14, 14, 255));
  ASSERT_TRUE(image.SoftenRedEye());
  EXPECT_TRUE(SameColour(image.GetPixelColor(0, 0), RgbQuad(250, 40, 60)));
  EXPECT_TRUE(SameColour(image.GetPixelColor(5, 5), RgbQuad(250, 40, 60)));  // corner: w = 0
  const RGBQUAD centre = image.GetPixelColor(10, 10);
  EXPECT_LT(centre.rgbRed, 60);
  EXPECT_EQ(centre.rgbGreen, 40);
  EXPECT_EQ(centre.rgbBlue, 60);
}

TEST(SoftenRedEye, EmptySelectionFails) {
  CxRaster image;
  MakeFlatRgb(image, 4, 4, RgbQuad(250, 40, 60));
  // A selection plane with nothing selected gives an empty box, and SoftenRedEye fails on it.
  ASSERT_TRUE(image.CreateSelectionPlane());
  image.UpdateSelectionBox();
  EXPECT_FALSE(image.SoftenRedEye());
}

TEST(Mean, GreyLevelOfFlatAndBox) {
  CxRaster image;
  MakeFlatRgb(image, 7, 3, RgbQuad(30, 20, 10));
  // Grey level = (30*306 + 20*601 + 10*117) >> 10 = 22370 >> 10 = 21.
  EXPECT_FLOAT_EQ(image.Mean(), static_cast<float>((30 * 306 + 20 * 601 + 10 * 117) >> 10));
  CxRaster grey;
  MakeGreyImage(grey, 4, 4, [](LONG x, LONG) { return x * 10; });
  // Columns 2 and 3 hold 20 and 30, so the mean is 25.
  ASSERT_TRUE(grey.SelectionAddRect(2, 0, 3, 3, 255));
  EXPECT_FLOAT_EQ(grey.Mean(), 25.0f);
  CxRaster empty;
  // An image never created has mean 0.
  EXPECT_EQ(empty.Mean(), 0.0f);
}

TEST(Mean, LargeImageSumDoesNotWrap) {
  // 17 million white pixels sum to more than 2^32.
  CxRaster image;
  // 17,000,000 pixels of 255 sum to 4,335,000,000, which exceeds 2^32 = 4,294,967,296.
  ASSERT_NE(image.Create(17000, 1000, 8, 0), nullptr);
  image.SetGrayPalette();
  image.Clear(255);
  EXPECT_FLOAT_EQ(image.Mean(), 255.0f);
}
