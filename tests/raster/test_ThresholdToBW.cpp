// Black-and-white conversions: brightness, adaptive and gradient thresholds, local mean and Otsu.
#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "raster/AdaptiveThresholdRule.h"
#include "raster/ImageToByteMatrix.h"
#include "raster/OtsuThreshold.h"
#include "raster/SobelMagnitude.h"
#include "raster/ThresholdToBW.h"
#include "raster/ThresholdToBWCxRaster.h"
#include "tests/raster/RasterTestImages.h"

namespace {

// In the Format_Mono results here index 1 is white and index 0 black, per the colour table checked
// below.
int CountIndex(const QImage& q, int index) {
  int n = 0;
  for (int y = 0; y < q.height(); ++y) {
    for (int x = 0; x < q.width(); ++x) {
      n += q.pixelIndex(x, y) == index ? 1 : 0;
    }
  }
  return n;
}

// Means of the local-mean matrix computed the slow way.
int BruteMean(const QImage& q, int x, int y, int half) {
  // Pixels whose window would leave the image get 0, matching the zero border of the local-mean
  // matrix.
  if (y < half || y >= q.height() - half || x < half || x >= q.width() - half) {
    return 0;
  }
  long long sum = 0;
  for (int j = y - half; j <= y + half; ++j) {
    for (int i = x - half; i <= x + half; ++i) {
      const QRgb c = q.pixel(i, j);
      // Weights 306 + 601 + 117 = 1024, so the shift divides by 1024; each pixel's grey is
      // truncated before summing. Pure red gives 78030 >> 10 = 76.
      sum += (306 * qRed(c) + 601 * qGreen(c) + 117 * qBlue(c)) >> 10;
    }
  }
  const long long side = 2 * half + 1;
  // Integer division truncates, so the expected means are whole numbers and float equality below
  // is exact.
  return static_cast<int>(sum / (side * side));
}

}  // namespace

TEST(ThresholdToBW, ResultKeepsSizeResolutionAndTable) {
  QImage src = MakeQtGrey(9, 4, [](int x, int) { return x * 28; });
  src.setDotsPerMeterX(5000);
  src.setDotsPerMeterY(6000);
  // Every method value, including 7, must still give a 1-bit image with the source size and
  // resolution.
  for (int method : {0, 1, 2, 7}) {
    QImage result;
    ThresholdToBW(src, result, 100, method);
    ASSERT_EQ(result.format(), QImage::Format_Mono);
    EXPECT_EQ(result.size(), src.size());
    EXPECT_EQ(result.dotsPerMeterX(), 5000);
    EXPECT_EQ(result.dotsPerMeterY(), 6000);
    // Index 0 is opaque black, index 1 opaque white.
    EXPECT_EQ(result.colorTable(), (QVector<QRgb>{0xFF000000u, 0xFFFFFFFFu}));
  }
}

TEST(ThresholdToBW, BrightnessThresholdCases) {
  // x * 16 + y yields each grey 0..255 exactly once, so the white count equals the number of greys
  // at or above the threshold.
  const QImage src = MakeQtGrey(16, 16, [](int x, int y) { return x * 16 + y; });
  struct Case {
    int threshold;
    int whites;
  } cases[] = {{0, 256}, {-5, 256}, {256, 0}, {1000, 0}, {128, 128}};
  for (const Case& c : cases) {
    QImage result;
    ThresholdToBW(src, result, c.threshold, BWBrightness);
    EXPECT_EQ(CountIndex(result, 1), c.whites) << c.threshold;
  }
  QImage result;
  ThresholdToBW(src, result, 37, BWBrightness);  // grey 37 at (2, 5)
  EXPECT_EQ(result.pixelIndex(2, 5), 1);
  // (2, 4) has grey 36, one below the threshold, so it is black.
  EXPECT_EQ(result.pixelIndex(2, 4), 0);
}

