/*
 * Tests for SmartBlur and AdaptiveSmartBlur on small synthetic rasters. Each test builds an image
 * with the colour test helpers, runs the blur, and compares pixels before and after. They check
 * that a hard edge survives, that a ripple on a ramp shrinks, and that out-of-range windows, zero
 * tolerance, tiny images and an empty raster leave the image as it was. They also check that one
 * and four threads give identical output. For AdaptiveSmartBlur they check that pixels already
 * equal to the mapped image and a border band are kept, and that a mapped image of another size is
 * ignored.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "raster/SmartBlur.h"
#include "tests/raster/ColorTestImages.h"

namespace {

// Equal channels, so rgbRed reads back the grey level directly.
RGBQUAD Grey(int v) { return Rgb(v, v, v); }

TEST(SmartBlur, KeepsAHardEdge) {
  CxRaster image;
  MakeColour(image, 20, 12, [](int x, int) { return x < 10 ? Grey(20) : Grey(230); });
  const auto before = Pixels(image);
  // Window 5, tolerance 30: the step between the halves is 210 levels, far above the tolerance, so
  // the test expects every pixel to be unchanged.
  SmartBlur(image, 5, 30);
  EXPECT_TRUE(SamePixels(before, Pixels(image)));
}

TEST(SmartBlur, SmoothsANoisyRamp) {
  // A ramp with a +-4 checkerboard ripple: the tolerance mean removes the ripple.
  auto value = [](int x, int y) { return 40 + 6 * x + (((x + y) & 1) ? 4 : -4); };
  CxRaster image;
  MakeColour(image, 24, 16, [&](int x, int y) { return Grey(value(x, y)); });
  SmartBlur(image, 5, 40);
  double before = 0.0, after = 0.0;
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 22; ++x) {
      // The ramp without its ripple; the sums cover only x 2..21 and y 2..13, away from the
      // border, so before is exactly 240 pixels times 4 = 960.
      const double ideal = 40 + 6 * x;
      before += std::fabs(value(x, y) - ideal);
      after += std::fabs(image.GetPixelColorRgb(x, y).rgbRed - ideal);
    }
  // The remaining deviation must fall below 320, a third of the ripple's total.
  EXPECT_LT(after, before / 3) << before << " " << after;
  EXPECT_EQ(image.GetPixelColorRgb(0, 0).rgbRed, value(0, 0));  // border kept
}

TEST(SmartBlur, WindowsOutsideTheRangeChangeNothing) {
  CxRaster image;
  MakeBusy(image, 20, 20);
  const auto before = Pixels(image);
  // Zero, negative, 256 and 1000 are all expected to be no-ops, while the next test shows 255 is
  // accepted.
  for (int window : {0, -3, 256, 1000}) {
    SmartBlur(image, window, 255);
    EXPECT_TRUE(SamePixels(before, Pixels(image))) << window;
  }
}

TEST(SmartBlur, WindowOf255Works) {
  CxRaster image;
  // The image is just larger than a 255 window. The checkerboard alternates 100 and 110, and the
  // 10-level spread is inside tolerance 20, so the centre should settle near their average of 105.
  // Corner (0, 0) has an even x + y, so it stays 110.
  MakeColour(image, 260, 258, [](int x, int y) { return Grey(((x + y) & 1) ? 100 : 110); });
  SmartBlur(image, 255, 20);
  EXPECT_NEAR(image.GetPixelColorRgb(130, 129).rgbRed, 105, 1);
  EXPECT_EQ(image.GetPixelColorRgb(0, 0).rgbRed, 110);
}

TEST(SmartBlur, ZeroToleranceAndSmallImagesChangeNothing) {
  CxRaster busy;
  MakeBusy(busy, 30, 20);
  auto before = Pixels(busy);
  // Tolerance 0 must change nothing, even on a busy image.
  SmartBlur(busy, 7, 0);
  EXPECT_TRUE(SamePixels(before, Pixels(busy)));

  CxRaster small;
  MakeBusy(small, 4, 4);
  before = Pixels(small);
  // A window of 9 on a 4 x 4 image must leave it alone.
  SmartBlur(small, 9, 255);
  EXPECT_TRUE(SamePixels(before, Pixels(small)));

  CxRaster empty;
  SmartBlur(empty, 5, 10);
  // An invalid raster stays invalid rather than being created by the call.
  EXPECT_FALSE(empty.IsValid());
}

TEST(SmartBlur, SameResultWithOneAndFourThreads) {
  CxRaster a, b;
  MakeBusy(a, 80, 60);
  MakeBusy(b, 80, 60);
  WithThreads(1, [&] { SmartBlur(a, 7, 40); });
  WithThreads(4, [&] { SmartBlur(b, 7, 40); });
  // The two runs must match bit for bit, so splitting the work across threads cannot alter any
  // pixel.
  EXPECT_TRUE(SamePixels(Pixels(a), Pixels(b)));
}

TEST(AdaptiveSmartBlur, KeepsExactPixelsAndBorderBands) {
  const int w = 16, h = 14, r = 2;
  CxRaster image, mapped;
  MakeColour(image, w, h, [](int x, int y) { return Grey(100 + ((x * 7 + y * 3) % 11)); });
  // The mapped image matches the source exactly in column 8 only.
  MakeColour(mapped, w, h, [&](int x, int y) { return x == 8 ? image.GetPixelColorRgb(x, y) : Grey(105); });
  const auto before = Pixels(image);
  AdaptiveSmartBlur(image, mapped, r);
  const auto after = Pixels(image);
  bool someChanged = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      // The band is r wide on the left and top but r + 1 wide on the right and bottom: for w = 16
      // and r = 2 that is columns 0, 1 and 13..15.
      const bool band = x < r || y < r || x >= w - r - 1 || y >= h - r - 1;
      // Column 8 equals the mapped image exactly, so it must be kept like the band.
      if (band || x == 8) {
        EXPECT_TRUE(SameRgb(before[i], after[i])) << x << "," << y;
      }
      someChanged = someChanged || !SameRgb(before[i], after[i]);
    }
  // Guards against a blur that does nothing at all, which would pass the checks above.
  EXPECT_TRUE(someChanged);
}

TEST(AdaptiveSmartBlur, SameResultWithOneAndFourThreadsAndSizeMismatchIsIgnored) {
  CxRaster a, b, mapped, other;
  MakeBusy(a, 50, 40);
  MakeBusy(b, 50, 40);
  MakeColour(mapped, 50, 40, [](int x, int y) { return Rgb(x * 5, y * 6, 128); });
  WithThreads(1, [&] { AdaptiveSmartBlur(a, mapped, 3); });
  WithThreads(4, [&] { AdaptiveSmartBlur(b, mapped, 3); });
  EXPECT_TRUE(SamePixels(Pixels(a), Pixels(b)));
  MakeColour(other, 10, 10, [](int, int) { return Grey(0); });
  const auto before = Pixels(a);
  // other is 10 x 10 against a 50 x 40 image, and the test expects the call to leave it untouched.
  AdaptiveSmartBlur(a, other, 3);
  EXPECT_TRUE(SamePixels(before, Pixels(a)));
}

}  // namespace
