// Selection plane, alpha plane and layers of CxRaster.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/GdiRegion.h"
#include "tests/imagecore/RasterTestUtil.h"

namespace {

// Compares the selection box field by field. In these tests top is one past the highest selected
// row and bottom is the lowest row, so top is greater than bottom; right is one past the rightmost
// column.
void ExpectBox(const CxRaster& image, LONG left, LONG top, LONG right, LONG bottom) {
  RECT box;
  image.GetSelectionBox(box);
  EXPECT_EQ(box.left, left);
  EXPECT_EQ(box.top, top);
  EXPECT_EQ(box.right, right);
  EXPECT_EQ(box.bottom, bottom);
}

// Without a plane, every in-range pixel counts as selected and there is no pointer to hand out. A
// newly created plane starts all zero, and its box is the inverted empty box.
TEST(CxRasterSelection, FreshPlaneSelectsNothingAndNoPlaneSelectsAll) {
  CxRaster image(6, 4, 8, 0);
  EXPECT_TRUE(image.IsSelectedAt(5, 3));
  EXPECT_TRUE(image.IsSelectedAtFast(0, 0));
  // x equals the width of 6, so the point is outside the image and is not selected even without a
  // plane.
  EXPECT_FALSE(image.IsSelectedAt(6, 0));
  EXPECT_EQ(image.SelectionPointerAt(0, 0), nullptr);
  ASSERT_TRUE(image.CreateSelectionPlane());
  EXPECT_FALSE(image.IsSelectedAt(5, 3));
  EXPECT_EQ(CountSelected(image), 0u);
  // The empty box has left at the width, right at 0, top at 0 and bottom at the height, so it
  // encloses no pixel.
  ExpectBox(image, 6, 0, 0, 4);
  // The value 3 is stored as the selection level, and the other selection getters read it back.
  image.SetSelectedAt(1, 2, 3);
  image.SetSelectedAt(9, 9, 3);  // outside: ignored
  EXPECT_EQ(image.SelectionValueAtFast(1, 2), 3);
  EXPECT_EQ(*image.SelectionPointerAt(1, 2), 3);
  ExpectBox(image, 6, 0, 0, 4);  // SetSelectedAt leaves the box alone
  image.UpdateSelectionBox();
  // Worked example: the single pixel (1,2) gives left 1, right 1+1=2, bottom 2 and top 2+1=3.
  ExpectBox(image, 1, 3, 2, 2);
}

// Fill and invert both refuse when there is no plane. Unlike SetSelectedAt, they also refresh the
// box, which the checks after each call show.
TEST(CxRasterSelection, FillAndInvert) {
  CxRaster image(5, 3, 24, 0);
  EXPECT_FALSE(image.FillSelectionPlane(1));
  EXPECT_FALSE(image.InvertSelectionPlane());
  ASSERT_TRUE(image.CreateSelectionPlane());
  ASSERT_TRUE(image.InvertSelectionPlane());
  // Inverting an all-zero 5x3 plane selects all 5*3 = 15 pixels.
  EXPECT_EQ(CountSelected(image), 15u);
  ExpectBox(image, 0, 3, 5, 0);
  // Filling with 0 clears the selection and returns the box to the empty form (width, 0, 0,
  // height).
  ASSERT_TRUE(image.FillSelectionPlane(0));
  ExpectBox(image, 5, 0, 0, 3);
  ASSERT_TRUE(image.FillSelectionPlane(7));
  EXPECT_EQ(image.GetSelectionValueAt(4, 2), 7);
  ExpectBox(image, 0, 3, 5, 0);
  // After the plane is deleted, HasSelection reports false again.
  EXPECT_TRUE(image.DeleteSelectionPlane());
  EXPECT_FALSE(image.HasSelection());
}

// The corners are given in reverse order, and both corners are inclusive. Pixels 2..5 on each axis
// give 4*4 = 16 pixels.
TEST(CxRasterSelection, RectangleOrdersCorners) {
  CxRaster image(10, 10, 8, 0);
  // This call has no plane yet, so it creates one before drawing.
  ASSERT_TRUE(image.SelectionAddRect(5, 5, 2, 2, 255));
  EXPECT_EQ(CountSelected(image), 16u);
  EXPECT_TRUE(image.IsSelectedAt(2, 2));
  EXPECT_TRUE(image.IsSelectedAt(5, 5));
  EXPECT_FALSE(image.IsSelectedAt(6, 5));
  ExpectBox(image, 2, 6, 6, 2);
  // Clamped to the 10x10 image, x -5..3 becomes 0..3 and y 8..20 becomes 8..9. The box grows to
  // the union: left 0, top 10, with right 6 and bottom 2 unchanged.
  ASSERT_TRUE(image.SelectionAddRect(-5, 8, 3, 20, 9));  // clamped
  EXPECT_TRUE(image.IsSelectedAt(0, 9));
  ExpectBox(image, 0, 10, 6, 2);
}

// Each shape lies wholly outside the image or is degenerate, so the call returns false and no
// plane is left behind. A point at x = -1 splits sub-polygons; the later polygon tests use both
// {-1,-1} and {-1,0}.
TEST(CxRasterSelection, ShapesOutsideTheImageCreateNoPlane) {
  // Each add is a capture-less lambda converted to a plain function pointer. The name is streamed
  // into failure messages so the failing case can be identified.
  struct Case {
    const char* name;
    bool (*add)(CxRaster&);
  };
  const Case cases[] = {
      {"rect", [](CxRaster& i) { return i.SelectionAddRect(20, 20, 30, 30, 1); }},
      {"rect-left", [](CxRaster& i) { return i.SelectionAddRect(-9, 0, -1, 3, 1); }},
      {"ellipse-flat", [](CxRaster& i) { return i.SelectionAddEllipse(3, 1, 3, 8, 1); }},
      {"ellipse-out", [](CxRaster& i) { return i.SelectionAddEllipse(40, 40, 50, 50, 1); }},
      {"pixel", [](CxRaster& i) { return i.SelectionAddPixel(10, 0, 1); }},
      {"polygon-out", [](CxRaster& i) {
         const POINT p[3] = {{20, 20}, {30, 20}, {25, 30}};
         return i.SelectionAddPolygon(p, 3, 1);
       }},
      {"polygon-short", [](CxRaster& i) {
         const POINT p[2] = {{1, 1}, {5, 5}};
         return i.SelectionAddPolygon(p, 2, 1);
       }},
      {"polygon-separators", [](CxRaster& i) {
         const POINT p[3] = {{-1, 0}, {-1, 0}, {-1, 0}};
         return i.SelectionAddPolygon(p, 3, 1);
       }},
  };
  // Each case gets a fresh image, so a plane created by one case cannot mask a refusal in another.
  for (const Case& c : cases) {
    CxRaster image(10, 10, 8, 0);
    EXPECT_FALSE(c.add(image)) << c.name;
    EXPECT_FALSE(image.HasSelection()) << c.name;
  }
  // An image built from 0 alone has no pixels, so both colour selection and plane creation are
  // refused.
  CxRaster empty(0);
  EXPECT_FALSE(empty.SelectionAddColor(Quad(0, 0, 0), 1));
  EXPECT_FALSE(empty.CreateSelectionPlane());
}

// The bounding corners 0..20 are inclusive, which gives radius 10 around the centre (10,10).
TEST(CxRasterSelection, Ellipse) {
  CxRaster image(21, 21, 8, 0);
  ASSERT_TRUE(image.SelectionAddEllipse(0, 0, 20, 20, 255));
  EXPECT_TRUE(image.IsSelectedAt(10, 10));
  EXPECT_TRUE(image.IsSelectedAt(10, 1));
  // The corners of the bounding square lie outside the ellipse.
  EXPECT_FALSE(image.IsSelectedAt(0, 0));
  EXPECT_FALSE(image.IsSelectedAt(20, 20));
  const size_t n = CountSelected(image);
  // Close to pi * 10 * 10 = 314.
  EXPECT_GT(n, 280u);
  EXPECT_LT(n, 340u);
  // Mirror symmetric about the centre column.
  for (LONG y = 0; y < 21; ++y)
    for (LONG x = 0; x < 10; ++x) EXPECT_EQ(image.IsSelectedAt(x, y), image.IsSelectedAt(20 - x, y)) << x << "," << y;
  // The box covers the full 21x21 image, because the ellipse touches all four sides.
  ExpectBox(image, 0, 21, 21, 0);
}

// The inner square lies wholly inside the outer one and does not cut a hole. Sub-polygons add to
// the selection, so every pixel in 2..15 on both axes stays selected.
TEST(CxRasterSelection, PolygonSquareWithInnerSquare) {
  CxRaster image(20, 20, 8, 0);
  const POINT p[] = {{2, 2}, {15, 2}, {15, 15}, {2, 15}, {-1, -1}, {6, 6}, {10, 6}, {10, 10}, {6, 10}};
  ASSERT_TRUE(image.SelectionAddPolygon(p, 9, 200));
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x <= 15 && y >= 2 && y <= 15;
      ASSERT_EQ(image.IsSelectedAt(x, y), inside) << x << "," << y;
    }
  // The box is left 2, right 15+1=16, bottom 2, top 15+1=16.
  ExpectBox(image, 2, 16, 16, 2);
}

