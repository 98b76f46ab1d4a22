/*
 * Tests the colour and grey gradient operators on ramps and steps whose Sobel responses can be
 * worked out by hand. The colour members give a per-pixel magnitude over three channels, compared
 * with √3 times the single-channel response. The 8-bit members scale that magnitude by 255 over a
 * fixed divisor. Results are expected to be zero on a frame of 1 for Sobel and of 2 for the wide
 * and box members, and all zero on images too small to have an interior.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "FilterTestImages.h"
#include "raster/Gradients.h"

namespace {

constexpr int kW = 12;
constexpr int kH = 9;

// Grey RGB32 ramp rising 10 per pixel along x or y. RasterRamp writes the same values into a
// CxRaster, so both input paths share the same expectations.
QImage QtRamp(bool horizontal) {
  QImage q(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int v = 10 * (horizontal ? x : y);
      q.setPixel(x, y, qRgb(v, v, v));
    }
  return q;
}

void RasterRamp(CxRaster& image, bool horizontal) {
  MakeRgbRaster(image, kW, kH, [horizontal](int x, int y) {
    const int v = 10 * (horizontal ? x : y);
    return Quad(v, v, v);
  });
}

// Interior cells hold value, the frame of the given width holds 0.
template <typename T>
void ExpectInteriorValue(const CArray2D<T>& m, int frame, int value) {
  ASSERT_EQ(m.GetRows(), kH);
  ASSERT_EQ(m.GetCols(), kW);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = y >= frame && y < kH - frame && x >= frame && x < kW - frame;
      ASSERT_EQ(static_cast<int>(m(y, x)), inside ? value : 0) << x << "," << y;
    }
}

// A ramp of 10 per pixel: Sobel gives 4 * 2 * 10 = 80 per channel, three channels combined.
const int kSobelRamp = static_cast<int>(std::sqrt(3.0) * 80 + 0.5);

// √3 · 80 = 138.56, which rounds to 139: the interior value for both ramp directions and every
// colour member.
TEST(ColorGradient, RampsGiveTheSobelMagnitudeInBothDirections) {
  for (const bool horizontal : {true, false}) {
    CxRaster image;
    RasterRamp(image, horizontal);
    CArray2D<int16_t> g;
    ColorGradient16CxRaster(image, g);
    ExpectInteriorValue(g, 1, kSobelRamp);
    CArray2D<int16_t> gq;
    ColorGradient16QImage(QtRamp(horizontal), gq);
    ExpectInteriorValue(gq, 1, kSobelRamp);
    CArray2D<uint8_t> g8;
    ColorGradient8QImage(QtRamp(horizontal), g8);
    // 138.56 · 255 / 2498.48 ≈ 14.14, stored as 14.
    const int scaled = static_cast<int>(std::sqrt(3.0) * 80 * 255 / std::sqrt(6242400.0) + 0.5);
    ExpectInteriorValue(g8, 1, scaled);
    CArray2D<uint8_t> g8r;
    ColorGradient8CxRaster(image, g8r);
    ExpectInteriorValue(g8r, 1, scaled);
  }
}

TEST(ColorGradient, WideAndBoxMembersOnARamp) {
  CArray2D<int16_t> wide;
  ColorGradientWide16QImage(QtRamp(true), wide);
  // Twice the Sobel step: √3 · 160 = 277.1, rounded to 277, with a 2-pixel frame.
  ExpectInteriorValue(wide, 2, static_cast<int>(std::sqrt(3.0) * 160 + 0.5));
  CArray2D<int16_t> box;
  ColorBoxGradient16QImage(QtRamp(true), box);
  // Five rows of (x+1)-(x-1) and (x+2)-(x-2): 5 * (20 + 40) per channel.
  ExpectInteriorValue(box, 2, static_cast<int>(std::sqrt(3.0) * 300 + 0.5));
  CArray2D<int16_t> boxV;
  // A vertical ramp gives the same box value, √3 · 300 = 519.6, rounded to 520.
  ColorBoxGradient16QImage(QtRamp(false), boxV);
  ExpectInteriorValue(boxV, 2, static_cast<int>(std::sqrt(3.0) * 300 + 0.5));
}

TEST(ColorGradient, BlackWhiteEdgeGivesTheLargestValue) {
  CxRaster image;
  MakeRgbRaster(image, 10, 6, [](int x, int) { return x < 5 ? Quad(0, 0, 0) : Quad(255, 255, 255); });
  CArray2D<int16_t> g;
  ColorGradient16CxRaster(image, g);
  // Columns 4 and 5 straddle the 0/255 step: √3 · 4 · 255 = 1766.7, rounded to 1767. Columns 3 and
  // 6 see only one side of the step, and row 0 is frame.
  EXPECT_EQ(g(3, 4), 1767);
  EXPECT_EQ(g(3, 5), 1767);
  EXPECT_EQ(g(3, 3), 0);
  EXPECT_EQ(g(3, 6), 0);
  EXPECT_EQ(g(0, 4), 0);
}

TEST(ColorGradient, TooSmallImagesGiveZeros) {
  // Sizes up to 4 leave no interior inside the 2-pixel frame of the wide and box members; Sobel
  // must be all zero only below size 3.
  for (const int size : {1, 2, 3, 4}) {
    QImage q(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) q.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    CArray2D<int16_t> wide;
    ColorGradientWide16QImage(q, wide);
    CArray2D<int16_t> box;
    ColorBoxGradient16QImage(q, box);
    CArray2D<int16_t> sobel;
    ColorGradient16QImage(q, sobel);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        EXPECT_EQ(wide(y, x), 0);
        EXPECT_EQ(box(y, x), 0);
        if (size < 3) {
          EXPECT_EQ(sobel(y, x), 0);
        }
      }
  }
  CxRaster empty;
  CArray2D<int16_t> g(4, 4);
  // An empty raster empties a pre-sized output.
  ColorGradient16CxRaster(empty, g);
  EXPECT_TRUE(g.IsEmpty());
}

TEST(SobelComponents, RampsAndDirection) {
  CArray2D<uint8_t> ramp(kH, kW);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ramp(y, x) = static_cast<uint8_t>(10 * x + 5 * y);
  CArray2D<int16_t> gx;
  CArray2D<int16_t> gy;
  SobelComponents(ramp, gx, gy);
  ExpectInteriorValue(gx, 1, 80);
  ExpectInteriorValue(gy, 1, 40);
  CArray2D<float> mag;
  CArray2D<float> dir;
  SobelMagnitudeDirection(ramp, mag, dir);
  // The magnitude is √(80² + 40²) ≈ 89.44 and the direction atan2(40, 80) ≈ 0.4636 radians; frame
  // cells give 0 for both.
  EXPECT_FLOAT_EQ(mag(4, 5), static_cast<float>(std::sqrt(80.0 * 80 + 40 * 40)));
  EXPECT_FLOAT_EQ(dir(4, 5), static_cast<float>(std::atan2(40.0, 80.0)));
  EXPECT_EQ(mag(0, 5), 0.0f);
  EXPECT_EQ(dir(4, 0), 0.0f);
  CArray2D<uint8_t> empty;
  SobelComponents(empty, gx, gy);
  EXPECT_TRUE(gx.IsEmpty());
}

}  // namespace
