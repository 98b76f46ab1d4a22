// Flips, mirrors, quarter and half turns, and the EXIF turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/imagecodecs/GeomFixtures.h"

namespace {

// Sizes crossing the 64-pixel tiles of the turns, all odd.
struct Shape { LONG width, height; };
// 67 and 129 exceed 64 and 128, so the turns must handle a partial last tile along each axis. 1 x
// 1 is the smallest non-empty image.
const Shape kShapes[] = {{1, 1}, {5, 3}, {3, 7}, {67, 13}, {9, 129}};
// Covers two layouts that pack several pixels into a byte, one palette index per byte, and packed
// 24-bit colour.
const DWORD kDepths[] = {1, 4, 8, 24};

RECT BoxOf(const CxRaster& image) {
  RECT box;
  image.GetSelectionBox(box);
  return box;
}

void ExpectSameBox(const RECT& a, const RECT& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

}  // namespace

// Flipping and mirroring undo themselves. Applying each twice must restore pixels, planes and the
// selection box exactly, at every depth and shape.
TEST(GeomFlips, TwiceIsIdentityAtEveryDepth) {
  for (DWORD bpp : kDepths) {
    for (const Shape& s : kShapes) {
      SCOPED_TRACE(std::to_string(bpp) + " bpp " + std::to_string(s.width) + "x" + std::to_string(s.height));
      CxRaster image;
      MakePatterned(image, s.width, s.height, bpp);
      AddPlanes(image);
      const CxRaster original(image);
      ASSERT_TRUE(image.FlipVertical(true, true));
      ASSERT_TRUE(image.FlipVertical(true, true));
      // An empty difference string is the test's sign of equal images.
      EXPECT_EQ(ImageDifference(image, original), "");
      ASSERT_TRUE(image.MirrorHorizontal(true, true));
      ASSERT_TRUE(image.MirrorHorizontal(true, true));
      EXPECT_EQ(ImageDifference(image, original), "");
      ExpectSameBox(BoxOf(image), BoxOf(original));
    }
  }
}

// On a 7 x 3 image a vertical flip sends row y to row 2 - y, and a mirror sends column x to column
// 6 - x. For example, (0, 0) lands at (0, 2) after the flip and at (6, 0) after the mirror. Alpha
// and selection values must move with the colours.
TEST(GeomFlips, PixelsAndPlanesMove) {
  for (DWORD bpp : kDepths) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 7, 3, bpp);
    AddPlanes(image);
    CxRaster flipped(image);
    ASSERT_TRUE(flipped.FlipVertical(true, true));
    CxRaster mirrored(image);
    ASSERT_TRUE(mirrored.MirrorHorizontal(true, true));
    for (LONG y = 0; y < 3; ++y) {
      for (LONG x = 0; x < 7; ++x) {
        EXPECT_TRUE(SameColor(flipped.GetPixelColor(x, 2 - y), image.GetPixelColor(x, y)));
        EXPECT_TRUE(SameColor(mirrored.GetPixelColor(6 - x, y), image.GetPixelColor(x, y)));
        EXPECT_EQ(flipped.GetAlphaAt(x, 2 - y), image.GetAlphaAt(x, y));
        EXPECT_EQ(mirrored.GetAlphaAt(6 - x, y), image.GetAlphaAt(x, y));
        EXPECT_EQ(mirrored.GetSelectionValueAt(6 - x, y), image.GetSelectionValueAt(x, y));
      }
    }
    // A box recomputed from the mirrored selection must equal the box the mirror left behind, so
    // the mirror has to keep the box in step with the moved selection.
    CxRaster expected(mirrored);
    expected.UpdateSelectionBox();
    ExpectSameBox(BoxOf(mirrored), BoxOf(expected));
    // Planes stay when not asked to move.
    CxRaster still(image);
    // With both flags false, the alpha plane must stay where it was while the colours flip.
    ASSERT_TRUE(still.FlipVertical(false, false));
    EXPECT_EQ(still.GetAlphaAt(1, 0), image.GetAlphaAt(1, 0));
  }
}