TEST(ThresholdToBW, BrightnessUsesWeightedGreyOfColours) {
  QImage src(2, 1, QImage::Format_RGB32);
  src.setPixel(0, 0, qRgb(255, 0, 0));  // grey 76
  src.setPixel(1, 0, qRgb(0, 0, 255));  // grey 29
  QImage result;
  // Red's grey 76 reaches the threshold and turns white; blue's 29 does not.
  ThresholdToBW(src, result, 76, BWBrightness);
  EXPECT_EQ(result.pixelIndex(0, 0), 1);
  EXPECT_EQ(result.pixelIndex(1, 0), 0);
}

TEST(ThresholdToBW, EmptySourceGivesEmptyResult) {
  QImage result;
  ThresholdToBW(QImage(), result, 100, BWBrightness);
  EXPECT_TRUE(result.isNull());
  QImage adaptive;
  AdaptiveThresholdQImage(QImage(), 7, 0.06f, adaptive);
  EXPECT_TRUE(adaptive.isNull());
}

TEST(ThresholdToBW, GradientFrameAndUniformImage) {
  // A uniform image has zero gradient. White means magnitude below the threshold, so threshold 1
  // makes all 48 pixels white and threshold 0 makes all 48 black.
  const QImage uniform = MakeQtGrey(8, 6, [](int, int) { return 90; });
  QImage result;
  ThresholdToBW(uniform, result, 1, BWGradient);
  EXPECT_EQ(CountIndex(result, 1), 48);
  ThresholdToBW(uniform, result, 0, BWGradient);
  EXPECT_EQ(CountIndex(result, 0), 48);
}

TEST(ThresholdToBW, GradientSeesOnlyBlue) {
  QImage src(6, 6, QImage::Format_RGB32);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      src.setPixel(x, y, x < 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 0));  // red+green edge, blue flat
    }
  }
  QImage result;
  ThresholdToBW(src, result, 1, BWGradient);
  // All 36 white: the red-green step leaves no gradient because the blue channel is flat.
  EXPECT_EQ(CountIndex(result, 1), 36);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      src.setPixel(x, y, x < 3 ? qRgb(0, 0, 0) : qRgb(0, 0, 255));
    }
  }
  ThresholdToBW(src, result, 1, BWGradient);
  // Columns 2 and 3 straddle the blue step and turn black. Column 1's 3 x 3 neighbourhood is all
  // blue 0, so it stays white.
  EXPECT_EQ(result.pixelIndex(2, 2), 0);
  EXPECT_EQ(result.pixelIndex(3, 2), 0);
  EXPECT_EQ(result.pixelIndex(0, 2), 1);  // frame
  EXPECT_EQ(result.pixelIndex(1, 2), 1);
}

TEST(ThresholdToBW, GradientMatchesMatrixSobel) {
  std::mt19937 rng(7);
  QImage src(23, 17, QImage::Format_RGB32);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 23; ++x) {
      src.setPixel(x, y, qRgb(rng() % 256, rng() % 256, rng() % 256));
    }
  }
  CArray2D<uint8_t> bytes;
  CArray2D<uint8_t> magnitude;
  ImageToByteMatrix(src, bytes);
  SobelMagnitude(bytes, magnitude);
  QImage result;
  ThresholdToBW(src, result, 120, BWGradient);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 23; ++x) {
      // The gradient mode must equal the byte matrix plus SobelMagnitude path exactly, white
      // wherever the magnitude is below 120.
      ASSERT_EQ(result.pixelIndex(x, y), magnitude(y, x) < 120 ? 1 : 0);
    }
  }
}

TEST(SobelMagnitude, LargestStepMapsTo255) {
  CArray2D<uint8_t> in(3, 3);
  // Row 0 and cell (1, 0) are 255, the rest 0, giving a strong step around the centre.
  in(0, 0) = 255;
  in(0, 1) = 255;
  in(0, 2) = 255;
  in(1, 0) = 255;
  CArray2D<uint8_t> out;
  SobelMagnitude(in, out);
  // The one-pixel border of the magnitude is 0.
  EXPECT_EQ(out(0, 0), 0);
  EXPECT_GT(out(1, 1), 200);
  CArray2D<uint8_t> empty;
  SobelMagnitude(empty, out);
  // An empty input gives an empty output.
  EXPECT_TRUE(out.IsEmpty());
}

