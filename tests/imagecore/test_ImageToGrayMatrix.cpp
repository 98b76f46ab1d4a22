/*
 * These tests check conversion of 1-bit, 4-bit palette and 24-bit rasters into a byte matrix
 * indexed (row y, column x), and the reverse conversion into an 8-bit grey image. True colour is
 * reduced by a weighted sum with weights out of 1024, palette images use their entries' grey
 * levels, and empty inputs are refused.
 */
#include "imagecore/ImageToGrayMatrix.h"

#include <gtest/gtest.h>

#include "imagecore/CxRaster.h"

TEST(ImageToGrayMatrix, BlackAndWhiteGivesZeroAnd255) {
  CxRaster bw(10, 3, 1, 0);
  bw.SetPaletteColor(0, 0, 0, 0);
  bw.SetPaletteColor(1, 255, 255, 255);
  bw.Clear(0);
  bw.SetPixelIndex(9, 2, 1);
  CArray2D<uint8_t> m;
  ASSERT_TRUE(ImageToGrayMatrix(bw, m));
  ASSERT_EQ(m.GetRows(), 3);
  ASSERT_EQ(m.GetCols(), 10);
  EXPECT_EQ(m(2, 9), 255);
  EXPECT_EQ(m(2, 8), 0);
  EXPECT_EQ(m(0, 0), 0);
}

TEST(ImageToGrayMatrix, TrueColourUsesTheWeightedSum) {
  CxRaster rgb(3, 2, 24, 0);
  rgb.SetPixelColor(0, 0, RgbQuad(255, 0, 0), false);
  rgb.SetPixelColor(1, 0, RgbQuad(0, 255, 0), false);
  rgb.SetPixelColor(2, 1, RgbQuad(10, 200, 90), false);
  CArray2D<uint8_t> m;
  ASSERT_TRUE(ImageToGrayMatrix(rgb, m));
  // Worked example: red 255 gives 255*306 >> 10 = 76, and green gives 255*601 >> 10 = 149.
  EXPECT_EQ(m(0, 0), 76);
  EXPECT_EQ(m(0, 1), 149);
  EXPECT_EQ(m(1, 2), (10 * 306 + 200 * 601 + 90 * 117) >> 10);
}

TEST(ImageToGrayMatrix, FourBitPaletteGreys) {
  CxRaster pal(3, 1, 4, 0);
  pal.SetGrayPalette();
  pal.SetPixelIndex(0, 0, 15);
  pal.SetPixelIndex(1, 0, 1);
  pal.SetPixelIndex(2, 0, 8);
  CArray2D<uint8_t> m;
  ASSERT_TRUE(ImageToGrayMatrix(pal, m));
  // The 4-bit grey palette spaces its entries 17 apart, so indices 15, 1 and 8 give 255, 17 and
  // 136.
  EXPECT_EQ(m(0, 0), 255);
  EXPECT_EQ(m(0, 1), 17);
  EXPECT_EQ(m(0, 2), 136);
}

TEST(GrayMatrixToImage, KeepsRowOrderAndRoundTrips) {
  const uint8_t cells[6] = {1, 2, 3, 4, 5, 6};
  // The matrix has 3 rows and 2 columns filled row by row, so cells[5] = 6 lands at row 2, column
  // 1, which is pixel (1,2).
  CArray2D<uint8_t> m(3, 2, cells);
  CxRaster image;
  ASSERT_TRUE(GrayMatrixToImage(m, image));
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(image.GetBpp(), 8);
  EXPECT_TRUE(image.IsGrayScale());
  EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 2);
  EXPECT_EQ(image.GetPixelIndex(1, 2), 6);
  CArray2D<uint8_t> back;
  ASSERT_TRUE(ImageToGrayMatrix(image, back));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back.Data()[i], cells[i]);
}

TEST(GrayMatrixToImage, EmptyMatrixAndEmptyImageAreRefused) {
  CArray2D<uint8_t> m;
  CxRaster image;
  EXPECT_FALSE(GrayMatrixToImage(m, image));
  EXPECT_STRNE(image.GetLastErrorText(), "");
  CArray2D<uint8_t> out(2, 2);
  // The refused conversion also empties a matrix that was already sized.
  EXPECT_FALSE(ImageToGrayMatrix(image, out));
  EXPECT_EQ(out.Size(), 0u);
}
