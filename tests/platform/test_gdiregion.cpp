// The GDI region stand-in: rectangle regions, union and copy, deletion.
#include <gtest/gtest.h>

#include <vector>

#include "platform/GdiRegion.h"

namespace {

// CreateRectRgn accepts its corners in either order: (5, 6, 1, 2) reads back as left 1, top 2,
// right 5, bottom 6. A rectangle of zero width (3 to 3) gives a region with no rectangles at all.
// Point tests include the left and top edges and exclude the right one.
TEST(GdiRegion, RectangleOrderedAndEmpty) {
  HRGN r = CreateRectRgn(5, 6, 1, 2);
  std::vector<RECT> rects;
  ASSERT_TRUE(GetRegionRects(r, rects));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].left, 1);
  EXPECT_EQ(rects[0].top, 2);
  EXPECT_EQ(rects[0].right, 5);
  EXPECT_EQ(rects[0].bottom, 6);
  EXPECT_TRUE(PtInRegion(r, 1, 2));
  EXPECT_FALSE(PtInRegion(r, 5, 2));  // right edge excluded
  HRGN empty = CreateRectRgn(3, 3, 3, 9);
  ASSERT_TRUE(GetRegionRects(empty, rects));
  EXPECT_TRUE(rects.empty());
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_TRUE(DeleteObject(empty));
}

TEST(GdiRegion, CombineModes) {
  struct Case {
    int mode;
    int kind;
  };
  // Only union and copy are supported, and the other three modes return RGN_ERROR. Two disjoint
  // squares united report COMPLEXREGION, while copying the first source, a single square, reports
  // SIMPLEREGION.
  for (const Case c : {Case{RGN_OR, COMPLEXREGION}, Case{RGN_COPY, SIMPLEREGION}, Case{RGN_AND, RGN_ERROR},
                       Case{RGN_XOR, RGN_ERROR}, Case{RGN_DIFF, RGN_ERROR}}) {
    HRGN dest = CreateRectRgn(0, 0, 0, 0);
    HRGN a = CreateRectRgn(0, 0, 2, 2);
    HRGN b = CreateRectRgn(5, 5, 6, 6);
    EXPECT_EQ(CombineRgn(dest, a, b, c.mode), c.kind) << c.mode;
    // The union holds a point inside each square but not (3, 3), which lies in the gap between
    // them.
    if (c.mode == RGN_OR) {
      EXPECT_TRUE(PtInRegion(dest, 1, 1));
      EXPECT_TRUE(PtInRegion(dest, 5, 5));
      EXPECT_FALSE(PtInRegion(dest, 3, 3));
    }
    // Each case deletes all three handles, and DeleteObject returns true for every live one.
    for (HRGN h : {dest, a, b}) EXPECT_TRUE(DeleteObject(h));
  }
}

TEST(GdiRegion, UnionIntoItselfAndEmptyResult) {
  HRGN acc = CreateRectRgn(0, 0, 0, 0);
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  // The destination may also be a source, and a union of two empty regions reports NULLREGION.
  EXPECT_EQ(CombineRgn(acc, acc, none, RGN_OR), NULLREGION);
  // The runs cover x 0–5, 10–15 and 20–25 on one row. A gap of 5 separates each pair, so the
  // result keeps three separate rectangles rather than merging them.
  for (LONG i = 0; i < 3; ++i) {
    HRGN run = CreateRectRgn(i * 10, 0, i * 10 + 5, 1);
    CombineRgn(acc, acc, run, RGN_OR);
    DeleteObject(run);
  }
  std::vector<RECT> rects;
  ASSERT_TRUE(GetRegionRects(acc, rects));
  EXPECT_EQ(rects.size(), 3u);
  DeleteObject(acc);
  DeleteObject(none);
}

TEST(GdiRegion, UnknownHandlesAreRefused) {
  // The count is checked relative to its value before the test, so only the change this test makes
  // matters.
  const size_t before = GdiRegionCount();
  HRGN r = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GdiRegionCount(), before + 1);
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(r));  // already gone
  EXPECT_FALSE(DeleteObject(nullptr));
  std::vector<RECT> rects;
  EXPECT_FALSE(GetRegionRects(r, rects));
  EXPECT_FALSE(PtInRegion(r, 0, 0));
  HRGN live = CreateRectRgn(0, 0, 1, 1);
  // An unknown handle in any of the three positions makes the whole combine fail.
  EXPECT_EQ(CombineRgn(r, live, live, RGN_OR), RGN_ERROR);
  EXPECT_EQ(CombineRgn(live, r, live, RGN_OR), RGN_ERROR);
  EXPECT_EQ(CombineRgn(live, live, r, RGN_OR), RGN_ERROR);
  DeleteObject(live);
  EXPECT_EQ(GdiRegionCount(), before);
}

}  // namespace