TEST(AdaptiveThreshold, RuleCases) {
  struct Case {
    int grey;
    int mean;
    int expected;
  } cases[] = {{176, 200, 1}, {175, 200, 0}, {88, 100, 1}, {87, 100, 0},
               {100, 100, 1}, {101, 100, 1}, {0, 0, 1},   {1, 0, 1}, {255, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdaptiveThresholdIndex(c.grey, c.mean, 0.06f), c.expected) << c.grey << " " << c.mean;
  }
}

TEST(AdaptiveThreshold, CentreOfThreeByThree) {
  // Neighbours chosen so that the truncated 3 x 3 mean is exactly the wanted value.
  struct Case {
    int centre;
    int neighbour;
    int expected;
  } cases[] = {{176, 203, 1}, {175, 204, 0}, {88, 102, 1}, {87, 102, 0}};
  for (const Case& c : cases) {
    const QImage src = MakeQtGrey(3, 3, [&](int x, int y) { return x == 1 && y == 1 ? c.centre : c.neighbour; });
    QImage result = PrepareBWImage(src);
    AdaptiveThresholdQImage(src, 3, 0.06f, result);
    EXPECT_EQ(result.pixelIndex(1, 1), c.expected) << c.centre;
    EXPECT_EQ(CountIndex(result, 1), 8 + c.expected);  // the border band is white
  }
}

TEST(AdaptiveThreshold, WindowLargerThanImageGivesWhite) {
  // With window 7 (half 3) and height 6 no row is interior, so all 60 pixels are in the white
  // band.
  const QImage src = MakeQtGrey(10, 6, [](int x, int) { return x * 20; });
  QImage result = PrepareBWImage(src);
  AdaptiveThresholdQImage(src, 7, 0.06f, result);
  EXPECT_EQ(CountIndex(result, 1), 60);
}

TEST(AdaptiveThreshold, SolidBlackTurnsWhiteInside) {
  const QImage src = MakeQtGrey(30, 30, [](int x, int y) { return x >= 5 && x < 25 && y >= 5 && y < 25 ? 0 : 230; });
  QImage result = PrepareBWImage(src);
  AdaptiveThresholdQImage(src, 7, 0.06f, result);
  EXPECT_EQ(result.pixelIndex(15, 15), 1);  // window mean truncates to 0
  // At (5, 15) the window holds 21 pixels of 230, so the mean is 4830 / 49, truncated to 98. Grey
  // 0 lies below 88% of that.
  EXPECT_EQ(result.pixelIndex(5, 15), 0);   // the edge of the black area is ink
}

TEST(LocalMean, MatchesSlowMeansForOddWindows) {
  std::mt19937 rng(3);
  const QImage src = MakeQtGrey(31, 19, [&](int, int) { return static_cast<int>(rng() % 256); });
  // Window 19 has half 9, so on 19 rows only row 9 is interior; window 1 covers every pixel.
  for (int window : {1, 3, 7, 19}) {
    CArray2D<float> mean;
    LocalMeanQImage(src, window, mean);
    ASSERT_EQ(mean.GetRows(), 19);
    ASSERT_EQ(mean.GetCols(), 31);
    for (int y = 0; y < 19; ++y) {
      for (int x = 0; x < 31; ++x) {
        ASSERT_EQ(mean(y, x), static_cast<float>(BruteMean(src, x, y, window / 2))) << window;
      }
    }
  }
}

TEST(LocalMean, LargeUniformImageHasExactMeans) {
  // Float running sums of this image pass 2^24 many times over; integer sums stay exact.
  CxRaster image;
  MakeGrey(image, 2600, 2600, [](int, int) { return 255; });
  CArray2D<float> mean;
  LocalMeanCxRaster(image, 7, mean);
  for (int y : {3, 1300, 2596}) {
    for (int x : {3, 1300, 2596}) {
      ASSERT_EQ(mean(y, x), 255.0f) << x << "," << y;
    }
  }
  // Row 2 is inside the zero border for half 3.
  EXPECT_EQ(mean(2, 1300), 0.0f);
}

