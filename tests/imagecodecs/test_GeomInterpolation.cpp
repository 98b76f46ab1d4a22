// Interpolated pixel fetch, overflow handling, filter kernels and the float geometry types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imagecodecs/FloatRect.h"
#include "imagecodecs/InterpolationKernels.h"
#include "tests/imagecodecs/GeomFixtures.h"

TEST(GeomFloatTypes, PointDistanceAndRectIntersection) {
  // Both distances are 3-4-5 triangles: 3 across and 4 up.
  EXPECT_FLOAT_EQ(FloatPoint(0, 0).Distance(FloatPoint(3, 4)), 5.0f);
  EXPECT_FLOAT_EQ(FloatPoint(1, 1).Distance(4, 5), 5.0f);
  const FloatRect a(0, 0, 4, 2);
  EXPECT_FLOAT_EQ(a.Width(), 4.0f);
  EXPECT_FLOAT_EQ(a.Height(), 2.0f);
  EXPECT_FLOAT_EQ(a.Surface(), 8.0f);
  EXPECT_FLOAT_EQ(a.Center().x, 2.0f);
  EXPECT_FLOAT_EQ(a.Center().y, 1.0f);
  // (0, 0)-(4, 2) and (3, 1)-(6, 5) share (3, 1)-(4, 2), a 1 x 1 square of surface 1.
  const FloatRect overlap = a.Intersection(FloatRect(3, 1, 6, 5));
  EXPECT_FLOAT_EQ(overlap.lowerLeft.x, 3.0f);
  EXPECT_FLOAT_EQ(overlap.upperRight.y, 2.0f);
  EXPECT_FLOAT_EQ(overlap.Surface(), 1.0f);
  // Rectangles that only touch at x = 4 give a zero-width rectangle on that edge. Disjoint ones
  // give the all-zero rectangle.
  const FloatRect touching = a.Intersection(FloatRect(4, 0, 5, 2));
  EXPECT_FLOAT_EQ(touching.lowerLeft.x, 4.0f);  // kept, empty
  EXPECT_FLOAT_EQ(touching.Surface(), 0.0f);
  const FloatRect apart = a.Intersection(FloatRect(10, 10, 12, 12));
  EXPECT_FLOAT_EQ(apart.lowerLeft.x, 0.0f);
  EXPECT_FLOAT_EQ(apart.upperRight.x, 0.0f);
}

