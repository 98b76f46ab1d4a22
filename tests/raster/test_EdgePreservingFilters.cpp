/*
 * Exercises the edge-preserving filters and the palette mapping that uses them. These are the
 * symmetric nearest-neighbour filter and symmetric smart blur, anisotropic diffusion on float
 * arrays and images, the bilateral filter on byte arrays and colour images, and SmartBlur. Each
 * filter is expected to leave sharp steps alone, to pull a small checkerboard ripple strictly
 * between its two levels, and to return the input unchanged on degenerate windows or parameters.
 * Further tests run every filter and reduction on images as small as 1x1 under many window sizes.
 * Others compare results under one and four threads byte for byte.
 */
#include <gtest/gtest.h>

#include "raster/AnisotropicDiffusion.h"
#include "raster/BilateralFilter.h"
#include "raster/SymmetricSmartBlur.h"
#include "raster/ClusterColors.h"
#include "raster/CorrectEdgeColors.h"
#include "raster/MapToPalette.h"
#include "raster/MedianCut.h"
#include "raster/SmartBlur.h"
#include "tests/raster/ColorTestImages.h"

namespace {

// Grey pixel with all three channels set to v.
RGBQUAD Grey(int v) { return Rgb(v, v, v); }

TEST(SymmetricFilters, KeepEdgesAndSmoothRipples) {
  CxRaster edge, out;
  // Step from 10 to 240 at x = 8; a window of 3 must return every pixel unchanged.
  MakeColour(edge, 16, 12, [](int x, int) { return x < 8 ? Grey(10) : Grey(240); });
  SymmetricNearestNeighbourFilter(edge, 3, out);
  EXPECT_TRUE(SamePixels(Pixels(edge), Pixels(out)));

  CxRaster ripple;
  MakeColour(ripple, 12, 12, [](int x, int y) { return Grey(((x + y) & 1) ? 100 : 110); });
  // Checkerboard of 100 and 110. The difference of 10 lies within the threshold of 20, so interior
  // pixels are averaged.
  SymmetricSmartBlur(ripple, 3, 20);
  const int v = ripple.GetPixelColorRgb(5, 5).rgbRed;
  EXPECT_GT(v, 100);
  EXPECT_LT(v, 110);
  // Corner (0, 0) is a 110 cell and is expected to keep its value while the interior changes.
  EXPECT_EQ(ripple.GetPixelColorRgb(0, 0).rgbRed, 110);
}

TEST(SymmetricFilters, EvenWindowStaysInRangeAndSmallImagesStay) {
  CxRaster white, out;
  MakeColour(white, 10, 10, [](int, int) { return Grey(255); });
  // Window 4 has no single centre pixel; on an all-255 image the result must still be exactly 255.
  SymmetricNearestNeighbourFilter(white, 4, out);
  EXPECT_EQ(out.GetPixelColorRgb(5, 5).rgbRed, 255);  // mean of white is white

  CxRaster small;
  MakeBusy(small, 3, 3);
  const auto before = Pixels(small);
  // A 3x3 image with a window of 5 must come back unchanged from both filters, and so must window
  // 0.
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
  // Three rational steps with kappa 10 and step 0.2 on a flat 10 x 10 array at 50. The change
  // starts at the border and moves one cell inward per step.
  AnisotropicDiffusion(r, 3, 10.0, 0.2, DiffusionRational);
  EXPECT_FLOAT_EQ(r(5, 5), 50.0f);   // beyond the reach of the border the raster stays
  EXPECT_LT(r(0, 0), 50.0f);         // the zero outside draws the border down
  // Types 0 and 3 leave even the border at 50, where the rational type lowers it.
  for (int type : {0, 3}) {
    CArray2D<float> u = flat;
    AnisotropicDiffusion(u, 3, 10.0, 0.2, type);
    EXPECT_FLOAT_EQ(u(0, 0), 50.0f);
  }
  CArray2D<float> z = flat;
  // A kappa of 0 also leaves the border at 50.
  AnisotropicDiffusion(z, 3, 0.0, 0.2, DiffusionExponential);
  EXPECT_FLOAT_EQ(z(0, 0), 50.0f);

  CxRaster grey;
  grey.Create(10, 10, 8);
  grey.SetGrayPalette();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) grey.SetPixelIndex(x, y, ((x + y) & 1) ? 120 : 130);
  // Five exponential steps on an 8-bit grey checkerboard of 120 and 130 must pull the centre
  // strictly between the two levels.
  DiffuseImage(grey, 5, 30.0, 0.2, DiffusionExponential);
  const int v = grey.GetPixelIndex(5, 5);
  EXPECT_GT(v, 120);
  EXPECT_LT(v, 130);

