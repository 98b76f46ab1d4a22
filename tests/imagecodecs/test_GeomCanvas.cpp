// Canvas extension, centred extension and the rectangle form of Crop.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/imagecodecs/GeomFixtures.h"

TEST(GeomCanvas, MarginsPlacePictureAndPlanes) {
  CxRaster image;
  MakeRgbImage(image, 4, 3, Pattern);
  AddPlanes(image);
  RECT oldBox;
  image.GetSelectionBox(oldBox);
  const RGBQUAD canvas{10, 20, 30, 40};
  CxRaster out;
  // Margins in the order left 2, top 1, right 3, bottom 4 give a 9 x 8 result.
  ASSERT_TRUE(image.ExtendCanvas(2, 1, 3, 4, canvas, &out));
  ASSERT_EQ(out.GetWidth(), 2 + 4 + 3);
  ASSERT_EQ(out.GetHeight(), 4 + 3 + 1);
  for (LONG y = 0; y < out.GetHeight(); ++y) {
    for (LONG x = 0; x < out.GetWidth(); ++x) {
      const LONG sx = x - 2;
      const LONG sy = y - 4;  // the bottom margin is the first stored rows
      const bool picture = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
      const RGBQUAD c = out.GetPixelColor(x, y, false);
      if (picture) {
        ASSERT_TRUE(SameColor(c, Pattern(sx, sy))) << x << "," << y;
        // Inside the picture area, alpha and selection values are copied from the source. In the
        // margins, alpha comes from the canvas colour's fourth field (40) and selection is 0.
        ASSERT_EQ(out.GetAlphaAt(x, y), image.GetAlphaAt(sx, sy));
        ASSERT_EQ(out.GetSelectionValueAt(x, y), image.GetSelectionValueAt(sx, sy));
      } else {
        ASSERT_TRUE(SameColor(c, canvas)) << x << "," << y;
        ASSERT_EQ(out.GetAlphaAt(x, y), 40);
        ASSERT_EQ(out.GetSelectionValueAt(x, y), 0);
      }
    }
  }
  RECT box;
  out.GetSelectionBox(box);
  // The selection box moves by the left margin (2) and the bottom margin (4), because y counts up
  // from the first stored row.
  EXPECT_EQ(box.left, oldBox.left + 2);
  EXPECT_EQ(box.right, oldBox.right + 2);
  EXPECT_EQ(box.top, oldBox.top + 4);
  EXPECT_EQ(box.bottom, oldBox.bottom + 4);
}

TEST(GeomCanvas, PaletteImagesTakeNearestIndex) {
  // For 1-, 4- and 8-bit palettes, the margin pixels must take the nearest palette entry to white.
  // The test expects that to be the last index: 1, 15 or 255.
  for (DWORD bpp : {1u, 4u, 8u}) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 5, 3, bpp);
    // Left 3, top 2, right 1, bottom 1 turn 5 x 3 into 9 x 6, with the picture at x + 3, y + 1.
    ASSERT_TRUE(image.ExtendCanvas(3, 2, 1, 1, RgbQuad(255, 255, 255)));
    ASSERT_EQ(image.GetWidth(), 9);
    ASSERT_EQ(image.GetHeight(), 6);
    const BYTE white = static_cast<BYTE>((1 << bpp) - 1);
    EXPECT_EQ(image.GetPixelIndex(0, 0), white);
    EXPECT_EQ(image.GetPixelIndex(8, 5), white);
    // Pixel (2,1) is in the left margin, right next to the picture's first column.
    EXPECT_EQ(image.GetPixelIndex(2, 1), white);
    CxRaster original;
    MakePatterned(original, 5, 3, bpp);
    for (LONG y = 0; y < 3; ++y) {
      for (LONG x = 0; x < 5; ++x) ASSERT_EQ(image.GetPixelIndex(x + 3, y + 1), original.GetPixelIndex(x, y));
    }
  }
}

