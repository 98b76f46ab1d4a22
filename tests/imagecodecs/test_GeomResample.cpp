// Resampling, quick shrink and thumbnails.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imagecodecs/GeomFixtures.h"

// At the current size, each resampler must return the image unchanged, planes included, whether it
// works in place or into a destination.
TEST(GeomResample, SameSizeIsIdentityOrCopy) {
  for (DWORD bpp : {1u, 8u, 24u}) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 7, 5, bpp);
    AddPlanes(image);
    const CxRaster original(image);
    EXPECT_TRUE(image.ResampleFast(7, 5, 1));
    EXPECT_TRUE(image.ResampleFiltered(7, 5, kInterpNearest, kOverflowRepeat));
    EXPECT_EQ(ImageDifference(image, original), "");
    CxRaster dest;
    EXPECT_TRUE(image.ResampleFiltered(7, 5, kInterpNearest, kOverflowRepeat, &dest));
    EXPECT_EQ(ImageDifference(dest, original), "");
    CxRaster dest2;
    EXPECT_TRUE(image.QIShrink(7, 5, &dest2));
    EXPECT_EQ(ImageDifference(dest2, original), "");
  }
}

// Doubling 5 x 3 with nearest copies each pixel into a 2 x 2 block, so (x, y) comes from (x / 2, y
// / 2). The alpha 7 at (2, 1) reappears at (5, 3).
TEST(GeomResample, NearestEnlargeAndBackIsIdentity) {
  for (DWORD bpp : {4u, 8u, 24u}) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 5, 3, bpp);
    image.CreateAlphaPlane();
    image.SetAlphaAt(2, 1, 7);
    const CxRaster original(image);
    CxRaster big;
    ASSERT_TRUE(image.ResampleFiltered(10, 6, kInterpNearest, kOverflowRepeat, &big));
    for (LONG y = 0; y < 6; ++y) {
      for (LONG x = 0; x < 10; ++x) {
        ASSERT_TRUE(SameColor(big.GetPixelColor(x, y), image.GetPixelColor(x / 2, y / 2))) << x << "," << y;
      }
    }
    EXPECT_EQ(big.GetAlphaAt(5, 3), 7);
    CxRaster fast;
    ASSERT_TRUE(image.ResampleFast(10, 6, 1, &fast));
    // Fast mode 1 must give the same doubled image, and halving it must restore the original.
    EXPECT_EQ(ImageDifference(fast, big), "");
    ASSERT_TRUE(big.ResampleFast(5, 3, 1));
    EXPECT_EQ(ImageDifference(big, original), "");
  }
}

TEST(GeomResample, FastModesOnUniformAndBlockImages) {
  CxRaster grid;
  MakeRgbImage(grid, 4, 4, [](LONG x, LONG y) { return RgbQuad(static_cast<BYTE>(x * 10 + y * 40), 100, 0); });
  grid.CreateAlphaPlane();
  CxRaster area;
  ASSERT_TRUE(grid.ResampleFast(2, 2, 0, &area));
  // Area averaging of whole 2 x 2 blocks: (0 + 10 + 40 + 50) / 4 = 25 and so on.
  EXPECT_EQ(area.GetPixelColor(0, 0).rgbRed, 25);
  // Block (1, 1) spans x 2..3 and y 2..3, so red is 10 * 2.5 + 40 * 2.5 = 125.
  EXPECT_EQ(area.GetPixelColor(1, 1).rgbRed, 25 + 20 + 80);
  EXPECT_EQ(area.GetPixelColor(1, 0).rgbGreen, 100);
  EXPECT_EQ(area.GetAlphaAt(1, 1), 255);  // the alpha plane went through the grey resample
  // A uniform colour must survive modes 0, 2 and 3 within 1, while widening to 13 and shrinking to
  // 3 rows at once.
  for (LONG mode : {0, 2, 3}) {
    SCOPED_TRACE(mode);
    CxRaster flat;
    MakeRgbImage(flat, 6, 5, [](LONG, LONG) { return RgbQuad(90, 60, 30); });
    ASSERT_TRUE(flat.ResampleFast(13, 3, mode));
    ASSERT_EQ(flat.GetWidth(), 13);
    for (LONG y = 0; y < 3; ++y) {
      for (LONG x = 0; x < 13; ++x) ASSERT_TRUE(SameColor(flat.GetPixelColor(x, y), RgbQuad(90, 60, 30), 1));
    }
  }
  // Palette images stay at 8 bits through modes 2 and 0.
  CxRaster pal;
  MakePatterned(pal, 6, 6, 8);
  EXPECT_TRUE(pal.ResampleFast(9, 4, 2));
  EXPECT_TRUE(pal.ResampleFast(3, 3, 0));
  EXPECT_EQ(pal.GetBpp(), 8);
}

