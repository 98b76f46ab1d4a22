// Copies between Qt images and raster images in both directions.
#include <gtest/gtest.h>

#include <QImage>

#include "raster/CxRasterToQImage.h"
#include "raster/QImageToCxRaster.h"
#include "tests/raster/RasterTestImages.h"

namespace {

// Builds a 1-bit image with entry 0 white and entry 1 black. Pixels where 7x + 3y is a multiple of
// 5 get index 1, a pattern that changes along both axes, so a row flip or a bit-order slip shows.
QImage MonoWhiteBlack(int w, int h, QImage::Format format) {
  QImage q(w, h, format);
  q.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  q.fill(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((x * 7 + y * 3) % 5 == 0) {
        q.setPixel(x, y, 1);
      }
    }
  }
  return q;
}

// Compares only the colour channels; the reserved byte is ignored.
bool SameRgb(const RGBQUAD& q, int r, int g, int b) {
  return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b;
}

}  // namespace

TEST(QImageToCxRaster, ChannelsOfAQRgb) {
  // A QRgb packs alpha, red, green and blue from the high byte down, so 0x80123456 holds red 0x12,
  // green 0x34 and blue 0x56.
  EXPECT_EQ(RedOf(0x80123456u), 0x12u);
  EXPECT_EQ(GreenOf(0x80123456u), 0x34u);
  EXPECT_EQ(BlueOf(0x80123456u), 0x56u);
}

TEST(QImageToCxRaster, MonoKeepsTableAndFlipsRows) {
  for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
    const QImage q = MonoWhiteBlack(19, 7, format);
    CxRaster image;
    QImageToCxRaster(q, image);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetBpp(), 1);
    EXPECT_TRUE(SameRgb(image.GetPaletteColor(0), 255, 255, 255));
    EXPECT_TRUE(SameRgb(image.GetPaletteColor(1), 0, 0, 0));
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 19; ++x) {
        // Rows are flipped: Qt row y lands in raster row 6 - y for height 7.
        ASSERT_EQ(image.GetPixelIndex(x, 6 - y), q.pixelIndex(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(QImageToCxRaster, MonoRoundTripKeepsPixelsColoursAndResolution) {
  const QImage q = MonoWhiteBlack(37, 11, QImage::Format_Mono);
  CxRaster image;
  QImageToCxRaster(q, image);
  image.SetXDpi(96);
  image.SetYDpi(96);
  QImage back;
  CxRasterToQImage(image, back);
  ASSERT_EQ(back.format(), QImage::Format_Mono);
  // 96 dpi is 96 / 0.0254 = 3779.53 dots per metre, and the copy back gives 3779.
  EXPECT_EQ(back.dotsPerMeterX(), 3779);
  EXPECT_EQ(back.dotsPerMeterY(), 3779);
  ASSERT_EQ(back.colorCount(), 2);
  EXPECT_EQ(back.color(0), 0xFFFFFFFFu);
  EXPECT_EQ(back.color(1), 0xFF000000u);
  for (int y = 0; y < q.height(); ++y) {
    for (int x = 0; x < q.width(); ++x) {
      ASSERT_EQ(back.pixelIndex(x, y), q.pixelIndex(x, y));
    }
  }
}

TEST(QImageToCxRaster, ResolutionComesFromDotsPerMetre) {
  QImage q(4, 3, QImage::Format_RGB32);
  q.fill(Qt::white);
  q.setDotsPerMeterX(11811);  // 300 dpi
  q.setDotsPerMeterY(23622);  // 600 dpi
  CxRaster image;
  QImageToCxRaster(q, image);
  // 11811 * 0.0254 = 299.9994 and 23622 * 0.0254 = 599.9988, which are read as 300 and 600.
  EXPECT_EQ(image.GetXDpi(), 300);
  EXPECT_EQ(image.GetYDpi(), 600);
}

TEST(QImageToCxRaster, Indexed8With16ColoursGivesFullPalette) {
  QImage q(5, 4, QImage::Format_Indexed8);
  QVector<QRgb> table;
  for (int i = 0; i < 16; ++i) {
    table.push_back(qRgb(i * 16 + 1, 255 - i * 16, 7));
  }
  q.setColorTable(table);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      q.setPixel(x, y, static_cast<uint>((x + 3 * y) % 16));
    }
  }
  CxRaster image;
  QImageToCxRaster(q, image);
  ASSERT_EQ(image.GetBpp(), 8);
  // The raster palette always has 256 entries here. The 240 beyond Qt's 16-entry table read as
  // black with reserved 0.
  ASSERT_EQ(image.GetColorCount(), 256u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(SameRgb(image.GetPaletteColor(i), i * 16 + 1, 255 - i * 16, 7));
  }
  for (int i = 16; i < 256; ++i) {
    const RGBQUAD c = image.GetPaletteColor(i);
    EXPECT_TRUE(SameRgb(c, 0, 0, 0) && c.rgbReserved == 0);
  }
  QImage back;
  CxRasterToQImage(image, back);
  ASSERT_EQ(back.format(), QImage::Format_Indexed8);
  ASSERT_EQ(back.colorCount(), 256);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(back.pixelIndex(x, y), q.pixelIndex(x, y));
      EXPECT_EQ(back.pixel(x, y), q.pixel(x, y));
    }
  }
}

