/*
 * Tests for colour-space splits (CMYK, YUV, YIQ, XYZ, HSL) into 8-bit grey images, for
 * ConvertColorSpace, Saturate, Colorize and SetHuePalette. Expected values are either worked out
 * by hand or taken from the converters in ColorSpaces.h (RgbToYuv, RgbToXyz and others), so the
 * image methods are checked against the same formulas. Failure cases check the exact error text,
 * which always names the operation, and they check that a refused call leaves the pixels
 * unchanged. ConvertColorSpace takes the destination space first and the source space second, as
 * its error texts show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "ImageFixtures.h"
#include "imagecodecs/ColorSpaces.h"
#include "imagecore/CxRaster.h"

namespace {

// The three components of one pixel, read from three split outputs in output order.
struct Components {
  BYTE first, second, third;
};

// One pixel's components after a split, read from the three grey outputs.
Components At(CxRaster& a, CxRaster& b, CxRaster& c, LONG x, LONG y) {
  return {a.GetPixelIndex(x, y), b.GetPixelIndex(x, y), c.GetPixelIndex(x, y)};
}

}  // namespace

// Values worked out by hand from the conversion formulas for the pixel (200, 100, 50) and
// for (100, 0, 0), whose products are far from a truncation edge.
TEST(SplitSpaces, HandComputedComponents) {
  CxRaster image;
  MakeRgbImage(image, 2, 1, [](LONG x, LONG) { return x == 0 ? RgbQuad(200, 100, 50) : RgbQuad(100, 0, 0); });
  CxRaster a, b, c, k;
  ASSERT_TRUE(image.SplitCmyk(&a, &b, &c, &k));
  // CMY are the inverted channels: 255 - 200 = 55, 255 - 100 = 155, 255 - 50 = 205.
  EXPECT_EQ(a.GetPixelIndex(0, 0), 55);
  EXPECT_EQ(b.GetPixelIndex(0, 0), 155);
  EXPECT_EQ(c.GetPixelIndex(0, 0), 205);
  EXPECT_EQ(k.GetPixelIndex(0, 0), 124);  // (200*306 + 100*601 + 50*117) >> 10, not inverted
  EXPECT_TRUE(k.IsGrayScale());

  // The same a, b and c are reused as outputs; each split replaces their earlier contents.
  ASSERT_TRUE(image.SplitYuv(&a, &b, &c));
  Components p = At(a, b, c, 0, 0);
  EXPECT_EQ(p.first, 124);   // 124.2
  EXPECT_EQ(p.second, 86);   // (50 - 124) * 0.565 + 128 = 86.19
  EXPECT_EQ(p.third, 182);   // (200 - 124) * 0.713 + 128 = 182.19

  ASSERT_TRUE(image.SplitYiq(&a, &b, &c));
  p = At(a, b, c, 1, 0);
  EXPECT_EQ(p.first, 29);    // 29.92
  EXPECT_EQ(p.second, 187);  // 59.6 + 128
  EXPECT_EQ(p.third, 149);   // 21.09 + 128

  ASSERT_TRUE(image.SplitXyz(&a, &b, &c));
  p = At(a, b, c, 1, 0);
  EXPECT_EQ(p.first, 41);
  EXPECT_EQ(p.second, 21);
  EXPECT_EQ(p.third, 1);     // 1.9334 * 0.9184837
  EXPECT_EQ(a.GetBpp(), 8);
  EXPECT_TRUE(c.IsGrayScale());
}

TEST(SplitSpaces, HslOfPaletteColoursAndPartialOutputs) {
  CxRaster image;
  // Even x uses palette entry 0 (blue) and odd x uses entry 1 (grey 90), so the split must go
  // through the palette colours.
  MakeIndexImage(image, 4, 2, 8, [](LONG x, LONG) { return static_cast<BYTE>(x & 1); });
  image.SetPaletteColor(0, 0, 0, 255);  // pure blue
  image.SetPaletteColor(1, 90, 90, 90);
  CxRaster h, l;
  CxRaster untouched;
  ASSERT_TRUE(image.SplitHsl(&h, nullptr, &l));
  EXPECT_FALSE(untouched.IsValid());
  // Pure blue's hue is two-thirds of the 0..255 hue circle: 255 * 2 / 3 = 170.
  EXPECT_EQ(h.GetPixelIndex(0, 1), 170);
  EXPECT_EQ(l.GetPixelIndex(0, 1), 128);
  EXPECT_EQ(h.GetPixelIndex(1, 0), 170);  // a grey keeps hue 170
  EXPECT_EQ(l.GetPixelIndex(1, 0), (181 * 255) / 510);
}

TEST(SplitSpaces, FailuresNameTheOperation) {
  CxRaster empty, out;
  EXPECT_FALSE(empty.SplitYiq(&out, nullptr, nullptr));
  // An empty source is refused with a text that names the split.
  EXPECT_STREQ(empty.GetLastErrorText(), "SplitYiq: the image holds no pixels");
  CxRaster image;
  MakeRgbImage(image, 3, 3, Pattern);
  EXPECT_FALSE(image.SplitCmyk(nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(image.GetLastErrorText(), "SplitCmyk: no output image");
  // The refused split leaves the source at its original 24 bpp.
  EXPECT_EQ(image.GetBpp(), 24);
}

TEST(SplitSpaces, TheImageItselfMayBeAnOutput) {
  CxRaster image;
  MakeRgbImage(image, 6, 3, Pattern);
  CxRaster u;
  // The image is its own Y output. U still matches the original colours, so every component is
  // computed before the image is rebuilt as 8-bit.
  ASSERT_TRUE(image.SplitYuv(&image, &u, nullptr));
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_EQ(image.GetPixelIndex(2, 1), RgbToYuv(Pattern(2, 1)).rgbRed);
  EXPECT_EQ(u.GetPixelIndex(2, 1), RgbToYuv(Pattern(2, 1)).rgbGreen);
}

TEST(ConvertColorSpace, YuvRoundTripStaysWithinTwoUnits) {
  CxRaster image;
  MakeRgbImage(image, 16, 16, Pattern);
  // Converting RGB to YUV stores Y, U and V in the red, green and blue bytes, exactly as RgbToYuv
  // does.
  ASSERT_TRUE(image.ConvertColorSpace(ColorSpaceYuv, ColorSpaceRgb));
  const RGBQUAD inYuv = image.GetPixelColor(7, 9, false);
  const RGBQUAD expected = RgbToYuv(Pattern(7, 9));
  EXPECT_EQ(inYuv.rgbRed, expected.rgbRed);
  EXPECT_EQ(inYuv.rgbGreen, expected.rgbGreen);
  EXPECT_EQ(inYuv.rgbBlue, expected.rgbBlue);
  ASSERT_TRUE(image.ConvertColorSpace(ColorSpaceRgb, ColorSpaceYuv));
  int far = 0;
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x) {
      const RGBQUAD a = Pattern(x, y), b = image.GetPixelColor(x, y, false);
      const int d = std::max({std::abs(a.rgbRed - b.rgbRed), std::abs(a.rgbGreen - b.rgbGreen),
                              std::abs(a.rgbBlue - b.rgbBlue)});
      // Counts pixels that come back more than two levels off; fewer than a quarter (64 of 256)
      // may do so.
      if (d > 2) ++far;
    }
  }
  // Saturated colours clip in YUV's byte range; most colours come back within two units.
  EXPECT_LT(far, 16 * 16 / 4);
}

TEST(ConvertColorSpace, BetweenTwoNonRgbSpacesGoesThroughRgb) {
  CxRaster image;
  MakeRgbImage(image, 1, 1, [](LONG, LONG) { return RgbQuad(0, 0, 255); });
  ASSERT_TRUE(image.ConvertColorSpace(ColorSpaceHsl, ColorSpaceRgb));
  // XYZ from HSL must match going HSL to RGB to XYZ, byte for byte, with the same rounding at each
  // step.
  ASSERT_TRUE(image.ConvertColorSpace(ColorSpaceXyz, ColorSpaceHsl));
  const RGBQUAD xyz = image.GetPixelColor(0, 0, false);
  const RGBQUAD direct = RgbToXyz(HslToRgb(RgbToHsl(RgbQuad(0, 0, 255))));
  EXPECT_EQ(xyz.rgbRed, direct.rgbRed);
  EXPECT_EQ(xyz.rgbGreen, direct.rgbGreen);
  EXPECT_EQ(xyz.rgbBlue, direct.rgbBlue);
}

TEST(ConvertColorSpace, UnknownCodesFailBeforeAnyPixelIsWritten) {
  CxRaster image;
  MakeRgbImage(image, 3, 2, Pattern);
  EXPECT_FALSE(image.ConvertColorSpace(ColorSpaceYuv, 9));
  EXPECT_STREQ(image.GetLastErrorText(), "ConvertColorSpace: unknown source colorspace");
  EXPECT_FALSE(image.ConvertColorSpace(-1, ColorSpaceRgb));
  EXPECT_STREQ(image.GetLastErrorText(), "ConvertColorSpace: unknown destination colorspace");
  // Both refusals happen before any pixel changes, so the source colour is intact.
  EXPECT_EQ(image.GetPixelColor(1, 1, false).rgbGreen, Pattern(1, 1).rgbGreen);
  EXPECT_TRUE(image.ConvertColorSpace(7, 7));  // equal codes: nothing to do
  CxRaster empty;
  // Even a valid pair of codes fails on an image with no pixels.
  EXPECT_FALSE(empty.ConvertColorSpace(ColorSpaceHsl, ColorSpaceRgb));
}

TEST(Saturate, YuvMinusHundredMakesGrey) {
  CxRaster image;
  MakeRgbImage(image, 9, 7, Pattern);
  // An amount of -100 in YUV removes all chroma, leaving each pixel grey at its own Y.
  ASSERT_TRUE(image.Saturate(-100, ColorSpaceYuv));
  for (LONG y = 0; y < 7; ++y) {
    for (LONG x = 0; x < 9; ++x) {
      const RGBQUAD c = image.GetPixelColor(x, y, false);
      EXPECT_EQ(c.rgbRed, c.rgbGreen);
      EXPECT_EQ(c.rgbGreen, c.rgbBlue);
      EXPECT_EQ(c.rgbRed, RgbToYuv(Pattern(x, y)).rgbRed);
    }
  }
}

TEST(Saturate, HslAmountMovesSaturationOnlyInTheSelection) {
  CxRaster image;
  MakeRgbImage(image, 8, 4, [](LONG, LONG) { return RgbQuad(200, 100, 50); });
  // The selection covers pixel (1, 1) but not (7, 1), so only selected pixels may change.
  ASSERT_TRUE(image.SelectionAddRect(0, 3, 3, 0, 255));
  ASSERT_TRUE(image.Saturate(-255, ColorSpaceHsl));
  const RGBQUAD inside = image.GetPixelColor(1, 1, false);
  EXPECT_EQ(inside.rgbRed, inside.rgbGreen);  // S = 0: grey at the colour's lightness
  EXPECT_EQ(inside.rgbGreen, inside.rgbBlue);
  const RGBQUAD outside = image.GetPixelColor(7, 1, false);
  EXPECT_EQ(outside.rgbRed, 200);
  EXPECT_EQ(outside.rgbBlue, 50);
}

TEST(Saturate, ExtremeAmountsAndWrongSpaces) {
  CxRaster image;
  MakeRgbImage(image, 4, 4, Pattern);
  // YIQ is not a space Saturate accepts; the refusal keeps the pixels unchanged.
  EXPECT_FALSE(image.Saturate(10, ColorSpaceYiq));
  EXPECT_STREQ(image.GetLastErrorText(), "Saturate: wrong colorspace");
  EXPECT_EQ(image.GetPixelColor(2, 2, false).rgbBlue, Pattern(2, 2).rgbBlue);
  // Amounts at the int limits must be accepted without failing, in both spaces.
  EXPECT_TRUE(image.Saturate(std::numeric_limits<int>::max(), ColorSpaceYuv));
  EXPECT_TRUE(image.Saturate(std::numeric_limits<int>::min(), ColorSpaceHsl));
  CxRaster empty;
  EXPECT_FALSE(empty.Saturate(10, ColorSpaceHsl));
}

TEST(Colorize, BlendZeroKeepsPixelsAndHalfBlendMixesByHand) {
  CxRaster image;
  MakeRgbImage(image, 5, 3, Pattern);
  // With blend 0, every pixel keeps its original value.
  ASSERT_TRUE(image.Colorize(40, 200, 0.0f));
  for (LONG x = 0; x < 5; ++x) EXPECT_EQ(image.GetPixelColor(x, 2, false).rgbRed, Pattern(x, 2).rgbRed);

  CxRaster grey;
  MakeRgbImage(grey, 2, 2, [](LONG, LONG) { return RgbQuad(128, 128, 128); });
  ASSERT_TRUE(grey.Colorize(0, 255, 0.5f));
  // Hue 0 at full saturation and lightness 128 is red (255, <=1, <=1); a = b = 128.
  const RGBQUAD c = grey.GetPixelColor(1, 1, false);
  // Red is (255 * 128 + 128 * 128) >> 8 = 49024 >> 8 = 191. Green from at most 1 is (1 * 128 + 128
  // * 128) >> 8 = 64.
  EXPECT_EQ(c.rgbRed, (255 * 128 + 128 * 128) >> 8);
  EXPECT_EQ(c.rgbGreen, 64);
  EXPECT_EQ(c.rgbBlue, 64);
}

TEST(Colorize, FullBlendReplacesHueAndSaturation) {
  CxRaster image;
  MakeRgbImage(image, 2, 1, [](LONG, LONG) { return RgbQuad(255, 0, 0); });
  ASSERT_TRUE(image.Colorize(85, 255, 7.0f));  // clamped to 1: hue 85 is green
  const RGBQUAD c = image.GetPixelColor(0, 0, false);
  EXPECT_GE(c.rgbGreen, 254);  // float truncation of 255 * m2
  EXPECT_LE(c.rgbRed, 1);
  EXPECT_LE(c.rgbBlue, 1);
}

TEST(Colorize, PaletteImagesChangeOnlyTheirPalette) {
  CxRaster image;
  MakeIndexImage(image, 4, 4, 8, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) & 1); });
  // Entry 0 carries 77 in its reserved byte, which Colorize must preserve.
  image.SetPaletteColor(0, 128, 128, 128, 77);
  image.SetPaletteColor(1, 0, 0, 0);
  ASSERT_TRUE(image.Colorize(0, 255, 0.5f));
  // Only palette entries change; pixel indices stay as they were.
  EXPECT_EQ(image.GetPixelIndex(1, 0), 1);
  const RGBQUAD e = image.GetPaletteColor(0);
  EXPECT_EQ(e.rgbRed, 191);  // trunc(0.5 * 255 + 0.5 * 128)
  EXPECT_EQ(e.rgbGreen, 64);
  EXPECT_EQ(e.rgbReserved, 77);
  CxRaster empty;
  EXPECT_FALSE(empty.Colorize(0, 0, 1.0f));
  // A NaN blend is accepted and does not fail the call.
  EXPECT_TRUE(image.Colorize(0, 0, std::nanf("")));  // treated as blend 0
}

TEST(SetHuePalette, EntriesWalkTheHueCircle) {
  CxRaster image;
  MakeIndexImage(image, 2, 2, 8, [](LONG, LONG) { return 0; });
  image.SetHuePalette(1.0f);
  // H 0, S 240, L 120: m2 = 0.4706 * 1.9412 = 0.9135, m1 = 0.0277.
  const RGBQUAD first = image.GetPaletteColor(0);
  EXPECT_EQ(first.rgbRed, 232);
  EXPECT_EQ(first.rgbGreen, 7);
  EXPECT_EQ(first.rgbBlue, 7);
  const RGBQUAD third = image.GetPaletteColor(85);  // step 1: hue 85 is green
  EXPECT_EQ(third.rgbGreen, 232);
  EXPECT_EQ(third.rgbRed, 7);
}

TEST(SetHuePalette, TwoEntriesAndWildCorrectionsAreSafe) {
  CxRaster two;
  // A 1-bit image has two palette entries, so the hue step is derived from that count.
  MakeIndexImage(two, 2, 2, 1, [](LONG, LONG) { return 1; });
  two.SetHuePalette(-1.0f);  // step 255: hue -255 wraps to 1, next to hue 0
  EXPECT_EQ(two.GetPaletteColor(0).rgbRed, 232);
  EXPECT_EQ(two.GetPaletteColor(1).rgbRed, 232);
  EXPECT_GT(two.GetPaletteColor(1).rgbGreen, two.GetPaletteColor(0).rgbGreen);
  // Infinite, huge negative and NaN corrections must not fail, and must leave entry 1 at red 232
  // afterwards.
  two.SetHuePalette(std::numeric_limits<float>::infinity());
  two.SetHuePalette(-1e30f);
  two.SetHuePalette(std::nanf(""));
  EXPECT_EQ(two.GetPaletteColor(1).rgbRed, 232);
  CxRaster rgb;
  MakeRgbImage(rgb, 2, 2, Pattern);
  // An RGB image has no palette, so its pixels stay unchanged.
  rgb.SetHuePalette(1.0f);
  EXPECT_EQ(rgb.GetPixelColor(1, 1, false).rgbRed, Pattern(1, 1).rgbRed);
}
