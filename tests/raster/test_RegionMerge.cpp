/*
 * Tests region merging on label matrices. Each RegionMerge test builds a label matrix and a stats
 * vector indexed by label, holding colour sums, weight, count and extra. It runs one merge mode
 * and checks which labels survive and how counts add up. Further tests cover RegionStatsFromImage,
 * MergeSmallRegions and RemoveSmallRegions repainting an indexed target, and SegmentByPalette
 * labelling an indexed image. Slot 0 of a stats vector stays default where no cell carries label
 * 0.
 */
#include <gtest/gtest.h>

#include <set>

#include "FilterTestImages.h"
#include "raster/MaxLabel.h"
#include "raster/RegionMerge.h"

namespace {

// Reads the flat data, so a test can compare the surviving labels as a set without caring where
// they lie.
std::set<int> DistinctLabels(const CArray2D<int>& labels) {
  std::set<int> s;
  for (size_t k = 0; k < labels.Size(); ++k) s.insert(labels.Data()[k]);
  return s;
}

// Channel sums are colour times count, so the mean is the colour itself. For example,
// (104,100,100,18) gives a red sum of 1872 and a red mean of 104. Weight is set equal to count.
RegionStats FlatStats(int r, int g, int b, int count, float extra = 0.0f) {
  RegionStats s;
  s.red = static_cast<double>(r) * count;
  s.green = static_cast<double>(g) * count;
  s.blue = static_cast<double>(b) * count;
  s.weight = count;
  s.count = count;
  s.extra = extra;
  return s;
}

// Vertical stripes of labels 1, 2, 3 over a 9 x 6 matrix.
CArray2D<int> ThreeStripes() {
  // Rows come first, then columns, and cells are indexed (y, x). The division x / 3 maps columns
  // 0-2 to label 1, 3-5 to 2 and 6-8 to 3, so each stripe holds 18 cells.
  CArray2D<int> labels(6, 9);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) labels(y, x) = 1 + x / 3;
  return labels;
}

