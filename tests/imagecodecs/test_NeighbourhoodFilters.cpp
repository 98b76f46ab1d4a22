// Window filters: convolution, minimum/maximum/range, median, contour mark, noise, jitter
// and curvature smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/imagecodecs/PixelOpsFixtures.h"

namespace {

// Plain per-channel reference over the window -k/2 .. k-k/2-1, pixels inside only.
RGBQUAD ReferenceRange(const CxRaster& image, LONG x, LONG y, int k, int mode) {
  // lo starting at 255 and hi at 0 let the first inside pixel set both, and the centre is always
  // inside. The offsets run -1..1 for k = 3, -2..1 for k = 4 and -1..0 for k = 2, so even windows
  // lean toward lower x and y.
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int j = -(k / 2); j <= k - k / 2 - 1; ++j) {
    for (int i = -(k / 2); i <= k - k / 2 - 1; ++i) {
      if (!image.IsInside(x + i, y + j)) continue;
      const RGBQUAD c = image.GetPixelColorFast(x + i, y + j, false);
      const int v[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
      for (int n = 0; n < 3; ++n) {
        lo[n] = std::min(lo[n], v[n]);
        hi[n] = std::max(hi[n], v[n]);
      }
    }
  }
  int r[3];
  // Mode 0 is the minimum (Erode), 1 the maximum (Dilate), and 2 the inverted spread (EdgeFilter).
  // For example, hi 90 and lo 10 give 255 - 80 = 175.
  for (int n = 0; n < 3; ++n) r[n] = mode == 0 ? lo[n] : mode == 1 ? hi[n] : 255 - (hi[n] - lo[n]);
  return RgbQuad(static_cast<BYTE>(r[0]), static_cast<BYTE>(r[1]), static_cast<BYTE>(r[2]));
}

}  // namespace

// With all-ones weights and factor 9, a flat image must keep every value, the borders too,
// although a corner window holds only 4 of the 9 pixels.
TEST(Convolve, BoxKernelKeepsFlatImageBordersIncluded) {
  const int ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  CxRaster rgb, grey;
  MakeFlatRgb(rgb, 5, 4, RgbQuad(10, 100, 250));
  MakeGreyImage(grey, 5, 4, [](LONG, LONG) { return 77; });
  CxRaster rgbBefore(rgb), greyBefore(grey);
  ASSERT_TRUE(rgb.Convolve(ones, 3, 9, 0));
  ASSERT_TRUE(grey.Convolve(ones, 3, 9, 0));
  EXPECT_TRUE(SameColours(rgb, rgbBefore));
  EXPECT_TRUE(SameColours(grey, greyBefore));
}

// Factor 0 means no division. The centre weight 2 doubles each value and the offset adds 5, so (2,
// 1), whose value is 21, becomes 47.
TEST(Convolve, FactorZeroAddsOffsetToRawSum) {
  const int centre[9] = {0, 0, 0, 0, 2, 0, 0, 0, 0};
  CxRaster grey;
  MakeGreyImage(grey, 3, 3, [](LONG x, LONG y) { return 10 * x + y; });
  ASSERT_TRUE(grey.Convolve(centre, 3, 0, 5));
  for (LONG y = 0; y < 3; ++y) {
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(grey.GetPixelIndex(x, y), 2 * (10 * x + y) + 5);
  }
}

// The kernel's weights add to 0; the reference sums only the weights of pixels inside the image.
TEST(Convolve, MatchesReferenceOnPattern) {
  const int kernel[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
  CxRaster image;
  MakeRgbImage(image, 6, 5, Pattern);
  CxRaster source(image);
  ASSERT_TRUE(image.Convolve(kernel, 3, 1, 128));
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      long long s[3] = {0, 0, 0}, w = 0;
      for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
          if (!source.IsInside(x + i, y + j)) continue;
          const int k = kernel[(j + 1) * 3 + (i + 1)];
          const RGBQUAD c = source.GetPixelColorFast(x + i, y + j, false);
          s[0] += k * c.rgbRed;
          s[1] += k * c.rgbGreen;
          s[2] += k * c.rgbBlue;
          w += k;
        }
      }
      // Total 0: a weight sum that differs from it scales by 0; one equal to it divides.
      auto expect = [&](long long v) {
        // Inside the image, and at the left and right edges where a kernel column drops out, the
        // weights still sum to 0, so the value is the raw sum plus 128. At the top or bottom a row
        // drops out, for example w = -4 at y = 0, and the pixel is 128.
        const long long r = w == 0 ? v + 128 : 128;
        return static_cast<int>(std::clamp<long long>(r, 0, 255));
      };
      const RGBQUAD got = image.GetPixelColorFast(x, y, false);
      EXPECT_EQ(got.rgbRed, expect(s[0])) << x << "," << y;
      EXPECT_EQ(got.rgbGreen, expect(s[1]));
      EXPECT_EQ(got.rgbBlue, expect(s[2]));
    }
  }
}

