// Bit-depth widening and reduction, and colour inversion.
#include <gtest/gtest.h>

#include <memory>

#include "tests/imagecodecs/PixelOpsFixtures.h"

// ExpandBpp only widens. Asking for the current depth succeeds and changes nothing, while a
// narrower 4-bit target and a 16-bit target are both refused. None of these calls may alter any
// pixel colour, and an image that was never created fails outright.
TEST(ExpandBpp, SameDepthDownAndBadTargets) {
  CxRaster image;
  MakeGreyImage(image, 4, 3, [](LONG x, LONG y) { return x * 10 + y; });
  CxRaster before(image);
  EXPECT_TRUE(image.ExpandBpp(8));
  EXPECT_FALSE(image.ExpandBpp(4));
  EXPECT_FALSE(image.ExpandBpp(16));
  EXPECT_TRUE(SameColours(image, before));
  CxRaster empty;
  EXPECT_FALSE(empty.ExpandBpp(24));
}

TEST(ExpandBpp, PaletteToEightAndTwentyFour) {
  CxRaster image;
  // Indices follow (x + y) % 3, so pixel (2, 1) holds 3 % 3 = 0, which is the index checked after
  // widening to 8 bits.
  MakeIndexImage(image, 5, 3, 4, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) % 3); });
  image.SetPaletteColor(0, 10, 20, 30, 0);
  image.SetPaletteColor(1, 40, 50, 60, 0);
  image.SetPaletteColor(2, 70, 80, 90, 0);
  CxRaster before(image);
  // A separate copy is used so that the 8-bit and the 24-bit widenings both start from the same
  // 4-bit source; before is kept untouched for the colour comparisons.
  CxRaster wide(image);
  ASSERT_TRUE(wide.ExpandBpp(8));
  EXPECT_EQ(wide.GetBpp(), 8);
  EXPECT_EQ(wide.GetPixelIndex(2, 1), 0);
  EXPECT_TRUE(SameColours(wide, before));
  // All three palette entries set above carry alpha 0, and in that case widening to 24 bits is
  // expected to create no alpha plane.
  ASSERT_TRUE(image.ExpandBpp(24));
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_FALSE(image.HasAlphaPlane());
  EXPECT_TRUE(SameColours(image, before));
}

TEST(ExpandBpp, PaletteAlphaBecomesAlphaPlane) {
  CxRaster image;
  // Pixel x uses index x, so after widening each pixel's alpha comes from its palette entry: entry
  // 0 gives 0 and entry 1 gives 77.
  MakeIndexImage(image, 2, 1, 8, [](LONG x, LONG) { return static_cast<BYTE>(x); });
  image.SetPaletteColor(0, 1, 2, 3, 0);
  image.SetPaletteColor(1, 4, 5, 6, 77);
  ASSERT_TRUE(image.ExpandBpp(24));
  ASSERT_TRUE(image.HasAlphaPlane());
  EXPECT_EQ(image.GetAlphaAt(0, 0), 0);
  EXPECT_EQ(image.GetAlphaAt(1, 0), 77);
}

TEST(ExpandBpp, ExistingAlphaPlaneIsKept) {
  CxRaster image;
  MakeIndexImage(image, 2, 1, 8, [](LONG x, LONG) { return static_cast<BYTE>(x); });
  image.SetPaletteColor(1, 4, 5, 6, 77);
  // When an alpha plane already exists, widening keeps it instead of using palette alpha. Pixel 0
  // keeps the 11 set here, and pixel 1 reads 255 rather than entry 1's 77, so the fresh plane is
  // opaque wherever it was not written.
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetAlphaAt(0, 0, 11);
  ASSERT_TRUE(image.ExpandBpp(24));
  EXPECT_EQ(image.GetAlphaAt(0, 0), 11);
  EXPECT_EQ(image.GetAlphaAt(1, 0), 255);
}

TEST(DecreaseBpp, RefusesWiderTargetAndKeepsSameDepth) {
  CxRaster image;
  MakeGreyImage(image, 3, 3, [](LONG x, LONG) { return x; });
  // A target wider than the source is refused both for 8 to 24 bits and for 4 to 8 bits; the
  // second case also leaves the error text checked below.
  EXPECT_FALSE(image.DecreaseBpp(24, false));
  CxRaster four;
  MakeIndexImage(four, 3, 3, 4, [](LONG, LONG) { return BYTE{1}; });
  EXPECT_FALSE(four.DecreaseBpp(8, false));
  EXPECT_STREQ(four.GetLastErrorText(), "DecreaseBpp: target BPP greater than source BPP");
  CxRaster before(image);
  // With a null palette and zero important colours, a same-depth call succeeds and leaves the grey
  // image as it was.
  EXPECT_TRUE(image.DecreaseBpp(8, false, nullptr, 0));
  EXPECT_TRUE(SameColours(image, before));
  EXPECT_TRUE(image.IsGrayScale());
}

