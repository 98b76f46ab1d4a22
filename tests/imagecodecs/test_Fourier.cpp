// One- and two-dimensional Fourier transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/imagecodecs/PixelOpsFixtures.h"

// Exact powers of two pass. Zero, negative numbers and other values fail.
TEST(Fourier, PowerOfTwoTest) {
  for (int n : {1, 2, 64, 1024}) EXPECT_TRUE(CxRaster::IsPowerOfTwo(n)) << n;
  for (int n : {0, -4, 3, 96, 1000}) EXPECT_FALSE(CxRaster::IsPowerOfTwo(n)) << n;
}

TEST(Fourier, FftMatchesDirectTransformAndRoundTrips) {
  // n = 2^4 = 16. Fft1D takes the exponent m, while Dft1D takes n itself and two scratch arrays,
  // wr and wi.
  const int m = 4, n = 1 << m;
  std::vector<double> re(n), im(n), re2(n), im2(n), wr(n), wi(n);
  for (int i = 0; i < n; ++i) {
    re[static_cast<size_t>(i)] = std::sin(i * 0.7) * 10 + i;
    im[static_cast<size_t>(i)] = (i % 3) - 1.0;
  }
  re2 = re;
  im2 = im;
  const std::vector<double> origRe = re, origIm = im;
  // Both transforms run forward (direction 1) on copies of the same data. The direct transform is
  // only trusted to 1e-4.
  CxRaster::Fft1D(1, m, re.data(), im.data());
  CxRaster::Dft1D(1, n, re2.data(), im2.data(), wr.data(), wi.data());
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(re[static_cast<size_t>(i)], re2[static_cast<size_t>(i)], 1e-4);
    EXPECT_NEAR(im[static_cast<size_t>(i)], im2[static_cast<size_t>(i)], 1e-4);
  }
  // Reference: the DC term is the mean after the forward scaling.
  double mean = 0;
  for (double v : origRe) mean += v;
  // The forward transform scales by 1/n, so element 0 holds the mean of the real input.
  EXPECT_NEAR(re[0], mean / n, 1e-9);
  // Direction -1 undoes the scaling. The FFT must give the input back to 1e-9, and the direct
  // transform to 1e-4.
  CxRaster::Fft1D(-1, m, re.data(), im.data());
  CxRaster::Dft1D(-1, n, re2.data(), im2.data(), wr.data(), wi.data());
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(re[static_cast<size_t>(i)], origRe[static_cast<size_t>(i)], 1e-9);
    EXPECT_NEAR(im[static_cast<size_t>(i)], origIm[static_cast<size_t>(i)], 1e-9);
    EXPECT_NEAR(re2[static_cast<size_t>(i)], origRe[static_cast<size_t>(i)], 1e-4);
  }
}

TEST(Fft2, AllNullFails) {
  CxRaster owner;
  // With no images at all, Fft2 returns false.
  EXPECT_FALSE(owner.Fft2(nullptr, nullptr, nullptr, nullptr, 1, true, false));
}

TEST(Fft2, FlatMidGreyGivesMidGrey) {
  CxRaster owner, real, outRe, outIm;
  // Grey level 128 stands for zero, so a flat 128 image has all-zero coefficients, and they come
  // back as 128.
  MakeGreyImage(real, 8, 8, [](LONG, LONG) { return 128; });
  ASSERT_TRUE(owner.Fft2(&real, nullptr, &outRe, &outIm, 1, true, false));
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(outRe.GetPixelIndex(x, y), 128);
      EXPECT_EQ(outIm.GetPixelIndex(x, y), 128);
    }
  }
}

TEST(Fft2, ForcedSizeIsNextPowerOfTwo) {
  CxRaster owner, real, outRe, outIm;
  MakeGreyImage(real, 100, 60, [](LONG x, LONG y) { return (x + y) % 7 + 125; });
  // 100 x 60 is padded up to the next powers of two, 128 and 64. The source image keeps its size.
  ASSERT_TRUE(owner.Fft2(&real, nullptr, &outRe, &outIm, 1, true, true));
  EXPECT_EQ(outRe.GetWidth(), 128);
  EXPECT_EQ(outRe.GetHeight(), 64);
  EXPECT_EQ(outIm.GetWidth(), 128);
  EXPECT_EQ(outIm.GetHeight(), 64);
  EXPECT_EQ(real.GetWidth(), 100);  // the source is left alone
}

