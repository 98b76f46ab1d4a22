/*
 * Tests Gaussian kernel construction and the Gaussian blur built on it, from raw kernels up to the
 * QImage and CxRaster wrappers. GaussianKernel fills an n x n matrix and returns its sum.
 * GaussianWeights1D gives the separable factor, and the outer product of two factors, divided by
 * sqrt(2π)·sigma, must reproduce the kernel. GaussianConvolve blurs byte arrays, copying a border
 * band, and copies the whole input when the kernel is degenerate or too wide. GaussianBlurQImage
 * and GaussianSmooth are checked per format: 1-bit images are left alone, grey stays grey,
 * colour-table images become 32-bit RGB, and true colour keeps its format and becomes opaque.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "FilterTestImages.h"
#include "raster/FilterKernels.h"
#include "raster/GaussianConvolution.h"

namespace {

class GaussianKernelSizes : public ::testing::TestWithParam<std::tuple<int, double>> {};

TEST_P(GaussianKernelSizes, SumIsReturnedAndOddKernelsAreSymmetric) {
  const int n = std::get<0>(GetParam());
  const double sigma = std::get<1>(GetParam());
  CArray2D<double> k;
  // The kernel is not normalised; the returned sum is compared with the sum of its cells.
  const double sum = GaussianKernel(k, n, sigma);
  ASSERT_EQ(k.GetRows(), n);
  ASSERT_EQ(k.GetCols(), n);
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      total += k(i, j);
      EXPECT_GT(k(i, j), 0.0);
      // The centre at (n/2, n/2) is the maximum for even sizes too, but mirror symmetry is only
      // required for odd ones.
      EXPECT_LE(k(i, j), k(n / 2, n / 2));
      if (n % 2 == 1) {
        EXPECT_DOUBLE_EQ(k(i, j), k(j, i));
        EXPECT_DOUBLE_EQ(k(i, j), k(n - 1 - i, j));
        EXPECT_DOUBLE_EQ(k(i, j), k(i, n - 1 - j));
      }
    }
  }
  EXPECT_NEAR(sum, total, 1e-12);
  // The centre equals 1 / (sqrt(2π)·sigma); for sigma 2.5 that is about 0.1596.
  EXPECT_DOUBLE_EQ(k(n / 2, n / 2), 1.0 / (std::sqrt(6.283185307179586) * sigma));
  // The 1-D factor reproduces the 2-D kernel.
  CArray2D<double> w;
  const double wsum = GaussianWeights1D(w, n, sigma);
  // Because the centre of k is 1/(sqrt(2π)·sigma), this identity forces the 1-D centre weight to
  // be 1. The squared 1-D sum over the same divisor must then give the 2-D sum.
  EXPECT_NEAR(wsum * wsum / (std::sqrt(6.283185307179586) * sigma), sum, 1e-9);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(w(0, i) * w(0, j) / (std::sqrt(6.283185307179586) * sigma), k(i, j), 1e-12);
    }
  }
}

// Sizes 1 to 21 with sigmas from 0.5 to 5, including the even size 4.
INSTANTIATE_TEST_SUITE_P(Sizes, GaussianKernelSizes,
                         ::testing::Values(std::make_tuple(1, 1.0), std::make_tuple(3, 0.5),
                                           std::make_tuple(5, 1.0), std::make_tuple(7, 2.5),
                                           std::make_tuple(4, 1.0), std::make_tuple(21, 5.0)));

TEST(GaussianKernel, EvenSizeIsCentredOffMiddle) {
  CArray2D<double> k;
  GaussianKernel(k, 4, 1.0);
  // For n = 4 the centre is index 2, not 1.5. Cell (2, 2) is element 2 * 4 + 2 = 10 of the
  // row-major data, and rows 1 and 3, each one step away, carry the same weight.
  EXPECT_DOUBLE_EQ(k(2, 2), k.Data()[0 + 2 * 4 + 2]);
  EXPECT_GT(k(2, 2), k(1, 1));
  EXPECT_DOUBLE_EQ(k(1, 2), k(3, 2));
  EXPECT_GT(k(1, 2), k(0, 2));
}

TEST(GaussianKernel, SizeBelowOneGivesZeroAndEmptyKernel) {
  for (const int n : {0, -1, -7}) {
    // For sizes 0 and below, a pre-sized 3 x 3 output must be emptied and 0 returned.
    CArray2D<double> k(3, 3);
    EXPECT_EQ(GaussianKernel(k, n, 1.0), 0.0);
    EXPECT_TRUE(k.IsEmpty());
  }
}

TEST(GaussianKernel, SigmaZeroOrNegativeIsAnImpulseNotADivisionByZero) {
  // Zero, negative and NaN sigma give a 5 x 5 impulse of 1 at (2, 2), and the returned sum is 1.
  for (const double sigma : {0.0, -1.0, std::nan("")}) {
    CArray2D<double> k;
    EXPECT_EQ(GaussianKernel(k, 5, sigma), 1.0);
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(k(i, j), (i == 2 && j == 2) ? 1.0 : 0.0);
      }
    }
  }
}

TEST(GaussianConvolve, ConstantStaysConstant) {
  // Includes 0 and 255, so rounding must neither drop below nor exceed the constant.
  for (const int value : {0, 1, 77, 254, 255}) {
    CArray2D<uint8_t> in(20, 30);
    in.Fill(static_cast<uint8_t>(value));
    CArray2D<uint8_t> out;
    GaussianConvolve(in, 7, 1.7, out);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        ASSERT_EQ(out(y, x), value);
      }
    }
  }
}

TEST(GaussianConvolve, ImpulseGivesTheNormalisedKernel) {
  const int n = 7;
  const double sigma = 1.5;
  CArray2D<uint8_t> in(21, 21);
  // A single 255 at the centre of a 21 x 21 zero field, far from the border band of 3.
  in(10, 10) = 255;
  CArray2D<uint8_t> out;
  GaussianConvolve(in, n, sigma, out);
  CArray2D<double> k;
  const double sum = GaussianKernel(k, n, sigma);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 21; ++x) {
      const int dy = y - 10;
      const int dx = x - 10;
      int expected = 0;
      if (std::abs(dx) <= n / 2 && std::abs(dy) <= n / 2) {
        // Convolution flips the kernel, hence the index n/2 - dy. Each output is 255 times the
        // normalised weight, rounded, and may be off by 1.
        expected = static_cast<int>(255.0 * k(n / 2 - dy, n / 2 - dx) / sum + 0.5);
      }
      EXPECT_NEAR(out(y, x), expected, 1) << x << "," << y;
    }
  }
  // The centre itself must match exactly.
  EXPECT_EQ(out(10, 10), static_cast<int>(255.0 * k(3, 3) / sum + 0.5));
}

TEST(GaussianConvolve, SizeOneAndDegenerateArgumentsCopyTheInput) {
  const CArray2D<uint8_t> in = RandomBytes(12, 9, 3);
  struct Case {
    int n;
    double sigma;
  };
  // Size 1, sizes below one and sigma of 0 or less give a copy, and so does 25, which is wider
  // than both dimensions of the 12 x 9 input.
  for (const Case c : {Case{1, 2.0}, Case{0, 1.0}, Case{-5, 1.0}, Case{5, 0.0}, Case{5, -2.0},
                       Case{25, 1.0}, Case{11, 1.0} /* 2 * 5 >= 9 columns */}) {
    CArray2D<uint8_t> out;
    GaussianConvolve(in, c.n, c.sigma, out);
    EXPECT_TRUE(SameMatrix(in, out)) << c.n << " " << c.sigma;
  }
  CArray2D<uint8_t> empty;
  CArray2D<uint8_t> out(2, 2);
  // An empty input empties a pre-sized output.
  GaussianConvolve(empty, 5, 1.0, out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(GaussianConvolve, BorderBandKeepsTheInput) {
  const CArray2D<uint8_t> in = RandomBytes(16, 19, 5);
  CArray2D<uint8_t> out;
  // n = 5 has a half-width of 2. Rows 0-1 and 14-15 and columns 0-1 and 17-18 are copied, while
  // the interior must change somewhere.
  GaussianConvolve(in, 5, 1.0, out);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 19; ++x) {
      if (y < 2 || y >= 14 || x < 2 || x >= 17) {
        ASSERT_EQ(out(y, x), in(y, x));
      }
    }
  }
  EXPECT_FALSE(SameMatrix(in, out));
}