TEST(CxRasterSelection, PolygonTriangleAndDegenerateParts) {
  CxRaster image(12, 12, 8, 0);
  // A triangle with a vertical and a horizontal edge, followed by empty sub-polygons and
  // a single-point polygon.
  const POINT p[] = {{1, 1}, {10, 1}, {1, 10}, {-1, 0}, {-1, 0}, {11, 11}, {-1, 0}};
  ASSERT_TRUE(image.SelectionAddPolygon(p, 7, 1));
  // All three vertices are selected, so pixels on the boundary count as inside.
  EXPECT_TRUE(image.IsSelectedAt(1, 1));
  EXPECT_TRUE(image.IsSelectedAt(3, 3));
  EXPECT_TRUE(image.IsSelectedAt(1, 10));
  EXPECT_TRUE(image.IsSelectedAt(10, 1));
  // (9,9) lies beyond the hypotenuse from (10,1) to (1,10), because 9+9 = 18 is more than 11.
  EXPECT_FALSE(image.IsSelectedAt(9, 9));
  EXPECT_FALSE(image.IsSelectedAt(0, 0));
  EXPECT_TRUE(image.IsSelectedAt(11, 11));  // the lone point is drawn
}

// Each 10-pixel period is filled from y 0 to the bottom in its first 5 columns, and only above y 5
// in the other 5. The loop stops at x = 280, because 290+10 is not below 300.
TEST(CxRasterSelection, PolygonLargeConcaveShape) {
  // A comb: many narrow teeth give a long flood front.
  const LONG size = 300;
  CxRaster image(size, size, 8, 0);
  std::vector<POINT> p;
  p.push_back({0, 0});
  for (LONG x = 0; x + 10 < size; x += 10) {
    p.push_back({x, size - 1});
    p.push_back({x + 5, size - 1});
    p.push_back({x + 5, 5});
    p.push_back({x + 10, 5});
  }
  p.push_back({size - 1, 0});
  ASSERT_TRUE(image.SelectionAddPolygon(p.data(), static_cast<LONG>(p.size()), 1));
  // Point (2,200) is inside a tooth, (8,200) is in the gap between two teeth, and (8,2) is in the
  // spine above y 5.
  EXPECT_TRUE(image.IsSelectedAt(2, 200));
  EXPECT_FALSE(image.IsSelectedAt(8, 200));
  EXPECT_TRUE(image.IsSelectedAt(8, 2));
}