// The left half (x < 11) and the right half differ by about 100 in red. Jitter of 5 stays well
// under the threshold of 20, so merging must stay inside each half.
TEST(RegionMerge, TwoNoisyFlatRegionsFromOnePixelEach) {
  const int w = 24;
  const int h = 16;
  CxRaster image;
  MakeRgbRaster(image, w, h, [](int x, int y) {
    const int n = Jitter(x, y, 5);
    return x < 11 ? Quad(100 + n, 100 - n, 90 + n) : Quad(200 + n, 40 + n, 60 - n);
  });
  CArray2D<int> labels(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) labels(y, x) = y * w + x;  // every pixel its own region
  std::vector<RegionStats> stats;
  RegionStatsFromImage(image, labels, MaxLabel(labels), stats);
  RegionMerge(image, labels, stats, MergeCloseColors, 20.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(labels).size(), 2u);
  const int left = labels(0, 0);
  const int right = labels(0, w - 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(labels(y, x), x < 11 ? left : right);
  EXPECT_EQ(left, 0);  // the smaller label absorbs
  // The left half covers 11 columns and the right half 13, each over 16 rows.
  EXPECT_EQ(stats[static_cast<size_t>(left)].count, 11 * h);
  EXPECT_EQ(stats[static_cast<size_t>(right)].count, 13 * h);
  const RGBQUAD mean = stats[static_cast<size_t>(right)].MeanColor();
  EXPECT_NEAR(mean.rgbRed, 200, 3);
  EXPECT_NEAR(mean.rgbGreen, 40, 3);
}

// Neighbouring stripes differ by 4 in red against a threshold of 10. Stripe 3 touches only stripe
// 2, yet all three end in label 1 with 3 x 18 = 54 cells.
TEST(RegionMerge, SmallerLabelAbsorbsAlongAChain) {
  CxRaster none;
  CArray2D<int> labels = ThreeStripes();
  std::vector<RegionStats> stats = {RegionStats(), FlatStats(100, 100, 100, 18),
                                    FlatStats(104, 100, 100, 18), FlatStats(108, 100, 100, 18)};
  RegionMerge(none, labels, stats, MergeCloseColors, 10.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(labels), std::set<int>{1});
  EXPECT_EQ(stats[1].count, 54);
}

TEST(RegionMerge, ThresholdZeroMergesOnlyEqualMeans) {
  CxRaster none;
  CArray2D<int> labels = ThreeStripes();
  std::vector<RegionStats> stats = {RegionStats(), FlatStats(100, 100, 100, 18),
                                    FlatStats(100, 100, 100, 18), FlatStats(101, 100, 100, 18)};
  // With threshold 0, stripes 1 and 2 have identical means and join. Stripe 3 differs by 1 in red
  // and stays.
  RegionMerge(none, labels, stats, MergeCloseColors, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(labels), (std::set<int>{1, 3}));
}

TEST(RegionMerge, SizeModesAgreeAndAbsorbSmallRegions) {
  // Colour threshold 0 and black against red rule out a colour merge, so only the size limit
  // decides. A 2-cell region is absorbed at minimum size 2 but kept at minimum size 1.
  for (const int mode : {MergeSmallerRegion, MergeEitherSmall}) {
    CxRaster none;
    CArray2D<int> labels(6, 9, nullptr);
    labels.Fill(1);
    labels(2, 4) = 2;
    labels(3, 4) = 2;
    std::vector<RegionStats> stats = {RegionStats(), FlatStats(0, 0, 0, 52), FlatStats(255, 0, 0, 2)};
    RegionMerge(none, labels, stats, mode, 0.0, 2, 1e10, nullptr);
    EXPECT_EQ(DistinctLabels(labels), std::set<int>{1}) << mode;
    CArray2D<int> kept(6, 9);
    kept.Fill(1);
    kept(2, 4) = 2;
    kept(3, 4) = 2;
    std::vector<RegionStats> big = {RegionStats(), FlatStats(0, 0, 0, 52), FlatStats(255, 0, 0, 2)};
    RegionMerge(none, kept, big, mode, 0.0, 1, 1e10, nullptr);
    EXPECT_EQ(DistinctLabels(kept), (std::set<int>{1, 2})) << mode;
  }
}

TEST(RegionMerge, RatioModeNeedsExactlyOneRegionBelow) {
  CxRaster none;
  CArray2D<int> labels = ThreeStripes();
  std::vector<RegionStats> stats = {RegionStats(), FlatStats(0, 0, 0, 18), FlatStats(9, 9, 9, 18),
                                    FlatStats(50, 0, 0, 18)};
  // With every extra at 0, each pair has both regions below the 0.5 ratio, so no pair qualifies
  // even though the colours are never compared against a threshold above 0.
  RegionMerge(none, labels, stats, MergeRatioSplit, 0.0, 0, 0.5, nullptr);
  EXPECT_EQ(DistinctLabels(labels), (std::set<int>{1, 2, 3}));  // all extras 0: all below
  // The ratio is extra over count, here 18 / 18 = 1.
  stats[3].extra = 18.0;                                           // ratio 1: above
  RegionMerge(none, labels, stats, MergeRatioSplit, 0.0, 0, 0.5, nullptr);
  // 2 absorbs 3 in the first pass; 2's ratio is then 0.5, no longer below, so 1 absorbs 2.
  EXPECT_EQ(DistinctLabels(labels), std::set<int>{1});
  EXPECT_EQ(stats[1].count, 54);
}

// The labels hold 20, 1, 5 and 4 cells. Label 2 meets label 3 at (0,0)-(0,1) and label 4 at
// (0,0)-(1,0), so a scan that skipped row 0 or column 0 would find neither contact. The three
// equal-coloured labels end in 2 with 1 + 5 + 4 = 10 cells.
TEST(RegionMerge, RegionsTouchingOnlyInTheFirstRowOrColumnAreNeighbours) {
  CxRaster none;
  // Label 2 holds only the corner pixel, label 3 only the rest of the first row, label 4 the
  // rest of the first column: their contacts lie in row 0 or column 0 alone.
  CArray2D<int> labels(5, 6);
  labels.Fill(1);
  for (int x = 1; x < 6; ++x) labels(0, x) = 3;
  for (int y = 1; y < 5; ++y) labels(y, 0) = 4;
  labels(0, 0) = 2;
  std::vector<RegionStats> stats = {RegionStats(), FlatStats(0, 0, 0, 20), FlatStats(50, 50, 50, 1),
                                    FlatStats(50, 50, 50, 5), FlatStats(50, 50, 50, 4)};
  RegionMerge(none, labels, stats, MergeEqualColors, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(labels), (std::set<int>{1, 2}));
  EXPECT_EQ(stats[2].count, 10);
}

TEST(RegionMerge, DegenerateMatricesAreLeftAlone) {
  CxRaster none;
  CArray2D<int> one(5, 5);
  one.Fill(4);
  std::vector<RegionStats> stats(5);
  // Mode 99 is no named mode. Each of the three matrices below is expected back unchanged.
  RegionMerge(none, one, stats, 99, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(one), std::set<int>{4});

  CArray2D<int> small(2, 5);
  small(0, 1) = 1;
  std::vector<RegionStats> two(2);
  RegionMerge(none, small, two, 99, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(small(0, 1), 1);

  // With this negative cell the stripes stay apart, while the same mode merges them into 1 in the
  // next test.
  CArray2D<int> negative = ThreeStripes();
  negative(0, 0) = -3;
  std::vector<RegionStats> four(4);
  RegionMerge(none, negative, four, 99, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(negative(0, 0), -3);
  EXPECT_EQ(negative(0, 8), 3);
}

TEST(RegionMerge, LabelsBeyondTheStatisticsDoNotReadOutside) {
  CxRaster none;
  CArray2D<int> labels = ThreeStripes();
  std::vector<RegionStats> stats(2);  // labels run to 3
  // The labels run to 3, so the stats grow to MaxLabel + 1 = 4 slots before the stripes merge into
  // 1.
  RegionMerge(none, labels, stats, 99, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(stats.size(), 4u);
  EXPECT_EQ(DistinctLabels(labels), std::set<int>{1});
}

TEST(RegionMerge, StoppedProgressLeavesTheLabels) {
  CxRaster none;
  CArray2D<int> labels = ThreeStripes();
  std::vector<RegionStats> stats(4);
  // The progress is stopped before the call, so RegionMerge returns with all three stripes intact.
  CProgress progress;
  progress.Start(1);
  progress.SetStop(true);
  RegionMerge(none, labels, stats, 99, 0.0, 0, 1e10, &progress);
  EXPECT_EQ(DistinctLabels(labels), (std::set<int>{1, 2, 3}));
}

TEST(RegionMerge, WeightlessRegionHasABlackMeanNotADivisionByZero) {
  RegionStats s;
  s.count = 3;
  // The weight is zero while the count is 3; the mean must come out black.
  const RGBQUAD c = s.MeanColor();
  EXPECT_EQ(c.rgbRed + c.rgbGreen + c.rgbBlue, 0);
}

TEST(RegionStatsFromImage, SumsStayExactBeyondFloatPrecision) {
  // 17.2 million pixels: a float weight sum would stop growing at 2^24 and the mean would drift.
  const int w = 4200;
  const int h = 4100;
  CxRaster image;
  image.Create(w, h, 8, 0);
  image.SetGrayPalette();
  image.Clear(200);
  CArray2D<int> labels(h, w);
  std::vector<RegionStats> stats;
  // The all-zero labels with maximum label 0 give exactly one stats slot. The weight is compared
  // against the exact double product 17,220,000.
  RegionStatsFromImage(image, labels, 0, stats);
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0].count, w * h);
  EXPECT_EQ(stats[0].weight, static_cast<double>(w) * h);
  EXPECT_TRUE(SameColour(stats[0].MeanColor(), Quad(200, 200, 200)));
}

TEST(RegionStatsFromImage, SizeMismatchAddsNothing) {
  CxRaster image;
  MakeRgbRaster(image, 4, 4, [](int, int) { return Quad(9, 9, 9); });
  // The image is 4 x 4 but the labels are 3 x 4. The vector is still sized to maximum label + 1 =
  // 3, yet no pixel is counted.
  CArray2D<int> labels(3, 4);
  std::vector<RegionStats> stats;
  RegionStatsFromImage(image, labels, 2, stats);
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].count, 0);
}

