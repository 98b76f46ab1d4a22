#include <gtest/gtest.h>

#include "raster/AnisotropicDiffusion.h"
#include "raster/BilateralFilter.h"
#include "raster/SymmetricSmartBlur.h"
#include "tests/raster/ColorTestImages.h"

namespace {

RGBQUAD Grey(int v) { return Rgb(v, v, v); }

TEST(SymmetricFilters, KeepEdgesAndSmoothRipples) {
  CxRaster edge, out;
  MakeColour(edge, 16, 12, [](int x, int) { return x < 8 ? Grey(10) : Grey(240); });
  SymmetricNearestNeighbourFilter(edge, 3, out);
  EXPECT_TRUE(SamePixels(Pixels(edge), Pixels(out)));

  CxRaster ripple;
  MakeColour(ripple, 12, 12, [](int x, int y) { return Grey(((x + y) & 1) ? 100 : 110); });
  SymmetricSmartBlur(ripple, 3, 20);
  const int v = ripple.GetPixelColorRgb(5, 5).rgbRed;
  EXPECT_GT(v, 100);
  EXPECT_LT(v, 110);
  EXPECT_EQ(ripple.GetPixelColorRgb(0, 0).rgbRed, 110);
}

TEST(SymmetricFilters, EvenWindowStaysInRangeAndSmallImagesStay) {
  CxRaster white, out;
  MakeColour(white, 10, 10, [](int, int) { return Grey(255); });
  SymmetricNearestNeighbourFilter(white, 4, out);
  EXPECT_EQ(out.GetPixelColorRgb(5, 5).rgbRed, 255);  // mean of white is white

  CxRaster small;
  MakeBusy(small, 3, 3);
  const auto before = Pixels(small);
  SymmetricNearestNeighbourFilter(small, 5, out);
  EXPECT_TRUE(SamePixels(before, Pixels(out)));
  SymmetricSmartBlur(small, 5, 255);
  EXPECT_TRUE(SamePixels(before, Pixels(small)));
  SymmetricSmartBlur(small, 0, 255);
  EXPECT_TRUE(SamePixels(before, Pixels(small)));
  SymmetricSmartBlur(small, 1, 0);  // the centre pair alone
  EXPECT_TRUE(SamePixels(before, Pixels(small)));
}

TEST(AnisotropicDiffusion, SmoothsRipplesKeepsUniformAndIgnoresBadArguments) {
  CArray2D<float> flat(10, 10);
  flat.Fill(50.0f);
  CArray2D<float> r = flat;
  AnisotropicDiffusion(r, 3, 10.0, 0.2, DiffusionRational);
  EXPECT_FLOAT_EQ(r(5, 5), 50.0f);   // beyond the reach of the border the raster stays
  EXPECT_LT(r(0, 0), 50.0f);         // the zero outside draws the border down
  for (int type : {0, 3}) {
    CArray2D<float> u = flat;
    AnisotropicDiffusion(u, 3, 10.0, 0.2, type);
    EXPECT_FLOAT_EQ(u(0, 0), 50.0f);
  }
  CArray2D<float> z = flat;
  AnisotropicDiffusion(z, 3, 0.0, 0.2, DiffusionExponential);
  EXPECT_FLOAT_EQ(z(0, 0), 50.0f);

  CxRaster grey;
  grey.Create(10, 10, 8);
  grey.SetGrayPalette();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) grey.SetPixelIndex(x, y, ((x + y) & 1) ? 120 : 130);
  DiffuseImage(grey, 5, 30.0, 0.2, DiffusionExponential);
  const int v = grey.GetPixelIndex(5, 5);
  EXPECT_GT(v, 120);
  EXPECT_LT(v, 130);

  CxRaster mono;
  mono.Create(8, 8, 1);
  mono.SetPixelIndex(2, 2, 1);
  DiffuseImage(mono, 5, 30.0, 0.2, DiffusionExponential);
  EXPECT_EQ(mono.GetPixelIndex(2, 2), 1);

  CxRaster colour;
  MakeColour(colour, 8, 8, [](int x, int y) { return Rgb(((x + y) & 1) ? 100 : 120, 50, 200); });
  DiffuseImage(colour, 5, 30.0, 0.2, DiffusionRational);
  ASSERT_TRUE(colour.IsValid());
  EXPECT_EQ(colour.GetWidth(), 8);
}

TEST(BilateralFilter, KeepsEdgesSmoothsNoiseAndCopiesOnBadSigma) {
  CArray2D<uint8_t> step(8, 10), out;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c) step(r, c) = c < 5 ? 20 : 220;
  BilateralFilter(step, 3, 1.0, 10.0, out);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c) EXPECT_EQ(out(r, c), step(r, c));

  CArray2D<uint8_t> ripple(8, 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ripple(r, c) = ((r + c) & 1) ? 100 : 110;
  BilateralFilter(ripple, 3, 1.0, 30.0, out);
  EXPECT_GT(out(4, 4), 100);
  EXPECT_LT(out(4, 4), 110);
  EXPECT_EQ(out(0, 0), ripple(0, 0));
  BilateralFilter(ripple, 3, 1.0, 0.0, out);
  EXPECT_EQ(out(4, 4), ripple(4, 4));

  CxRaster colour;
  MakeColour(colour, 9, 9, [](int x, int y) { return ((x + y) & 1) ? Rgb(100, 20, 20) : Rgb(110, 30, 30); });
  BilateralFilterImage(colour, 3, 1.0, 30.0);
  EXPECT_GT(colour.GetPixelColorRgb(4, 4).rgbRed, 100);
  EXPECT_LT(colour.GetPixelColorRgb(4, 4).rgbRed, 110);
}

}  // namespace
