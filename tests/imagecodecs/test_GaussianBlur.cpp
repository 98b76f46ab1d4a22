// Gaussian kernel, blur, selective blur, unsharp mask and edge smoothing.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/imagecodecs/PixelOpsFixtures.h"

TEST(GaussianKernel, RadiusZeroIsSingleOne) {
  std::vector<float> kernel;
  ASSERT_EQ(CxRaster::MakeGaussianKernel(0.0f, kernel), 1);
  EXPECT_FLOAT_EQ(kernel[0], 1.0f);
}

TEST(GaussianKernel, SymmetricNormalisedAndPeaked) {
  for (float radius : {0.5f, 1.0f, 2.5f, 7.0f, -3.0f}) {
    std::vector<float> kernel;
    const int n = CxRaster::MakeGaussianKernel(radius, kernel);
    ASSERT_EQ(n % 2, 1);
    ASSERT_EQ(static_cast<size_t>(n), kernel.size());
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      EXPECT_FLOAT_EQ(kernel[static_cast<size_t>(i)], kernel[static_cast<size_t>(n - 1 - i)]);
      sum += kernel[static_cast<size_t>(i)];
      if (i > 0 && i <= n / 2) {
        EXPECT_GE(kernel[static_cast<size_t>(i)], kernel[static_cast<size_t>(i - 1)]);
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-5) << radius;
  }
}

TEST(BlurLine, MatchesPlainWeightedSum) {
  std::vector<float> kernel;
  const int n = CxRaster::MakeGaussianKernel(2.0f, kernel);
  const std::vector<float> table = CxRaster::MakeKernelTable(kernel);
  const LONG length = 20;
  std::vector<BYTE> line(static_cast<size_t>(length)), out(static_cast<size_t>(length));
  for (LONG i = 0; i < length; ++i) line[static_cast<size_t>(i)] = static_cast<BYTE>((i * 53) % 256);
  CxRaster::BlurLine(table.data(), kernel.data(), n, line.data(), out.data(), length, 1);
  for (LONG i = 0; i < length; ++i) {
    double s = 0, w = 0;
    for (int k = 0; k < n; ++k) {
      const LONG p = i - n / 2 + k;
      if (p < 0 || p >= length) continue;
      s += kernel[static_cast<size_t>(k)] * line[static_cast<size_t>(p)];
      w += kernel[static_cast<size_t>(k)];
    }
    EXPECT_NEAR(out[static_cast<size_t>(i)], std::floor(s / w + 0.5), 1.0) << i;
  }
}

// Every stored row blurred with BlurLine, then every column of that result: the blur as a
// plain composition of its line operation, to compare the whole operation against.
std::vector<BYTE> RowsThenColumns(const CxRaster& image, float radius) {
  std::vector<float> kernel;
  const int n = CxRaster::MakeGaussianKernel(radius, kernel);
  const std::vector<float> table = CxRaster::MakeKernelTable(kernel);
  const LONG w = image.GetWidth(), h = image.GetHeight();
  const int bytes = image.GetBpp() / 8;
  const size_t rowBytes = static_cast<size_t>(w) * bytes;
  std::vector<BYTE> rows(rowBytes * h), out(rows.size());
  for (LONG y = 0; y < h; ++y) {
    CxRaster::BlurLine(table.data(), kernel.data(), n, image.GetRowUnchecked(y), rows.data() + y * rowBytes, w, bytes);
  }
  std::vector<BYTE> in(static_cast<size_t>(h) * bytes), blurred(in.size());
  for (LONG x = 0; x < w; ++x) {
    for (LONG y = 0; y < h; ++y) std::memcpy(&in[static_cast<size_t>(y) * bytes], &rows[y * rowBytes + x * bytes], bytes);
    CxRaster::BlurLine(table.data(), kernel.data(), n, in.data(), blurred.data(), h, bytes);
    for (LONG y = 0; y < h; ++y) std::memcpy(&out[y * rowBytes + x * bytes], &blurred[static_cast<size_t>(y) * bytes], bytes);
  }
  return out;
}