// An 8-bit image whose palette index also serves as its label source.
void MakeIndexed(CxRaster& image, int w, int h, int (*index)(int, int)) {
  // Palette indices 0-3 are black, red, green and blue at level 250. The callback gives each
  // pixel's index, taking x then y.
  image.Create(w, h, 8, 0);
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 250, 0, 0);
  image.SetPaletteColor(2, 0, 250, 0);
  image.SetPaletteColor(3, 0, 0, 250);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixelIndex(x, y, static_cast<BYTE>(index(x, y)));
}

TEST(RegionMerge, EqualColourModeJoinsAThinDiagonalLine) {
  // A one-pixel diagonal line labelled in two halves that meet only across a corner.
  CxRaster image;
  MakeIndexed(image, 9, 9, [](int x, int y) { return x == y && x >= 1 && x <= 7 ? 1 : 0; });
  CArray2D<int> labels(9, 9);
  labels.Fill(1);
  // The line pixels (1,1)-(3,3) get label 2 and (4,4)-(7,7) label 3. The two halves touch only
  // diagonally at (3,3)-(4,4), and the background keeps 81 - 7 = 74 cells.
  for (int i = 1; i <= 7; ++i) labels(i, i) = i < 4 ? 2 : 3;
  const std::vector<RegionStats> stats = {RegionStats(), FlatStats(0, 0, 0, 74), FlatStats(250, 0, 0, 3),
                                          FlatStats(250, 0, 0, 4)};
  CArray2D<int> withImage = labels;
  std::vector<RegionStats> s1 = stats;
  // The image has the matrix's size and both halves share palette index 1, so label 3 joins 2
  // across the corner.
  RegionMerge(image, withImage, s1, MergeEqualColors, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(withImage), (std::set<int>{1, 2}));
  // Without a palette image of the matrix's size the corner contact is not looked for.
  CxRaster none;
  CArray2D<int> without = labels;
  std::vector<RegionStats> s2 = stats;
  RegionMerge(none, without, s2, MergeEqualColors, 0.0, 0, 1e10, nullptr);
  EXPECT_EQ(DistinctLabels(without), (std::set<int>{1, 2, 3}));
}