TEST(DecreaseBpp, ImportantColoursOnSameDepth) {
  CxRaster image;
  // The value x * 16 + y covers 0..255 exactly once (x = 15, y = 15 gives 255). Asking for 16
  // important colours at the same depth must therefore remap every pixel onto the first 16
  // indices.
  MakeGreyImage(image, 16, 16, [](LONG x, LONG y) { return x * 16 + y; });
  ASSERT_TRUE(image.DecreaseBpp(8, false, nullptr, 16));
  EXPECT_EQ(image.GetImportantColors(), 16u);
  EXPECT_EQ(image.GetBpp(), 8);
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) EXPECT_LT(image.GetPixelIndex(x, y), 16);
  }
}

TEST(DecreaseBpp, ToGivenPaletteNearestColour) {
  CxRaster image;
  // The dark pixels (20, 10, 5) at x = 0 and 1 are nearest black, index 0. The light pixels (240,
  // 230, 250) at x = 2 and 3 are nearest white, index 1.
  MakeRgbImage(image, 4, 1, [](LONG x, LONG) { return x < 2 ? RgbQuad(20, 10, 5) : RgbQuad(240, 230, 250); });
  const RGBQUAD bw[2] = {RgbQuad(0, 0, 0), RgbQuad(255, 255, 255)};
  ASSERT_TRUE(image.DecreaseBpp(1, false, bw, 0));
  EXPECT_EQ(image.GetBpp(), 1);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(3, 0), 1);
}

TEST(DecreaseBpp, ImportantCountAbovePaletteSizeIsClamped) {
  CxRaster image;
  MakeRgbImage(image, 3, 2, Pattern);
  const RGBQUAD bw[2] = {RgbQuad(0, 0, 0), RgbQuad(255, 255, 255)};
  // The call asks for 200 important colours, but the given palette has only 2 entries, so the
  // stored count must not exceed 2.
  ASSERT_TRUE(image.DecreaseBpp(1, false, bw, 200));
  EXPECT_EQ(image.GetBpp(), 1);
  EXPECT_LE(image.GetImportantColors(), 2u);
}

TEST(DecreaseBpp, ErrorDiffusionKeepsMeanGrey) {
  CxRaster image;
  // Flat grey 100 diffused to black and white should leave about 100 / 255, roughly 39 percent, of
  // the 1024 pixels white. That is about 400 pixels, giving a mean of 255 * 400 / 1024, about 100.
  MakeFlatRgb(image, 32, 32, RgbQuad(100, 100, 100));
  const RGBQUAD bw[2] = {RgbQuad(0, 0, 0), RgbQuad(255, 255, 255)};
  ASSERT_TRUE(image.DecreaseBpp(1, true, bw, 0));
  int white = 0;
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 32; ++x) white += image.GetPixelIndex(x, y);
  }
  const double mean = 255.0 * white / 1024.0;
  EXPECT_NEAR(mean, 100.0, 20.0);
}

TEST(DecreaseBpp, StandardPaletteDepthsFour) {
  CxRaster image;
  MakeRgbImage(image, 8, 8, Pattern);
  // With no palette passed, a 4-bit target gets a 16-entry palette. A fresh reference image
  // supplies the original colours, because the image itself has been converted in place.
  ASSERT_TRUE(image.DecreaseBpp(4, false));
  EXPECT_EQ(image.GetBpp(), 4);
  EXPECT_EQ(image.GetColorCount(), 16u);
  // Every pixel holds the palette colour nearest its original colour.
  CxRaster reference;
  MakeRgbImage(reference, 8, 8, Pattern);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(image.GetPixelIndex(x, y), image.NearestPaletteIndex(reference.GetPixelColor(x, y)));
    }
  }
}