// Each row lists a kernel's value at 0, 1 and -2; the negative argument also checks symmetry.
// Interpolating kernels are 1 at 0 and 0 at 1. Smoothing ones spread their weight: B-spline 2/3
// and 1/6, Mitchell 8/9 and 1/18, quadratic 3/4 and 1/8.
TEST(GeomKernels, ValuesAtCentreAndSupportEdges) {
  struct Case { LONG method; float at0; float at1; float at2; };
  const Case cases[] = {
      {kInterpBSpline, 2.0f / 3.0f, 1.0f / 6.0f, 0.0f},
      {kInterpCubic, 1.0f, 0.0f, 0.0f},
      {kInterpGeneralizedCubic, 1.0f, 0.0f, 0.0f},
      {kInterpBox, 1.0f, 0.0f, 0.0f},
      {kInterpHermite, 1.0f, 0.0f, 0.0f},
      {kInterpCatmullRom, 1.0f, 0.0f, 0.0f},
      {kInterpCosineSinc, 1.0f, 0.0f, 0.0f},
      {kInterpPower, 1.0f, 0.0f, 0.0f},
      {kInterpMitchell, 0.8888889f, 0.0555556f, 0.0f},
      {kInterpQuadratic, 0.75f, 0.125f, 0.0f},
      {kInterpBessel, 0.7853982f, static_cast<float>(std::cyl_bessel_j(1.0, M_PI) / 2.0),
       static_cast<float>(std::cyl_bessel_j(1.0, 2 * M_PI) / 4.0)},
      {kInterpBlackman, 1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_NEAR(InterpolationKernel(c.method, 0.0f), c.at0, 1e-5);
    EXPECT_NEAR(InterpolationKernel(c.method, 1.0f), c.at1, 1e-5);
    EXPECT_NEAR(InterpolationKernel(c.method, -2.0f), c.at2, 1e-5);
  }
  // Lanczos is 1 at 0 and 0 at 3, and exactly 0 at 6.5.
  EXPECT_NEAR(KernelLanczos(0.0f), 1.0f, 1e-6);
  EXPECT_NEAR(KernelLanczos(3.0f), 0.0f, 1e-6);
  EXPECT_EQ(KernelLanczos(6.5f), 0.0f);
  // 0.6366198 is 2/pi, the value of sin(pi x)/(pi x) at 0.5. 0.7978846 is the square root of 2/pi.
  EXPECT_NEAR(KernelSinc(0.5f), 0.6366198f, 1e-6);
  EXPECT_NEAR(KernelGaussian(0.0f), 0.7978846f, 1e-6);
  EXPECT_NEAR(KernelDampedHermite(-1.0f), 0.08f, 1e-6);
  // Linear falls off as 1 - |x|: -0.25 gives 0.75, and 1 gives exactly 0.
  EXPECT_NEAR(KernelLinear(-0.25f), 0.75f, 1e-6);
  EXPECT_EQ(KernelLinear(1.0f), 0.0f);
  // BesselJ1 is odd, so -1 gives the negated value at 1, and 0 gives exactly 0.
  EXPECT_NEAR(BesselJ1(1.0f), 0.4400506f, 1e-6);
  EXPECT_NEAR(BesselJ1(-1.0f), -0.4400506f, 1e-6);
  EXPECT_NEAR(BesselJ1(10.0f), 0.0434727f, 1e-6);
  EXPECT_EQ(BesselJ1(0.0f), 0.0f);
}

// Every test here starts from a fresh 5 x 4 colour image filled with Pattern.
class GeomOverflow : public ::testing::Test {
 protected:
  void SetUp() override { MakeRgbImage(image, 5, 4, Pattern); }
  CxRaster image;
};

TEST_F(GeomOverflow, MappingMethods) {
  const LONG h = image.GetHeight();
  const LONG w = image.GetWidth();
  // Repeat clamps (-3, 6) to (0, 3). Wrap adds or subtracts whole sizes, so -1 goes to 4 and (11,
  // -5) to (1, 3). Mirror reflects -1 to 1 and 5 to 4.
  EXPECT_TRUE(SameColor(image.FetchColorWithOverflow(-3, h + 2, kOverflowRepeat), Pattern(0, h - 1)));
  EXPECT_TRUE(SameColor(image.FetchColorWithOverflow(-1, 0, kOverflowWrap), Pattern(w - 1, 0)));
  EXPECT_TRUE(SameColor(image.FetchColorWithOverflow(-1, 0, kOverflowMirror), Pattern(1, 0)));
  EXPECT_TRUE(SameColor(image.FetchColorWithOverflow(w, 0, kOverflowMirror), Pattern(w - 1, 0)));
  EXPECT_TRUE(SameColor(image.FetchColorWithOverflow(2 * w + 1, -h - 1, kOverflowWrap), Pattern(1, h - 1)));
  // The LONG extremes map without overflow.
  LONG x = std::numeric_limits<LONG>::min(), y = std::numeric_limits<LONG>::max();
  // Reflecting the smallest and largest LONG must land inside without signed overflow.
  image.MapOutsidePosition(x, y, kOverflowMirror);
  EXPECT_TRUE(image.IsInside(x, y));
  float fx = -0.5f, fy = 7.25f;
  // Float positions wrap too: -0.5 + 5 = 4.5 and 7.25 - 4 = 3.25.
  image.MapOutsidePosition(fx, fy, kOverflowWrap);
  EXPECT_FLOAT_EQ(fx, 4.5f);
  EXPECT_FLOAT_EQ(fy, 3.25f);
}

TEST_F(GeomOverflow, ReplacementBackgroundAndTransparent) {
  // With no replacement colour given, the outside colour is white with alpha 0.
  const RGBQUAD white = image.FetchColorWithOverflow(-1, 0, kOverflowColor);
  EXPECT_EQ(white.rgbRed, 255);
  EXPECT_EQ(white.rgbBlue, 255);
  EXPECT_EQ(white.rgbReserved, 0);
  const RGBQUAD mine{1, 2, 3, 4};
  // RGBQUAD stores blue, green, red, reserved, so {1, 2, 3, 4} is red 3 with alpha 4, returned as
  // given.
  const RGBQUAD got = image.FetchColorWithOverflow(99, 0, kOverflowColorAlt, &mine);
  EXPECT_EQ(got.rgbRed, 3);
  EXPECT_EQ(got.rgbReserved, 4);
  image.CreateAlphaPlane();
  // Once an alpha plane exists, transparent mode gives alpha 0 even when a replacement colour is
  // given.
  EXPECT_EQ(image.FetchColorWithOverflow(-1, -1, kOverflowTransparent, &mine).rgbReserved, 0);

  CxRaster pal;
  MakeIndexImage(pal, 3, 3, 8, [](LONG x, LONG y) { return static_cast<BYTE>(x + y); });
  pal.SetGrayPalette();
  // On the grey palette, index 200 is grey 200. Background mode returns it, and so does
  // transparent mode, since this image has no alpha plane.
  pal.SetBackgroundIndex(200);
  EXPECT_EQ(pal.FetchColorWithOverflow(-1, 0, kOverflowBackground).rgbRed, 200);
  EXPECT_EQ(pal.FetchColorWithOverflow(-1, 0, kOverflowTransparent).rgbGreen, 200);
}

TEST_F(GeomOverflow, IntegerPositionsReturnThePixel) {
  // Methods whose kernel is 1 at 0 and 0 at the other whole numbers, plus unknown codes.
  const LONG methods[] = {0, 1, 2, 4, 5, 7, 8, 16, 17, 18, 19};
  // Every listed method, sampled at every whole-number position, must return the stored colour
  // exactly.
  for (LONG m : methods) {
    for (LONG y = 0; y < image.GetHeight(); ++y) {
      for (LONG x = 0; x < image.GetWidth(); ++x) {
        const RGBQUAD c = image.SampleColorAt(static_cast<float>(x), static_cast<float>(y), m, kOverflowRepeat);
        ASSERT_TRUE(SameColor(c, Pattern(x, y))) << "method " << m << " at " << x << "," << y;
      }
    }
  }
  // Lanczos sums many small sine tails: exact up to the float rounding.
  EXPECT_TRUE(SameColor(image.SampleColorAt(2, 2, kInterpLanczos, kOverflowMirror), Pattern(2, 2), 1));

  CxRaster pal;
  // The 4-bit indices x * 4 + y stay within 0 to 15. Sampling at a pixel centre must give that
  // pixel's grey.
  MakeIndexImage(pal, 4, 4, 4, [](LONG x, LONG y) { return static_cast<BYTE>(x * 4 + y); });
  pal.SetGrayPalette();
  for (LONG m : {1, 2, 4, 16}) {
    EXPECT_EQ(pal.SampleColorAt(3, 1, m, kOverflowRepeat).rgbRed, pal.GetPixelColor(3, 1).rgbRed) << m;
  }
}

// Red is 0 then 200 across and alpha 255 then 0. The centre of the four pixels therefore blends to
// red 100 and alpha 127.5, which is within 1 of 127.
TEST_F(GeomOverflow, BilinearBlendsAndAlphaFollows) {
  CxRaster two;
  MakeRgbImage(two, 2, 2, [](LONG x, LONG) { return RgbQuad(static_cast<BYTE>(x * 200), 0, 0); });
  two.CreateAlphaPlane();
  two.SetAlphaAt(1, 0, 0);
  two.SetAlphaAt(1, 1, 0);
  const RGBQUAD mid = two.SampleColorAt(0.5f, 0.5f, kInterpBilinear, kOverflowRepeat);
  EXPECT_EQ(mid.rgbRed, 100);
  EXPECT_NEAR(mid.rgbReserved, 127, 1);
}

TEST_F(GeomOverflow, FarAndNotANumberPositionsAreSafe) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RGBQUAD r{9, 8, 7, 6};
  for (LONG m : {1, 2, 3, 6, 12}) {
    for (LONG o : {0, 2, 3, 4, 5, 6}) {
      // The replacement has red 7. A not-a-number position must return it for every listed method
      // and overflow code; the far positions only have to run without failing.
      EXPECT_EQ(image.SampleColorAt(nan, 1.0f, m, o, &r).rgbRed, 7) << m << "/" << o;
      image.SampleColorAt(1e30f, -1e30f, m, o, &r);
      image.SampleColorAt(-3e9f, 2.5f, m, o, &r);
      image.SampleAreaColor(1.0f, 1.0f, 1e9f, nan, m, o, &r);
    }
  }
  // Repeat clamps a far-right position to column 4.
  EXPECT_TRUE(SameColor(image.SampleColorAt(1e20f, 0.0f, kInterpBilinear, kOverflowRepeat), Pattern(4, 0)));
  // An infinite position has no place in a tiled or reflected image: the outside colour.
  const float inf = std::numeric_limits<float>::infinity();
  for (LONG m : {1, 2, 3, 6}) {
    for (LONG o : {kOverflowWrap, kOverflowMirror}) {
      EXPECT_EQ(image.SampleColorAt(inf, 1.0f, m, o, &r).rgbRed, 7) << m << "/" << o;
      EXPECT_EQ(image.SampleColorAt(0.0f, -inf, m, o, &r).rgbRed, 7) << m << "/" << o;
    }
  }
  // Nearest with repeat clamps even an infinite x to the last column.
  EXPECT_TRUE(SameColor(image.SampleColorAt(inf, 0.0f, kInterpNearest, kOverflowRepeat), Pattern(4, 0)));
}