TEST(GaussianConvolve, ResultDoesNotDependOnTheThreadCount) {
  // A larger input; one and four threads must give identical bytes.
  const CArray2D<uint8_t> in = RandomBytes(203, 157, 11);
  CArray2D<uint8_t> one;
  CArray2D<uint8_t> four;
  WithThreads(1, [&] { GaussianConvolve(in, 9, 2.2, one); });
  WithThreads(4, [&] { GaussianConvolve(in, 9, 2.2, four); });
  EXPECT_TRUE(SameMatrix(one, four));
}

QImage RgbImage(QImage::Format format, int w, int h) {
  QImage q(w, h, format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Red steps from 10 to 240 at x = w / 2, green is a flat 100, blue varies by row, and alpha
      // is 128 throughout.
      q.setPixel(x, y, qRgba(x < w / 2 ? 10 : 240, 100, (y * 7) % 256, 128));
    }
  }
  return q;
}

TEST(GaussianBlurQImage, MonoImageIsUntouched) {
  QImage q(17, 9, QImage::Format_Mono);
  q.setColor(0, qRgb(0, 0, 0));
  q.setColor(1, qRgb(255, 255, 255));
  q.fill(0);
  q.setPixel(5, 5, 1);
  const QImage before = q.copy();
  // A 1-bit input must stay identical.
  GaussianBlurQImage(q, 5, 1.0);
  EXPECT_EQ(q, before);
}