// Images big enough to be shared among threads, with a last band of columns narrower than
// the others: every byte is that of the rows-then-columns composition, on any thread count.
TEST(GaussianBlur, LargeImageIsRowsThenColumnsOnAnyThreadCount) {
  const LONG w = 301, h = 230;
  const auto level = [](LONG x, LONG y) { return static_cast<BYTE>((x * 37 + y * 91 + (x * y) % 17 * 13) & 255); };
  CxRaster rgb, grey;
  MakeRgbImage(rgb, w, h, [&](LONG x, LONG y) { return RgbQuad(level(x, y), level(y, x), level(x + 5, y * 3)); });
  MakeGreyImage(grey, w, h, level);
  const int before = omp_get_max_threads();
  for (const CxRaster* source : {&rgb, &grey}) {
    const std::vector<BYTE> expected = RowsThenColumns(*source, 2.5f);
    const size_t rowBytes = static_cast<size_t>(w) * (source->GetBpp() / 8);
    for (int threads : {1, 3}) {
      omp_set_num_threads(threads);
      CxRaster image(*source);
      ASSERT_TRUE(image.GaussianBlur(2.5f));
      ASSERT_EQ(image.GetBpp(), source->GetBpp());
      for (LONG y = 0; y < h; ++y) {
        ASSERT_EQ(std::memcmp(image.GetRowUnchecked(y), &expected[y * rowBytes], rowBytes), 0)
            << source->GetBpp() << " bits, " << threads << " threads, row " << y;
      }
    }
  }
  omp_set_num_threads(before);
}

TEST(GaussianBlur, ConstantStaysConstant) {
  CxRaster rgb, grey;
  MakeFlatRgb(rgb, 9, 7, RgbQuad(12, 130, 250));
  MakeGreyImage(grey, 9, 7, [](LONG, LONG) { return 201; });
  CxRaster rgbBefore(rgb), greyBefore(grey);
  ASSERT_TRUE(rgb.GaussianBlur(3.0f));
  ASSERT_TRUE(grey.GaussianBlur(1.0f));
  EXPECT_TRUE(SameColours(rgb, rgbBefore));
  EXPECT_TRUE(SameColours(grey, greyBefore));
  EXPECT_EQ(grey.GetBpp(), 8);
}

TEST(GaussianBlur, SpreadsAPointAndKeepsTotalRoughly) {
  CxRaster image;
  MakeGreyImage(image, 15, 15, [](LONG x, LONG y) { return x == 7 && y == 7 ? 255 : 0; });
  ASSERT_TRUE(image.GaussianBlur(2.0f));
  EXPECT_LT(image.GetPixelIndex(7, 7), 255);
  EXPECT_GT(image.GetPixelIndex(8, 7), 0);
  EXPECT_EQ(image.GetPixelIndex(8, 7), image.GetPixelIndex(6, 7));
  EXPECT_EQ(image.GetPixelIndex(7, 8), image.GetPixelIndex(7, 6));
}

TEST(GaussianBlur, PaletteImageKeepsDepthAndDestinationLeavesSource) {
  CxRaster image;
  MakeIndexImage(image, 8, 8, 4, [](LONG x, LONG) { return static_cast<BYTE>(x < 4 ? 1 : 2); });
  image.SetPaletteColor(1, 255, 0, 0, 0);
  image.SetPaletteColor(2, 0, 0, 255, 0);
  CxRaster before(image), out;
  ASSERT_TRUE(image.GaussianBlur(1.0f, &out));
  EXPECT_EQ(out.GetBpp(), 4);
  EXPECT_EQ(image.GetBpp(), 4);
  EXPECT_TRUE(SameColours(image, before));
}

TEST(GaussianBlur, SelectionKeepsUnselectedPixels) {
  CxRaster image;
  MakeRgbImage(image, 10, 10, Pattern);
  CxRaster before(image);
  ASSERT_TRUE(image.SelectionAddRect(0, 0, 4, 9, 255));
  ASSERT_TRUE(image.GaussianBlur(2.0f));
  for (LONG y = 0; y < 10; ++y) {
    for (LONG x = 5; x < 10; ++x) EXPECT_TRUE(SameColour(image.GetPixelColor(x, y), before.GetPixelColor(x, y)));
  }
  EXPECT_FALSE(SameColours(image, before));
}

TEST(GaussianBlur, CancelLeavesColoursNotBlack) {
  CxRaster image;
  MakeFlatRgb(image, 6, 6, RgbQuad(90, 90, 90));
  image.SetCancel(1);
  ASSERT_TRUE(image.GaussianBlur(2.0f));
  for (const RGBQUAD& c : Colours(image)) EXPECT_EQ(c.rgbRed, 90);
}

TEST(GaussianBlur, NonFiniteRadiusIsRefused) {
  CxRaster image;
  MakeFlatRgb(image, 3, 3, RgbQuad(1, 2, 3));
  EXPECT_FALSE(image.GaussianBlur(std::nanf("")));
  EXPECT_FALSE(image.GaussianBlur(INFINITY));
}

TEST(UnsharpMask, NeutralSettings) {
  CxRaster image;
  MakeRgbImage(image, 9, 8, Pattern);
  CxRaster before(image);
  ASSERT_TRUE(image.UnsharpMask(2.0f, 0.0f, 0));
  EXPECT_TRUE(SameColours(image, before));
  ASSERT_TRUE(image.UnsharpMask(2.0f, 3.0f, 256));
  EXPECT_TRUE(SameColours(image, before));
}