TEST(GeomCanvas, SubBytePicturesLandAtEveryBitOffset) {
  // Margins and widths that put the picture's first and last pixels at every position
  // inside a byte, so rows moved a byte at a time are checked pixel by pixel.
  for (DWORD bpp : {1u, 4u}) {
    for (LONG width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 33}) {
      for (LONG left = 0; left < 10; ++left) {
        SCOPED_TRACE(testing::Message() << bpp << " bit, width " << width << ", left " << left);
        CxRaster image;
        MakePatterned(image, width, 2, bpp);
        CxRaster original(image, true, true, true);
        // The right margin cycles through 0 to 4 as left changes, so both the start and the end of
        // each row vary.
        const LONG right = (left * 3) % 5;
        ASSERT_TRUE(image.ExtendCanvas(left, 1, right, 1, RgbQuad(255, 255, 255)));
        const BYTE white = static_cast<BYTE>((1 << bpp) - 1);
        for (LONG y = 0; y < image.GetHeight(); ++y) {
          for (LONG x = 0; x < image.GetWidth(); ++x) {
            // The picture occupies the two rows above the one-row bottom margin, starting at
            // column left.
            const bool picture = y >= 1 && y < 3 && x >= left && x < left + width;
            ASSERT_EQ(image.GetPixelIndex(x, y), picture ? original.GetPixelIndex(x - left, y - 1) : white)
                << "at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(GeomCanvas, CenteredPutsOddExtraRightAndBelow) {
  CxRaster image;
  MakeRgbImage(image, 3, 3, Pattern);
  const RGBQUAD black{0, 0, 0, 0};
  // Growing 3 x 3 to 6 x 6 adds 3 to each axis, split as 1 before and 2 after.
  ASSERT_TRUE(image.ExtendCanvasCentered(6, 6, black));
  ASSERT_EQ(image.GetWidth(), 6);
  // 1 column left, 2 right; 1 row above (top stored rows), 2 below (first stored rows).
  EXPECT_TRUE(SameColor(image.GetPixelColor(1, 2), Pattern(0, 0)));
  EXPECT_TRUE(SameColor(image.GetPixelColor(3, 4), Pattern(2, 2)));
  EXPECT_TRUE(SameColor(image.GetPixelColor(4, 4), black));
  EXPECT_TRUE(SameColor(image.GetPixelColor(1, 5), black));
  EXPECT_TRUE(SameColor(image.GetPixelColor(1, 1), black));
  EXPECT_FALSE(image.ExtendCanvasCentered(5, 8, black));
}

TEST(GeomCanvas, RefusesNegativeAndOversizedMargins) {
  CxRaster image;
  MakeRgbImage(image, 3, 2, Pattern);
  const CxRaster original(image);
  const RGBQUAD c{};
  // Refused: a negative margin, margins whose sum overflows 32 bits, and margins that make a block
  // too large. After all the refusals the image must be unchanged.
  EXPECT_FALSE(image.ExtendCanvas(-1, 0, 0, 0, c));
  EXPECT_FALSE(image.ExtendCanvas(0, INT32_MAX, 0, INT32_MAX, c));
  EXPECT_FALSE(image.ExtendCanvas(INT32_MAX - 1, 0, 0, 0, c));
  EXPECT_FALSE(image.ExtendCanvas(60000, 60000, 60000, 60000, c));  // block above what the container takes
  EXPECT_EQ(ImageDifference(image, original), "");
  CxRaster empty;
  // An image with no pixels cannot be extended.
  EXPECT_FALSE(empty.ExtendCanvas(1, 1, 1, 1, c));
}

TEST(GeomCanvas, CropRectangleForwards) {
  CxRaster image;
  MakeRgbImage(image, 30, 10, Pattern);
  CxRaster a;
  CxRaster b;
  // The RECT fields are left, top, right, bottom. Here left > right and top > bottom, yet the crop
  // must match the one from 10,0 to 20,5, which is 10 pixels wide.
  ASSERT_TRUE(image.Crop(RECT{20, 5, 10, 0}, &a));
  ASSERT_TRUE(image.Crop(10, 0, 20, 5, &b));
  EXPECT_EQ(ImageDifference(a, b), "");
  EXPECT_EQ(a.GetWidth(), 10);
}