TEST(QImageToCxRaster, Grayscale8KeepsItsGreyLevels) {
  QImage q(6, 3, QImage::Format_Grayscale8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      // Grayscale8 has no colour table, so levels go straight into the scan line; 40x + y stays at
      // most 202.
      q.scanLine(y)[x] = static_cast<uchar>(40 * x + y);
    }
  }
  CxRaster image;
  QImageToCxRaster(q, image);
  ASSERT_EQ(image.GetBpp(), 8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The flip again: Qt row y is raster row 2 - y.
      ASSERT_EQ(image.GetPixelGray(x, 2 - y), 40 * x + y);
    }
  }
  QImage back;
  CxRasterToQImage(image, back);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(qGray(back.pixel(x, y)), 40 * x + y);
    }
  }
}

TEST(QImageToCxRaster, TrueColourDropsAlphaAndComesBackOpaque) {
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
    QImage q(7, 5, format);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        // Alpha alternates between 0 and 255 from pixel to pixel, so dropping it is visible in
        // every other pixel.
        q.setPixel(x, y, qRgba(30 * x, 50 * y, 9 + x + y, (x + y) % 2 ? 0 : 255));
      }
    }
    const QImage original = q;
    CxRaster image;
    QImageToCxRaster(q, image);
    ASSERT_EQ(image.GetBpp(), 24);
    EXPECT_FALSE(image.HasAlphaPlane());
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const RGBQUAD c = image.GetPixelColor(x, 4 - y, false);
        // The raster is 24 bpp with no alpha plane, yet colour channels survive even where alpha
        // was 0.
        ASSERT_TRUE(SameRgb(c, 30 * x, 50 * y, 9 + x + y));
      }
    }
    // The copy goes back into the same QImage. It keeps the format it had, and every pixel comes
    // back with alpha 255.
    CxRasterToQImage(image, q);
    EXPECT_EQ(q.format(), format);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(q.pixel(x, y), qRgba(30 * x, 50 * y, 9 + x + y, 255));
      }
    }
  }
}

TEST(QImageToCxRaster, SixteenBitImageLeavesDestinationAlone) {
  QImage q(3, 3, QImage::Format_RGB16);
  q.fill(Qt::red);
  CxRaster image;
  QImageToCxRaster(q, image);
  // A 16-bit Qt image is not converted, and the fresh raster stays invalid.
  EXPECT_FALSE(image.IsValid());
}

TEST(CxRasterToQImage, TrueColourIntoNullImageMakesOne) {
  CxRaster image(3, 2, 24);
  image.SetPixelColor(2, 0, RGBQUAD{1, 2, 3, 0});
  QImage q;
  CxRasterToQImage(image, q);
  ASSERT_EQ(q.size(), QSize(3, 2));
  // Raster row 0 is Qt row 1 of 2. RGBQUAD{1, 2, 3} is blue 1, green 2, red 3, hence qRgb(3, 2,
  // 1).
  EXPECT_EQ(q.pixel(2, 1), qRgb(3, 2, 1));
}

TEST(CxRasterToQImage, FourBitRasterBecomesIndexed) {
  CxRaster image(5, 2, 4);
  for (int i = 0; i < 16; ++i) {
    image.SetPaletteColor(i, static_cast<BYTE>(i * 10), 0, 0);
  }
  for (int x = 0; x < 5; ++x) {
    image.SetPixelIndex(x, 0, static_cast<BYTE>(x + 10));
    image.SetPixelIndex(x, 1, static_cast<BYTE>(x));
  }
  QImage q;
  CxRasterToQImage(image, q);
  // A 4-bit raster comes out as Indexed8. Raster row 0's indices 10..14 appear in Qt row 1.
  ASSERT_EQ(q.format(), QImage::Format_Indexed8);
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(q.pixelIndex(x, 1), x + 10);
    EXPECT_EQ(q.pixelIndex(x, 0), x);
    EXPECT_EQ(qRed(q.pixel(x, 0)), x * 10);
  }
}