// A null kernel, a size of 0 or below, and an image with no pixels each make Convolve return
// false.
TEST(Convolve, RejectsMissingOrEmptyKernel) {
  CxRaster image;
  MakeFlatRgb(image, 3, 3, RgbQuad(1, 2, 3));
  const int one = 1;
  EXPECT_FALSE(image.Convolve(nullptr, 3, 1, 0));
  EXPECT_FALSE(image.Convolve(&one, 0, 1, 0));
  EXPECT_FALSE(image.Convolve(&one, -2, 1, 0));
  CxRaster empty;
  EXPECT_FALSE(empty.Convolve(&one, 1, 1, 0));
}

// A window of size 1 holds only the pixel itself, so its minimum, maximum and median are that
// pixel.
TEST(WindowFilters, SizeOneLeavesImageUnchanged) {
  CxRaster image;
  MakeRgbImage(image, 7, 5, Pattern);
  CxRaster before(image);
  ASSERT_TRUE(image.Erode(1));
  ASSERT_TRUE(image.Dilate(1));
  ASSERT_TRUE(image.Median(1));
  EXPECT_TRUE(SameColours(image, before));
}

TEST(WindowFilters, MatchReferenceForOddAndEvenSizes) {
  // Even sizes exercise the reference's off-centre window; each size and mode starts from a fresh
  // copy of the pattern.
  for (int k : {2, 3, 4}) {
    for (int mode = 0; mode < 3; ++mode) {
      CxRaster image;
      MakeRgbImage(image, 7, 6, Pattern);
      CxRaster source(image);
      bool ok = mode == 0 ? image.Erode(k) : mode == 1 ? image.Dilate(k) : image.EdgeFilter(k);
      ASSERT_TRUE(ok);
      for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 7; ++x) {
          ASSERT_TRUE(SameColour(image.GetPixelColorFast(x, y, false), ReferenceRange(source, x, y, k, mode)))
              << "k " << k << " mode " << mode << " at " << x << "," << y;
        }
      }
    }
  }
}

// Each window of a flat image has spread 0, so EdgeFilter gives 255 - 0 in every channel.
TEST(WindowFilters, EdgeFilterOfFlatImageIsWhite) {
  CxRaster image;
  MakeFlatRgb(image, 4, 4, RgbQuad(30, 60, 90));
  ASSERT_TRUE(image.EdgeFilter(3));
  for (const RGBQUAD& c : Colours(image)) EXPECT_TRUE(SameColour(c, RgbQuad(255, 255, 255)));
}

TEST(WindowFilters, MinMaxMedianOfKnownPatch) {
  // 3 x 3 grey patch, values 10..90; the centre sees all nine.
  CxRaster image;
  const int values[3][3] = {{50, 10, 90}, {30, 70, 20}, {80, 40, 60}};
  MakeRgbImage(image, 3, 3, [&](LONG x, LONG y) {
    const BYTE v = static_cast<BYTE>(values[y][x]);
    return RgbQuad(v, v, v);
  });
  CxRaster eroded(image), dilated(image), median(image);
  ASSERT_TRUE(eroded.Erode(3));
  ASSERT_TRUE(dilated.Dilate(3));
  ASSERT_TRUE(median.Median(3));
  // The centre's window holds all nine values: minimum 10, maximum 90, and median 50, the fifth of
  // nine in sorted order.
  EXPECT_EQ(eroded.GetPixelColor(1, 1).rgbRed, 10);
  EXPECT_EQ(dilated.GetPixelColor(1, 1).rgbRed, 90);
  EXPECT_EQ(median.GetPixelColor(1, 1).rgbRed, 50);
  // Corner (0, 0) sees 50, 10, 30, 70: sorted 10 30 50 70, position 2.
  EXPECT_EQ(median.GetPixelColor(0, 0).rgbRed, 50);
}

// The lone black pixel is one of nine in every window that holds it, so each median is 220.
TEST(WindowFilters, MedianRemovesDarkSpeck) {
  CxRaster image;
  MakeRgbImage(image, 5, 5, [](LONG x, LONG y) { return x == 2 && y == 2 ? RgbQuad(0, 0, 0) : RgbQuad(220, 220, 220); });
  ASSERT_TRUE(image.Median(3));
  for (const RGBQUAD& c : Colours(image)) EXPECT_EQ(c.rgbRed, 220);
}