// A single row is its own vertical flip. With three rows, the middle row has no partner and stays
// put while rows 0 and 2 swap.
TEST(GeomFlips, OneRowUnchangedThreeRowsKeepMiddle) {
  CxRaster row;
  MakeRgbImage(row, 4, 1, Pattern);
  const CxRaster rowCopy(row);
  EXPECT_TRUE(row.FlipVertical(true, true));
  EXPECT_EQ(ImageDifference(row, rowCopy), "");
  CxRaster three;
  MakeRgbImage(three, 4, 3, Pattern);
  EXPECT_TRUE(three.FlipVertical(true, true));
  EXPECT_TRUE(SameColor(three.GetPixelColor(2, 1), Pattern(2, 1)));
  EXPECT_TRUE(SameColor(three.GetPixelColor(2, 0), Pattern(2, 2)));
}

// Four quarter turns in either direction, or one turn each way, must give back the original and
// its selection box. Two half turns restore the pixels but not the selection.
TEST(GeomTurns, FourQuarterTurnsAreIdentity) {
  for (DWORD bpp : kDepths) {
    for (const Shape& s : kShapes) {
      SCOPED_TRACE(std::to_string(bpp) + " bpp " + std::to_string(s.width) + "x" + std::to_string(s.height));
      CxRaster image;
      MakePatterned(image, s.width, s.height, bpp);
      AddPlanes(image);
      const CxRaster original(image);
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(image.RotateClockwise90());
      EXPECT_EQ(ImageDifference(image, original), "");
      ExpectSameBox(BoxOf(image), BoxOf(original));
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(image.RotateCounterclockwise90());
      EXPECT_EQ(ImageDifference(image, original), "");
      ASSERT_TRUE(image.RotateClockwise90());
      ASSERT_TRUE(image.RotateCounterclockwise90());
      EXPECT_EQ(ImageDifference(image, original), "");
      ASSERT_TRUE(image.RotateHalfTurn());
      ASSERT_TRUE(image.RotateHalfTurn());
      // Half turns leave the selection behind.
      EXPECT_FALSE(image.HasSelection());
      EXPECT_EQ(ImageDifference(image, CxRaster(original, true, false, true)), "");
    }
  }
}

// Turning into a separate destination leaves the 67 x 5 source in place, so each result can be
// checked against it. Clockwise takes (x, y) from (66 - y, x), so cw (0, 0) comes from source (66,
// 0). Counterclockwise takes it from (y, 4 - x). The half turn sends (x, y) to (66 - x, 4 - y).
TEST(GeomTurns, MappingPlanesAndSelectionBox) {
  for (DWORD bpp : kDepths) {
    SCOPED_TRACE(bpp);
    CxRaster image;
    MakePatterned(image, 67, 5, bpp);
    AddPlanes(image);
    CxRaster cw;
    ASSERT_TRUE(image.RotateClockwise90(&cw));
    CxRaster ccw;
    ASSERT_TRUE(image.RotateCounterclockwise90(&ccw));
    CxRaster half;
    ASSERT_TRUE(image.RotateHalfTurn(&half));
    ASSERT_EQ(cw.GetWidth(), 5);
    ASSERT_EQ(cw.GetHeight(), 67);
    EXPECT_EQ(image.GetWidth(), 67);  // a destination leaves this image alone
    for (LONG y = 0; y < 67; ++y) {
      for (LONG x = 0; x < 5; ++x) {
        ASSERT_TRUE(SameColor(cw.GetPixelColor(x, y), image.GetPixelColor(66 - y, x)));
        ASSERT_EQ(cw.GetAlphaAt(x, y), image.GetAlphaAt(66 - y, x));
        ASSERT_EQ(cw.GetSelectionValueAt(x, y), image.GetSelectionValueAt(66 - y, x));
        ASSERT_TRUE(SameColor(ccw.GetPixelColor(x, y), image.GetPixelColor(y, 4 - x)));
        ASSERT_EQ(ccw.GetAlphaAt(x, y), image.GetAlphaAt(y, 4 - x));
      }
    }
    for (LONG y = 0; y < 5; ++y) {
      for (LONG x = 0; x < 67; ++x) {
        ASSERT_TRUE(SameColor(half.GetPixelColor(66 - x, 4 - y), image.GetPixelColor(x, y)));
        ASSERT_EQ(half.GetAlphaAt(66 - x, 4 - y), image.GetAlphaAt(x, y));
      }
    }
    EXPECT_FALSE(half.HasSelection());
    // Only the quarter turns keep a selection. Each turned box must match one recomputed from the
    // turned selection plane.
    for (CxRaster* turned : {&cw, &ccw}) {
      CxRaster recomputed(*turned);
      recomputed.UpdateSelectionBox();
      ExpectSameBox(BoxOf(*turned), BoxOf(recomputed));
    }
    // The palette goes with the pixels.
    if (bpp < 24) {
      // For 1, 4 and 8 bits, the clockwise result must carry a byte-for-byte copy of the source
      // palette.
      EXPECT_EQ(std::memcmp(cw.GetPalette(), image.GetPalette(), image.GetPaletteSize()), 0);
    }
  }
}