TEST(GaussianBlurQImage, GreyEightBitStaysGreyAndKeepsResolution) {
  QImage q(20, 20, QImage::Format_Indexed8);
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  q.setColorTable(table);
  q.fill(0);
  q.setPixel(10, 10, 255);
  // The resolution values are only checked for surviving the blur.
  q.setDotsPerMeterX(11811);
  q.setDotsPerMeterY(5905);
  GaussianBlurQImage(q, 5, 1.0);
  EXPECT_EQ(q.format(), QImage::Format_Indexed8);
  EXPECT_TRUE(q.isGrayscale());
  EXPECT_EQ(q.dotsPerMeterX(), 11811);
  EXPECT_EQ(q.dotsPerMeterY(), 5905);
  // The centre loses brightness and its right neighbour gains some.
  EXPECT_LT(qGray(q.pixel(10, 10)), 255);
  EXPECT_GT(qGray(q.pixel(11, 10)), 0);
}

TEST(GaussianBlurQImage, TrueColourKeepsFormatAndBecomesOpaque) {
  for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
    QImage q = RgbImage(format, 24, 12);
    GaussianBlurQImage(q, 5, 1.0);
    EXPECT_EQ(q.format(), format);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 24; ++x) {
        // The half-transparent input comes back fully opaque in every format.
        ASSERT_EQ(qAlpha(q.pixel(x, y)), 255);
      }
    }
    // Away from the edge the flat channel stays flat, across the edge red is smoothed.
    EXPECT_EQ(qGreen(q.pixel(12, 6)), 100);
    // The split lies at x = 12: x = 11 gains red from the right and x = 12 loses some.
    EXPECT_GT(qRed(q.pixel(11, 6)), 10);
    EXPECT_LT(qRed(q.pixel(12, 6)), 240);
  }
}

TEST(GaussianBlurQImage, ColourTableImageBecomesTrueColourInsteadOfMisreadIndices) {
  QImage q(16, 16, QImage::Format_Indexed8);
  // Two-entry table of red and blue. Blurring the indices would mix 0 and 1 rather than colours,
  // so the image is expected back as 32-bit RGB.
  q.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) q.setPixel(x, y, x < 8 ? 0 : 1);
  GaussianBlurQImage(q, 5, 1.0);
  EXPECT_EQ(q.format(), QImage::Format_RGB32);
  // x = 1 is seven pixels from the colour change, beyond the half-width of 2, so it stays pure
  // red.
  EXPECT_EQ(q.pixel(1, 8), qRgb(255, 0, 0));
  const QRgb mixed = q.pixel(8, 8);
  EXPECT_GT(qRed(mixed), 0);
  EXPECT_GT(qBlue(mixed), 0);
}

TEST(GaussianBlurQImage, NullImageIsIgnored) {
  QImage q;
  GaussianBlurQImage(q, 5, 1.0);
  EXPECT_TRUE(q.isNull());
}

TEST(GaussianSmooth, OneBitImageIsUntouched) {
  CxRaster image;
  image.Create(10, 10, 1, 0);
  image.SetPaletteColor(0, 0, 0, 0);
  image.SetPaletteColor(1, 255, 255, 255);
  image.Clear(0);
  image.SetPixelIndex(4, 4, 1);
  // 1-bit rasters are skipped: the depth and both checked pixels stay as they were.
  GaussianSmooth(image, 5, 1.0);
  EXPECT_EQ(image.GetBpp(), 1);
  EXPECT_EQ(image.GetPixelIndex(4, 4), 1);
  EXPECT_EQ(image.GetPixelIndex(5, 4), 0);
}

TEST(GaussianSmooth, GreyRasterIsSmoothedAsGreyLevels) {
  CxRaster image;
  image.Create(15, 15, 8, 0);
  image.SetGrayPalette();
  image.Clear(0);
  image.SetPixelIndex(7, 7, 255);
  // An 8-bit grey raster stays 8-bit grey, and the blur is symmetric around the bright pixel.
  GaussianSmooth(image, 5, 1.0);
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_TRUE(image.IsGrayScale());
  EXPECT_LT(image.GetPixelIndex(7, 7), 255);
  EXPECT_GT(image.GetPixelIndex(8, 7), 0);
  EXPECT_EQ(image.GetPixelIndex(8, 7), image.GetPixelIndex(6, 7));
}

TEST(GaussianSmooth, ColourRasterPerChannelAndConstantStaysConstant) {
  CxRaster image;
  MakeRgbRaster(image, 20, 10, [](int x, int) { return x < 10 ? Quad(0, 50, 200) : Quad(255, 50, 0); });
  GaussianSmooth(image, 7, 1.5);
  EXPECT_EQ(image.GetBpp(), 24);
  // (5, 5) is five pixels from the split at x = 10, beyond the half-width of 3 of a size-7 kernel,
  // so it keeps its colour. Green is 50 on both sides, so it stays 50 at the edge.
  EXPECT_TRUE(SameColour(image.GetPixelColor(5, 5), Quad(0, 50, 200)));
  const RGBQUAD edge = image.GetPixelColor(10, 5);
  EXPECT_GT(edge.rgbRed, 0);
  EXPECT_LT(edge.rgbRed, 255);
  EXPECT_EQ(edge.rgbGreen, 50);
  CxRaster empty;
  // A raster that was never created stays invalid.
  GaussianSmooth(empty, 7, 1.0);
  EXPECT_FALSE(empty.IsValid());
}

}  // namespace