// A window size of 0 or below is refused by all four filters.
TEST(WindowFilters, NonPositiveSizeIsRefused) {
  CxRaster image;
  MakeFlatRgb(image, 3, 3, RgbQuad(1, 2, 3));
  EXPECT_FALSE(image.Median(0));
  EXPECT_FALSE(image.Erode(0));
  EXPECT_FALSE(image.Dilate(-1));
  EXPECT_FALSE(image.EdgeFilter(0));
}

TEST(WindowFilters, SelectionLimitsTheChange) {
  CxRaster image;
  MakeRgbImage(image, 6, 6, Pattern);
  CxRaster before(image);
  // The test expects the rectangle (2, 2) to (3, 3) inclusive. Only those four pixels change, each
  // to the maximum of its window in the unfiltered image, so neighbours outside the selection are
  // read but not written.
  ASSERT_TRUE(image.SelectionAddRect(2, 2, 3, 3, 255));
  ASSERT_TRUE(image.Dilate(3));
  for (LONG y = 0; y < 6; ++y) {
    for (LONG x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x <= 3 && y >= 2 && y <= 3;
      const RGBQUAD expected = inside ? ReferenceRange(before, x, y, 3, 1) : before.GetPixelColorFast(x, y, false);
      EXPECT_TRUE(SameColour(image.GetPixelColorFast(x, y, false), expected)) << x << "," << y;
    }
  }
}

TEST(WindowFilters, CancelKeepsImage) {
  CxRaster image;
  MakeRgbImage(image, 6, 6, Pattern);
  CxRaster before(image);
  // With cancel set, Dilate still returns true but leaves every pixel as it was.
  image.SetCancel(1);
  ASSERT_TRUE(image.Dilate(3));
  EXPECT_TRUE(SameColours(image, before));
}

// A flat image marks nothing and turns white. In the step, pixel 1 has the brighter neighbour 180
// and becomes 255 - 180 = 75; pixel 0, with no brighter neighbour, and the bright pixel itself
// stay 255.
TEST(ContourMark, FlatImageIsWhiteAndBrighterNeighbourMarks) {
  CxRaster flat;
  MakeFlatRgb(flat, 3, 3, RgbQuad(100, 100, 100));
  ASSERT_TRUE(flat.ContourMark());
  for (const RGBQUAD& c : Colours(flat)) EXPECT_EQ(c.rgbRed, 255);
  CxRaster step;
  MakeRgbImage(step, 3, 1, [](LONG x, LONG) { return x == 2 ? RgbQuad(180, 180, 180) : RgbQuad(100, 100, 100); });
  ASSERT_TRUE(step.ContourMark());
  EXPECT_EQ(step.GetPixelColor(0, 0).rgbRed, 255);
  EXPECT_EQ(step.GetPixelColor(1, 0).rgbRed, 255 - 180);
  EXPECT_EQ(step.GetPixelColor(2, 0).rgbRed, 255);
}

// An amount of 0 must leave both Noise and Jitter without effect.
TEST(NoiseJitter, ZeroAmountsChangeNothing) {
  CxRaster image;
  MakeRgbImage(image, 8, 5, Pattern);
  CxRaster before(image);
  ASSERT_TRUE(image.Noise(0));
  ASSERT_TRUE(image.Jitter(0));
  EXPECT_TRUE(SameColours(image, before));
}

// Noise 40 is expected to move a channel by at most 20, half the level, and to change at least one
// of the 256 pixels.
TEST(NoiseJitter, NoiseStaysWithinLevel) {
  CxRaster image;
  MakeFlatRgb(image, 16, 16, RgbQuad(128, 128, 128));
  ASSERT_TRUE(image.Noise(40));
  bool changed = false;
  for (const RGBQUAD& c : Colours(image)) {
    EXPECT_LE(std::abs(c.rgbRed - 128), 20);
    changed = changed || c.rgbRed != 128;
  }
  EXPECT_TRUE(changed);
}

// Jitter 2 may only copy existing pixels from up to 2 columns away. Black ends at x = 4, so
// columns 0..2 can reach only black and columns 8..9 only white.
TEST(NoiseJitter, JitterOnlyMovesExistingColours) {
  CxRaster image;
  MakeRgbImage(image, 10, 10, [](LONG x, LONG) { return x < 5 ? RgbQuad(0, 0, 0) : RgbQuad(255, 255, 255); });
  ASSERT_TRUE(image.Jitter(2));
  for (LONG y = 0; y < 10; ++y) {
    for (LONG x = 0; x < 10; ++x) {
      const BYTE r = image.GetPixelColor(x, y).rgbRed;
      EXPECT_TRUE(r == 0 || r == 255);
      if (x <= 2) {
        EXPECT_EQ(r, 0);  // two columns away at most
      }
      if (x >= 8) {
        EXPECT_EQ(r, 255);
      }
    }
  }
}