TEST(Fft2, ForwardMatchesReferenceLoop) {
  const LONG w = 8, h = 4;
  auto level = [](LONG x, LONG y) { return 128 + ((x * 5 + y * 3) % 11) - 5; };
  CxRaster owner, real, imag, outRe, outIm;
  MakeGreyImage(real, w, h, level);
  MakeGreyImage(imag, w, h, [](LONG x, LONG) { return 128 + (x % 2); });
  ASSERT_TRUE(owner.Fft2(&real, &imag, &outRe, &outIm, 1, true, false));
  // The reference maps each coefficient to a grey level as trunc(k * value + 128) and allows a
  // difference of 1. This test uses k = 8/16.
  const double k = 8.0 / 16.0, pi = std::acos(-1.0);
  for (LONG v = 0; v < h; ++v) {
    for (LONG u = 0; u < w; ++u) {
      double sr = 0, si = 0;
      for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
          // Input levels are shifted down by 128. The imaginary image adds x % 2 on top of its own
          // 128.
          const double fr = level(x, y) - 128.0, fi = x % 2;
          // The angle has a negative sign for the forward direction, which is the same sign Fft2
          // uses with direction 1.
          const double a = -2.0 * pi * (static_cast<double>(u * x) / w + static_cast<double>(v * y) / h);
          sr += fr * std::cos(a) - fi * std::sin(a);
          si += fr * std::sin(a) + fi * std::cos(a);
        }
      }
      // As with Fft1D, the forward result is divided by the number of samples, here w * h = 32.
      sr /= w * h;
      si /= w * h;
      EXPECT_NEAR(outRe.GetPixelIndex(u, v), std::trunc(k * sr + 128.0), 1.0) << u << "," << v;
      EXPECT_NEAR(outIm.GetPixelIndex(u, v), std::trunc(k * si + 128.0), 1.0) << u << "," << v;
    }
  }
}

TEST(Fft2, InverseOfConstantTermIsFlat) {
  CxRaster owner, spectrum, outRe, outIm;
  MakeGreyImage(spectrum, 8, 8, [](LONG x, LONG y) { return x == 0 && y == 0 ? 138 : 128; });
  ASSERT_TRUE(owner.Fft2(&spectrum, nullptr, &outRe, &outIm, -1, true, false));
  // Inverse: no division, so every pixel holds 10, scaled by 1 / (8 / 16).
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(outRe.GetPixelIndex(x, y), 148);
      // The spectrum has no imaginary part, so the imaginary output stays at the zero level 128.
      EXPECT_EQ(outIm.GetPixelIndex(x, y), 128);
    }
  }
}

TEST(Fft2, NonPowerOfTwoUsesDirectTransform) {
  CxRaster owner, real, outRe, outIm;
  MakeGreyImage(real, 6, 3, [](LONG x, LONG) { return x == 0 ? 200 : 128; });
  ASSERT_TRUE(owner.Fft2(&real, nullptr, &outRe, &outIm, 1, false, false));
  ASSERT_EQ(outRe.GetWidth(), 6);
  // Every row is 72 at x = 0 and 0 elsewhere: each row transform gives 72 / 6 = 12 for every
  // frequency, the column transforms keep 12 in row 0 and (up to rounding) 0 elsewhere.
  const double k = 6.0 / 16.0;
  // k * 12 = 6/16 * 12 = 4.5, and 4.5 + 128 = 132.5, which the int cast truncates to 132. Column 3
  // gets the same value because every frequency in row 0 holds 12.
  EXPECT_EQ(outRe.GetPixelIndex(0, 0), static_cast<int>(k * 12.0 + 128.0));
  EXPECT_EQ(outRe.GetPixelIndex(3, 0), static_cast<int>(k * 12.0 + 128.0));
  // Row 1 should be zero, but rounding may move it by one level.
  EXPECT_NEAR(outRe.GetPixelIndex(3, 1), 128, 1);
}

TEST(Fft2, MagnitudeOfZeroIsClampedNotUndefined) {
  CxRaster owner, real, outRe, outIm;
  MakeGreyImage(real, 4, 4, [](LONG, LONG) { return 128; });
  ASSERT_TRUE(owner.Fft2(&real, nullptr, &outRe, &outIm, 1, true, true));
  // The input is all zero. The test expects level 0 at (0,0), not an undefined value, with the
  // imaginary output at 128.
  EXPECT_EQ(outRe.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(outIm.GetPixelIndex(1, 1), 128);
}
