// The drawing surface that stands in for a device context during metafile playback.
#include <gtest/gtest.h>

#include "platform/GdiCanvas.h"

TEST(GdiCanvas, RectangleFillsInsideAndLeavesRightBottomEdgesOut) {
  GdiCanvas canvas(10, 10, RGB(255, 255, 255));
  canvas.SetPen(false, 0, 1);
  canvas.SetBrush(true, RGB(255, 0, 0));
  canvas.Rectangle(2, 2, 6, 5);
  EXPECT_EQ(canvas.GetPixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(5, 4), RGB(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(6, 4), RGB(255, 255, 255));
  EXPECT_EQ(canvas.GetPixel(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(canvas.GetPixel(1, 1), RGB(255, 255, 255));
}

TEST(GdiCanvas, LinesWithPenAndNullPen) {
  GdiCanvas canvas(8, 8, RGB(255, 255, 255));
  canvas.SetPen(true, RGB(0, 0, 255), 1);
  canvas.MoveTo(0, 3);
  canvas.LineTo(7, 3);
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(canvas.GetPixel(x, 3), RGB(0, 0, 255));
  canvas.SetPen(false, RGB(0, 0, 0), 1);
  canvas.LineTo(7, 7);
  EXPECT_EQ(canvas.GetPixel(7, 6), RGB(255, 255, 255));
}

TEST(GdiCanvas, FillRulesDifferForSelfOverlap) {
  // Two overlapping squares in one outline, both drawn the same way round.
  const std::vector<GdiPointD> shape = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0},
                                        {2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
  for (bool alternate : {true, false}) {
    GdiCanvas canvas(10, 10, RGB(255, 255, 255));
    canvas.SetPen(false, 0, 1);
    canvas.SetBrush(true, RGB(0, 0, 0));
    canvas.SetAlternateFill(alternate);
    canvas.Polygon(shape);
    EXPECT_EQ(canvas.GetPixel(4, 4) == RGB(0, 0, 0), !alternate);
    EXPECT_EQ(canvas.GetPixel(1, 1), RGB(0, 0, 0));
  }
}

TEST(GdiCanvas, FarAwayCoordinatesAreClippedQuickly) {
  GdiCanvas canvas(4, 4, RGB(255, 255, 255));
  canvas.SetPen(true, RGB(0, 0, 0), 3);
  canvas.MoveTo(-1e12, -1e12);
  canvas.LineTo(1e12, 1e12);
  EXPECT_EQ(canvas.GetPixel(2, 2), RGB(0, 0, 0));
  canvas.Ellipse(-1e9, -1e9, 1e9, 1e9);
  canvas.Polygon({{-1e15, 0}, {1e15, 0}, {0, 1e15}});
  EXPECT_FALSE(canvas.Exhausted());
  EXPECT_EQ(canvas.GetPixel(-1, 0), 0xFFFFFFFFu);
}