TEST(CxRasterToQImage, EmptyRasterLeavesImageAlone) {
  CxRaster image;
  QImage q(2, 2, QImage::Format_RGB32);
  q.fill(Qt::blue);
  CxRasterToQImage(image, q);
  // An empty raster leaves the QImage's blue fill untouched.
  EXPECT_EQ(q.pixel(1, 1), qRgb(0, 0, 255));
}

TEST(QImageToCxRaster, EdgeSizesMatchPixelByPixelCopyBothWays) {
  // Widths around the byte and word boundaries of 1-bit rows, single pixels and a very
  // wide strip: every pixel lands in the flipped row, and the way back restores it.
  const QSize sizes[] = {{1, 1}, {1, 5}, {7, 1}, {8, 2}, {9, 3}, {31, 2}, {33, 3}, {65, 1}, {5003, 2}};
  const QImage::Format formats[] = {QImage::Format_Mono, QImage::Format_MonoLSB, QImage::Format_Indexed8,
                                    QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_RGB888};
  for (const QSize& size : sizes) {
    for (QImage::Format format : formats) {
      const int w = size.width();
      const int h = size.height();
      QImage q(w, h, format);
      if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        // The entries are neither pure white nor pure black, so copying the table itself is
        // checked.
        q.setColorTable({qRgb(250, 240, 230), qRgb(10, 20, 30)});
      } else if (format == QImage::Format_Indexed8) {
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i) {
          table.push_back(qRgb(i, 255 - i, (i * 7) & 0xFF));
        }
        q.setColorTable(table);
      }
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // v runs 0..255. 1-bit images keep only its low bit, and true-colour images spread it
          // over three channels.
          const int v = (x * 13 + y * 7) % 256;
          if (q.depth() == 1) {
            q.setPixel(x, y, static_cast<uint>(v & 1));
          } else if (format == QImage::Format_Indexed8) {
            q.setPixel(x, y, static_cast<uint>(v));
          } else if (format == QImage::Format_Grayscale8) {
            q.scanLine(y)[x] = static_cast<uchar>(v);
          } else {
            q.setPixel(x, y, qRgb(v, 255 - v, (v * 3) & 0xFF));
          }
        }
      }
      CxRaster image;
      QImageToCxRaster(q, image);
      ASSERT_TRUE(image.IsValid()) << w << "x" << h << " format " << format;
      ASSERT_EQ(image.GetWidth(), w);
      ASSERT_EQ(image.GetHeight(), h);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const RGBQUAD c = image.GetPixelColor(x, h - 1 - y, false);
          // The raster has no alpha, so the expected Qt colour is forced opaque with | 0xFF000000.
          ASSERT_EQ(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue), q.pixel(x, y) | 0xFF000000u)
              << w << "x" << h << " format " << format << " at " << x << "," << y;
        }
      }
      // True-colour formats copy back into q itself, which keeps its format; the others go into a
      // null QImage, which the copy creates.
      QImage back = format == QImage::Format_RGB32 || format == QImage::Format_RGB888 ? q : QImage();
      CxRasterToQImage(image, back);
      ASSERT_EQ(back.size(), q.size());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(back.pixel(x, y), q.pixel(x, y) | 0xFF000000u) << w << "x" << h << " format " << format;
        }
      }
    }
  }
}

TEST(QImageToCxRaster, BitsPastTheLastPixelStayClear) {
  // Qt's fill sets whole bytes, padding included; the raster's padding stays 0, exactly as a
  // pixel-by-pixel copy into a new raster leaves it.
  for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
    for (int w : {1, 3, 8, 13, 33}) {
      QImage q(w, 3, format);
      q.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
      // fill(1) sets whole bytes, padding included, so every bit of Qt's rows is 1.
      q.fill(1);
      CxRaster image;
      QImageToCxRaster(q, image);
      ASSERT_TRUE(image.IsValid());
      for (int y = 0; y < 3; ++y) {
        const BYTE* row = image.GetBits(static_cast<DWORD>(y));
        // A raster row spans GetRowStride() bytes, so bits from w up to stride * 8 are padding and
        // must read 0.
        for (int bit = w; bit < image.GetRowStride() * 8; ++bit) {
          ASSERT_EQ((row[bit >> 3] >> (7 - (bit & 7))) & 1, 0) << "width " << w << " bit " << bit;
        }
        for (int x = 0; x < w; ++x) {
          // Every real pixel keeps index 1.
          ASSERT_EQ(image.GetPixelIndex(x, y), 1);
        }
      }
    }
  }
}
