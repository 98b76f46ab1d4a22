/*
 * Tests CxRaster::ConvertToGray on true-colour images and on palette images of 1, 4 and 8 bits.
 * The result is always an 8-bit grey image whose index at each pixel equals the grey level (R*306
 * + G*601 + B*117) >> 10 of its old colour. The background index becomes the grey level of the
 * background colour, and the alpha plane keeps its values at the same coordinates. No palette
 * fourth byte or important-colour limit survives. Each test builds its image with MakeRgbImage or
 * MakeIndexImage and sets any palette afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"
#include "imagecore/CxRaster.h"

TEST(ConvertToGray, PrimaryColoursGiveTheirGreyLevels) {
  CxRaster image;
  const RGBQUAD colours[3] = {RgbQuad(255, 0, 0), RgbQuad(0, 255, 0), RgbQuad(0, 0, 255)};
  MakeRgbImage(image, 3, 1, [&](LONG x, LONG) { return colours[x]; });
  ASSERT_TRUE(image.ConvertToGray());
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_TRUE(image.IsGrayScale());
  // Red: 255*306 = 78030, and 78030 >> 10 = 76. Green: 153255 >> 10 = 149. Blue: 29835 >> 10 = 29.
  EXPECT_EQ(image.GetPixelIndex(0, 0), 76);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 149);
  EXPECT_EQ(image.GetPixelIndex(2, 0), 29);
}

TEST(ConvertToGray, EveryRgbPixelUsesTheWeightedSum) {
  CxRaster image;
  MakeRgbImage(image, 17, 9, Pattern);  // odd width: rows carry padding
  ASSERT_TRUE(image.ConvertToGray());
  ASSERT_EQ(image.GetWidth(), 17);
  ASSERT_EQ(image.GetHeight(), 9);
  for (LONG y = 0; y < 9; ++y) {
    for (LONG x = 0; x < 17; ++x) {
      const RGBQUAD c = Pattern(x, y);
      EXPECT_EQ(image.GetPixelIndex(x, y), (c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10)
          << x << "," << y;
    }
  }
}

TEST(ConvertToGray, EightBitPaletteIsRemappedThroughGreyEntries) {
  CxRaster image;
  // Each of the 15 pixels gets a distinct index, 0..14, so every palette entry used is checked
  // once.
  MakeIndexImage(image, 5, 3, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x + 5 * y); });
  for (DWORD i = 0; i < 256; ++i) {
    // Entry i gets a colour whose grey level is generally not i. Pixels therefore have to be
    // remapped through their colours, not kept by index.
    image.SetPaletteColor(i, static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 3));
  }
  image.SetBackgroundIndex(4);
  const RGBQUAD bg = image.GetPaletteColor(4);
  ASSERT_TRUE(image.ConvertToGray());
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_TRUE(image.IsGrayScale());
  // On the grey palette, index and level coincide, so the background index must equal the grey
  // level of its old colour.
  EXPECT_EQ(image.GetBackgroundIndex(), GreyLevel(bg));
  for (LONG y = 0; y < 3; ++y) {
    for (LONG x = 0; x < 5; ++x) {
      const DWORD i = static_cast<DWORD>(x + 5 * y);
      const RGBQUAD c = RgbQuad(static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 3));
      EXPECT_EQ(image.GetPixelIndex(x, y), GreyLevel(c));
    }
  }
}

// Depth and width for one widening case. Widths 13 and 33 at 1 bit, and 7 at 4 bits, end rows in
// the middle of a byte.
struct WideningCase {
  DWORD bpp;
  LONG width;
};

class ConvertToGrayWidening : public ::testing::TestWithParam<WideningCase> {};

TEST_P(ConvertToGrayWidening, LowDepthsBecomeEightBitGrey) {
  const WideningCase c = GetParam();
  // This gives 2 or 16 colours. Taking the index pattern modulo this count keeps every index
  // inside the palette.
  const BYTE colours = static_cast<BYTE>(1u << c.bpp);
  CxRaster image;
  MakeIndexImage(image, c.width, 4, c.bpp,
                 [&](LONG x, LONG y) { return static_cast<BYTE>((x * 3 + y) % colours); });
  for (DWORD i = 0; i < colours; ++i) {
    image.SetPaletteColor(i, static_cast<BYTE>(i * 16 + 10), static_cast<BYTE>(200 - i * 9), static_cast<BYTE>(i * 5));
  }
  ASSERT_TRUE(image.CreateAlphaPlane());
  // A single alpha value in the last column shows whether the plane keeps its coordinates when the
  // pixel rows are widened.
  image.SetAlphaAt(c.width - 1, 1, 77);
  ASSERT_TRUE(image.ConvertToGray());
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_EQ(image.GetWidth(), c.width);
  EXPECT_TRUE(image.IsGrayScale());
  // Each index is recomputed here exactly as the pixel lambda set it, so expected and actual use
  // the same entry.
  EXPECT_EQ(image.GetAlphaAt(c.width - 1, 1), 77);  // planes travel with the pixels
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < c.width; ++x) {
      const DWORD i = static_cast<DWORD>((x * 3 + y) % colours);
      const RGBQUAD e = RgbQuad(static_cast<BYTE>(i * 16 + 10), static_cast<BYTE>(200 - i * 9), static_cast<BYTE>(i * 5));
      EXPECT_EQ(image.GetPixelIndex(x, y), GreyLevel(e)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ConvertToGrayWidening,
                         ::testing::Values(WideningCase{1, 1}, WideningCase{1, 13}, WideningCase{1, 33},
                                           WideningCase{4, 1}, WideningCase{4, 7}, WideningCase{4, 10}));

TEST(ConvertToGray, BlackAndWhiteGivesZeroAnd255) {
  CxRaster image;
  // Indices alternate 0, 1 along each row. Pixel 8 is even, so it is black and must become 0.
  MakeIndexImage(image, 9, 2, 1, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255);
  ASSERT_TRUE(image.ConvertToGray());
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 255);
  EXPECT_EQ(image.GetPixelIndex(8, 1), 0);
}

// With no pixels there is nothing to convert. The call must fail, set an error text and leave the
// image invalid.
TEST(ConvertToGray, EmptyImageAnswersFalseWithText) {
  CxRaster image;
  EXPECT_FALSE(image.ConvertToGray());
  EXPECT_STRNE(image.GetLastErrorText(), "");
  EXPECT_FALSE(image.IsValid());
}

TEST(ConvertToGray, TrueColourBackgroundBecomesItsGreyIndex) {
  CxRaster image;
  MakeRgbImage(image, 2, 2, Pattern);
  image.SetBackgroundIndex(0);
  // The true-colour image gets a background index as well as a colour. Only the colour decides the
  // result: red gives grey 76, as in the first test.
  image.SetBackgroundColor(RgbQuad(255, 0, 0));
  ASSERT_TRUE(image.HasBackgroundIndex());
  ASSERT_TRUE(image.ConvertToGray());
  EXPECT_EQ(image.GetBackgroundIndex(), 76);
}

TEST(ConvertToGray, PaletteFourthBytesDoNotSurviveAtAnyDepth) {
  for (const DWORD bpp : {1u, 4u, 8u}) {
    const DWORD colours = 1u << bpp;
    CxRaster image;
    MakeIndexImage(image, 6, 2, bpp, [&](LONG x, LONG) { return static_cast<BYTE>(x % colours); });
    // Entry i: a colour whose grey level is not i, carrying a fourth byte.
    for (DWORD i = 0; i < colours; ++i) {
      const BYTE v = static_cast<BYTE>(255 - i * 40);
      // The fourth byte is 0 on entry 0 and 255 on the others. After conversion the palette must
      // carry none of it, and widening to 24 bits must not make an alpha plane from it.
      image.SetPaletteColor(i, v, v, v, static_cast<BYTE>(i == 0 ? 0 : 255));
    }
    ASSERT_TRUE(image.ConvertToGray());
    EXPECT_FALSE(image.PaletteHasAlpha()) << bpp << " bits";
    ASSERT_TRUE(image.ExpandBpp(24));
    EXPECT_FALSE(image.HasAlphaPlane()) << bpp << " bits";
  }
}

TEST(ConvertToGray, EveryGreyLevelIsImportantAfterwards) {
  for (const DWORD bpp : {1u, 4u, 8u}) {
    CxRaster image;
    MakeIndexImage(image, 3, 1, bpp, [](LONG x, LONG) { return static_cast<BYTE>(x); });
    // A limit of 2 important colours is set first. Afterwards the limit is expected to be 0, and
    // white must map to entry 255 of the grey palette.
    image.SetImportantColors(2);
    ASSERT_TRUE(image.ConvertToGray());
    EXPECT_EQ(image.GetImportantColors(), 0u) << bpp << " bits";
    image.SetPixelColor(0, 0, RgbQuad(255, 255, 255));
    EXPECT_EQ(image.GetPixelIndex(0, 0), 255) << bpp << " bits";
  }
}