// The square covers the whole image, so all 10*10 = 100 pixels are selected and the box is the
// full image.
TEST(CxRasterSelection, PolygonPointsOutsideAreClipped) {
  CxRaster image(10, 10, 8, 0);
  const POINT p[] = {{-5, -5}, {20, -5}, {20, 20}, {-5, 20}};
  ASSERT_TRUE(image.SelectionAddPolygon(p, 4, 1));
  EXPECT_EQ(CountSelected(image), 100u);
  ExpectBox(image, 0, 10, 10, 0);
}

// The search colour has a different fourth byte (99), yet both painted pixels match. The box runs
// from (1,0) to (3,2), which gives left 1, right 4, bottom 0, top 3.
TEST(CxRasterSelection, ByColour) {
  CxRaster image(4, 3, 24, 0);
  image.SetPixelColor(1, 0, Quad(1, 2, 3));
  image.SetPixelColor(3, 2, Quad(1, 2, 3));
  ASSERT_TRUE(image.SelectionAddColor(Quad(1, 2, 3, 99), 5));
  EXPECT_EQ(CountSelected(image), 2u);
  ExpectBox(image, 1, 3, 4, 0);
}

// An 8-bit grey image of equal size is copied value by value into the selection plane, and the box
// is updated to cover pixel (2,1).
TEST(CxRasterSelection, SetFromGreyNeedsEightBits) {
  CxRaster image(4, 2, 24, 0);
  CxRaster gray(4, 2, 8, 0);
  gray.SetGrayPalette();
  gray.SetPixelIndex(2, 1, 77);
  ASSERT_TRUE(image.SelectionSet(gray));
  EXPECT_EQ(image.GetSelectionValueAt(2, 1), 77);
  ExpectBox(image, 2, 2, 3, 1);

  // A 4-bit palette whose entries are (i, i, i) passes the grey test but holds half a
  // byte per pixel; copying width bytes per row would read past its rows.
  CxRaster nibbles(4, 2, 4, 0);
  for (DWORD i = 0; i < 16; ++i) nibbles.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
  ASSERT_TRUE(nibbles.IsGrayScale());
  // wrongSize is one column wider than the target.
  CxRaster wrongSize(5, 2, 8, 0);
  wrongSize.SetGrayPalette();
  // colour keeps its initial 8-bit palette, which the test expects to fail the grey check.
  CxRaster colour(4, 2, 8, 0);
  // Each refusal sets the same error text and leaves no plane.
  for (const CxRaster* bad : {&nibbles, &wrongSize, &colour}) {
    CxRaster target(4, 2, 24, 0);
    EXPECT_FALSE(target.SelectionSet(*bad));
    EXPECT_STREQ(target.GetLastErrorText(), "CxRaster::SelectionSet: wrong width or height, or image is not gray scale");
    EXPECT_FALSE(target.HasSelection());
  }
}