// EXIF orientations must match the lossless turns: code 6 gives the clockwise quarter turn and 3
// the half turn.
TEST(GeomTurns, ExifOrientation) {
  CxRaster image;
  MakeRgbImage(image, 5, 3, Pattern);
  CxRaster cw;
  image.RotateClockwise90(&cw);
  CxRaster half;
  image.RotateHalfTurn(&half);

  CxRaster a(image);
  EXPECT_TRUE(a.RotateByExifOrientation(6));
  EXPECT_EQ(ImageDifference(a, cw), "");
  CxRaster b(image);
  EXPECT_TRUE(b.RotateByExifOrientation(3));
  EXPECT_EQ(ImageDifference(b, half), "");
  // Code 1, the mirrored codes 2, 4 and 7, and 9 (outside the EXIF range 1 to 8) are all accepted
  // without changing the image.
  for (LONG mirrored : {1, 2, 4, 7, 9}) {
    CxRaster c(image);
    EXPECT_TRUE(c.RotateByExifOrientation(mirrored));
    EXPECT_EQ(ImageDifference(c, image), "");
  }
  // 0 takes the stored orientation (8: counterclockwise) and leaves 1 behind, so a second
  // call changes nothing.
  CxRaster d(image);
  const int32_t eight = 8;
  // The orientation is written straight into the info's EXIF bytes. const_cast is needed because
  // GetInfo exposes them through a const view.
  std::memcpy(const_cast<BYTE*>(d.GetInfo().exif) + 108, &eight, sizeof(eight));
  EXPECT_TRUE(d.RotateByExifOrientation(0));
  // A counterclockwise turn makes the 5 x 3 image 3 wide. The second call keeps width 3 because no
  // turn is left to apply.
  EXPECT_EQ(d.GetWidth(), 3);
  EXPECT_TRUE(d.RotateByExifOrientation(0));
  EXPECT_EQ(d.GetWidth(), 3);
}

// At 1 and 4 bits, mirroring must reverse each row's indices, and a half turn must reverse both
// rows and columns. The padding bits in a row's last byte must never shift real pixels.
TEST(GeomTurns, SubByteRowsReverseAtEveryWidth) {
  // Widths that leave every possible number of unused bits in a row's last byte.
  for (DWORD bpp : {1u, 4u}) {
    for (LONG width = 1; width <= 17; ++width) {
      SCOPED_TRACE(testing::Message() << bpp << " bit, width " << width);
      CxRaster original;
      MakePatterned(original, width, 3, bpp);
      CxRaster mirrored(original, true, true, true);
      ASSERT_TRUE(mirrored.MirrorHorizontal(true, true));
      CxRaster turned;
      ASSERT_TRUE(original.RotateHalfTurn(&turned));
      for (LONG y = 0; y < 3; ++y) {
        for (LONG x = 0; x < width; ++x) {
          ASSERT_EQ(mirrored.GetPixelIndex(x, y), original.GetPixelIndex(width - 1 - x, y)) << x << "," << y;
          ASSERT_EQ(turned.GetPixelIndex(x, y), original.GetPixelIndex(width - 1 - x, 2 - y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(GeomTurns, EmptyImagesRefusedWithAReason) {
  struct Case {
    const char* name;
    bool (*run)(CxRaster&);
  };
  const Case cases[] = {
      {"flip", [](CxRaster& i) { return i.FlipVertical(true, true); }},
      {"mirror", [](CxRaster& i) { return i.MirrorHorizontal(true, true); }},
      {"clockwise", [](CxRaster& i) { return i.RotateClockwise90(); }},
      {"counterclockwise", [](CxRaster& i) { return i.RotateCounterclockwise90(); }},
      {"half turn", [](CxRaster& i) { return i.RotateHalfTurn(); }},
  };
  // Each operation on an image without pixels must return false and leave a non-empty error text.
  // The captureless lambdas above convert to Case's plain function pointers.
  for (const Case& c : cases) {
    CxRaster empty;
    EXPECT_FALSE(c.run(empty)) << c.name;
    EXPECT_STRNE(empty.GetLastErrorText(), "") << c.name;
  }
}
