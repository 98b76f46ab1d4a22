/*
 * Tests CxRaster::Crop(left, top, right, bottom, destination). Top and bottom are counted from the
 * top of the picture, while pixel rows are stored bottom-up. Corners may come in either order, and
 * the rectangle is clamped to the image. An empty result fails and leaves the destination invalid.
 * Without a destination the image itself is replaced. ExpectSameColours compares the cut pixel by
 * pixel with the source, shifted by the left column and the first stored row.
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "imagecore/CxRaster.h"

namespace {

// Expects cut to hold the source pixels of columns left.., stored rows firstRow...
void ExpectSameColours(const CxRaster& cut, const CxRaster& source, LONG left, LONG firstRow) {
  for (LONG y = 0; y < cut.GetHeight(); ++y) {
    for (LONG x = 0; x < cut.GetWidth(); ++x) {
      const RGBQUAD a = cut.GetPixelColor(x, y, false);
      const RGBQUAD b = source.GetPixelColor(x + left, y + firstRow, false);
      ASSERT_EQ(RgbQuadToColorRef(a), RgbQuadToColorRef(b)) << x << "," << y;
    }
  }
}

}  // namespace

TEST(Crop, TopIsCountedFromTheTopRow) {
  CxRaster source;
  MakeRgbImage(source, 30, 12, Pattern);
  CxRaster cut;
  // Right and bottom are exclusive: columns 10..19 and picture rows 0..4 give a 10 x 5 cut.
  ASSERT_TRUE(source.Crop(10, 0, 20, 5, &cut));
  ASSERT_EQ(cut.GetWidth(), 10);
  ASSERT_EQ(cut.GetHeight(), 5);
  // The five rows at the top of the picture are the last five stored rows.
  ExpectSameColours(cut, source, 10, 7);
  EXPECT_TRUE(source.IsValid());
  EXPECT_EQ(source.GetWidth(), 30);  // with a destination the source stays as it was
}

TEST(Crop, SwappedCornersCutTheSameRectangle) {
  CxRaster source;
  MakeRgbImage(source, 30, 12, Pattern);
  CxRaster a, b;
  ASSERT_TRUE(source.Crop(10, 0, 20, 5, &a));
  // Passing the corners swapped must give the same 10 x 5 rectangle, pixel for pixel.
  ASSERT_TRUE(source.Crop(20, 5, 10, 0, &b));
  ASSERT_EQ(b.GetWidth(), a.GetWidth());
  ASSERT_EQ(b.GetHeight(), a.GetHeight());
  ExpectSameColours(b, a, 0, 0);
}

TEST(Crop, RectangleIsClampedToTheImage) {
  CxRaster source;
  MakeRgbImage(source, 7, 5, Pattern);
  CxRaster whole;
  // Left and top clamp from -5 to 0. Right 12 clamps to width 7 and bottom 10 to height 5, leaving
  // the whole picture.
  ASSERT_TRUE(source.Crop(-5, -5, 12, 10, &whole));
  ASSERT_EQ(whole.GetWidth(), 7);
  ASSERT_EQ(whole.GetHeight(), 5);
  ExpectSameColours(whole, source, 0, 0);
}

TEST(Crop, EmptyRectanglesAnswerFalse) {
  CxRaster source;
  MakeRgbImage(source, 30, 12, Pattern);
  struct Box {
    LONG l, t, r, b;
  };
  // The boxes are: zero width, zero height, entirely right of the 30-column image, and entirely
  // above it (-9..-1 clamps to 0..0).
  for (const Box& box : {Box{10, 0, 10, 5}, Box{0, 3, 30, 3}, Box{40, 0, 50, 5}, Box{0, -9, 30, -1}}) {
    CxRaster cut;
    EXPECT_FALSE(source.Crop(box.l, box.t, box.r, box.b, &cut)) << box.l << "," << box.t;
    EXPECT_FALSE(cut.IsValid());
  }
  EXPECT_EQ(source.GetWidth(), 30);
}

TEST(Crop, WithoutDestinationReplacesTheImage) {
  CxRaster source;
  MakeRgbImage(source, 9, 9, Pattern);
  CxRaster copy(source);
  ASSERT_TRUE(source.Crop(2, 3, 6, 8));
  ASSERT_EQ(source.GetWidth(), 4);
  ASSERT_EQ(source.GetHeight(), 5);
  ExpectSameColours(source, copy, 2, 1);  // top 3 .. 8 from the top = stored rows 1 .. 5
}

class CropDepths : public ::testing::TestWithParam<DWORD> {};

TEST_P(CropDepths, PaletteImagesKeepIndicesAndPalette) {
  const DWORD bpp = GetParam();
  // An 8-bit image uses 255 colours, not 256. A BYTE of 256 would wrap to 0 and make the modulo
  // below divide by zero.
  const BYTE colours = static_cast<BYTE>(bpp == 8 ? 255 : (1u << bpp));
  CxRaster source;
  MakeIndexImage(source, 37, 6, bpp, [&](LONG x, LONG y) { return static_cast<BYTE>((x * 7 + y * 3) % colours); });
  for (DWORD i = 0; i < source.GetColorCount(); ++i) {
    source.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3));
  }
  source.SetBackgroundIndex(1);
  CxRaster cut;
  // Odd left edges make 1- and 4-bit pixels straddle bytes.
  ASSERT_TRUE(source.Crop(5, 1, 32, 5, &cut));
  ASSERT_EQ(cut.GetBpp(), static_cast<LONG>(bpp));
  ASSERT_EQ(cut.GetWidth(), 27);
  ASSERT_EQ(cut.GetHeight(), 4);
  EXPECT_TRUE(cut.IsSamePalette(source, true));
  // The background index is copied unchanged, as the palette is.
  EXPECT_EQ(cut.GetBackgroundIndex(), 1);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 27; ++x) {
      ASSERT_EQ(cut.GetPixelIndex(x, y), source.GetPixelIndex(x + 5, y + 1)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, CropDepths, ::testing::Values(1u, 4u, 8u));

TEST(Crop, AlphaIsCarriedSelectionIsNot) {
  CxRaster source;
  MakeRgbImage(source, 8, 8, Pattern);
  ASSERT_TRUE(source.CreateAlphaPlane());
  ASSERT_TRUE(source.CreateSelectionPlane());
  for (LONG y = 0; y < 8; ++y) {
    for (LONG x = 0; x < 8; ++x) source.SetAlphaAt(x, y, static_cast<BYTE>(x * 10 + y));
  }
  CxRaster cut;
  ASSERT_TRUE(source.Crop(3, 2, 7, 6, &cut));  // stored rows 2 .. 5
  ASSERT_TRUE(cut.HasAlphaPlane());
  // The alpha plane follows the cut, but the selection plane is expected to be dropped.
  EXPECT_FALSE(cut.HasSelection());
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(cut.GetAlphaAt(x, y), source.GetAlphaAt(x + 3, y + 2));
  }
}

TEST(Crop, EmptyImageAnswersFalseWithText) {
  CxRaster image;
  // Cropping an empty image fails and leaves an error text.
  EXPECT_FALSE(image.Crop(0, 0, 5, 5));
  EXPECT_STRNE(image.GetLastErrorText(), "");
}