TEST(ThresholdToBWCxRaster, BrightnessMatchesQtVariant) {
  std::mt19937 rng(11);
  // A 24-bit raster filled with random colours.
  CxRaster src(13, 9, 24);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) {
      src.SetPixelColor(x, y, RGBQUAD{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), 0});
    }
  }
  src.SetXDpi(200);
  CxRaster dst;
  ThresholdToBWCxRaster(src, dst, 120, 0);
  ASSERT_EQ(dst.GetBpp(), 1);
  EXPECT_EQ(dst.GetXDpi(), 200);
  EXPECT_EQ(RgbQuadToColorRef(dst.GetPaletteColor(0)), RGB(0, 0, 0));
  EXPECT_EQ(RgbQuadToColorRef(dst.GetPaletteColor(1)), RGB(255, 255, 255));
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) {
      // Same rule as the Qt variant: white where the raster's grey is at least the threshold.
      ASSERT_EQ(dst.GetPixelIndex(x, y), src.GetPixelGray(x, y) >= 120 ? 1 : 0);
    }
  }
  // The in-place conversion turns the source itself into a 1-bit raster.
  ConvertToBWCxRaster(src, 120, 0);
  EXPECT_EQ(src.GetBpp(), 1);
}

TEST(ThresholdToBWCxRaster, AdaptiveAndMeanOffset) {
  CxRaster src;
  MakeGrey(src, 3, 3, [](int x, int y) { return x == 1 && y == 1 ? 87 : 101; });
  CxRaster dst;
  // The destination is prepared again before each threshold call, so each run starts from a fresh
  // 1-bit image.
  ASSERT_TRUE(PrepareBWRaster(src, dst));
  AdaptiveThresholdCxRaster(src, 3, 0.06f, dst);
  // The sum 87 + 8 * 101 = 895 truncates to mean 99, and 87 is below 88% of 99 (87.12), so the
  // centre is black.
  EXPECT_EQ(dst.GetPixelIndex(1, 1), 0);
  EXPECT_EQ(dst.GetPixelIndex(0, 0), 1);
  // Mean 99: offset +5 makes t = 104, so 87 < t gives 1; offset -5 makes t = 94, 87 > t false.
  ASSERT_TRUE(PrepareBWRaster(src, dst));
  MeanOffsetThresholdCxRaster(src, 3, 5, dst);
  EXPECT_EQ(dst.GetPixelIndex(1, 1), 1);
  ASSERT_TRUE(PrepareBWRaster(src, dst));
  MeanOffsetThresholdCxRaster(src, 3, -5, dst);
  EXPECT_EQ(dst.GetPixelIndex(1, 1), 0);
}

TEST(OtsuThreshold, Cases) {
  CxRaster flat;
  MakeGrey(flat, 8, 8, [](int, int) { return 77; });
  // A flat image, a 0/255 split and an empty raster give 128, 127 and 128 respectively.
  EXPECT_EQ(OtsuThreshold(flat), 128);
  CxRaster halves;
  MakeGrey(halves, 8, 8, [](int x, int) { return x < 4 ? 0 : 255; });
  EXPECT_EQ(OtsuThreshold(halves), 127);
  CxRaster empty;
  EXPECT_EQ(OtsuThreshold(empty), 128);
}