TEST(InvertColors, RgbWithAndWithoutSelection) {
  CxRaster image;
  MakeRgbImage(image, 4, 4, Pattern);
  CxRaster before(image);
  // Without a selection, every pixel's channels become 255 minus their old value.
  ASSERT_TRUE(image.InvertColors());
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) {
      const RGBQUAD a = image.GetPixelColor(x, y), b = before.GetPixelColor(x, y);
      EXPECT_EQ(a.rgbRed, 255 - b.rgbRed);
      EXPECT_EQ(a.rgbBlue, 255 - b.rgbBlue);
    }
  }
  CxRaster selected(before);
  // Once the rectangle is selected, only selected pixels invert: (0, 0) lies outside it and keeps
  // its colour, while (1, 2) lies inside and has its green inverted.
  ASSERT_TRUE(selected.SelectionAddRect(1, 1, 2, 2, 255));
  ASSERT_TRUE(selected.InvertColors());
  EXPECT_TRUE(SameColour(selected.GetPixelColor(0, 0), before.GetPixelColor(0, 0)));
  EXPECT_EQ(selected.GetPixelColor(1, 2).rgbGreen, 255 - before.GetPixelColor(1, 2).rgbGreen);
}

TEST(InvertColors, OneBitInvertsPaletteGreyRampInvertsIndices) {
  CxRaster bw;
  // Columns alternate between indices 0 and 1. At 1 bit, inversion swaps the palette entries
  // rather than the indices, so pixel 1 still holds index 1 but entry 1 is now black.
  MakeIndexImage(bw, 8, 2, 1, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  bw.SetPaletteColor(0, 0, 0, 0, 0);
  bw.SetPaletteColor(1, 255, 255, 255, 0);
  ASSERT_TRUE(bw.InvertColors());
  EXPECT_EQ(bw.GetPixelIndex(1, 0), 1);
  EXPECT_TRUE(SameColour(bw.GetPaletteColor(1), RgbQuad(0, 0, 0)));
  CxRaster grey;
  // The grey ramp 0, 7, 14, 21 has its indices inverted instead, so x = 3 becomes 255 - 21 = 234.
  MakeGreyImage(grey, 4, 1, [](LONG x, LONG) { return x * 7; });
  ASSERT_TRUE(grey.InvertColors());
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(grey.GetPixelIndex(x, 0), 255 - x * 7);
}

TEST(DepthChanges, FramesOfTheImageAreKept) {
  CxRaster image;
  MakeIndexImage(image, 3, 3, 8, [](LONG x, LONG) { return static_cast<BYTE>(x); });
  auto frame = std::make_unique<CxRaster>(2, 2, 24);
  // The frame is moved into the image, which then owns it. Each later depth change must leave
  // frame 0 in place, and the chain ends at 1 bit after DitherToBW.
  image.AppendFrame(std::move(frame));
  ASSERT_NE(image.GetFrame(0), nullptr);
  ASSERT_TRUE(image.ExpandBpp(24));
  ASSERT_NE(image.GetFrame(0), nullptr);
  ASSERT_TRUE(image.DecreaseBpp(8, false));
  ASSERT_NE(image.GetFrame(0), nullptr);
  ASSERT_TRUE(image.DitherToBW(0));
  EXPECT_NE(image.GetFrame(0), nullptr);
  EXPECT_EQ(image.GetBpp(), 1);
}

TEST(DecreaseBpp, LargeImageMatchesPlainNearestSearch) {
  // From a million pixels on the nearest index may be remembered per colour; the result
  // must be the plain search's at every target depth.
  CxRaster source;
  // The image has 1024 * 1024 = 1,048,576 pixels, which reaches the million mark. Each row's 3072
  // bytes are set from (x * 13 + y * 7) % 251, so neighbouring channels differ and many distinct
  // colours occur.
  ASSERT_NE(source.Create(1024, 1024, 24, 0), nullptr);
  for (LONG y = 0; y < 1024; ++y) {
    BYTE* row = source.GetBits(static_cast<DWORD>(y));
    for (LONG x = 0; x < 1024 * 3; ++x) row[x] = static_cast<BYTE>((x * 13 + y * 7) % 251);
  }
  for (const DWORD bpp : {1u, 4u, 8u}) {
    CxRaster image(source);
    ASSERT_TRUE(image.DecreaseBpp(bpp, false));
    // Checking every 7th row and every 5th column keeps the comparison short while still covering
    // all three target depths.
    for (LONG y = 0; y < 1024; y += 7) {
      for (LONG x = 0; x < 1024; x += 5) {
        ASSERT_EQ(image.GetPixelIndex(x, y), image.NearestPaletteIndex(source.GetPixelColor(x, y)))
            << bpp << " bits at " << x << "," << y;
      }
    }
  }
}
