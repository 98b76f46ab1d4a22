/*
 * Tests SegmentImage and its stages: smoothing, smart blur, two region-growing passes, colour
 * reduction for colour images only, and region merging. The results are checked by label count,
 * bit depth and one colour per label. RegionGrowing floods a gradient quantised from the image,
 * starting at its regional minima. It is compared cell for cell with PlainFlood, a slow reference
 * that floods one gradient level at a time and reads a frozen copy of the labels in each sweep.
 * MostFrequentValue, MajorityFilter, RegionalMinima and RegionMeanColors are checked on small
 * worked cases. Tiny and empty images run through every stage to check sizes and bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "FilterTestImages.h"
#include "engine/CVecEngine.h"
#include "raster/Gradients.h"
#include "raster/MaxLabel.h"
#include "raster/SegmentImage.h"
#include "raster/GaussianConvolution.h"
#include "raster/RegionMerge.h"

namespace {

std::set<int> DistinctLabels(const CArray2D<int>& labels) {
  std::set<int> s;
  for (size_t k = 0; k < labels.Size(); ++k) s.insert(labels.Data()[k]);
  return s;
}

// Three vertical bands with a little noise.
void ThreeNoisyBands(CxRaster& image, int w, int h) {
  // The bands split at w / 3 and 2w / 3. Jitter of 4 stays far below the gaps of over 100 between
  // band colours.
  MakeRgbRaster(image, w, h, [w](int x, int y) {
    const int n = Jitter(x, y, 4);
    if (x < w / 3) return Quad(200 + n, 40 + n, 40 - n);
    if (x < 2 * w / 3) return Quad(40 - n, 180 + n, 60 + n);
    return Quad(30 + n, 50 - n, 210 + n);
  });
}

// Every label carries one colour, and the colours of different labels differ.
void ExpectOneColourPerRegion(const CxRaster& image, const CArray2D<int>& labels) {
  // Colours are packed as red << 16 | green << 8 | blue. emplace keeps the first colour seen for a
  // label, so any later pixel of that label must match it.
  std::map<int, DWORD> colour;
  for (int y = 0; y < labels.GetRows(); ++y)
    for (int x = 0; x < labels.GetCols(); ++x) {
      const RGBQUAD c = image.GetPixelColor(x, y);
      const DWORD packed = (DWORD(c.rgbRed) << 16) | (DWORD(c.rgbGreen) << 8) | c.rgbBlue;
      const auto it = colour.emplace(labels(y, x), packed).first;
      ASSERT_EQ(it->second, packed) << "label " << labels(y, x) << " at " << x << "," << y;
    }
}

TEST(SegmentImage, ThreeBandsGiveThreeRegions) {
  const int w = 45;
  const int h = 30;
  CxRaster image;
  ThreeNoisyBands(image, w, h);
  CArray2D<int> labels;
  // At 45 x 30 each band is 15 columns wide. The column samples 2, 22 and 42 below lie one in each
  // band.
  SegmentImage(image, 1.0, 10, 30, 20, &labels, nullptr);
  ASSERT_EQ(labels.GetRows(), h);
  ASSERT_EQ(labels.GetCols(), w);
  EXPECT_EQ(DistinctLabels(labels).size(), 3u);
  EXPECT_EQ(image.GetBpp(), 8);  // reduced to a palette
  ExpectOneColourPerRegion(image, labels);
  EXPECT_NE(labels(h / 2, 2), labels(h / 2, w / 2));
  EXPECT_NE(labels(h / 2, w / 2), labels(h / 2, w - 3));
  const RGBQUAD left = image.GetPixelColor(3, 10);
  EXPECT_NEAR(left.rgbRed, 200, 12);
  EXPECT_NEAR(left.rgbGreen, 40, 12);
}

TEST(SegmentImage, UniformImageIsOneRegion) {
  CxRaster image;
  MakeRgbRaster(image, 20, 14, [](int, int) { return Quad(90, 120, 30); });
  CArray2D<int> labels;
  SegmentImage(image, 0.8, 10, 30, 20, &labels, nullptr);
  EXPECT_EQ(DistinctLabels(labels).size(), 1u);
  EXPECT_EQ(labels(0, 0), labels(13, 19));
  ExpectOneColourPerRegion(image, labels);
}

// A smart-blur window wider than 255 pixels blurs nothing, however large the radius asking
// for it: the result equals the one without the blur.
TEST(SegmentImage, HugeBlurRadiusBlursNothing) {
  // Each radius is compared with a radius-0 run on an identical image. Both the label matrices and
  // every pixel index must match exactly.
  for (const int radius : {128, 1 << 20, 2147483647}) {
    CxRaster blurred;
    CxRaster plain;
    ThreeNoisyBands(blurred, 30, 18);
    ThreeNoisyBands(plain, 30, 18);
    CArray2D<int> blurredLabels;
    CArray2D<int> plainLabels;
    SegmentImage(blurred, 1.0, radius, 30, 20, &blurredLabels, nullptr);
    SegmentImage(plain, 1.0, 0, 30, 20, &plainLabels, nullptr);
    ASSERT_EQ(blurredLabels.Size(), plainLabels.Size()) << radius;
    EXPECT_TRUE(std::equal(blurredLabels.Data(), blurredLabels.Data() + blurredLabels.Size(),
                           plainLabels.Data()))
        << radius;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 30; ++x)
        ASSERT_EQ(blurred.GetPixelIndex(x, y), plain.GetPixelIndex(x, y)) << radius << " " << x << "," << y;
  }
}

TEST(SegmentImage, ThresholdAboveEveryGradientGivesOneRegion) {
  CxRaster image;
  ThreeNoisyBands(image, 30, 18);
  CArray2D<int> labels;
  // The last argument, 3000, lies above every gradient here, so no boundary survives and one label
  // covers the image.
  SegmentImage(image, 0.0, 0, 0, 3000, &labels, nullptr);
  EXPECT_EQ(DistinctLabels(labels).size(), 1u);
}

TEST(SegmentImage, GreyImageKeepsItsDepthAndPalette) {
  CxRaster image;
  image.Create(24, 16, 8, 0);
  image.SetGrayPalette();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) image.SetPixelIndex(x, y, x < 12 ? 40 : 220);
  CArray2D<int> labels;
  CProgress progress;
  SegmentImage(image, 0.0, 0, 10, 10, &labels, &progress);
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_TRUE(image.IsGrayScale());
  EXPECT_EQ(DistinctLabels(labels).size(), 2u);
  EXPECT_EQ(image.GetPixelIndex(2, 5), 40);
  EXPECT_EQ(image.GetPixelIndex(20, 5), 220);
  // No colour reduction stage for an 8-bit image.
  const std::vector<std::string> names = {"Gaussian Smoothing", "Smart Blur", "Region Growing 1",
                                          "Region Growing 2", "Region Merging"};
  EXPECT_EQ(progress.Names(), names);
  // The step counter ends at the fifth and last stage once segmentation completes.
  EXPECT_EQ(progress.CurrentStep(), 5);
}

TEST(SegmentImage, OneBitImageKeepsItsDepth) {
  CxRaster image;
  image.Create(20, 12, 1, 0);
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255);
  image.Clear(0xFF);
  for (int y = 3; y < 9; ++y)
    for (int x = 5; x < 12; ++x) image.SetPixelIndex(x, y, 0);
  CArray2D<int> labels;
  // The 7 x 6 black block inside white must stay one region, with the image still at 1 bpp.
  SegmentImage(image, 1.0, 10, 30, 20, &labels, nullptr);
  EXPECT_EQ(image.GetBpp(), 1);
  EXPECT_EQ(DistinctLabels(labels).size(), 2u);
  EXPECT_EQ(image.GetPixelIndex(8, 6), 0);
  EXPECT_EQ(image.GetPixelIndex(1, 1), 1);
}

TEST(SegmentImage, ColourImageNamesSixStages) {
  CxRaster image;
  ThreeNoisyBands(image, 15, 9);
  CProgress progress;
  // The labels pointer may be null; only the progress is filled. The third of the six stages is
  // the colour reduction.
  SegmentImage(image, 1.0, 2, 10, 10, nullptr, &progress);
  ASSERT_EQ(progress.StepCount(), 6);
  EXPECT_EQ(progress.Names()[2], "Colors Reduction");
  EXPECT_EQ(progress.CurrentStep(), 6);
}

TEST(SegmentImage, TooSmallImageIsNotReadOutside) {
  for (const int size : {1, 2}) {
    CxRaster image;
    MakeRgbRaster(image, size, 5, [](int x, int y) { return Quad(x * 90, y * 40, 7); });
    CArray2D<int> labels(9, 9);
    // The 9 x 9 labels filled with 5 must be resized to the image's 5 rows and reset to 0.
    labels.Fill(5);
    SegmentImage(image, 1.0, 10, 30, 20, &labels, nullptr);
    EXPECT_EQ(labels.GetRows(), 5);
    EXPECT_EQ(labels.GetCols(), size);
    EXPECT_EQ(MaxLabel(labels), 0);
  }
  CxRaster empty;
  // An empty raster with null labels and progress must be accepted and stay invalid.
  SegmentImage(empty, 1.0, 10, 30, 20, nullptr, nullptr);
  EXPECT_FALSE(empty.IsValid());
}

TEST(SegmentImage, ResultDoesNotDependOnTheThreadCount) {
  CxRaster a;
  ThreeNoisyBands(a, 60, 40);
  CxRaster b;
  b.Copy(a);
  CArray2D<int> la;
  CArray2D<int> lb;
  // The same image is segmented with one thread and with four. Labels and final colours must agree
  // exactly.
  WithThreads(1, [&] { SegmentImage(a, 1.5, 3, 30, 10, &la, nullptr); });
  WithThreads(4, [&] { SegmentImage(b, 1.5, 3, 30, 10, &lb, nullptr); });
  EXPECT_TRUE(SameMatrix(la, lb));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_TRUE(SameColour(a.GetPixelColor(x, y), b.GetPixelColor(x, y)));
}

TEST(RegionGrowing, EveryPixelLabelledAndFrameCopied) {
  CxRaster image;
  ThreeNoisyBands(image, 21, 12);
  CArray2D<int> labels;
  CArray2D<int16_t> gradient;
  // The gradient is an output. Frame cells hold 32767, and interior values below the threshold of
  // 5 become 0. Values above 255 are rounded down to multiples of 4, as PlainFlood does.
  RegionGrowing(labels, gradient, image, 5, nullptr);
  ASSERT_EQ(labels.GetRows(), 12);
  // Every cell, frame included, must carry a positive label.
  for (size_t k = 0; k < labels.Size(); ++k) ASSERT_GT(labels.Data()[k], 0);
  for (int x = 0; x < 21; ++x) {
    EXPECT_EQ(gradient(0, x), 32767);
    EXPECT_EQ(labels(0, x), labels(1, x));
  }
  for (int y = 1; y < 11; ++y) {
    for (int x = 1; x < 20; ++x) {
      const int g = gradient(y, x);
      ASSERT_TRUE(g == 0 || g >= 5);
      if (g > 255) {
        ASSERT_EQ(g % 4, 0);
      }
    }
  }
}

// The flooding written the plain way: every level scans the whole interior, and each scan
// reads a frozen copy of the labels.
CArray2D<int> PlainFlood(const CxRaster& image, int threshold) {
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  CArray2D<int16_t> g;
  // The same quantisation as RegionGrowing: 301 becomes 300, and 20 becomes 0 when the threshold
  // is 30. The frame is set to 32767 so it floods last.
  ColorGradient16CxRaster(image, g);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int16_t& v = g(y, x);
      if (v < threshold) {
        v = 0;
      } else if (v > 255) {
        v = static_cast<int16_t>(v - v % 4);
      }
      if (y == 0 || x == 0 || y == h - 1 || x == w - 1) v = 32767;
    }
  CArray2D<uint8_t> markers;
  // Per the RegionalMinima test, cells with no lower neighbour are marked 0 and all others 1.
  RegionalMinima(g, markers, 0, 1);
  CArray2D<int> labels;
  CVecEngine engine;
  // Each connected group of 0 markers gets its own label. Other cells stay 0, which is what the
  // flood fills.
  engine.LabelClass(markers, 0, labels);
  // std::set orders the levels, so flooding runs from the lowest gradient up.
  std::set<int> levels;  // a level without pixels has nothing to flood
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) levels.insert(g(y, x));
  for (const int level : levels) {
    for (bool changed = true; changed;) {
      changed = false;
      // Each sweep writes into a copy and reads the labels from the previous sweep. The result
      // therefore does not depend on scan order. Sweeps repeat until a level stops changing.
      CArray2D<int> next = labels;
      for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
          if (g(y, x) != level || labels(y, x) != 0) continue;
          int list[12];
          int n = 0;
          // Edge neighbours are entered twice and corners once, so at most 8 + 4 = 12 entries fill
          // the list.
          for (const auto& d : {std::make_pair(0, -1), std::make_pair(-1, 0), std::make_pair(1, 0), std::make_pair(0, 1)}) {
            const int l = labels(y + d.second, x + d.first);
            if (l != 0) {
              list[n++] = l;
              list[n++] = l;
            }
          }
          for (const auto& d : {std::make_pair(-1, -1), std::make_pair(1, -1), std::make_pair(-1, 1), std::make_pair(1, 1)}) {
            const int l = labels(y + d.second, x + d.first);
            if (l != 0) list[n++] = l;
          }
          if (n == 0) continue;
          // With one edge neighbour, or up to two corner entries, the first entry wins. Otherwise
          // the most frequent entry wins, ties going to the smaller. For example, edge 5 and
          // corners 7, 7 give the list 5, 5, 7, 7, a tie resolved to 5.
          next(y, x) = n <= 2 ? list[0] : MostFrequentValue(list, n);
          changed = true;
        }
      labels = next;
    }
  }
  // Side columns are copied first, and then whole rows, so corner (0,0) ends with the label of
  // (1,1).
  for (int y = 1; y < h - 1; ++y) {
    labels(y, 0) = labels(y, 1);
    labels(y, w - 1) = labels(y, w - 2);
  }
  for (int x = 0; x < w; ++x) {
    labels(0, x) = labels(1, x);
    labels(h - 1, x) = labels(h - 2, x);
  }
  return labels;
}

TEST(RegionGrowing, MatchesThePlainLevelByLevelFlooding) {
  for (const int seed : {1, 2, 3}) {
    CxRaster image;
    MakeRgbRaster(image, 37, 23, [seed](int x, int y) {
      // Heavy jitter over three seeds and two thresholds gives many levels and plateaus to
      // compare.
      const int n = Jitter(x, y, 60, seed);
      return Quad(128 + n, 128 + Jitter(y, x, 40, seed), (x * 11 + y * 3 * seed) % 256);
    });
    for (const int threshold : {0, 30}) {
      CArray2D<int> labels;
      CArray2D<int16_t> gradient;
      RegionGrowing(labels, gradient, image, threshold, nullptr);
      EXPECT_TRUE(SameMatrix(labels, PlainFlood(image, threshold))) << seed << " " << threshold;
    }
  }
}

TEST(RegionGrowing, SmallImageDoesNothing) {
  CxRaster image;
  MakeRgbRaster(image, 2, 8, [](int, int) { return Quad(1, 2, 3); });
  CArray2D<int> labels(1, 1);
  labels(0, 0) = 9;
  CArray2D<int16_t> gradient;
  // A width of 2 leaves no interior, so the labels keep 9 and the gradient stays empty.
  RegionGrowing(labels, gradient, image, 0, nullptr);
  EXPECT_EQ(labels(0, 0), 9);
  EXPECT_TRUE(gradient.IsEmpty());
}

TEST(RegionGrowing, StoppedProgressLeavesTheFrameUncopied) {
  CxRaster image;
  ThreeNoisyBands(image, 12, 9);
  CArray2D<int> labels;
  CArray2D<int16_t> gradient;
  CProgress progress;
  // The progress is started with three steps and stopped before the call. The frame is never
  // copied, and (0,0) stays 0.
  progress.Start(3);
  progress.SetStop(true);
  RegionGrowing(labels, gradient, image, 5, &progress);
  EXPECT_EQ(labels(0, 0), 0);
}

TEST(RegionalMinima, PlateausAndFrame) {
  CArray2D<int16_t> v(5, 6);
  v.Fill(10);
  v(2, 2) = 3;
  v(2, 4) = 12;
  CArray2D<uint8_t> m;
  // Marking is per cell: 0 when no neighbour is lower, 1 otherwise. The frame cell (0,0) is 1
  // although none of its neighbours is lower.
  RegionalMinima(v, m, 0, 1);
  EXPECT_EQ(m(2, 2), 0);
  EXPECT_EQ(m(2, 3), 1);  // a lower neighbour
  EXPECT_EQ(m(2, 4), 1);
  EXPECT_EQ(m(1, 4), 0);  // a higher neighbour does not stop a plateau cell
  EXPECT_EQ(m(0, 0), 1);
  EXPECT_EQ(m(3, 4), 0);  // equal to all its neighbours
}

TEST(MostFrequentValue, Cases) {
  struct Case {
    std::vector<int> values;
    int expected;
  };
  const std::vector<Case> cases = {
      {{5, 5, 7, 7}, 5},          // edge neighbour 5 twice against two corners of 7: tie, smaller
      {{9, 3, 9, 3, 9}, 9},
      {{8, 6, 4}, 4},             // all different: the smallest
      {{2}, 2},
      {{7, 7, 7, 1, 1, 1, 1}, 1},
  };
  // 9 occurs three times against two 3s, and 1 occurs four times against three 7s. With all values
  // different the smallest wins. A null list gives 0.
  for (Case c : cases) {
    EXPECT_EQ(MostFrequentValue(c.values.data(), static_cast<int>(c.values.size())), c.expected);
  }
  EXPECT_EQ(MostFrequentValue(nullptr, 3), 0);
}

TEST(MajorityFilter, WindowOfThree) {
  struct Case {
    std::vector<int> window;  // row by row; the centre is the fifth
    int expected;
  };
  // Only the centre has a full 3 x 3 window. With two labels it takes the majority, so five 4s
  // beat four 9s. With three labels it is left alone.
  const std::vector<Case> cases = {
      {{4, 4, 9, 4, 9, 4, 4, 9, 4}, 4},  // six 4s, three 9s
      {{9, 4, 9, 4, 9, 4, 4, 9, 4}, 4},  // five 4s, four 9s
      {{9, 4, 9, 4, 4, 9, 4, 9, 9}, 9},  // four 4s, five 9s
      {{4, 4, 9, 4, 9, 4, 4, 9, 1}, 9},  // three labels: left alone
  };
  for (const Case& c : cases) {
    CArray2D<int> labels(3, 3, c.window.data());
    MajorityFilter(labels, 3);
    EXPECT_EQ(labels(1, 1), c.expected);
    for (int k = 0; k < 9; ++k) {
      if (k != 4) {
        EXPECT_EQ(labels.Data()[k], c.window[static_cast<size_t>(k)]);
      }
    }
  }
  CArray2D<int> any(4, 4);
  // Window sizes 0 and -3 must leave the zero matrix as it was.
  MajorityFilter(any, 0);
  MajorityFilter(any, -3);
  EXPECT_EQ(MaxLabel(any), 0);
}

TEST(RegionMeanColors, PlainRoundedMeans) {
  CxRaster image;
  MakeRgbRaster(image, 4, 2, [](int x, int) { return x < 2 ? Quad(10, 20, 30) : Quad(x == 2 ? 100 : 101, 0, 255); });
  CArray2D<int> labels(2, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) labels(y, x) = x < 2 ? 0 : 2;
  std::vector<uint32_t> colors;
  RegionMeanColors(image, labels, colors);
  ASSERT_EQ(colors.size(), 3u);
  // Means are packed as blue << 16 | green << 8 | red, the reverse of ExpectOneColourPerRegion.
  // Label 1 has no pixels and stays 0. The vector holds maximum label + 1 = 3 entries.
  EXPECT_EQ(colors[0], 30u * 65536 + 20u * 256 + 10u);
  EXPECT_EQ(colors[1], 0u);
  EXPECT_EQ(colors[2], 255u * 65536 + 0u * 256 + 101u);  // 100.5 rounds up
  CArray2D<int> wrong(3, 3);
  std::vector<uint32_t> untouched = {7};
  // A 3 x 3 label matrix does not match the 4 x 2 image, so the vector keeps its single 7.
  RegionMeanColors(image, wrong, untouched);
  EXPECT_EQ(untouched, std::vector<uint32_t>{7});
}

// The segmentation chain and its helpers on images down to a single pixel, row or column:
// nothing may read outside (the sanitizers watch) and labels keep the image size.
TEST(SegmentImage, TinyImagesAreSafeThroughEveryStage) {
  // Each pair is width then height, so the label rows must equal the second number.
  const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {4, 2}, {2, 5}, {5, 4}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
    auto make = [&](CxRaster& image) {
      MakeRgbRaster(image, s[0], s[1], [](int x, int y) { return Quad(20 * x, 30 * y, 9 * (x + y)); });
    };
    CxRaster image;
    make(image);
    CArray2D<int> labels;
    SegmentImage(image, 1.5, 2, 30, 5, &labels, nullptr);
    EXPECT_EQ(labels.GetRows(), s[1]);
    EXPECT_EQ(labels.GetCols(), s[0]);

    make(image);
    GaussianSmooth(image, 7, 2.0);
    CArray2D<int16_t> g16;
    ColorGradient16CxRaster(image, g16);
    EXPECT_EQ(g16.GetRows(), s[1]);
    CArray2D<uint8_t> bytes(s[1], s[0]), markers;
    CArray2D<int16_t> gx, gy;
    SobelComponents(bytes, gx, gy);
    RegionalMinima(g16, markers, 0, 1);

    make(image);
    CArray2D<int> segments;
    SegmentByPalette(image, MergeCloseColors, 40.0, 2, segments);
    // SegmentByPalette may return empty labels for these images. The helpers that need labels run
    // only when some exist.
    if (!segments.IsEmpty()) {
      MajorityFilter(segments, 3);
      std::vector<uint32_t> colours;
      RegionMeanColors(image, segments, colours);
      EXPECT_FALSE(colours.empty());
      CxRaster target = image;
      RemoveSmallRegions(image, target, segments, MaxLabel(segments), 2);
      MergeSmallRegions(image, target, segments, MaxLabel(segments), 2, {Quad(0, 0, 0), Quad(255, 255, 255)});
    }
  }
}

// Worked example of the region growing on an 8 x 6 image: a left and a right half give two
// regions, the frame copies its inner neighbours, and every pixel is labelled.
TEST(RegionGrowing, WorkedExampleOfTwoHalves) {
  CxRaster image;
  MakeRgbRaster(image, 8, 6, [](int x, int) { return x < 4 ? Quad(0, 0, 0) : Quad(250, 250, 250); });
  CArray2D<int> labels;
  CArray2D<int16_t> gradient;
  // The halves at 0 and 250 give a strong gradient at x = 4, well above the threshold of 10.
  RegionGrowing(labels, gradient, image, 10, nullptr);
  ASSERT_EQ(labels.GetRows(), 6);
  ASSERT_EQ(labels.GetCols(), 8);
  for (size_t k = 0; k < labels.Size(); ++k) EXPECT_NE(labels.Data()[k], 0);
  // (0,0) equals (1,1) through the frame copy, and (5,7) equals (4,6) on the far corner.
  EXPECT_EQ(labels(0, 0), labels(1, 1));
  EXPECT_EQ(labels(5, 7), labels(4, 6));
  EXPECT_NE(labels(2, 1), labels(2, 6));
}

}  // namespace
