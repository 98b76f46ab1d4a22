// Rotation by any angle, cropping a rotated rectangle and the interpolating rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/imagecodecs/GeomFixtures.h"

namespace {
const DWORD kDepths[] = {1, 4, 8, 24};
}

// At 90, -90, plus or minus 180 and 360 degrees, RotateByAngle must match the lossless turns
// exactly. The varied alpha row checks that the alpha plane turns too.
TEST(GeomRotateByAngle, RightAnglesMatchTheLosslessTurns) {
  for (DWORD bpp : kDepths) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 4, 2, bpp);
    image.CreateAlphaPlane();
    for (LONG x = 0; x < 4; ++x) image.SetAlphaAt(x, 1, static_cast<BYTE>(x * 50));
    CxRaster cw, ccw, half;
    image.RotateClockwise90(&cw);
    image.RotateCounterclockwise90(&ccw);
    image.RotateHalfTurn(&half);

    CxRaster r90;
    ASSERT_TRUE(image.RotateByAngle(90.0f, &r90));
    EXPECT_EQ(ImageDifference(r90, cw), "");
    CxRaster r270;
    ASSERT_TRUE(image.RotateByAngle(-90.0f, &r270));
    EXPECT_EQ(ImageDifference(r270, ccw), "");
    for (float a : {180.0f, -180.0f}) {
      CxRaster r;
      ASSERT_TRUE(image.RotateByAngle(a, &r));
      EXPECT_EQ(ImageDifference(r, half), "");
    }
    CxRaster r360;
    ASSERT_TRUE(image.RotateByAngle(360.0f, &r360));
    EXPECT_EQ(ImageDifference(r360, image), "");
  }
}