// owner is never filled; CurvatureStep works on the image passed in. That image must be greyscale,
// and an RGB image or a null pointer is refused.
TEST(CurvatureStep, FlatChannelStaysAndNonGreyIsRefused) {
  CxRaster owner, channel, colour;
  MakeGreyImage(channel, 5, 4, [](LONG, LONG) { return 90; });
  ASSERT_TRUE(owner.CurvatureStep(&channel, 0.5f));
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 5; ++x) EXPECT_EQ(channel.GetPixelIndex(x, y), 90);
  }
  MakeRgbImage(colour, 3, 3, Pattern);
  EXPECT_FALSE(owner.CurvatureStep(&colour, 0.5f));
  EXPECT_FALSE(owner.CurvatureStep(nullptr, 0.5f));
}

TEST(CurvatureStep, PeakIsLowered) {
  CxRaster owner, channel;
  MakeGreyImage(channel, 5, 5, [](LONG x, LONG y) { return x == 2 && y == 2 ? 200 : 100; });
  ASSERT_TRUE(owner.CurvatureStep(&channel, 0.25f));
  // Ixx = Iyy = -200, Ix = Iy = Ixy = 0: K = -400, v = 200 - 100 + 0.5.
  EXPECT_EQ(channel.GetPixelIndex(2, 2), 100);
}

// Smoothing a flat image must leave each channel at its value.
TEST(SmoothChannels, FlatImageStaysFlat) {
  CxRaster image;
  MakeFlatRgb(image, 6, 5, RgbQuad(40, 80, 120));
  ASSERT_TRUE(image.SmoothChannels(0.25f, 2, 0));
  for (const RGBQUAD& c : Colours(image)) EXPECT_TRUE(SameColour(c, RgbQuad(40, 80, 120)));
}

TEST(Convolve, LargeWeightsDoNotOverflow) {
  // 9 x 1e6 x 200 is far beyond the int range.
  std::vector<int> big(9, 1000000);
  CxRaster grey, rgb;
  MakeGreyImage(grey, 4, 4, [](LONG, LONG) { return 200; });
  MakeFlatRgb(rgb, 4, 4, RgbQuad(200, 100, 50));
  // The factor equals the sum of the nine weights, so the flat value must come back unchanged in
  // both images.
  ASSERT_TRUE(grey.Convolve(big.data(), 3, 9000000, 0));
  ASSERT_TRUE(rgb.Convolve(big.data(), 3, 9000000, 0));
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) {
      EXPECT_EQ(grey.GetPixelIndex(x, y), 200);
      EXPECT_TRUE(SameColour(rgb.GetPixelColor(x, y), RgbQuad(200, 100, 50)));
    }
  }
}

// Fixed-point kernels (weights scaled by 2^20 or more, factor = their sum) must keep a flat
// image flat at the borders too, where the sum is rescaled by the weights that fell inside.
TEST(Convolve, FixedPointKernelKeepsFlatBorders) {
  struct Case {
    int size;
    int weight;
  };
  // Each factor still fits an int: 15 x 15 x 2^20 = 235,929,600, 9 x 9 x 2^22 = 339,738,624 and 4
  // x 4 x 2^24 = 268,435,456. A sum of 200 times any of them does not fit.
  const Case cases[] = {{15, 1 << 20}, {9, 1 << 22}, {4, 1 << 24}};
  for (const Case& c : cases) {
    const std::vector<int> kernel(static_cast<size_t>(c.size * c.size), c.weight);
    const int factor = c.size * c.size * c.weight;
    CxRaster grey, rgb;
    // 20 x 17 is larger than every window, so both pixels whose window lies wholly inside and
    // border pixels with part of it outside are checked.
    MakeGreyImage(grey, 20, 17, [](LONG, LONG) { return 200; });
    MakeFlatRgb(rgb, 20, 17, RgbQuad(200, 100, 50));
    CxRaster greyBefore(grey), rgbBefore(rgb);
    ASSERT_TRUE(grey.Convolve(kernel.data(), c.size, factor, 0)) << c.size;
    ASSERT_TRUE(rgb.Convolve(kernel.data(), c.size, factor, 0)) << c.size;
    EXPECT_TRUE(SameColours(grey, greyBefore)) << c.size;
    EXPECT_TRUE(SameColours(rgb, rgbBefore)) << c.size;
  }
}