// SelectionPlaneToGray refuses when there is no plane or the target is null. On success it writes
// an 8-bit grey image holding the selection values as indices.
TEST(CxRasterSelection, ToGreyImageAndCopy) {
  CxRaster image(3, 2, 24, 0);
  CxRaster gray(0);
  EXPECT_FALSE(image.SelectionPlaneToGray(&gray));
  // SelectionAddPixel creates the plane on demand.
  ASSERT_TRUE(image.SelectionAddPixel(2, 1, 44));
  EXPECT_FALSE(image.SelectionPlaneToGray(nullptr));
  ASSERT_TRUE(image.SelectionPlaneToGray(&gray));
  EXPECT_EQ(gray.GetBpp(), 8);
  EXPECT_TRUE(gray.IsGrayScale());
  EXPECT_EQ(gray.GetPixelIndex(2, 1), 44);

  CxRaster other(3, 2, 8, 0);
  // Copying between images of equal size works across bit depths, here from 24 to 8 bits, and the
  // copy's box is recomputed.
  ASSERT_TRUE(other.CopySelectionPlane(image));
  EXPECT_EQ(other.GetSelectionValueAt(2, 1), 44);
  ExpectBox(other, 2, 2, 3, 1);
  CxRaster smaller(2, 2, 8, 0);
  // A size mismatch is refused in both directions.
  EXPECT_FALSE(smaller.CopySelectionPlane(image));
  EXPECT_FALSE(image.CopySelectionPlane(smaller));
}

TEST(CxRasterSelection, FlipAndMirrorMoveTheBox) {
  CxRaster image(10, 8, 8, 0);
  // Both operations refuse while no plane exists.
  EXPECT_FALSE(image.FlipSelectionPlane());
  EXPECT_FALSE(image.MirrorSelectionPlane());
  // The rectangle covers x 1..3 and y 1..2.
  ASSERT_TRUE(image.SelectionAddRect(1, 1, 3, 2, 9));  // box 1, 3, 4, 1
  // Flipping maps y to 7-y in the 8-row image, so rows 1..2 become rows 5..6: bottom 5, top 7.
  ASSERT_TRUE(image.FlipSelectionPlane());
  ExpectBox(image, 1, 7, 4, 5);
  EXPECT_TRUE(image.IsSelectedAt(1, 6));
  EXPECT_FALSE(image.IsSelectedAt(1, 1));
  // Mirroring maps x to 9-x in the 10-column image, so columns 1..3 become 6..8: left 6, right 9.
  ASSERT_TRUE(image.MirrorSelectionPlane());
  ExpectBox(image, 6, 7, 9, 5);
  EXPECT_TRUE(image.IsSelectedAt(8, 5));
  RECT box;
  image.GetSelectionBox(box);
  // Recomputing the box must give the same result, which shows that flip and mirror move the box
  // correctly.
  image.UpdateSelectionBox();
  ExpectBox(image, box.left, box.top, box.right, box.bottom);
}