// The 6 x 6 diagonal is 6 * sqrt(2) = 8.49. The new corner lies outside the source and takes
// background index 77 with alpha 0. (4, 4) falls inside and keeps index 9 with full alpha.
TEST(GeomRotateByAngle, OutsideTakesBackgroundAndAlphaZero) {
  CxRaster image;
  MakeIndexImage(image, 6, 6, 8, [](LONG, LONG) { return BYTE{9}; });
  image.SetGrayPalette();
  image.SetBackgroundIndex(77);
  image.CreateAlphaPlane();
  ASSERT_TRUE(image.RotateByAngle(45.0f));
  EXPECT_EQ(image.GetWidth(), 8);  // floor(8.49 + 0.5)
  EXPECT_EQ(image.GetPixelIndex(0, 0), 77);
  EXPECT_EQ(image.GetAlphaAt(0, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(4, 4), 9);
  EXPECT_EQ(image.GetAlphaAt(4, 4), 255);
}

// All three rotations refuse not-a-number and infinite angles without touching the image, while a
// huge finite angle is accepted. Images without pixels are refused.
TEST(GeomRotateByAngle, RefusesNonFiniteAngles) {
  CxRaster image;
  MakeRgbImage(image, 3, 3, Pattern);
  const CxRaster original(image);
  EXPECT_FALSE(image.RotateByAngle(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(image.RotateByAngle(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(image.RotateInterpolated(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(image.CropRotated(0, 0, 2, 2, std::numeric_limits<float>::infinity()));
  EXPECT_EQ(ImageDifference(image, original), "");
  EXPECT_TRUE(image.RotateByAngle(1e30f));  // huge but finite
  CxRaster empty;
  EXPECT_FALSE(empty.RotateByAngle(10.0f));
  EXPECT_FALSE(empty.RotateInterpolated(10.0f));
}

// With a near-zero angle, left 3, top 2, width 8 and height 5 must equal a crop whose right is 3 +
// 8 = 11 and bottom is 2 + 5 = 7.
TEST(GeomCropRotated, TinyAngleIsCropAndOutsideIsRefused) {
  CxRaster image;
  MakeRgbImage(image, 20, 16, Pattern);
  CxRaster a, b;
  ASSERT_TRUE(image.CropRotated(3, 2, 8, 5, 0.0001f, &a));
  ASSERT_TRUE(image.Crop(3, 2, 11, 7, &b));
  EXPECT_EQ(ImageDifference(a, b), "");
  const CxRaster original(image);
  // 15 + 10 = 25 runs past the 20-pixel width.
  EXPECT_FALSE(image.CropRotated(15, 2, 10, 5, 0.3f));
  // sin(0.5) * 5 is about 2.4, more than the left of 1.
  EXPECT_FALSE(image.CropRotated(1, 2, 8, 5, 0.5f));  // left - sin * height < 0
  EXPECT_EQ(ImageDifference(image, original), "");
  CxRaster turned;
  // sin(0.3) * 5 is about 1.48, which fits within the left of 6, and the result has the requested
  // 8 x 5 size.
  ASSERT_TRUE(image.CropRotated(6, 2, 8, 5, 0.3f, &turned));
  EXPECT_EQ(turned.GetWidth(), 8);
  EXPECT_EQ(turned.GetHeight(), 5);
}

// Quarter and half turns, including 540 degrees, must match the lossless turns exactly. A
// 0.001-degree turn leaves the pixels unchanged, both into a destination and in place.
TEST(GeomRotateInterpolated, ShortcutsAndHalfTurns) {
  for (DWORD bpp : kDepths) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 5, 3, bpp);
    AddPlanes(image);
    CxRaster cw, ccw, half;
    image.RotateClockwise90(&cw);
    image.RotateCounterclockwise90(&ccw);
    image.RotateHalfTurn(&half);
    CxRaster r;
    ASSERT_TRUE(image.RotateInterpolated(90.0f, &r, kInterpBilinear, kOverflowBackground, nullptr, true, false));
    EXPECT_EQ(ImageDifference(r, cw), "");
    ASSERT_TRUE(image.RotateInterpolated(-90.0f, &r, kInterpBilinear, kOverflowBackground, nullptr, true, false));
    EXPECT_EQ(ImageDifference(r, ccw), "");
    for (float a : {180.0f, -180.0f, 540.0f}) {
      ASSERT_TRUE(image.RotateInterpolated(a, &r, kInterpCubic, kOverflowColor, nullptr, false, true));
      EXPECT_EQ(ImageDifference(r, half), "") << a;
    }
    CxRaster copy;
    ASSERT_TRUE(image.RotateInterpolated(0.001f, &copy, kInterpBilinear, kOverflowColor, nullptr, true, false));
    EXPECT_EQ(ImageDifference(copy, image), "");
    const CxRaster before(image);
    ASSERT_TRUE(image.RotateInterpolated(0.001f, nullptr, kInterpBilinear, kOverflowColor, nullptr, true, false));
    EXPECT_EQ(ImageDifference(image, before), "");
  }
}

TEST(GeomRotateInterpolated, ResampledRightAnglesMatchTurns) {
  for (DWORD bpp : kDepths) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 7, 4, bpp);
    CxRaster cw;
    image.RotateClockwise90(&cw);
    CxRaster nearest;
    // With both trailing flags off, nearest must still match the clockwise turn exactly, and
    // bilinear on 24 bits must match within 2.
    ASSERT_TRUE(image.RotateInterpolated(90.0f, &nearest, kInterpNearest, kOverflowRepeat, nullptr, false, false));
    EXPECT_EQ(ImageDifference(nearest, cw), "");
    if (bpp == 24) {
      CxRaster bilinear;
      ASSERT_TRUE(image.RotateInterpolated(90.0f, &bilinear, kInterpBilinear, kOverflowRepeat, nullptr, false, false));
      EXPECT_EQ(ImageDifference(bilinear, cw, 2), "");
    }
    // A full turn is resampled (the quarter angle is rounded to a float, so the turn is
    // not exact): same size, colours within the interpolation.
    CxRaster same;
    ASSERT_TRUE(image.RotateInterpolated(360.0f, &same, kInterpBilinear, kOverflowRepeat, nullptr, false, false));
    EXPECT_EQ(same.GetWidth(), 7);
    EXPECT_EQ(same.GetHeight(), 4);
    if (bpp == 24) {
      EXPECT_EQ(ImageDifference(same, image, 2), "");
    }
  }
}

TEST(GeomRotateInterpolated, SizesAndOutsideColour) {
  CxRaster image;
  MakeRgbImage(image, 4, 2, Pattern);
  image.CreateAlphaPlane();
  CxRaster r;
  // Turned 45 degrees, the 4 x 2 image spans about (4 + 2) * 0.707 = 4.24 each way, giving 4 x 4.
  // The corner falls outside and, with no replacement given, is white with alpha 0.
  ASSERT_TRUE(image.RotateInterpolated(45.0f, &r, kInterpNearest, kOverflowColor, nullptr, true, false));
  EXPECT_EQ(r.GetWidth(), 4);
  EXPECT_EQ(r.GetHeight(), 4);
  const RGBQUAD corner = r.GetPixelColor(0, 0, true);
  EXPECT_TRUE(SameColor(corner, RgbQuad(255, 255, 255)));
  EXPECT_EQ(corner.rgbReserved, 0);
  // With both flags off, a quarter turn swaps the sides to 2 x 4.
  ASSERT_TRUE(image.RotateInterpolated(90.0f, &r, kInterpBilinear, kOverflowColor, nullptr, false, false));
  EXPECT_EQ(r.GetWidth(), 2);
  EXPECT_EQ(r.GetHeight(), 4);
  // With the last flag set, the output keeps the 4 x 2 size at any angle.
  for (float a : {33.0f, 90.0f, -120.0f}) {
    ASSERT_TRUE(image.RotateInterpolated(a, &r, kInterpCatmullRom, kOverflowMirror, nullptr, true, true));
    EXPECT_EQ(r.GetWidth(), 4);
    EXPECT_EQ(r.GetHeight(), 2);
  }
  // Turning by 0 with keepSize samples every pixel at its own place.
  ASSERT_TRUE(image.RotateInterpolated(0.0f, &r, kInterpBilinear, kOverflowColor, nullptr, true, true));
  EXPECT_EQ(ImageDifference(r, image), "");
}