  CxRaster mono;
  mono.Create(8, 8, 1);
  mono.SetPixelIndex(2, 2, 1);
  // A 1-bit image is left as it is.
  DiffuseImage(mono, 5, 30.0, 0.2, DiffusionExponential);
  EXPECT_EQ(mono.GetPixelIndex(2, 2), 1);

  CxRaster colour;
  MakeColour(colour, 8, 8, [](int x, int y) { return Rgb(((x + y) & 1) ? 100 : 120, 50, 200); });
  // A colour image must come back valid and the same width.
  DiffuseImage(colour, 5, 30.0, 0.2, DiffusionRational);
  ASSERT_TRUE(colour.IsValid());
  EXPECT_EQ(colour.GetWidth(), 8);
}

TEST(BilateralFilter, KeepsEdgesSmoothsNoiseAndCopiesOnBadSigma) {
  CArray2D<uint8_t> step(8, 10), out;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c) step(r, c) = c < 5 ? 20 : 220;
  // Range sigma 10 against a step of 200: the far side of the step carries no weight, so every
  // value is kept.
  BilateralFilter(step, 3, 1.0, 10.0, out);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c) EXPECT_EQ(out(r, c), step(r, c));

  CArray2D<uint8_t> ripple(8, 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) ripple(r, c) = ((r + c) & 1) ? 100 : 110;
  // Range sigma 30 smooths the 100/110 checkerboard inside, while the corner keeps its input.
  BilateralFilter(ripple, 3, 1.0, 30.0, out);
  EXPECT_GT(out(4, 4), 100);
  EXPECT_LT(out(4, 4), 110);
  EXPECT_EQ(out(0, 0), ripple(0, 0));
  // A range sigma of 0 gives a plain copy.
  BilateralFilter(ripple, 3, 1.0, 0.0, out);
  EXPECT_EQ(out(4, 4), ripple(4, 4));

  CxRaster colour;
  MakeColour(colour, 9, 9, [](int x, int y) { return ((x + y) & 1) ? Rgb(100, 20, 20) : Rgb(110, 30, 30); });
  // Colour variant on a checkerboard whose red channel alternates between 100 and 110.
  BilateralFilterImage(colour, 3, 1.0, 30.0);
  EXPECT_GT(colour.GetPixelColorRgb(4, 4).rgbRed, 100);
  EXPECT_LT(colour.GetPixelColorRgb(4, 4).rgbRed, 110);
}

// One horizontal mean of three, then the vertical pass weights it by its count of 3 against
// the untouched neighbours above and below (count 1 each): (0 + 3 * 30 + 0) / 5 = 18.
TEST(SmartBlur, WorkedExampleWeightsTheVerticalPassByCounts) {
  CxRaster image;
  MakeColour(image, 3, 3, [](int x, int y) { return (x == 1 && y == 1) ? Grey(90) : Grey(0); });
  SmartBlur(image, 3, 255);
  EXPECT_TRUE(SameRgb(image.GetPixelColorRgb(1, 1), Grey(18)));
  EXPECT_TRUE(SameRgb(image.GetPixelColorRgb(0, 1), Grey(0)));
}

// A single element sees four zero neighbours: d = -10, rational conductance 1/2, so the new
// value is 10 + 0.25 * 4 * (0.5 * -10) = 5.
TEST(AnisotropicDiffusion, WorkedExampleOnASingleElement) {
  CArray2D<float> one(1, 1);
  one(0, 0) = 10.0f;
  AnisotropicDiffusion(one, 1, 10.0, 0.25, DiffusionRational);
  EXPECT_FLOAT_EQ(one(0, 0), 5.0f);
}

