/*
 * Checks the median-cut quantizer both as a whole and by its parts. QuantizeMedianCut turns a
 * colour raster into an 8-bit indexed one and can also fill a palette vector. The whole-image
 * checks cover palette sizes, the resolution carried over, exact mapping when there are few
 * colours, the isolated-pixel clean-up inside the image and on its border, and that each pixel
 * takes the first nearest palette entry. ColorBox is driven by hand through Recount, Split and
 * UpdateMean on a vector of keys. MedianCutQuantizer is driven through Build, then SelectLeaves,
 * then GetPalette or FindBox.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "raster/MedianCut.h"
#include "tests/raster/ColorTestImages.h"

namespace {

TEST(MedianCut, TwoColourImage) {
  CxRaster image, out;
  // Columns 0 to 4 are red and columns 5 to 11 are blue, so two palette entries can hold both
  // colours exactly.
  MakeColour(image, 12, 9, [](int x, int) { return x < 5 ? Rgb(250, 10, 10) : Rgb(10, 10, 250); });
  image.SetXDpi(150);
  image.SetYDpi(300);
  std::vector<RGBQUAD> palette;
  QuantizeMedianCut(image, out, 2, &palette);
  ASSERT_EQ(palette.size(), 2u);
  ASSERT_TRUE(out.IsValid());
  // The output is 8 bpp even though two entries would fit in 1 bit, and the 150 x 300 dpi pair
  // comes through unchanged, axis by axis.
  EXPECT_EQ(out.GetBpp(), 8);
  EXPECT_EQ(out.GetXDpi(), 150);
  EXPECT_EQ(out.GetYDpi(), 300);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_TRUE(SameRgb(out.GetPixelColorRgb(x, y), image.GetPixelColorRgb(x, y)));
  EXPECT_FALSE(SameRgb(palette[0], palette[1]));
}

TEST(MedianCut, OutOfRangeCountsMean256) {
  CxRaster image, out;
  MakeBusy(image, 20, 10);
  // Zero, a negative count and a count above 256 all give a full 256-entry palette.
  for (int n : {0, -1, 300}) {
    std::vector<RGBQUAD> palette;
    QuantizeMedianCut(image, out, n, &palette);
    EXPECT_EQ(palette.size(), 256u) << n;
  }
}

TEST(MedianCut, UniformImageMapsToIndexZero) {
  CxRaster image, out;
  MakeColour(image, 7, 5, [](int, int) { return Rgb(40, 80, 120); });
  std::vector<RGBQUAD> palette;
  QuantizeMedianCut(image, out, 8, &palette);
  ASSERT_EQ(palette.size(), 8u);
  // The single colour fills entry 0, and the other seven entries only pad the palette to the
  // requested size, so every index stays 0.
  EXPECT_TRUE(SameRgb(palette[0], Rgb(40, 80, 120)));
  for (int i : Indices(out)) EXPECT_EQ(i, 0);
}

TEST(MedianCut, FewerColoursThanWantedMapExactly) {
  CxRaster image, out;
  MakeThreeBands(image, 9, 4);
  std::vector<RGBQUAD> palette;
  QuantizeMedianCut(image, out, 16, &palette);
  ASSERT_EQ(palette.size(), 16u);
  // The image has fewer distinct colours than the 16 entries asked for, so each colour gets its
  // own entry and every pixel keeps its colour.
  EXPECT_TRUE(SamePixels(Pixels(image), Pixels(out)));
}

TEST(MedianCut, SplitAtTheMedian) {
  // Two of the four keys have red 10, so the median falls at 10.
  const std::vector<uint32_t> keys{MedianCutKey(Rgb(10, 0, 0)), MedianCutKey(Rgb(10, 0, 0)),
                                   MedianCutKey(Rgb(20, 0, 0)), MedianCutKey(Rgb(30, 0, 0))};
  ColorBox box;
  box.first = 0;
  box.last = 3;
  box.Recount(keys);
  EXPECT_EQ(box.count, 4);
  EXPECT_EQ(box.rMin, 10);
  EXPECT_EQ(box.rMax, 30);
  ColorBox upper, lower;
  // The upper box is the first argument. The lower box ends at red 10, and the upper box starts
  // just past the cut at 11 until Recount shrinks it to the keys actually inside it, which span
  // 20..30.
  box.Split(upper, lower);
  EXPECT_EQ(lower.rMin, 10);
  EXPECT_EQ(lower.rMax, 10);
  EXPECT_EQ(upper.rMin, 11);
  upper.Recount(keys);
  lower.Recount(keys);
  EXPECT_EQ(upper.rMin, 20);
  EXPECT_EQ(upper.rMax, 30);
  EXPECT_EQ(upper.count, 2);
  EXPECT_EQ(lower.count, 2);
  upper.UpdateMean();
  // The mean of red 20 and red 30 is 25.
  EXPECT_EQ(upper.colour.rgbRed, 25);
}

TEST(MedianCut, IsolatedPixelIsAbsorbedButNotOnTheBorder) {
  CxRaster image, out;
  MakeColour(image, 9, 9, [](int x, int y) {
    // Two pixels of red 110 sit on grey 100: one at (4,4), with all eight neighbours grey, and one
    // on the left border at (0,3).
    return ((x == 4 && y == 4) || (x == 0 && y == 3)) ? Rgb(110, 100, 100) : Rgb(100, 100, 100);
  });
  std::vector<RGBQUAD> palette;
  QuantizeMedianCut(image, out, 2, &palette);
  ASSERT_EQ(palette.size(), 2u);
  // The interior pixel takes its neighbour's index. The border pixel keeps its own entry, which
  // differs from the entry of its neighbour at (1,3).
  EXPECT_EQ(out.GetPixelIndex(4, 4), out.GetPixelIndex(3, 4));
  EXPECT_NE(out.GetPixelIndex(0, 3), out.GetPixelIndex(1, 3));
}

TEST(MedianCut, TreeCutsAndEmptySource) {
  CxRaster image;
  MakeBusy(image, 32, 32);
  MedianCutQuantizer q;
  q.Build(image);
  // After Build, Level reads 255 on this busy image. SelectLeaves(level) then yields level + 1
  // palette entries, so 3 gives 4 and 100 gives 101.
  EXPECT_EQ(q.Level(), 255);
  EXPECT_GT(q.CountFilledLeaves(), 0);
  for (int level : {0, 3, 100}) {
    q.SelectLeaves(level);
    std::vector<RGBQUAD> palette;
    q.GetPalette(palette);
    EXPECT_EQ(palette.size(), static_cast<size_t>(level + 1));
  }
  q.SelectLeaves(0);
  // With SelectLeaves(0) there is one box, so any key, here that of (1,2,3), maps to box 0.
  EXPECT_EQ(q.FindBox(MedianCutKey(Rgb(1, 2, 3))), 0);

  CxRaster empty, out;
  std::vector<RGBQUAD> palette{Rgb(1, 1, 1)};
  // An empty source leaves the output invalid and does not touch the palette, so its single preset
  // entry remains.
  QuantizeMedianCut(empty, out, 4, &palette);
  EXPECT_FALSE(out.IsValid());
  EXPECT_EQ(palette.size(), 1u);
}

// Index of the first nearest palette entry, by a plain scan.
int NearestByScan(const RGBQUAD& c, const std::vector<RGBQUAD>& palette) {
  // bestDist starts above the largest squared RGB distance, 3 * 255^2 = 195075, so the first entry
  // always replaces it.
  int best = 0, bestDist = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = c.rgbRed - palette[i].rgbRed, dg = c.rgbGreen - palette[i].rgbGreen,
              db = c.rgbBlue - palette[i].rgbBlue;
    const int d = dr * dr + dg * dg + db * db;
    // The strict < keeps the lowest index among tied distances; this is the "first nearest" rule
    // that the quantizer is held to.
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

TEST(MedianCut, PixelsTakeTheFirstNearestPaletteColour) {
  // One row: no interior pixels, so the isolated-pixel clean-up leaves the mapping alone.
  CxRaster image, out;
  // Each channel comes from Noise; blue keeps only its top four bits, which reduces the number of
  // distinct blues.
  MakeColour(image, 3000, 1, [](int x, int) { return Rgb(Noise(x, 0, 4), Noise(x, 0, 5), Noise(x, 0, 6) & 0xF0); });
  for (int n : {5, 37, 256}) {
    std::vector<RGBQUAD> palette;
    QuantizeMedianCut(image, out, n, &palette);
    for (int x = 0; x < 3000; ++x) {
      // Every pixel's index must equal the plain scan's answer for its source colour, for 5, 37
      // and 256 entries.
      ASSERT_EQ(out.GetPixelIndex(x, 0), NearestByScan(image.GetPixelColorRgb(x, 0), palette)) << n << " " << x;
    }
  }
}

TEST(MedianCut, ImagesOfMillionsOfPixelsMapToTheFirstNearestColourToo) {
  // Above 4 M pixels the colours are counted and mapped through tables of every colour. One
  // row again, so that the isolated-pixel clean-up leaves the mapping alone; a few hundred
  // colours in uneven numbers.
  constexpr int kWidth = 4200000;
  // kindOf gives (x / 7) % 677, a value in 0..676, and adds 300 on every fifth x, so kinds run
  // 0..976, which is 977 in all.
  constexpr int kKinds = 977;
  auto kindOf = [](int x) { return (x / 7) % 677 + (x % 5 == 0 ? 300 : 0); };
  auto colourOf = [](int k) { return Rgb((k * 37) & 0xFF, (k * 11) & 0xF8, k & 0xC0); };
  CxRaster image, out;
  // 4,200,000 pixels in one row puts the image above the 4 M threshold.
  MakeColour(image, kWidth, 1, [&](int x, int) { return colourOf(kindOf(x)); });
  for (int n : {37}) {
    std::vector<RGBQUAD> palette;
    QuantizeMedianCut(image, out, n, &palette);
    ASSERT_EQ(palette.size(), static_cast<size_t>(n));
    ASSERT_EQ(out.GetBpp(), 8);
    std::vector<int> expected(kKinds);
    // Two kinds may share a colour, which is harmless because the expected index is computed per
    // kind once, rather than per pixel.
    for (int k = 0; k < kKinds; ++k) expected[static_cast<size_t>(k)] = NearestByScan(colourOf(k), palette);
    // The image is a single row at 8 bpp, so row 0's bytes are the indices in pixel order.
    const BYTE* row = out.GetBits(0);
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(row[x], expected[static_cast<size_t>(kindOf(x))]) << n << " " << x;
    }
  }
}

TEST(MedianCut, SameResultWithOneAndFourThreads) {
  CxRaster image, a, b;
  MakeBusy(image, 70, 50);
  WithThreads(1, [&] { QuantizeMedianCut(image, a, 20, nullptr); });
  WithThreads(4, [&] { QuantizeMedianCut(image, b, 20, nullptr); });
  // Quantizing under 1 thread and under 4 threads must give identical index lists.
  EXPECT_EQ(Indices(a), Indices(b));
}

}  // namespace
