// Shear and polar warps.
#include <gtest/gtest.h>

#include <limits>

#include "tests/imagecodecs/GeomFixtures.h"

TEST(GeomShear, ZeroGainIsIdentity) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    for (bool interpolate : {false, true}) {
      SCOPED_TRACE(std::to_string(bpp) + (interpolate ? " interpolated" : ""));
      CxRaster image;
      MakePatterned(image, 9, 7, bpp);
      AddPlanes(image);
      const CxRaster original(image);
      // Shear takes two gains and then two coordinates; with both gains zero the call must still
      // succeed and leave pixels and the planes added by AddPlanes untouched, whatever those
      // coordinates are.
      ASSERT_TRUE(image.Shear(0.0f, 0.0f, 3, -40, interpolate));
      EXPECT_EQ(ImageDifference(image, original), "");
    }
  }
}

// With a first gain of 1 and a second of 0, the test expects row y to move left by y pixels, and
// the columns uncovered at the right end take the background index.
TEST(GeomShear, UnitGainShiftsRowsAndEdgesTakeBackground) {
  CxRaster image;
  MakeIndexImage(image, 6, 4, 8, [](LONG x, LONG y) { return static_cast<BYTE>(10 * y + x); });
  image.SetGrayPalette();
  image.SetBackgroundIndex(250);
  CxRaster sheared(image);
  ASSERT_TRUE(sheared.Shear(1.0f, 0.0f, 0, 0, false));
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      // Each pixel should hold the original value from y columns further right. At (2,3) that is
      // 10*3+2+3 = 35, the original at (5,3); at (3,3), 3+3 = 6 is off the 6-wide image, so the
      // pixel is 250.
      const BYTE expected = x + y < 6 ? static_cast<BYTE>(10 * y + x + y) : 250;
      EXPECT_EQ(sheared.GetPixelIndex(x, y), expected) << x << "," << y;
    }
  }
}

// The shear runs with interpolation on a selection of 4 by 4 pixels; only the pixels outside that
// selection are checked, and they must match the original exactly.
TEST(GeomShear, OnlySelectedPixelsChange) {
  CxRaster image;
  MakeRgbImage(image, 8, 8, Pattern);
  image.CreateSelectionPlane();
  image.SelectionAddRect(2, 2, 4, 4, 255);
  const CxRaster original(image);
  ASSERT_TRUE(image.Shear(0.5f, 0.25f, 4, 4, true));
  RECT box;
  image.GetSelectionBox(box);
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      if (!original.IsSelectedAt(x, y)) {
        ASSERT_TRUE(SameColor(image.GetPixelColor(x, y), original.GetPixelColor(x, y))) << x << "," << y;
      }
    }
  }
}

TEST(GeomShear, NotANumberGainIsSafe) {
  CxRaster image;
  MakeRgbImage(image, 5, 5, Pattern);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN gain, a gain of ±1e30 and centres at the ends of the 32-bit range must not make Shear
  // fail; only an empty raster returns false.
  EXPECT_TRUE(image.Shear(nan, 1e30f, INT32_MIN, INT32_MAX, false));
  EXPECT_TRUE(image.Shear(nan, -1e30f, 0, 0, true));
  CxRaster empty;
  EXPECT_FALSE(empty.Shear(0, 0, 0, 0, false));
}

// Every polar test starts from a 9x9 8-bit gray image whose pixel (x,y) holds x + 9*y, with
// background index 200 and an alpha plane, so cleared pixels can be told apart by both index and
// alpha.
class GeomPolar : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeIndexImage(image, 9, 9, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x + 9 * y); });
    image.SetGrayPalette();
    image.SetBackgroundIndex(200);
    image.CreateAlphaPlane();
  }
  CxRaster image;
};

TEST_F(GeomPolar, TypeZeroKeepsCentreAndClearsOutside) {
  CxRaster warped(image);
  ASSERT_TRUE(warped.PolarWarp(0, 3, 1.0f));
  EXPECT_EQ(warped.GetPixelIndex(4, 4), image.GetPixelIndex(4, 4));
  for (LONG y = 0; y < 9; ++y) {
    for (LONG x = 0; x < 9; ++x) {
      const int dx = 4 - x, dy = 4 - y;
      // Squared distance from the centre (4,4) is compared with radius 3 squared. For example
      // (4,1) gives 0 + 9 = 9, so it counts as outside and must be background with zero alpha.
      if (dx * dx + dy * dy >= 9) {
        EXPECT_EQ(warped.GetPixelIndex(x, y), 200) << x << "," << y;
        EXPECT_EQ(warped.GetAlphaAt(x, y), 0);
      }
    }
  }
}

TEST_F(GeomPolar, TypeTwoWithHugeFactorMirrors) {
  CxRaster warped(image);
  // With type 2 and a factor of 1e9, each pixel within radius 4 is expected to equal its mirror
  // across column 4, so (1,4) takes the original value of (7,4).
  ASSERT_TRUE(warped.PolarWarp(2, 4, 1e9f));
  for (LONG y = 0; y < 9; ++y) {
    for (LONG x = 0; x < 9; ++x) {
      const int dx = 4 - x, dy = 4 - y;
      if (dx * dx + dy * dy < 16) {
        EXPECT_EQ(warped.GetPixelIndex(x, y), image.GetPixelIndex(8 - x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(GeomPolar, ZeroRadiusReachesTheCorner) {
  CxRaster warped(image);
  ASSERT_TRUE(warped.PolarWarp(0, 0, 1.0f));  // radius = trunc(sqrt(32)) = 5
  EXPECT_EQ(warped.GetPixelIndex(0, 0), 200);  // distance 5.66
  EXPECT_NE(warped.GetPixelIndex(0, 4), 200);  // distance 4: inside
  // The other types, including out-of-range ones, and a zero factor are only required to return
  // true.
  for (LONG type : {-1, 1, 3, 4, 7}) {
    CxRaster other(image);
    EXPECT_TRUE(other.PolarWarp(type, 0, 0.0f)) << type;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CxRaster odd(image);
  // A NaN factor and a negative radius must also be accepted rather than rejected.
  EXPECT_TRUE(odd.PolarWarp(2, 4, nan));
  EXPECT_TRUE(odd.PolarWarp(2, -5, 1.0f));
}