TEST(GeomResample, FilteredShrinkInOneDirectionAveragesAreas) {
  CxRaster stripes;
  // Columns alternate 0 and 200, so halving the width averages each pair to 100 while the height
  // doubles.
  MakeRgbImage(stripes, 10, 10, [](LONG x, LONG) { return RgbQuad(x % 2 ? 200 : 0, 0, 0); });
  ASSERT_TRUE(stripes.ResampleFiltered(5, 20, kInterpBilinear, kOverflowRepeat));
  ASSERT_EQ(stripes.GetHeight(), 20);
  for (LONG x = 0; x < 5; ++x) EXPECT_NEAR(stripes.GetPixelColor(x, 7).rgbRed, 100, 1);
  // Every method code from 0 to 19 must succeed, both enlarging with mirror overflow and shrinking
  // with background overflow.
  for (LONG method = 0; method <= 19; ++method) {
    CxRaster image;
    MakeRgbImage(image, 6, 4, Pattern);
    EXPECT_TRUE(image.ResampleFiltered(9, 7, method, kOverflowMirror)) << method;
    EXPECT_TRUE(image.ResampleFiltered(4, 3, method, kOverflowBackground)) << method;
  }
}

// Zero or negative sizes and a 100000 x 100000 target are refused with an error text and leave the
// image unchanged. Images without pixels are refused too.
TEST(GeomResample, RefusesEmptyAndOversizedTargets) {
  CxRaster image;
  MakeRgbImage(image, 4, 4, Pattern);
  const CxRaster original(image);
  EXPECT_FALSE(image.ResampleFast(0, 4));
  EXPECT_FALSE(image.ResampleFast(4, -1));
  EXPECT_FALSE(image.ResampleFiltered(-3, 4));
  EXPECT_FALSE(image.ResampleFiltered(4, 0));
  EXPECT_FALSE(image.ResampleFast(100000, 100000, 1));
  EXPECT_STRNE(image.GetLastErrorText(), "");
  EXPECT_FALSE(image.ResampleFiltered(100000, 100000));
  EXPECT_FALSE(image.QIShrink(0, 2));
  EXPECT_EQ(ImageDifference(image, original), "");
  CxRaster empty;
  EXPECT_FALSE(empty.ResampleFast(2, 2));
  EXPECT_FALSE(empty.QIShrink(1, 1));
  EXPECT_FALSE(empty.FitInto(2, 2, RGBQUAD{}));
}

// A resample started with the cancel flag already set still reports success and takes the new
// 16-pixel width.
TEST(GeomResample, CancelStopsAndKeepsTheSize) {
  CxRaster image;
  MakeRgbImage(image, 8, 8, Pattern);
  image.SetCancel(1);
  EXPECT_TRUE(image.ResampleFiltered(16, 16, kInterpCubic, kOverflowRepeat));
  EXPECT_EQ(image.GetWidth(), 16);
}