TEST(MergeSmallRegions, MinimumSizeZeroStillJoinsEqualColours) {
  CxRaster image;
  MakeIndexed(image, 9, 6, [](int x, int) { return x < 6 ? 1 : 2; });
  CArray2D<int> labels = ThreeStripes();  // stripes 1 and 2 share red
  const std::vector<RGBQUAD> palette = {Quad(0, 0, 0), Quad(250, 0, 0), Quad(0, 250, 0)};
  // The same raster serves as source and target with maximum label 3. Stripes 1 and 2 both carry
  // index 1 and join, while the pixel indices stay as they were.
  MergeSmallRegions(image, image, labels, 3, 0, palette);
  EXPECT_EQ(DistinctLabels(labels), (std::set<int>{1, 3}));
  EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(image.GetPixelIndex(8, 0), 2);
}

TEST(MergeSmallRegions, SmallSpotTakesItsSurroundingColour) {
  CxRaster image;
  MakeIndexed(image, 9, 9, [](int x, int y) { return x == 4 && y == 4 ? 3 : 2; });
  CArray2D<int> labels(9, 9);
  labels.Fill(1);
  labels(4, 4) = 2;
  const std::vector<RGBQUAD> palette = {Quad(0, 0, 0), Quad(250, 0, 0), Quad(0, 250, 0), Quad(0, 0, 250)};
  // The spot's single cell is at the minimum size of 1, so it joins the 80-cell green region, and
  // its target pixel is repainted from the palette.
  MergeSmallRegions(image, image, labels, 2, 1, palette);
  EXPECT_EQ(DistinctLabels(labels), std::set<int>{1});
  // The merged mean is still nearest to green.
  EXPECT_EQ(image.GetPixelIndex(4, 4), 2);
}