TEST_F(GeomOverflow, AreaAverage) {
  CxRaster grid;
  MakeRgbImage(grid, 4, 4, [](LONG x, LONG y) { return RgbQuad(static_cast<BYTE>(10 * x + 40 * y), 0, 0); });
  // Pixels (0..1, 0..1): 0, 10, 40, 50.
  EXPECT_EQ(grid.SampleAreaColor(0.5f, 0.5f, 2.0f, 2.0f, kInterpBilinear, kOverflowRepeat).rgbRed, 25);
  // A zero-high area has no surface: the centre colour stands for it.
  EXPECT_EQ(grid.SampleAreaColor(1.0f, 1.0f, 3.0f, 0.0f, kInterpBilinear, kOverflowRepeat).rgbRed, 50);
  // Small areas are point samples.
  EXPECT_EQ(grid.SampleAreaColor(2.0f, 3.0f, 1.0f, 0.5f, kInterpNearest, kOverflowRepeat).rgbRed, 140);
}

TEST(GeomInterpolationEmpty, ImageWithoutPixels) {
  CxRaster empty;
  // An image without pixels samples as white with alpha 0.
  const RGBQUAD c = empty.SampleColorAt(0, 0, 2, 5);
  EXPECT_EQ(c.rgbRed, 255);
  EXPECT_EQ(c.rgbReserved, 0);
  EXPECT_EQ(empty.FetchColorWithOverflow(0, 0, 4).rgbGreen, 255);
}