// Every colour filter and reduction on images down to a single pixel, row or column: nothing
// may read outside (the sanitizers watch) and the size must survive.
TEST(ColourFilters, TinyImagesAreSafe) {
  // Sizes are width x height and cover single pixels, single rows and columns, and a few small
  // rectangles.
  const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {4, 2}, {2, 5}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    auto make = [&](CxRaster& image) {
      MakeColour(image, s[0], s[1], [](int x, int y) { return Rgb(Noise(x, y, 1), Noise(x, y, 2), 7 * x + y); });
    };
    CxRaster image;
    // Windows from 1 to 255 reach past every tested size. The image is rebuilt before each filter
    // so that each one starts from the same noise.
    for (int window : {1, 2, 3, 4, 5, 255}) {
      make(image);
      SmartBlur(image, window, 60);
      EXPECT_EQ(image.GetWidth(), s[0]);
      make(image);
      SymmetricSmartBlur(image, window, 60);
      EXPECT_EQ(image.GetHeight(), s[1]);
      CxRaster out;
      make(image);
      SymmetricNearestNeighbourFilter(image, window, out);
      EXPECT_EQ(out.GetWidth(), s[0]);
      make(image);
      BilateralFilterImage(image, window, 1.0, 20.0);
    }
    make(image);
    DiffuseImage(image, 2, 10.0, 0.2, DiffusionExponential);
    EXPECT_EQ(image.GetWidth(), s[0]);

    make(image);
    std::vector<RGBQUAD> palette;
    std::string log;
    // Even a one-pixel image must yield four palette entries, which the mapping below then uses.
    ClusterColors(image, 4, 5, palette, log);
    ASSERT_EQ(palette.size(), 4u);
    // Mapping both plain and with the smart blur and edge passes; every index must stay below the
    // four entries.
    for (int flags : {0, MapSmartBlurAndRemap | MapCorrectEdges}) {
      CxRaster mapped;
      make(image);
      MapToPalette(image, mapped, palette, flags, 0, 3, log);
      ASSERT_TRUE(mapped.IsValid());
      EXPECT_EQ(mapped.GetWidth(), s[0]);
      EXPECT_EQ(mapped.GetHeight(), s[1]);
      for (LONG y = 0; y < mapped.GetHeight(); ++y)
        for (LONG x = 0; x < mapped.GetWidth(); ++x) EXPECT_LT(mapped.GetPixelIndex(x, y), 4);
      AdaptiveSmartBlur(image, mapped, 0);
      AdaptiveSmartBlur(image, mapped, 1);
      CorrectEdgeColors(mapped, image, palette);
    }
    CxRaster quantized;
    make(image);
    // Median cut to three colours, given the palette pointer, must still give a valid raster of
    // the same width.
    QuantizeMedianCut(image, quantized, 3, &palette);
    ASSERT_TRUE(quantized.IsValid());
    EXPECT_EQ(quantized.GetWidth(), s[0]);
  }
}

// The mapping with its blur, edge and region passes gives the same bytes whatever the team.
TEST(MapToPalette, AllPassesGiveTheSameResultWithOneAndFourThreads) {
  CxRaster a, b, ma, mb;
  // a and b hold the same content. Their palettes, mapped indices and sources can therefore be
  // compared directly, and the sources are changed by the blur pass.
  MakeBusy(a, 40, 33);
  MakeBusy(b, 40, 33);
  std::vector<RGBQUAD> pa, pb;
  std::string la, lb;
  const int flags = MapSmartBlurAndRemap | MapCorrectEdges;
  // Same call under one and four threads; the palette, the 8-bit indices and the blurred source
  // must all match.
  WithThreads(1, [&] { ReduceColors(a, ma, 12, 8, flags, 0, 4, pa, la); });
  WithThreads(4, [&] { ReduceColors(b, mb, 12, 8, flags, 0, 4, pb, lb); });
  ASSERT_EQ(pa.size(), pb.size());
  EXPECT_TRUE(SamePixels(pa, pb));
  EXPECT_EQ(Indices(ma), Indices(mb));
  EXPECT_TRUE(SamePixels(Pixels(a), Pixels(b)));
}

// Grey and packed 4-bit palette images go through the nearest-entry writer; the rows of one
// team must not disturb each other's bytes, so the bytes match whatever the team size.
TEST(SmartBlur, PaletteImagesGiveTheSameResultWithOneAndFourThreads) {
  for (int bpp : {4, 8}) {
    SCOPED_TRACE(bpp);
    CxRaster a, b;
    for (CxRaster* image : {&a, &b}) {
      ASSERT_TRUE(image->Create(37, 29, static_cast<WORD>(bpp), 0));
      image->SetGrayPalette();
      // 16 levels at 4 bpp and 256 at 8. Values are a coarse ramp x/4 plus Noise modulo 3, wrapped
      // into the level range.
      const int levels = 1 << bpp;
      for (LONG y = 0; y < 29; ++y)
        for (LONG x = 0; x < 37; ++x)
          image->SetPixelIndex(x, y, static_cast<BYTE>((x / 4 + Noise(x, y, 5) % 3) % levels));
    }
    WithThreads(1, [&] { SmartBlur(a, 5, 90); });
    WithThreads(4, [&] { SmartBlur(b, 5, 90); });
    EXPECT_EQ(Indices(a), Indices(b));
  }
}

// A window far wider than the raster copies it without building a window x window kernel.
TEST(BilateralFilter, WindowWiderThanTheRasterCopiesIt) {
  CArray2D<uint8_t> in(6, 9), out;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 9; ++c) in(r, c) = static_cast<uint8_t>(Noise(c, r));
  // Window 7 already exceeds the 6 rows, and the last value is the largest int. Each window must
  // give an exact 6 x 9 copy.
  for (int window : {7, 13, 200000, 2147483647}) {
    BilateralFilter(in, window, 2.0, 30.0, out);
    ASSERT_EQ(out.GetRows(), 6);
    ASSERT_EQ(out.GetCols(), 9);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 9; ++c) EXPECT_EQ(out(r, c), in(r, c));
  }
}

}  // namespace
