// Flood fill and contour trace.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/imagecodecs/PixelOpsFixtures.h"

namespace {

// A ring of black on white: |x - 5| or |y - 5| equal to 3 (a square outline), 11 x 11.
bool OnRing(LONG x, LONG y) {
  // A pixel is on the ring when its larger distance from (5, 5) on either axis is exactly 3. This
  // gives the square outline from 2 to 8 on each axis.
  const LONG dx = std::labs(x - 5), dy = std::labs(y - 5);
  return (dx == 3 && dy <= 3) || (dy == 3 && dx <= 3);
}

}  // namespace

TEST(FloodFill, OutsideFillOfRingLeavesTheHole) {
  CxRaster image;
  MakeRgbImage(image, 11, 11, [](LONG x, LONG y) { return OnRing(x, y) ? RgbQuad(0, 0, 0) : RgbQuad(255, 255, 255); });
  const RGBQUAD red = RgbQuad(255, 0, 0);
  // The seed (0, 0) lies outside the ring, and tolerance 0 stops the fill at the black outline.
  // The border area turns red while the ring stays black and the hole inside stays white.
  ASSERT_TRUE(image.FloodFill(0, 0, red, 0, 255, false, 255));
  for (LONG y = 0; y < 11; ++y) {
    for (LONG x = 0; x < 11; ++x) {
      // A distance below 3 on both axes means x and y both lie in 3..7, which is the enclosed
      // hole.
      const bool inside = std::labs(x - 5) < 3 && std::labs(y - 5) < 3;
      const RGBQUAD expected = OnRing(x, y) ? RgbQuad(0, 0, 0) : inside ? RgbQuad(255, 255, 255) : red;
      EXPECT_TRUE(SameColour(image.GetPixelColor(x, y), expected)) << x << "," << y;
    }
  }
}

