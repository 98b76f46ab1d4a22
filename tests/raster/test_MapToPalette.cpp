/*
 * Tests mapping an image onto a fixed palette, along with the geometry and error helpers used
 * around it. MapToPalette writes an 8-bit raster holding the nearest palette entry for each pixel
 * and keeps the source's resolution. Depending on its flags and numeric arguments it can also blur
 * the source first, correct edge colours and merge small regions. ReduceColors chains clustering
 * and mapping. Smaller tests cover the segment-plane intersection, the distance from a line, and
 * RMSE.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "raster/ClusterColors.h"
#include "raster/CorrectEdgeColors.h"
#include "raster/MapToPalette.h"
#include "tests/raster/ColorTestImages.h"

namespace {

// Black, white, red and blue, as indices 0 to 3.
const std::vector<RGBQUAD> kPalette{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 0, 255)};

TEST(MapToPalette, NearestColoursWithoutExtraPasses) {
  CxRaster source, dest;
  MakeColour(source, 8, 6, [](int x, int y) {
    if (y < 2) return Rgb(20 + x, 10, 5);
    if (y < 4) return Rgb(230, 240 - x, 250);
    return x < 4 ? Rgb(200, 30, 20) : Rgb(10, 40, 190);
  });
  source.SetXDpi(200);
  source.SetYDpi(100);
  const auto before = Pixels(source);
  std::string log;
  // With flags and both numeric arguments at 0, the source is untouched, nothing is logged and the
  // unused entries 4 to 255 are black.
  MapToPalette(source, dest, kPalette, 0, 0, 0, log);
  ASSERT_TRUE(dest.IsValid());
  EXPECT_EQ(dest.GetBpp(), 8);
  EXPECT_EQ(dest.GetXDpi(), 200);
  EXPECT_EQ(dest.GetYDpi(), 100);
  // Rows 0-1 lie near black and rows 2-3 near white; rows 4-5 are red on the left half and blue on
  // the right.
  EXPECT_EQ(dest.GetPixelIndex(3, 0), 0);
  EXPECT_EQ(dest.GetPixelIndex(3, 2), 1);
  EXPECT_EQ(dest.GetPixelIndex(1, 5), 2);
  EXPECT_EQ(dest.GetPixelIndex(6, 5), 3);
  EXPECT_TRUE(SamePixels(before, Pixels(source)));
  EXPECT_TRUE(log.empty());
  for (DWORD i = 4; i < 256; ++i) EXPECT_TRUE(SameRgb(dest.GetPaletteColor(i), Rgb(0, 0, 0)));
  EXPECT_TRUE(SameRgb(dest.GetPaletteColor(2), Rgb(255, 0, 0)));
}

TEST(MapToPalette, EmptyPaletteOrSourceLeavesDestination) {
  CxRaster source, dest;
  MakeThreeBands(source);
  std::string log = "x";
  // Neither an empty palette nor an uncreated source creates a destination or writes to the log.
  MapToPalette(source, dest, {}, 0, 0, 5, log);
  EXPECT_FALSE(dest.IsValid());
  CxRaster empty;
  MapToPalette(empty, dest, kPalette, 3, 0, 5, log);
  EXPECT_FALSE(dest.IsValid());
  EXPECT_EQ(log, "x");
}

TEST(MapToPalette, SmallRegionsAreMerged) {
  // White field with a black frame-free blot of 2 x 2 pixels and a large black block.
  CxRaster source, dest;
  MakeColour(source, 20, 16, [](int x, int y) {
    if (x >= 5 && x < 7 && y >= 6 && y < 8) return Rgb(10, 10, 10);
    if (x >= 12 && y >= 4 && y < 12) return Rgb(5, 5, 5);
    return Rgb(240, 240, 240);
  });
  std::string log;
  // The blot holds 4 pixels and the block 8 x 8 = 64. With 5 as the sixth argument the blot turns
  // white, and with 0 it stays black.
  MapToPalette(source, dest, kPalette, 0, 0, 5, log);
  EXPECT_EQ(dest.GetPixelIndex(5, 6), 1);  // blot of 4 pixels absorbed by white
  EXPECT_EQ(dest.GetPixelIndex(14, 8), 0);  // block of 64 pixels stays black
  EXPECT_EQ(dest.GetPixelIndex(0, 0), 1);
  MapToPalette(source, dest, kPalette, 0, 0, 0, log);
  EXPECT_EQ(dest.GetPixelIndex(5, 6), 0);
}

TEST(MapToPalette, SmartBlurFlagChangesSourceAndLogs) {
  CxRaster source, dest;
  MakeColour(source, 24, 24, [](int x, int y) { return Rgb(100 + (Noise(x, y) & 31), 60, 60); });
  const auto before = Pixels(source);
  std::string log;
  // Flag 1 changes the source and writes a single log line, starting with the RMSE before the
  // adaptive blur.
  MapToPalette(source, dest, {Rgb(110, 60, 60), Rgb(0, 0, 0)}, 1, 0, 0, log);
  EXPECT_FALSE(SamePixels(before, Pixels(source)));
  EXPECT_EQ(log.find("RMSE before Adaptive SmartBlur = "), 0u) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1);
}

TEST(MapToPalette, EdgeCorrectionKeepsBorderAndTinyImages) {
  CxRaster source, dest;
  // Red to blue edge with a purple transition column that maps to the third entry.
  MakeColour(source, 12, 10, [](int x, int) {
    if (x < 5) return Rgb(250, 0, 0);
    if (x == 5) return Rgb(160, 0, 110);
    return Rgb(0, 0, 250);
  });
  const std::vector<RGBQUAD> palette{Rgb(250, 0, 0), Rgb(0, 0, 250), Rgb(150, 0, 120)};
  std::string log;
  // Plain mapping first, then with flag 2; the indices on the one-pixel frame must agree between
  // the two.
  MapToPalette(source, dest, palette, 0, 0, 0, log);
  const auto plain = Indices(dest);
  MapToPalette(source, dest, palette, 2, 0, 0, log);
  const auto corrected = Indices(dest);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x)
      if (x == 0 || y == 0 || x == 11 || y == 9) {
        EXPECT_EQ(plain[y * 12 + x], corrected[y * 12 + x]);
      }
  EXPECT_NE(corrected[5 * 12 + 5], 2);  // the thin mixed column takes a side's colour

  CxRaster tiny, tinyDest;
  MakeColour(tiny, 2, 5, [](int x, int) { return x ? Rgb(250, 0, 0) : Rgb(0, 0, 250); });
  // For a 2 x 5 image, the thin-region mask with 3 must keep the 5 x 2 shape and be all zero.
  MapToPalette(tiny, tinyDest, palette, 2, 0, 0, log);
  CArray2D<uint8_t> mask;
  BuildThinRegionMask(tinyDest, 3, mask);
  EXPECT_EQ(mask.GetRows(), 5);
  EXPECT_EQ(mask.GetCols(), 2);
  for (size_t i = 0; i < mask.Size(); ++i) EXPECT_EQ(mask.Data()[i], 0);
}

TEST(MapToPalette, MoreThan256EntriesStayWithinAByte) {
  CxRaster source, dest;
  MakeBusy(source, 20, 20);
  std::vector<RGBQUAD> big;
  for (int i = 0; i < 300; ++i) big.push_back(Rgb(i % 256, (i * 7) % 256, (i * 13) % 256));
  std::string log;
  // A palette of 300 entries still gives an 8-bit result.
  MapToPalette(source, dest, big, 0, 0, 0, log);
  ASSERT_TRUE(dest.IsValid());
  EXPECT_EQ(dest.GetBpp(), 8);
}

TEST(IntersectSegmentPlane, Cases) {
  struct Case { RgbVector n, p, a, b; int result; RgbVector point; };
  // Expected results are 1 for a crossing with its point, 0 for none and 2 when the segment lies
  // in the plane. In the second case the plane x = 15 lies past the segment's end at 10.
  const Case cases[] = {
      {{1, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 0, 0}, 1, {5, 0, 0}},
      {{1, 0, 0}, {15, 0, 0}, {10, 0, 0}, {0, 0, 0}, 0, {}},
      {{1, 0, 0}, {0, 3, 0}, {0, 10, 0}, {0, 0, 0}, 2, {}},   // segment inside the plane
      {{1, 0, 0}, {4, 3, 0}, {0, 10, 0}, {0, 0, 0}, 0, {}},   // parallel, off the plane
      {{0, 1, 1}, {0, 5, 5}, {0, 10, 10}, {0, 0, 0}, 1, {0, 5, 5}},
  };
  for (const Case& c : cases) {
    RgbVector out;
    EXPECT_EQ(IntersectSegmentPlane(c.n, c.p, c.a, c.b, out), c.result);
    if (c.result == 1) {
      EXPECT_NEAR(out.Distance(c.point), 0.0, 1e-9);
    }
  }
  // (0, 3, 0) lies 3 from the x axis.
  EXPECT_NEAR(RgbVector(0, 3, 0).DistanceFromLine({0, 0, 0}, {2, 0, 0}), 3.0, 1e-12);
}

TEST(ComputeRmse, KnownValuesAndEmpty) {
  CxRaster a, b;
  MakeColour(a, 2, 2, [](int, int) { return Rgb(10, 10, 10); });
  MakeColour(b, 2, 2, [](int x, int) { return x ? Rgb(13, 14, 10) : Rgb(10, 10, 10); });
  // Two of the four pixels differ by (3, 4, 0), giving 9 + 16 = 25 each. 50 over 4 pixels is 12.5
  // = 25/2, so squared errors are summed over channels and averaged over pixels.
  EXPECT_NEAR(ComputeRmse(a, b), std::sqrt(25.0 / 2), 1e-12);
  CxRaster empty;
  EXPECT_EQ(ComputeRmse(empty, empty), 0.0);
}

TEST(ReduceColors, ThreeBandsEndToEnd) {
  CxRaster source, dest;
  MakeThreeBands(source);
  std::vector<RGBQUAD> palette;
  std::string log;
  // Three clusters for a three-colour image reproduce the source exactly.
  ReduceColors(source, dest, 3, 10, 0, 0, 5, palette, log);
  ASSERT_EQ(palette.size(), 3u);
  EXPECT_TRUE(SamePixels(Pixels(source), Pixels(dest)));
}

}  // namespace