TEST(CxRasterSelection, ToRegionUnitesRuns) {
  // The live region count is recorded before the test and compared at the end, to detect regions
  // that SelectionToRegion creates and fails to delete.
  const size_t before = GdiRegionCount();
  CxRaster image(8, 3, 8, 0);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // With no plane, the conversion is refused even though the region handle is valid.
  EXPECT_FALSE(image.SelectionToRegion(region));
  // The corners are inclusive, so a rectangle with equal y values selects one row (x 1..2 here).
  ASSERT_TRUE(image.SelectionAddRect(1, 0, 2, 0, 1));
  ASSERT_TRUE(image.SelectionAddRect(5, 0, 6, 0, 1));
  ASSERT_TRUE(image.SelectionAddPixel(7, 2, 1));
  // A null region handle is refused.
  EXPECT_FALSE(image.SelectionToRegion(nullptr));
  ASSERT_TRUE(image.SelectionToRegion(region));
  std::vector<RECT> rects;
  ASSERT_TRUE(GetRegionRects(region, rects));
  ASSERT_EQ(rects.size(), 3u);
  // Each horizontal run becomes its own rectangle, with right exclusive: x 1..2 gives [1,3), and
  // row 2 gives top 2, bottom 3.
  EXPECT_EQ(rects[0].left, 1);
  EXPECT_EQ(rects[0].right, 3);
  EXPECT_EQ(rects[1].left, 5);
  EXPECT_EQ(rects[2].top, 2);
  EXPECT_EQ(rects[2].bottom, 3);
  EXPECT_TRUE(PtInRegion(region, 7, 2));
  EXPECT_FALSE(PtInRegion(region, 3, 0));
  EXPECT_TRUE(DeleteObject(region));
  EXPECT_EQ(GdiRegionCount(), before);  // every run region was deleted
}

// With no plane, reads give 0. A new plane starts fully opaque at 255, and calling create again
// keeps the values already stored.
TEST(CxRasterAlpha, CreateKeepsExistingValues) {
  CxRaster image(3, 3, 24, 0);
  EXPECT_EQ(image.GetAlphaAt(0, 0), 0);
  ASSERT_TRUE(image.CreateAlphaPlane());
  EXPECT_EQ(image.GetAlphaAt(2, 2), 255);
  image.SetAlphaAt(1, 1, 5);
  image.SetAlphaAt(3, 1, 5);  // outside: ignored
  ASSERT_TRUE(image.CreateAlphaPlane());
  EXPECT_EQ(image.GetAlphaAtFast(1, 1), 5);
  // Reads outside the image give 0, and out-of-range pointers are null.
  EXPECT_EQ(image.GetAlphaAt(-1, 1), 0);
  EXPECT_EQ(image.AlphaPointerAt(3, 0), nullptr);
  image.InvertAlphaPlane();
  // Inversion stores 255 - value, so 5 becomes 250.
  EXPECT_EQ(image.GetAlphaAt(1, 1), 250);
  image.ClearAlphaPlane();
  EXPECT_EQ(*image.AlphaPointerAt(1, 1), 0);
  image.FillAlphaPlane(8);
  EXPECT_EQ(image.GetAlphaAt(2, 0), 8);
  image.DeleteAlphaPlane();
  EXPECT_FALSE(image.HasAlphaPlane());
  CxRaster empty(0);
  // An image with no pixels cannot get an alpha plane.
  EXPECT_FALSE(empty.CreateAlphaPlane());
}