TEST(GeomQuickShrink, AveragesBlocks) {
  CxRaster grid;
  MakeRgbImage(grid, 4, 4, [](LONG x, LONG y) { return RgbQuad(static_cast<BYTE>(x * 10 + y * 40), 0, 0); });
  grid.CreateAlphaPlane();
  grid.SetAlphaAt(0, 0, 55);  // block (0, 0): 55, 255, 255, 255
  ASSERT_TRUE(grid.QIShrink(2, 2));
  ASSERT_EQ(grid.GetWidth(), 2);
  // The four block averages: (0 + 10 + 40 + 50) / 4 = 25, (20 + 30 + 60 + 70) / 4 = 45, (80 + 90 +
  // 120 + 130) / 4 = 105, and (100 + 110 + 140 + 150) / 4 = 125.
  EXPECT_EQ(grid.GetPixelColor(0, 0, false).rgbRed, 25);
  EXPECT_EQ(grid.GetPixelColor(1, 0, false).rgbRed, 45);
  EXPECT_EQ(grid.GetPixelColor(0, 1, false).rgbRed, 105);
  EXPECT_EQ(grid.GetPixelColor(1, 1, false).rgbRed, 125);
  // Alpha averages (55 + 3 * 255) / 4 = 205.
  EXPECT_EQ(grid.GetAlphaAt(0, 0), 205);

  CxRaster grey;
  MakeIndexImage(grey, 6, 3, 8, [](LONG x, LONG) { return static_cast<BYTE>(x * 30); });
  grey.SetGrayPalette();
  CxRaster colour;
  // With the last flag set, the grey source shrinks into 24 bits. The middle pair, 60 and 90,
  // averages to 75.
  ASSERT_TRUE(grey.QIShrink(3, 1, &colour, true));
  EXPECT_EQ(colour.GetBpp(), 24);
  EXPECT_EQ(colour.GetPixelColor(1, 0).rgbRed, 75);
  // In place without the flag, the grey palette and 8 bits remain, so each index is the averaged
  // grey: 0, 30 and 60 give 30; 90, 120 and 150 give 120.
  ASSERT_TRUE(grey.QIShrink(2, 1));
  EXPECT_EQ(grey.GetBpp(), 8);
  EXPECT_EQ(grey.GetPixelIndex(0, 0), 30);  // 0, 30, 60
  EXPECT_EQ(grey.GetPixelIndex(1, 0), 120);

  CxRaster odd;
  MakeRgbImage(odd, 7, 5, Pattern);
  // Uneven divisions are allowed (7 x 5 to 3 x 2, then 1 x 1), but going from 1 to 2 across is
  // refused with this text.
  EXPECT_TRUE(odd.QIShrink(3, 2));
  EXPECT_TRUE(odd.QIShrink(1, 1));
  EXPECT_FALSE(odd.QIShrink(2, 1));
  EXPECT_STREQ(odd.GetLastErrorText(), "QIShrink can't enlarge image");
}

// The image is scaled by the tighter ratio and centred on the canvas colour. 200 x 100 into 100 x
// 100 halves to 100 x 50, leaving rows 0 to 24 and 75 to 99 as canvas.
TEST(GeomThumbnail, FitIntoKeepsAspectAndCentres) {
  CxRaster wide;
  MakeRgbImage(wide, 200, 100, [](LONG, LONG) { return RgbQuad(10, 200, 10); });
  const RGBQUAD canvas = RgbQuad(0, 0, 255);
  ASSERT_TRUE(wide.FitInto(100, 100, canvas));
  ASSERT_EQ(wide.GetWidth(), 100);
  ASSERT_EQ(wide.GetHeight(), 100);
  // Scaled to 100 x 50, 25 rows above and 25 below.
  for (LONG y : {0, 24, 75, 99}) EXPECT_TRUE(SameColor(wide.GetPixelColor(50, y), canvas)) << y;
  for (LONG y : {25, 50, 74}) EXPECT_TRUE(SameColor(wide.GetPixelColor(50, y), RgbQuad(10, 200, 10))) << y;

  CxRaster tall;
  MakeRgbImage(tall, 100, 300, [](LONG, LONG) { return RgbQuad(1, 2, 3); });
  CxRaster thumb;
  // 100 x 300 into 60 x 60 scales by 1/5 to 20 x 60, filling columns 20 to 39. With a destination
  // given, the source stays 300 high.
  ASSERT_TRUE(tall.FitInto(60, 60, canvas, &thumb));
  EXPECT_EQ(tall.GetHeight(), 300);
  // 20 x 60 in the middle of 60 x 60.
  EXPECT_TRUE(SameColor(thumb.GetPixelColor(19, 30), canvas));
  EXPECT_TRUE(SameColor(thumb.GetPixelColor(20, 30), RgbQuad(1, 2, 3)));
  EXPECT_TRUE(SameColor(thumb.GetPixelColor(39, 30), RgbQuad(1, 2, 3)));
  EXPECT_TRUE(SameColor(thumb.GetPixelColor(40, 30), canvas));

  // A sliver keeps at least one pixel across instead of failing on a zero size.
  CxRaster sliver;
  MakeRgbImage(sliver, 1000, 1, Pattern);
  ASSERT_TRUE(sliver.FitInto(10, 10, canvas));
  EXPECT_EQ(sliver.GetWidth(), 10);
  // Smaller in one direction, larger in none: only centred.
  CxRaster small;
  MakeRgbImage(small, 4, 2, Pattern);
  // The 4 x 2 image fits 8 x 2 unscaled and sits at columns 2 to 5, so (2, 0) holds the source's
  // (0, 0). A zero target width is refused.
  ASSERT_TRUE(small.FitInto(8, 2, canvas));
  EXPECT_TRUE(SameColor(small.GetPixelColor(2, 0), Pattern(0, 0)));
  EXPECT_FALSE(small.FitInto(0, 5, canvas));
}