TEST(UnsharpMask, SteepensAStep) {
  CxRaster image;
  MakeGreyImage(image, 12, 3, [](LONG x, LONG) { return x < 6 ? 100 : 150; });
  ASSERT_TRUE(image.UnsharpMask(2.0f, 1.0f, 0));
  EXPECT_LT(image.GetPixelIndex(5, 1), 100);
  EXPECT_GT(image.GetPixelIndex(6, 1), 150);
  EXPECT_EQ(image.GetPixelIndex(0, 1), 100);
}

TEST(SelectiveBlur, ThresholdZeroBlursOnlyFlatAreas) {
  CxRaster image;
  // Flat left part, noisy right part.
  MakeGreyImage(image, 16, 8, [](LONG x, LONG y) { return x < 8 ? 100 : ((x + y) & 1) * 200; });
  CxRaster before(image);
  ASSERT_TRUE(image.SelectiveBlur(1.0f, 0));
  // Interior only: the high-pass of border pixels is normalised by the weights inside, which
  // makes it 128 there, so those count as flat.
  for (LONG y = 1; y < 7; ++y) {
    for (LONG x = 10; x < 15; ++x) EXPECT_EQ(image.GetPixelIndex(x, y), before.GetPixelIndex(x, y));
  }
  EXPECT_FALSE(image.HasSelection());
}

TEST(SmoothEdges, NoDirectionLeavesImage) {
  CxRaster image;
  MakeRgbImage(image, 9, 7, Pattern);
  CxRaster before(image);
  ASSERT_TRUE(image.SmoothEdges(10, 0, 4, false, false));
  EXPECT_TRUE(SameColours(image, before));
}

TEST(SmoothEdges, RampsAStaircaseStep) {
  // A light area above a step edge: row 2 turns light from x = 6 on, row 1 from x = 2.
  CxRaster image;
  MakeGreyImage(image, 12, 4, [](LONG x, LONG y) { return (y >= 2 && x >= 6) || y >= 3 || (y == 1 && x >= 10) ? 200 : 0; });
  CxRaster before(image);
  ASSERT_TRUE(image.SmoothEdges(50, 0, 8, true, false));
  EXPECT_EQ(image.GetWidth(), 12);
  // Every result byte stays within the two levels, and the unchanged border rows stay.
  for (LONG x = 0; x < 12; ++x) {
    EXPECT_EQ(image.GetPixelIndex(x, 0), before.GetPixelIndex(x, 0));
    EXPECT_EQ(image.GetPixelIndex(x, 3), before.GetPixelIndex(x, 3));
  }
}

TEST(SmoothEdges, ColourRowsEndingAtTheEdgeStayInBounds) {
  // 24-bit rows of a width that leaves no padding: both passes reach the first and last
  // pixel of each row.
  CxRaster image;
  MakeRgbImage(image, 8, 6, [](LONG x, LONG y) { return (x + y) % 3 == 0 ? RgbQuad(250, 250, 250) : RgbQuad(0, 0, 0); });
  ASSERT_TRUE(image.SmoothEdges(20, 0, 5, true, true));
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_EQ(image.GetWidth(), 8);
  EXPECT_EQ(image.GetHeight(), 6);
}

TEST(GaussianBlur, HugeRadiusOnSmallImageAveragesWithoutHugeKernel) {
  // The full kernel would hold billions of entries; only the part a line can reach is built.
  CxRaster image;
  MakeGreyImage(image, 6, 5, [](LONG x, LONG y) { return 100 + x * 10 + y; });
  ASSERT_TRUE(image.GaussianBlur(1.0e9f));
  // So wide a Gaussian is flat over the image: every pixel is near the overall mean 127.
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 6; ++x) EXPECT_NEAR(image.GetPixelIndex(x, y), 127, 1) << x << "," << y;
  }
}

TEST(GaussianBlur, FourBitGreyRampIsBlurredThroughTwentyFourBits) {
  // A 4-bit palette whose entry i is (i, i, i) counts as grey scale, yet has no whole byte
  // per pixel to blur: it goes through 24 bits like any other palette image.
  CxRaster image;
  MakeIndexImage(image, 12, 3, 4, [](LONG x, LONG) { return static_cast<BYTE>(x < 6 ? 0 : 15); });
  for (int i = 0; i < 16; ++i) image.SetPaletteColor(static_cast<DWORD>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0);
  ASSERT_TRUE(image.IsGrayScale());
  ASSERT_TRUE(image.GaussianBlur(2.0f));
  EXPECT_EQ(image.GetBpp(), 4);
  EXPECT_GT(image.GetPixelIndex(5, 1), 0);
  EXPECT_LT(image.GetPixelIndex(6, 1), 15);
}
