/*
 * Checks the colour clustering pipeline. ClusterColors builds a palette of the requested size from
 * an image: it seeds the palette as InitClusterPalette does, refines it over a number of
 * iterations, and appends timing and progress lines to a log string. The tests fix the palette
 * contents on images with few colours, the expected log lines, and that a count below one leaves
 * the outputs alone. They also require the same results whatever the thread count and under
 * concurrent calls. The helpers underneath are tested too: the palette lookup grid, the colour
 * histogram cells, the grey ramp and seeding by rank.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "raster/ClusterColors.h"
#include "tests/raster/ColorTestImages.h"

namespace {

// Membership test that ignores order: true when any entry matches c under SameRgb, so palette
// positions never matter to the checks.
bool PaletteHas(const std::vector<RGBQUAD>& palette, const RGBQUAD& c) {
  return std::any_of(palette.begin(), palette.end(), [&](const RGBQUAD& p) { return SameRgb(p, c); });
}

// Counts every occurrence of prefix in log. Each search resumes one character after the previous
// hit, so one progress line such as "Iter #" counts once.
int CountLines(const std::string& log, const std::string& prefix) {
  int n = 0;
  for (size_t pos = log.find(prefix); pos != std::string::npos; pos = log.find(prefix, pos + 1)) ++n;
  return n;
}

TEST(ClusterColors, ThreeFlatColoursGiveThoseThree) {
  CxRaster image;
  MakeThreeBands(image);
  std::vector<RGBQUAD> palette;
  std::string log;
  // Three clusters for an image whose three exact colours must each appear in the palette, in any
  // order.
  ClusterColors(image, 3, 10, palette, log);
  ASSERT_EQ(palette.size(), 3u);
  EXPECT_TRUE(PaletteHas(palette, Rgb(200, 30, 30)));
  EXPECT_TRUE(PaletteHas(palette, Rgb(30, 200, 30)));
  EXPECT_TRUE(PaletteHas(palette, Rgb(30, 30, 200)));
  EXPECT_NE(log.find("Number of extremum colors = 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Clusters init time = "), std::string::npos);
  EXPECT_NE(log.find("Iter #1 moves percent = "), std::string::npos);
}

TEST(ClusterColors, CountBelowOneChangesNothing) {
  CxRaster image;
  MakeThreeBands(image);
  std::vector<RGBQUAD> palette{Rgb(1, 2, 3)};
  std::string log = "keep";
  // Both zero and a negative count must return without touching the caller's palette or appending
  // to its log.
  for (int n : {0, -5}) {
    ClusterColors(image, n, 10, palette, log);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_TRUE(SameRgb(palette[0], Rgb(1, 2, 3)));
    EXPECT_EQ(log, "keep");
  }
}

TEST(ClusterColors, UniformImageStopsAfterFirstIteration) {
  CxRaster image;
  MakeColour(image, 10, 10, [](int, int) { return Rgb(90, 120, 150); });
  std::vector<RGBQUAD> palette;
  std::string log;
  // With a single colour only one extremum is found, and the other three entries are expected to
  // be black. The first iteration moves no pixel, which ends the loop after exactly one iteration
  // line.
  ClusterColors(image, 4, 10, palette, log);
  ASSERT_EQ(palette.size(), 4u);
  EXPECT_TRUE(SameRgb(palette[0], Rgb(90, 120, 150)));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(SameRgb(palette[i], Rgb(0, 0, 0)));
  EXPECT_NE(log.find("Number of extremum colors = 1\n"), std::string::npos);
  EXPECT_NE(log.find("Iter #1 moves percent = 0.000%\n"), std::string::npos) << log;
  EXPECT_EQ(CountLines(log, "Iter #"), 1);
}

TEST(ClusterColors, ZeroIterationsKeepTheSeedingPalette) {
  CxRaster image;
  MakeThreeBands(image);
  std::vector<RGBQUAD> seeded, clustered;
  InitClusterPalette(image, 5, seeded);
  std::string log;
  // Zero iterations means no refinement: the result must equal the seeding palette for the same
  // count, and no iteration line is logged.
  ClusterColors(image, 5, 0, clustered, log);
  EXPECT_TRUE(SamePixels(seeded, clustered));
  EXPECT_EQ(CountLines(log, "Iter #"), 0);
}

TEST(ClusterColors, SinglePixelAndEmptyImagesAreSafe) {
  CxRaster one;
  MakeColour(one, 1, 1, [](int, int) { return Rgb(10, 20, 30); });
  std::vector<RGBQUAD> palette;
  std::string log;
  // A 1x1 image still gives a full palette of three entries.
  ClusterColors(one, 3, 10, palette, log);
  ASSERT_EQ(palette.size(), 3u);
  EXPECT_TRUE(SameRgb(palette[0], Rgb(10, 20, 30)));  // taken although no cell is a peak

  CxRaster empty;
  palette.clear();
  log.clear();
  // An image that was never created still gives two entries and runs no iteration.
  ClusterColors(empty, 2, 10, palette, log);
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(CountLines(log, "Iter #"), 0);
}

TEST(ClusterColors, SameResultWithOneAndFourThreads) {
  CxRaster image;
  MakeBusy(image);
  std::vector<RGBQUAD> p1, p4;
  std::string log1, log4;
  // Same image and arguments under a team of one and of four threads; the palettes must be
  // identical, not merely close.
  WithThreads(1, [&] { ClusterColors(image, 16, 10, p1, log1); });
  WithThreads(4, [&] { ClusterColors(image, 16, 10, p4, log4); });
  EXPECT_TRUE(SamePixels(p1, p4));
}

TEST(ClusterColors, ConcurrentCallsMatchSequentialOnes) {
  CxRaster a, b;
  MakeBusy(a, 40, 30);
  MakeThreeBands(b, 33, 21);
  std::vector<RGBQUAD> sa, sb, ca, cb;
  std::string log;
  // Reference results computed one after the other; here the shared log only collects output.
  ClusterColors(a, 12, 10, sa, log);
  ClusterColors(b, 7, 10, sb, log);
  std::string la, lb;
  // Each thread repeats its call three times into its own palette and log, so work on the two
  // images overlaps; the final palettes must match the sequential ones.
  std::thread ta([&] { for (int i = 0; i < 3; ++i) ClusterColors(a, 12, 10, ca, la); });
  std::thread tb([&] { for (int i = 0; i < 3; ++i) ClusterColors(b, 7, 10, cb, lb); });
  ta.join();
  tb.join();
  EXPECT_TRUE(SamePixels(sa, ca));
  EXPECT_TRUE(SamePixels(sb, cb));
}

TEST(ClusterColors, GridFindsExactPaletteColours) {
  const std::vector<RGBQUAD> palette{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(250, 10, 10), Rgb(20, 240, 30)};
  PaletteGrid grid;
  // 16 steps per axis give 16^3 = 4096 nodes, indexed as first component + 16 * second + 256 *
  // third.
  BuildPaletteGrid(palette, 16, grid);
  ASSERT_EQ(grid.size(), 4096u);
  for (size_t i = 0; i < palette.size(); ++i)
    EXPECT_EQ(FindNearestInGrid(grid, 16, palette, palette[i]), static_cast<int>(i));
  // (200, 40, 40) lies closest to (250, 10, 10), which is entry 2.
  EXPECT_EQ(FindNearestInGrid(grid, 16, palette, Rgb(200, 40, 40)), 2);
  // Node centre of node 0 is (8, 8, 8).
  EXPECT_TRUE(SameRgb(grid[0].colour, Rgb(8, 8, 8)));
  // Node (1, 2, 3) with a step of 16 has centre (1*16+8, 2*16+8, 3*16+8) = (24, 40, 56).
  EXPECT_TRUE(SameRgb(grid[1 + 16 * 2 + 256 * 3].colour, Rgb(24, 40, 56)));
  PaletteGrid none;
  BuildPaletteGrid({}, 16, none);
  // With an empty palette the lookup returns index 0.
  EXPECT_EQ(FindNearestInGrid(none, 16, {}, Rgb(1, 2, 3)), 0);
}

TEST(ClusterColors, CellsCountPixelsAndMarkPeaks) {
  CxRaster image;
  MakeThreeBands(image, 30, 20);
  std::vector<ColorCell> cells;
  // 64 cells per axis give 262144 cells. The 30 x 20 image has 600 pixels, expected as three
  // populated cells of 200 pixels each.
  BuildColorCells(image, 64, false, false, cells);
  ASSERT_EQ(cells.size(), 64u * 64u * 64u);
  int64_t total = 0;
  int populated = 0;
  for (const ColorCell& c : cells) {
    total += c.count;
    if (c.count) {
      ++populated;
      EXPECT_EQ(c.count, 200);
    }
  }
  EXPECT_EQ(total, 600);
  EXPECT_EQ(populated, 3);
  // Rebuilt at 32 cells per axis with both flags set, each of the three populated cells counts as
  // a peak.
  BuildColorCells(image, 32, true, true, cells);
  int peaks = 0;
  for (const ColorCell& c : cells) peaks += c.isExtremum ? 1 : 0;
  EXPECT_EQ(peaks, 3);
}

TEST(ClusterColors, GreyRamp) {
  struct Case { int count; std::vector<int> values; };
  const Case cases[] = {{1, {0}}, {2, {0, 255}}, {5, {0, 64, 128, 192, 255}}, {0, {}}};
  for (const Case& c : cases) {
    std::vector<RGBQUAD> palette;
    // Levels spread from 0 to 255: five entries give 0, 64, 128, 192, 255, one entry gives only
    // black, and a count of 0 gives an empty palette.
    MakeGreyPalette(palette, c.count);
    ASSERT_EQ(palette.size(), c.values.size());
    for (size_t i = 0; i < palette.size(); ++i) EXPECT_TRUE(SameRgb(palette[i], Rgb(c.values[i], c.values[i], c.values[i])));
  }
}

TEST(ClusterColors, SeedingByRankPrefersPeaks) {
  CxRaster image;
  MakeThreeBands(image);
  std::vector<RGBQUAD> palette;
  // Four seeds from a three-colour image: the three band colours must be among them, and the
  // fourth entry is left unchecked.
  InitClusterPaletteByRank(image, 4, palette);
  ASSERT_EQ(palette.size(), 4u);
  EXPECT_TRUE(PaletteHas(palette, Rgb(200, 30, 30)));
  EXPECT_TRUE(PaletteHas(palette, Rgb(30, 200, 30)));
  EXPECT_TRUE(PaletteHas(palette, Rgb(30, 30, 200)));
}

}  // namespace