TEST(FloodFill, ToleranceAndPaletteImages) {
  CxRaster grey;
  // The row holds 100, 101, 102, 200, 200, 200. Tolerance 2 from the seed value 100 reaches 102
  // but not 200, and the black fill becomes grey index 0.
  MakeGreyImage(grey, 6, 1, [](LONG x, LONG) { return x < 3 ? 100 + x : 200; });
  ASSERT_TRUE(grey.FloodFill(0, 0, RgbQuad(0, 0, 0), 2, 255, false, 255));
  EXPECT_EQ(grey.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(grey.GetPixelIndex(2, 0), 0);
  EXPECT_EQ(grey.GetPixelIndex(3, 0), 200);

  CxRaster palette;
  // Columns 0 and 1 use index 1 (red) and columns 2 and 3 use index 2 (blue). A green fill at
  // tolerance 0 turns the left half into index 3, the palette's exact green entry.
  MakeIndexImage(palette, 4, 4, 4, [](LONG x, LONG) { return static_cast<BYTE>(x < 2 ? 1 : 2); });
  palette.SetPaletteColor(1, 255, 0, 0, 0);
  palette.SetPaletteColor(2, 0, 0, 255, 0);
  palette.SetPaletteColor(3, 0, 255, 0, 0);
  ASSERT_TRUE(palette.FloodFill(0, 0, RgbQuad(0, 255, 0), 0, 255, false, 255));
  EXPECT_EQ(palette.GetPixelIndex(1, 3), 3);
  EXPECT_EQ(palette.GetPixelIndex(2, 3), 2);
  // With a tolerance a 4-bit colour palette goes through 24 bits and comes back.
  ASSERT_TRUE(palette.FloodFill(3, 0, RgbQuad(255, 0, 0), 10, 255, false, 255));
  EXPECT_EQ(palette.GetBpp(), 4);
  EXPECT_EQ(palette.GetPixelIndex(3, 3), 1);
  EXPECT_EQ(palette.GetPixelIndex(0, 0), 3);
}

TEST(FloodFill, OpacityZeroSelectsWithoutPainting) {
  CxRaster image;
  MakeRgbImage(image, 11, 11, [](LONG x, LONG y) { return OnRing(x, y) ? RgbQuad(0, 0, 0) : RgbQuad(255, 255, 255); });
  CxRaster before(image);
  // Opacity 0 with selection enabled paints nothing but records the select value 200 over the 5 x
  // 5 hole and 0 elsewhere. The box reports left 3 and bottom 3, with right and top at 8, one past
  // the last filled column and row, 7.
  ASSERT_TRUE(image.FloodFill(5, 5, RgbQuad(255, 0, 0), 0, 0, true, 200));
  EXPECT_TRUE(SameColours(image, before));
  ASSERT_TRUE(image.HasSelection());
  for (LONG y = 0; y < 11; ++y) {
    for (LONG x = 0; x < 11; ++x) {
      const bool inside = std::labs(x - 5) < 3 && std::labs(y - 5) < 3;
      EXPECT_EQ(image.GetSelectionValueAt(x, y), inside ? 200 : 0) << x << "," << y;
    }
  }
  RECT box{};
  image.GetSelectionBox(box);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(box.bottom, 3);
  EXPECT_EQ(box.top, 8);
}

TEST(FloodFill, HalfOpacityBlends) {
  CxRaster image;
  MakeFlatRgb(image, 3, 3, RgbQuad(0, 100, 200));
  // Opacity 128 blends new and old colours. Red becomes (200 * 128) >> 8 = 100 and blue becomes
  // (200 * 127) >> 8 = 99. The flat image fills entirely, so the corner matches the centre.
  ASSERT_TRUE(image.FloodFill(1, 1, RgbQuad(200, 100, 0), 0, 128, false, 255));
  const RGBQUAD c = image.GetPixelColor(2, 2);
  EXPECT_EQ(c.rgbRed, (200 * 128 + 0 * 127) >> 8);
  EXPECT_EQ(c.rgbBlue, (0 * 128 + 200 * 127) >> 8);
  EXPECT_TRUE(SameColour(image.GetPixelColor(1, 1), c));
}

TEST(FloodFill, OutsideOrUnselectedSeedChangesNothing) {
  CxRaster image;
  MakeRgbImage(image, 4, 4, Pattern);
  CxRaster before(image);
  // Seeds off the 4 x 4 image at (-1, 0) and (4, 4) return true without painting. After selecting
  // only (0, 0), the seed (2, 2) is unselected, so nothing changes there either.
  EXPECT_TRUE(image.FloodFill(-1, 0, RgbQuad(1, 1, 1)));
  EXPECT_TRUE(image.FloodFill(4, 4, RgbQuad(1, 1, 1)));
  ASSERT_TRUE(image.SelectionAddRect(0, 0, 0, 0, 255));
  EXPECT_TRUE(image.FloodFill(2, 2, RgbQuad(1, 1, 1)));
  EXPECT_TRUE(SameColours(image, before));
  CxRaster empty;
  EXPECT_FALSE(empty.FloodFill(0, 0, RgbQuad(1, 1, 1)));
}

TEST(FloodFill, LargeRegionNeedsNoRecursion) {
  // A long serpentine corridor: a recursive fill would go millions of calls deep.
  CxRaster image;
  // Even rows are fully open, and each odd row is a wall with one gap. The gap sits at x = 2000
  // when (y / 2) is even and at x = 0 otherwise, so row 1 opens right and row 3 opens left. The
  // fill must therefore zig-zag through over a million pixels to reach the last row, while (5, 1)
  // is wall and stays 0.
  const LONG w = 2001, h = 1001;
  MakeGreyImage(image, w, h, [w](LONG x, LONG y) {
    if (y % 2 == 0) return 255;
    const bool openRight = (y / 2) % 2 == 0;
    return (openRight ? x == w - 1 : x == 0) ? 255 : 0;
  });
  ASSERT_TRUE(image.FloodFill(0, 0, RgbQuad(128, 128, 128), 0, 255, false, 255));
  EXPECT_EQ(image.GetPixelIndex(0, h - 1), 128);
  EXPECT_EQ(image.GetPixelIndex(5, 1), 0);
}

TEST(TraceContour, SquareOutlineIsDrawn) {
  CxRaster image;
  MakeRgbImage(image, 8, 8, [](LONG x, LONG y) { return x >= 2 && x <= 5 && y >= 2 && y <= 5 ? RgbQuad(0, 0, 0) : RgbQuad(255, 255, 255); });
  // Tracing the black square's contour gives a 24-bit result in which only the square's edge
  // pixels are red. The square's interior and the background come out white.
  ASSERT_TRUE(image.TraceContour(RgbQuad(0, 0, 0), RgbQuad(255, 0, 0)));
  EXPECT_EQ(image.GetBpp(), 24);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      const bool border = x >= 2 && x <= 5 && y >= 2 && y <= 5 && (x == 2 || x == 5 || y == 2 || y == 5);
      EXPECT_TRUE(SameColour(image.GetPixelColor(x, y), border ? RgbQuad(255, 0, 0) : RgbQuad(255, 255, 255)))
          << x << "," << y;
    }
  }
}

TEST(TraceContour, LonePixelOrMissingColourGivesWhite) {
  CxRaster lone, none;
  MakeRgbImage(lone, 5, 5, [](LONG x, LONG y) { return x == 2 && y == 2 ? RgbQuad(0, 0, 0) : RgbQuad(255, 255, 255); });
  MakeRgbImage(none, 4, 3, Pattern);
  // A single black pixel produces no contour, and a colour absent from the image produces none
  // either. Both results are all white, and the second stays at 24 bits.
  ASSERT_TRUE(lone.TraceContour(RgbQuad(0, 0, 0), RgbQuad(255, 0, 0)));
  ASSERT_TRUE(none.TraceContour(RgbQuad(1, 2, 3), RgbQuad(255, 0, 0)));
  for (const RGBQUAD& c : Colours(lone)) EXPECT_TRUE(SameColour(c, RgbQuad(255, 255, 255)));
  for (const RGBQUAD& c : Colours(none)) EXPECT_TRUE(SameColour(c, RgbQuad(255, 255, 255)));
  EXPECT_EQ(none.GetBpp(), 24);
}