TEST(ThresholdToBW, EdgeSizesMatchThePixelRules) {
  // Single pixels, single rows and columns, widths around the byte boundaries of 1-bit rows
  // and a very wide strip: every method agrees with its rule counted pixel by pixel.
  const QSize sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {9, 3}, {15, 4}, {17, 5}, {6001, 3}};
  for (const QSize& size : sizes) {
    const int w = size.width();
    const int h = size.height();
    // The seed depends on the size, so each size gets its own random data.
    std::mt19937 rng(static_cast<unsigned>(w * 31 + h));
    const QImage src = MakeQtGrey(w, h, [&](int, int) { return static_cast<int>(rng() % 256); });
    QImage bright;
    ThresholdToBW(src, bright, 128, BWBrightness);
    QImage gradient;
    ThresholdToBW(src, gradient, 60, BWGradient);
    QImage adaptive = PrepareBWImage(src);
    AdaptiveThresholdQImage(src, 3, 0.06f, adaptive);
    CArray2D<uint8_t> bytes;
    CArray2D<uint8_t> magnitude;
    ImageToByteMatrix(src, bytes);
    SobelMagnitude(bytes, magnitude);
    for (const QImage* result : {&bright, &gradient, &adaptive}) {
      ASSERT_EQ(result->size(), src.size());
      ASSERT_EQ(result->format(), QImage::Format_Mono);
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int g = qRed(src.pixel(x, y));  // a grey pixel: its grey level
        ASSERT_EQ(bright.pixelIndex(x, y), g >= 128 ? 1 : 0) << w << "x" << h;
        ASSERT_EQ(gradient.pixelIndex(x, y), magnitude(y, x) < 60 ? 1 : 0) << w << "x" << h;
        // BruteMean with half 1 gives 0 on the border, and a mean of 0 yields white, matching the
        // white band.
        ASSERT_EQ(adaptive.pixelIndex(x, y), AdaptiveThresholdIndex(g, BruteMean(src, x, y, 1), 0.06f))
            << w << "x" << h << " at " << x << "," << y;
      }
    }
  }
}

TEST(LocalMean, EvenWindowsDivideByTheCellsTheyCover) {
  // half = window / 2, so a window of 4 covers 5 x 5 cells: a uniform image must keep its
  // level, which dividing a 25-cell sum by 16 would not.
  const QImage src = MakeQtGrey(12, 9, [](int, int) { return 200; });
  for (int window : {2, 4, 6}) {
    CArray2D<float> mean;
    LocalMeanQImage(src, window, mean);
    const int half = window / 2;
    EXPECT_EQ(mean(half, half), 200.0f) << window;
    EXPECT_EQ(mean(4, 5), 200.0f) << window;
    // Row half - 1 lies in the zero border.
    EXPECT_EQ(mean(half - 1, half), 0.0f) << window;
  }
  // Windows below one pixel are one pixel: the mean is the grey level itself.
  for (int window : {0, -3}) {
    CArray2D<float> mean;
    LocalMeanQImage(src, window, mean);
    EXPECT_EQ(mean(0, 0), 200.0f) << window;
  }
}

TEST(LocalMean, MeansAreExactAtEveryMultipleOfTheWindow) {
  // A window of level v holds the sum v * area, one level less in one cell holds
  // v * area - 1: the truncated means must be v and v - 1 exactly, for every window.
  struct Case {
    int window;
    int step;
  } cases[] = {{3, 1}, {5, 1}, {7, 1}, {9, 1}, {15, 3}, {31, 7}, {63, 31}, {101, 63}, {255, 127}};
  for (const Case& c : cases) {
    for (int v = 1; v <= 255; v += c.step) {
      QImage q(c.window, c.window, QImage::Format_Grayscale8);
      q.fill(static_cast<uint>(v));
      const int half = c.window / 2;
      CArray2D<float> mean;
      LocalMeanQImage(q, c.window, mean);
      ASSERT_EQ(mean(half, half), static_cast<float>(v)) << c.window << " " << v;
      // Lowering one cell by one makes the sum v * area - 1, which must truncate to v - 1; for v =
      // 1 that cell becomes 0.
      q.scanLine(0)[0] = static_cast<uchar>(v - 1);
      LocalMeanQImage(q, c.window, mean);
      ASSERT_EQ(mean(half, half), static_cast<float>(v - 1)) << c.window << " " << v;
    }
  }
}