// The same 8-bit grey rule as SelectionSet applies. AlphaPlaneToGray writes the plane back out as
// a grey image.
TEST(CxRasterAlpha, FromGreyNeedsEightBits) {
  CxRaster image(4, 2, 24, 0);
  CxRaster gray(4, 2, 8, 0);
  gray.SetGrayPalette();
  gray.SetPixelIndex(3, 1, 12);
  ASSERT_TRUE(image.AlphaPlaneFromGray(gray));
  EXPECT_EQ(image.GetAlphaAt(3, 1), 12);

  CxRaster nibbles(4, 2, 4, 0);
  for (DWORD i = 0; i < 16; ++i) nibbles.SetPaletteColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
  CxRaster target(4, 2, 24, 0);
  // The 4-bit grey image is refused, and no plane is created as a side effect.
  EXPECT_FALSE(target.AlphaPlaneFromGray(nibbles));
  EXPECT_FALSE(target.HasAlphaPlane());

  CxRaster back(0);
  ASSERT_TRUE(image.AlphaPlaneToGray(&back));
  EXPECT_EQ(back.GetPixelIndex(3, 1), 12);
  // The target has no alpha plane, so there is nothing to export.
  EXPECT_FALSE(target.AlphaPlaneToGray(&back));
}

// The values and the alpha maximum are copied from an 8-bit source to a 24-bit target of equal
// size. The 3-wide target is refused.
TEST(CxRasterAlpha, CopyTakesAlphaMax) {
  CxRaster a(2, 2, 8, 0), b(2, 2, 24, 0), c(3, 2, 24, 0);
  ASSERT_TRUE(a.CreateAlphaPlane());
  a.SetAlphaAt(1, 0, 3);
  a.SetAlphaMax(128);
  ASSERT_TRUE(b.CopyAlphaPlane(a));
  EXPECT_EQ(b.GetAlphaAt(1, 0), 3);
  EXPECT_EQ(b.GetAlphaMax(), 128);
  EXPECT_FALSE(c.CopyAlphaPlane(a));
}

TEST(CxRasterAlpha, FlipAndMirror) {
  CxRaster image(3, 2, 24, 0);
  EXPECT_FALSE(image.FlipAlphaPlane());
  ASSERT_TRUE(image.CreateAlphaPlane());
  image.SetAlphaAt(0, 0, 1);
  // A vertical flip of the 2-row plane moves (0,0) to (0,1).
  ASSERT_TRUE(image.FlipAlphaPlane());
  EXPECT_EQ(image.GetAlphaAt(0, 1), 1);
  ASSERT_TRUE(image.MirrorAlphaPlane());
  // The mirror then moves it to (2,1). (0,1) now holds the untouched 255 that started at (2,0).
  EXPECT_EQ(image.GetAlphaAt(2, 1), 1);
  EXPECT_EQ(image.GetAlphaAt(0, 1), 255);
}

// PaletteHasAlpha becomes true once entry 1 has alpha 100 and pixel (1,0) uses it. The conversion
// to grey also needs the alpha-palette flag.
TEST(CxRasterAlpha, PaletteAlpha) {
  CxRaster image(2, 1, 1, 0);
  EXPECT_FALSE(image.PaletteHasAlpha());
  image.SetPaletteColor(1, 255, 255, 255, 100);
  image.SetPixelIndex(1, 0, 1);
  EXPECT_TRUE(image.PaletteHasAlpha());
  CxRaster gray(0);
  EXPECT_FALSE(image.PaletteAlphaToGray(&gray));  // the palette is not flagged as alpha
  image.SetAlphaPaletteEnabled(1);
  ASSERT_TRUE(image.PaletteAlphaToGray(&gray));
  EXPECT_EQ(gray.GetPixelIndex(1, 0), 100);
  // Pixel (0,0) uses entry 0, whose alpha the test never set, so it converts to 0.
  EXPECT_EQ(gray.GetPixelIndex(0, 0), 0);
  image.ClearPaletteAlpha();
  EXPECT_FALSE(image.PaletteHasAlpha());
}

