/*
 * Tests for splitting an image into 8-bit grey channel images and for joining channel images back
 * into one picture with Combine. SplitRgb is checked on true-colour and palette sources, with
 * partial and missing outputs. Combine is checked for a plain RGB round trip, and through a
 * parameterised suite that builds channels in each colour space with the helper SplitInto and a
 * forward converter. Further cases cover resampling of smaller channels, an alpha channel, the
 * destination also being a source, and refused inputs. The fixtures MakeRgbImage, MakeIndexImage
 * and Pattern supply the pictures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "ImageFixtures.h"
#include "imagecodecs/ColorSpaces.h"
#include "imagecore/CxRaster.h"

TEST(SplitRgb, EachChannelBecomesAGreyImage) {
  CxRaster image;
  // An 11 x 4 width and height differ, so a swapped width and height in the outputs would fail the
  // size checks.
  MakeRgbImage(image, 11, 4, Pattern);
  CxRaster r, g, b;
  ASSERT_TRUE(image.SplitRgb(&r, &g, &b));
  for (CxRaster* c : {&r, &g, &b}) {
    EXPECT_EQ(c->GetBpp(), 8);
    EXPECT_EQ(c->GetWidth(), 11);
    EXPECT_EQ(c->GetHeight(), 4);
    EXPECT_TRUE(c->IsGrayScale());
  }
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 11; ++x) {
      const RGBQUAD p = Pattern(x, y);
      EXPECT_EQ(r.GetPixelIndex(x, y), p.rgbRed);
      EXPECT_EQ(g.GetPixelIndex(x, y), p.rgbGreen);
      EXPECT_EQ(b.GetPixelIndex(x, y), p.rgbBlue);
    }
  }
}

TEST(SplitRgb, OnlyRequestedOutputsAreTouched) {
  CxRaster image;
  MakeRgbImage(image, 5, 5, Pattern);
  CxRaster g;
  // Only the green output is asked for; the null red and blue outputs must be skipped rather than
  // written, and the source must stay a valid image.
  ASSERT_TRUE(image.SplitRgb(nullptr, &g, nullptr));
  EXPECT_EQ(g.GetPixelIndex(3, 2), Pattern(3, 2).rgbGreen);
  EXPECT_TRUE(image.IsValid());
}

TEST(SplitRgb, PaletteImagesSplitTheirPaletteColours) {
  CxRaster image;
  // Indices run 0 to 15 at 4 bits per pixel, so each channel value comes from the palette entry
  // and not from the index itself.
  MakeIndexImage(image, 9, 3, 4, [](LONG x, LONG y) { return static_cast<BYTE>((x + y) & 15); });
  for (DWORD i = 0; i < 16; ++i) image.SetPaletteColor(i, static_cast<BYTE>(i * 10), static_cast<BYTE>(i + 100), static_cast<BYTE>(250 - i));
  CxRaster r, b;
  ASSERT_TRUE(image.SplitRgb(&r, nullptr, &b));
  // Pixel (4, 2) has index (4 + 2) & 15 = 6, whose red is 6 * 10 = 60 and whose blue is 250 - 6 =
  // 244.
  EXPECT_EQ(r.GetPixelIndex(4, 2), 60);
  EXPECT_EQ(b.GetPixelIndex(4, 2), 244);
}

TEST(SplitRgb, FailurePaths) {
  CxRaster empty;
  CxRaster out;
  // Splitting an image with no pixels fails and must leave an error text.
  EXPECT_FALSE(empty.SplitRgb(&out, nullptr, nullptr));
  EXPECT_STRNE(empty.GetLastErrorText(), "");
  CxRaster image;
  MakeRgbImage(image, 2, 2, Pattern);
  // With every output null there is nothing to write, and this is a failure, not a silent success.
  EXPECT_FALSE(image.SplitRgb(nullptr, nullptr, nullptr));
  EXPECT_STRNE(image.GetLastErrorText(), "");
}

TEST(Combine, RgbSplitAndCombineRoundTrip) {
  CxRaster image;
  MakeRgbImage(image, 13, 7, Pattern);
  CxRaster r, g, b;
  ASSERT_TRUE(image.SplitRgb(&r, &g, &b));
  CxRaster joined;
  // The DPI is set before Combine rebuilds the image, so the later check shows Combine keeps it.
  joined.SetXDpi(300);
  ASSERT_TRUE(joined.Combine(&r, &g, &b, nullptr, ColorSpaceRgb));
  ASSERT_EQ(joined.GetBpp(), 24);
  EXPECT_EQ(joined.GetXDpi(), 300);  // the image's own settings survive its re-creation
  EXPECT_FALSE(joined.HasAlphaPlane());
  for (LONG y = 0; y < 7; ++y) {
    for (LONG x = 0; x < 13; ++x) {
      EXPECT_EQ(RgbQuadToColorRef(joined.GetPixelColor(x, y, false)), RgbQuadToColorRef(Pattern(x, y)));
    }
  }
}

namespace {

using Forward = RGBQUAD (*)(RGBQUAD);

// One colour-space case: the code passed to Combine, the conversion that builds its channels from
// RGB, and the largest per-component difference the round trip may show.
struct SpaceCase {
  int space;
  Forward toSpace;
  int tolerance;
};

// Channel images of `image` in a colour space: component k of every pixel as palette index.
void SplitInto(const CxRaster& image, Forward toSpace, CxRaster (&channels)[3]) {
  // Each channel is 8-bit with a grey palette, so a palette index equals the component value
  // stored in it.
  const LONG w = image.GetWidth(), h = image.GetHeight();
  for (CxRaster& c : channels) {
    c.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0);
    c.SetGrayPalette();
  }
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      // Components go to channels in byte order: red byte to channel 0, green to 1, blue to 2.
      const RGBQUAD s = toSpace(image.GetPixelColor(x, y, false));
      channels[0].SetPixelIndex(x, y, s.rgbRed);
      channels[1].SetPixelIndex(x, y, s.rgbGreen);
      channels[2].SetPixelIndex(x, y, s.rgbBlue);
    }
  }
}

}  // namespace

class CombineSpaces : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(CombineSpaces, SplitAndCombineRoundTripWithinRounding) {
  const SpaceCase c = GetParam();
  CxRaster image;
  // A lattice over the middle of the colour cube: the byte encodings of I, Q, U and V clip
  // for saturated colours, and clipping is not a rounding error.
  MakeRgbImage(image, 16 * 16, 16, [](LONG x, LONG y) {
    // x % 16 steps red, x / 16 steps green and y steps blue, each from 64 to 64 + 15 * 8 = 184, so
    // all 4096 lattice points appear once.
    return RgbQuad(static_cast<BYTE>(64 + (x % 16) * 8), static_cast<BYTE>(64 + (x / 16) * 8), static_cast<BYTE>(64 + y * 8));
  });
  CxRaster channels[3];
  SplitInto(image, c.toSpace, channels);
  CxRaster joined;
  // Combine is given the space code and must convert the three channels back to RGB.
  ASSERT_TRUE(joined.Combine(&channels[0], &channels[1], &channels[2], nullptr, c.space));
  int worst = 0;
  for (LONG y = 0; y < image.GetHeight(); ++y) {
    for (LONG x = 0; x < image.GetWidth(); ++x) {
      const RGBQUAD a = image.GetPixelColor(x, y, false);
      const RGBQUAD b = joined.GetPixelColor(x, y, false);
      // The worst single-component error over the whole image is compared with the case's
      // tolerance.
      worst = std::max({worst, std::abs(a.rgbRed - b.rgbRed), std::abs(a.rgbGreen - b.rgbGreen),
                        std::abs(a.rgbBlue - b.rgbBlue)});
    }
  }
  EXPECT_LE(worst, c.tolerance) << "colour space " << c.space;
}

// Identity converter for the RGB case, whose tolerance is 0.
RGBQUAD Same(RGBQUAD q) { return q; }

// Tolerances: the integer HSL hue (42 steps a sextant) and the truncations on both sides of
// the float matrices cost a few levels; RGB is exact.
INSTANTIATE_TEST_SUITE_P(AllSpaces, CombineSpaces,
                         ::testing::Values(SpaceCase{ColorSpaceRgb, Same, 0}, SpaceCase{ColorSpaceHsl, RgbToHsl, 6},
                                           SpaceCase{ColorSpaceYuv, RgbToYuv, 2}, SpaceCase{ColorSpaceYiq, RgbToYiq, 3},
                                           SpaceCase{ColorSpaceXyz, RgbToXyz, 4}));

// Green is 2 x 2 while red and blue are 4 x 4, so Combine must resize green to 4 x 4 before
// joining; each green pixel becomes a 2 x 2 block, so g(3, 1) = 100 + 1 * 10 + 0 = 110.
TEST(Combine, SmallerChannelsAreResampledInPlace) {
  CxRaster r, g, b;
  MakeIndexImage(r, 4, 4, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x * 10 + y); });
  MakeIndexImage(g, 2, 2, 8, [](LONG x, LONG y) { return static_cast<BYTE>(100 + x * 10 + y); });
  MakeIndexImage(b, 4, 4, 8, [](LONG, LONG) { return static_cast<BYTE>(7); });
  CxRaster joined;
  ASSERT_TRUE(joined.Combine(&r, &g, &b, nullptr, ColorSpaceRgb));
  ASSERT_EQ(g.GetWidth(), 4);  // the caller's channel image changed size
  ASSERT_EQ(g.GetHeight(), 4);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) {
      EXPECT_EQ(g.GetPixelIndex(x, y), 100 + (x / 2) * 10 + y / 2);  // each pixel as a 2 x 2 block
      const RGBQUAD c = joined.GetPixelColor(x, y, false);
      EXPECT_EQ(c.rgbRed, x * 10 + y);
      EXPECT_EQ(c.rgbGreen, 100 + (x / 2) * 10 + y / 2);
      EXPECT_EQ(c.rgbBlue, 7);
    }
  }
}

TEST(Combine, AlphaImageBecomesTheAlphaPlane) {
  CxRaster r, g, b, a;
  // All three colour channels hold x, and only the alpha image differs, so the alpha plane alone
  // is being tested.
  for (CxRaster* c : {&r, &g, &b}) MakeIndexImage(*c, 3, 3, 8, [](LONG x, LONG) { return static_cast<BYTE>(x); });
  MakeIndexImage(a, 3, 3, 8, [](LONG x, LONG y) { return static_cast<BYTE>(200 + x + 3 * y); });
  CxRaster joined;
  ASSERT_TRUE(joined.Combine(&r, &g, &b, &a, ColorSpaceRgb));
  ASSERT_TRUE(joined.HasAlphaPlane());
  // Alpha at (2, 1) is 200 + 2 + 3 * 1 = 205.
  EXPECT_EQ(joined.GetAlphaAt(2, 1), 205);
}

TEST(Combine, ThisImageMayBeOneOfTheChannels) {
  CxRaster r, g, b;
  MakeIndexImage(r, 3, 2, 8, [](LONG x, LONG) { return static_cast<BYTE>(x + 1); });
  MakeIndexImage(g, 3, 2, 8, [](LONG, LONG y) { return static_cast<BYTE>(y + 50); });
  MakeIndexImage(b, 3, 2, 8, [](LONG, LONG) { return static_cast<BYTE>(9); });
  // r is both a source and the destination, so Combine must read r's pixels before it re-creates r
  // as 24-bit. At (2, 1), red is x + 1 = 3 and green is y + 50 = 51.
  ASSERT_TRUE(r.Combine(&r, &g, &b, nullptr, ColorSpaceRgb));
  ASSERT_EQ(r.GetBpp(), 24);
  const RGBQUAD c = r.GetPixelColor(2, 1, false);
  EXPECT_EQ(c.rgbRed, 3);
  EXPECT_EQ(c.rgbGreen, 51);
  EXPECT_EQ(c.rgbBlue, 9);
}

TEST(Combine, FailurePaths) {
  CxRaster r, g, empty;
  MakeIndexImage(r, 2, 2, 8, [](LONG, LONG) { return static_cast<BYTE>(1); });
  MakeIndexImage(g, 2, 2, 8, [](LONG, LONG) { return static_cast<BYTE>(1); });
  CxRaster out;
  MakeRgbImage(out, 1, 1, Pattern);
  // A null blue channel is refused with an error text, and out keeps its 1 x 1 picture.
  EXPECT_FALSE(out.Combine(&r, &g, nullptr, nullptr, 0));
  EXPECT_STRNE(out.GetLastErrorText(), "");
  EXPECT_TRUE(out.IsValid());  // a refused combine leaves the image as it was
  // An empty channel image is refused in the same way, without damaging out.
  EXPECT_FALSE(out.Combine(&r, &g, &empty, nullptr, 0));
  EXPECT_TRUE(out.IsValid());
}