TEST(RemoveSmallRegions, SpotGrowsFromItsNeighbours) {
  CxRaster source;
  MakeRgbRaster(source, 9, 9, [](int x, int) { return x < 4 ? Quad(10, 10, 10) : Quad(200, 200, 200); });
  CxRaster target;
  MakeIndexed(target, 9, 9, [](int x, int) { return x < 4 ? 1 : 2; });
  target.SetPixelIndex(4, 4, 3);
  CArray2D<int> labels(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) labels(y, x) = x < 4 ? 1 : 2;
  labels(4, 4) = 3;
  // The spot at (4,4) touches label 1 at x = 3 and label 2 at x = 5. Its bright source pixel
  // matches the right half, and it takes label 2 and index 2.
  RemoveSmallRegions(source, target, labels, 3, 1);
  EXPECT_EQ(labels(4, 4), 2);
  EXPECT_EQ(target.GetPixelIndex(4, 4), 2);
}

TEST(RemoveSmallRegions, EndsWhenNothingCanBeReached) {
  CxRaster source;
  MakeRgbRaster(source, 6, 6, [](int, int) { return Quad(10, 10, 10); });
  CxRaster target;
  MakeIndexed(target, 6, 6, [](int, int) { return 1; });
  CArray2D<int> labels(6, 6);  // a frame of label 0 around one small region
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) labels(y, x) = 1;
  // Both the 16-cell interior and the 20-cell frame of label 0 are under the minimum of 100. The
  // call must still return, leaving only label 0.
  RemoveSmallRegions(source, target, labels, 1, 100);
  EXPECT_EQ(DistinctLabels(labels), std::set<int>{0});
}

TEST(SegmentByPalette, LabelsPaletteRegionsAndMergesCloseOnes) {
  CxRaster image;
  MakeIndexed(image, 12, 8, [](int x, int) { return x < 4 ? 1 : (x < 8 ? 2 : 3); });
  CArray2D<int> labels;
  // Bands four columns wide carry indices 1, 2 and 3, and threshold 0 keeps all three apart.
  SegmentByPalette(image, MergeCloseColors, 0.0, 0, labels);
  EXPECT_EQ(DistinctLabels(labels).size(), 3u);
  // Red 245 against 250 differs by 5, under the threshold of 20, so column 5 of the middle band
  // takes the left band's label.
  image.SetPaletteColor(2, 245, 0, 0);  // the middle band now nearly matches the left one
  SegmentByPalette(image, MergeCloseColors, 20.0, 0, labels);
  EXPECT_EQ(DistinctLabels(labels).size(), 2u);
  EXPECT_EQ(labels(0, 0), labels(0, 5));
}

TEST(SegmentByPalette, LowDepthImagesAreNotPainted) {
  CxRaster image;
  image.Create(8, 8, 1, 0);
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255);
  image.Clear(0);
  CArray2D<int> labels;
  // The 1-bit raster must come back at 1 bpp after labelling.
  SegmentByPalette(image, MergeCloseColors, 10.0, 0, labels);
  EXPECT_EQ(image.GetBpp(), 1);
}

}  // namespace