TEST(CxRasterAlpha, FlattenTwentyFourBit) {
  struct Case {
    BYTE alpha;
    BYTE r, g, b;
  };
  // Background white; pixel (200, 100, 0).
  for (const Case c : {Case{0, 255, 255, 255}, Case{255, 200, 100, 0}, Case{128, 227, 176, 126}}) {
    CxRaster image(1, 1, 24, 0);
    image.SetPixelColor(0, 0, Quad(200, 100, 0));
    image.SetBackgroundColor(Quad(255, 255, 255));
    ASSERT_TRUE(image.CreateAlphaPlane());
    image.SetAlphaAt(0, 0, c.alpha);
    image.FlattenAlpha();
    EXPECT_FALSE(image.HasAlphaPlane());
    EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 0, false), Quad(c.r, c.g, c.b))) << int(c.alpha);
  }
}

// Palette alpha is flattened by converting to 24 bits. The resolution survives, a transparent
// entry becomes the background colour, and an opaque entry keeps its own colour.
TEST(CxRasterAlpha, FlattenPaletteImageBecomesTwentyFourBit) {
  CxRaster image(2, 1, 8, FormatPng);
  image.SetXDpi(300);
  image.SetPaletteColor(1, 0, 0, 200, 0);    // fully transparent
  image.SetPaletteColor(2, 10, 20, 30, 255);  // opaque
  image.SetPixelIndex(0, 0, 1);
  image.SetPixelIndex(1, 0, 2);
  image.SetAlphaPaletteEnabled(1);
  image.SetBackgroundColor(Quad(50, 60, 70));
  image.FlattenAlpha();
  EXPECT_EQ(image.GetBpp(), 24);
  EXPECT_EQ(image.GetXDpi(), 300);
  EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 0, false), Quad(50, 60, 70)));
  EXPECT_TRUE(SameQuad(image.GetPixelColor(1, 0, false), Quad(10, 20, 30)));

  CxRaster plain(2, 1, 8, 0);
  plain.FlattenAlpha();  // neither plane nor palette alpha: nothing happens
  EXPECT_EQ(plain.GetBpp(), 8);
}

// Position -1 means the last layer, and a position past the end appends. Each layer's parent is
// its owner, and layers already created keep their addresses when another is appended.
TEST(CxRasterLayers, CreateDeleteAndParents) {
  CxRaster image(0);
  EXPECT_EQ(image.GetLayer(0), nullptr);
  EXPECT_FALSE(image.LayerDelete());
  ASSERT_TRUE(image.LayerCreate());
  ASSERT_TRUE(image.LayerCreate());
  CxRaster* first = image.GetLayer(0);
  CxRaster* second = image.GetLayer(1);
  ASSERT_TRUE(image.LayerCreate(10));  // beyond the end: appended
  ASSERT_EQ(image.GetLayerCount(), 3);
  CxRaster* third = image.GetLayer(2);
  EXPECT_EQ(image.GetLayer(-1), third);
  EXPECT_EQ(image.GetLayer(3), nullptr);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(image.GetLayer(i)->GetParent(), &image);
  EXPECT_EQ(image.GetLayer(0), first);
  EXPECT_EQ(image.GetLayer(1), second);

  // Inserting at 0 shifts every existing layer up by one.
  ASSERT_TRUE(image.LayerCreate(0));  // inserted in front
  EXPECT_EQ(image.GetLayer(1), first);
  ASSERT_TRUE(image.LayerDelete(0));
  ASSERT_TRUE(image.LayerDelete(-1));  // the third
  EXPECT_EQ(image.GetLayerCount(), 2);
  EXPECT_EQ(image.GetLayer(-1), second);
  // After the deletes only positions 0 and 1 remain, so position 2 is refused.
  EXPECT_FALSE(image.LayerDelete(2));
  image.DestroyLayers();
  EXPECT_EQ(image.GetLayerCount(), 0);
}

// The layer gets its own pixels, an alpha plane and a sub-layer, so destroying the owner has to
// free a three-level tree.
TEST(CxRasterLayers, NestedLayersAreFreedWithTheirOwner) {
  auto image = std::make_unique<CxRaster>(4, 4, 24, 0);
  ASSERT_TRUE(image->LayerCreate());
  CxRaster* layer = image->GetLayer(0);
  ASSERT_TRUE(layer->Create(2, 2, 8, 0));
  ASSERT_TRUE(layer->CreateAlphaPlane());
  ASSERT_TRUE(layer->LayerCreate());
  image.reset();  // the leak checker proves the whole tree went
  SUCCEED();
}

}  // namespace
