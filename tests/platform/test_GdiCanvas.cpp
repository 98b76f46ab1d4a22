// The drawing surface that stands in for a device context during metafile playback.
#include <gtest/gtest.h>

#include "platform/GdiCanvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

TEST(GdiCanvas, LongLinesHaveNoGapsAndDashesDo) {
  // Steps of a whole pixel must not round down (a line of 100 once missed pixels 29 and 58).
  for (int style : {0, 1, 2}) {
    GdiCanvas canvas(100, 5, RGB(255, 255, 255));
    canvas.SetPen(true, RGB(0, 0, 0), 1);
    canvas.SetPenStyle(style);
    canvas.Polyline({{0, 2}, {100, 2}, {100, 4}});
    int gaps = 0;
    for (LONG x = 0; x < 100; ++x) gaps += canvas.GetPixel(x, 2) != RGB(0, 0, 0);
    if (style == 0) EXPECT_EQ(gaps, 0);
    else EXPECT_GT(gaps, 15) << style;
  }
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

#include "platform/GdiCurves.h"
#include "platform/GdiRegion.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
std::vector<GdiPointD> Box(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }
}  // namespace

TEST(GdiCanvas, ClipCombineModes) {
  // Clip to [0, 6) x [0, 10) combined with [4, 10) x [0, 10) by each mode; then a full fill.
  struct Case {
    int mode;
    bool at2, at5, at8;
  };
  for (const Case& c : {Case{RGN_AND, false, true, false}, Case{RGN_OR, true, true, true},
                        Case{RGN_XOR, true, false, true}, Case{RGN_DIFF, true, false, false},
                        Case{RGN_COPY, false, true, true}}) {
    SCOPED_TRACE(c.mode);
    GdiCanvas canvas(10, 10, kWhite);
    canvas.CombineClip({Box(0, 0, 6, 10)}, true, RGN_COPY);
    canvas.CombineClip({Box(4, 0, 10, 10)}, true, c.mode);
    canvas.SetPen(false, 0, 1);
    canvas.SetBrush(true, kBlack);
    canvas.FillContours({Box(0, 0, 10, 10)});
    EXPECT_EQ(canvas.GetPixel(2, 5) == kBlack, c.at2);
    EXPECT_EQ(canvas.GetPixel(5, 5) == kBlack, c.at5);
    EXPECT_EQ(canvas.GetPixel(8, 5) == kBlack, c.at8);
  }
  // A saved clip survives later changes and can be put back; no clip draws everywhere.
  GdiCanvas canvas(10, 10, kWhite);
  canvas.CombineClip({Box(0, 0, 5, 5)}, true, RGN_AND);
  const GdiCanvas::ClipArea saved = canvas.Clip();
  canvas.CombineClip({Box(0, 0, 2, 2)}, true, RGN_AND);
  canvas.SetClip(saved);
  canvas.SetPixel(3, 3, kBlack);
  canvas.SetPixel(7, 7, kBlack);
  EXPECT_EQ(canvas.GetPixel(3, 3), kBlack);
  EXPECT_EQ(canvas.GetPixel(7, 7), kWhite);
  canvas.SetClip(nullptr);
  canvas.SetPixel(7, 7, kBlack);
  EXPECT_EQ(canvas.GetPixel(7, 7), kBlack);
}

TEST(GdiCanvas, StretchedBitmapsAndRasterOperations) {
  GdiBitmap b;
  b.width = 2;
  b.height = 1;
  b.pixels = {RGB(255, 0, 0), RGB(0, 0, 255)};
  GdiCanvas canvas(8, 4, RGB(0, 255, 0));
  canvas.StretchBitmap(0, 0, 8, 2, b, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(canvas.GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(3, 1), RGB(255, 0, 0));
  EXPECT_EQ(canvas.GetPixel(4, 0), RGB(0, 0, 255));
  EXPECT_EQ(canvas.GetPixel(4, 2), RGB(0, 255, 0));
  // SRCPAINT ors into green; SRCAND ands; a transparent colour is left undrawn.
  canvas.StretchBitmap(0, 2, 8, 1, b, 0, 0, 2, 1, SRCPAINT);
  EXPECT_EQ(canvas.GetPixel(1, 2), RGB(255, 255, 0));
  canvas.StretchBitmap(0, 3, 8, 1, b, 0, 0, 2, 1, SRCAND);
  EXPECT_EQ(canvas.GetPixel(1, 3), RGB(0, 0, 0));
  canvas.StretchBitmap(0, 0, 8, 1, b, 0, 0, 2, 1, SRCCOPY, RGB(0, 0, 255));
  EXPECT_EQ(canvas.GetPixel(6, 0), RGB(0, 0, 255));
  // Degenerate and far-off stretches stay in bounds.
  canvas.StretchBitmap(1e300, -1e300, 1e-300, 1e-300, b, -5, 7, 1 << 30, -3, SRCCOPY);
  canvas.StretchBitmap(0, 0, 8, 4, b, 0, 0, 0x7FFFFFFF, 1, SRCCOPY);
  // PatBlt: the brush, black, white, or the inverse.
  canvas.SetBrush(true, RGB(10, 20, 30));
  canvas.PatBlt(0, 0, 1, 1, PATCOPY);
  EXPECT_EQ(canvas.GetPixel(0, 0), RGB(10, 20, 30));
  canvas.PatBlt(0, 0, 1, 1, DSTINVERT);
  EXPECT_EQ(canvas.GetPixel(0, 0), RGB(245, 235, 225));
  canvas.PatBlt(1, 0, 1, 1, BLACKNESS);
  EXPECT_EQ(canvas.GetPixel(1, 0), kBlack);
  canvas.SetBrush(false, 0);
  canvas.PatBlt(1, 0, 1, 1, PATCOPY);  // the null brush paints nothing
  EXPECT_EQ(canvas.GetPixel(1, 0), kBlack);
}

namespace {

// The ternary raster operation worked out bit by bit from its truth table: bit (P S D) of
// the code's middle byte is the result for those pattern, source and destination bits.
COLORREF TruthTable(DWORD rop, COLORREF s, COLORREF p, COLORREF d) {
  const unsigned code = (rop >> 16) & 0xFF;
  COLORREF out = 0;
  for (int bit = 0; bit < 24; ++bit) {
    const unsigned index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    out |= static_cast<COLORREF>((code >> index) & 1) << bit;
  }
  return out;
}

}  // namespace

TEST(GdiCanvas, EveryRasterOperationFollowsItsTruthTable) {
  // Pattern and bitmap transfers with each of the 256 operations, over a destination of two
  // colours, from a picture of two colours, through clipping that leaves one pixel out.
  const COLORREF brush = RGB(0x35, 0xCA, 0x0F), dest[2] = {RGB(0x9C, 0x01, 0xF0), RGB(0x5A, 0xFF, 0x3C)};
  GdiBitmap picture;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = {RGB(0xE1, 0x77, 0x08), RGB(0x00, 0x5D, 0xC3)};
  for (DWORD code = 0; code < 256; ++code) {
    const DWORD rop = code << 16;
    SCOPED_TRACE(code);
    for (int blit = 0; blit < 2; ++blit) {
      GdiCanvas canvas(4, 1, dest[0]);
      canvas.SetPixel(1, 0, dest[1]);
      canvas.SetPixel(3, 0, dest[1]);
      canvas.SetBrush(true, brush);
      // A clip mask (two overlapping boxes joined) that leaves x = 3 out.
      canvas.CombineClip({{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}, true, RGN_COPY);
      canvas.CombineClip({{{1, 0}, {3, 0}, {3, 1}, {1, 1}}}, true, RGN_OR);
      if (blit) canvas.StretchBitmap(0, 0, 4, 1, picture, 0, 0, 2, 1, rop);
      else canvas.PatBlt(0, 0, 4, 1, rop);
      for (LONG x = 0; x < 3; ++x) {
        const COLORREF source = blit ? picture.pixels[static_cast<size_t>(x / 2)] : 0;
        EXPECT_EQ(canvas.GetPixel(x, 0), TruthTable(rop, source, brush, dest[x & 1])) << blit << " at " << x;
      }
      EXPECT_EQ(canvas.GetPixel(3, 0), dest[1]);
    }
  }
}

TEST(GdiCanvas, WorkIsChargedByWhatEachPixelCosts) {
  // How many full-surface passes of each kind a budget allows: a raster operation that
  // reads what is there costs more than a plain fill, a stretched picture more again.
  const auto passes = [](const std::function<void(GdiCanvas&)>& pass) {
    GdiCanvas canvas(200, 200, RGB(255, 255, 255));
    canvas.SetBudget(20LL * 1000 * 1000);
    canvas.SetPen(false, 0, 1);
    canvas.SetBrush(true, RGB(1, 2, 3));
    int n = 0;
    while (!canvas.Exhausted() && n < 100000) {
      pass(canvas);
      ++n;
    }
    return n;
  };
  GdiBitmap one;
  one.width = one.height = 1;
  one.pixels = {RGB(9, 9, 9)};
  const int fills = passes([](GdiCanvas& c) { c.Rectangle(0, 0, 200, 200); });
  const int copies = passes([](GdiCanvas& c) { c.PatBlt(0, 0, 200, 200, PATCOPY); });
  const int inverts = passes([](GdiCanvas& c) { c.PatBlt(0, 0, 200, 200, PATINVERT); });
  const int stretches = passes([&](GdiCanvas& c) { c.StretchBitmap(0, 0, 200, 200, one, 0, 0, 1, 1, SRCINVERT); });
  EXPECT_GT(fills, 100);
  EXPECT_GT(copies, 100);
  EXPECT_LT(inverts * 3, std::min(fills, copies));
  EXPECT_LT(stretches * 2, inverts);
  EXPECT_GT(stretches, 0);
}

TEST(GdiCanvas, WorkBudgetStopsDrawing) {
  GdiCanvas canvas(100, 100, kWhite);
  canvas.SetBudget(2000);
  canvas.SetPen(false, 0, 1);
  canvas.SetBrush(true, kBlack);
  canvas.FillContours({Box(0, 0, 100, 100)});
  EXPECT_TRUE(canvas.Exhausted());
  EXPECT_EQ(canvas.GetPixel(50, 90), kWhite);
  canvas.SetBudget(1000000);
  EXPECT_FALSE(canvas.Exhausted());
}

TEST(GdiCanvas, TextRunsAlignAroundTheReferencePoint) {
  if (!GdiFont(GdiFontSpec{}).Ok()) GTEST_SKIP() << "no font files in " << GdiFont::FontFolder();
  GdiFontSpec spec;
  spec.height = -20;
  // Ink columns of "II" drawn left, centre and right aligned at x = 50.
  const auto inkSpan = [&](UINT align) {
    GdiCanvas canvas(100, 40, kWhite);
    canvas.SetFont(spec);
    const double run = canvas.Text(50, 30, U"II", kBlack, align | TA_BASELINE, false, kWhite, nullptr);
    EXPECT_GT(run, 5);
    LONG first = -1, last = -1;
    for (LONG x = 0; x < 100; ++x)
      for (LONG y = 0; y < 40; ++y)
        if (canvas.GetPixel(x, y) != kWhite) {
          if (first < 0) first = x;
          last = x;
        }
    return std::make_pair(first, last);
  };
  const auto left = inkSpan(0), centre = inkSpan(TA_CENTER), right = inkSpan(TA_RIGHT);
  EXPECT_GE(left.first, 50);
  EXPECT_LE(right.second, 50);
  EXPECT_LT(centre.first, 50);
  EXPECT_GT(centre.second, 50);
  // Given advances spread the run out.
  GdiCanvas canvas(100, 40, kWhite);
  canvas.SetFont(spec);
  const std::vector<double> wide = {40, 40};
  EXPECT_DOUBLE_EQ(canvas.Text(5, 30, U"II", kBlack, TA_BASELINE, false, kWhite, &wide), 80);
  EXPECT_NE(canvas.GetPixel(47, 25), kWhite);
}

TEST(GdiCanvas, FontsSharingAFileDrawAsFontsOfTheirOwn) {
  if (!GdiFont(GdiFontSpec{}).Ok()) GTEST_SKIP() << "no font files in " << GdiFont::FontFolder();
  // Sizes, turns and slants of one family open its file once, and each renders and measures
  // as a font with a file of its own does, used in any order.
  auto faces = std::make_shared<GdiFontFaces>();
  std::vector<GdiFontSpec> specs;
  for (int i = 0; i < 6; ++i) {
    GdiFontSpec spec;
    spec.face = "Arial";
    spec.height = -(12 + 5 * i);
    spec.angle = 30 * i;
    spec.italic = i % 2 == 1;
    specs.push_back(spec);
  }
  std::vector<std::unique_ptr<GdiFont>> shared;
  for (const GdiFontSpec& spec : specs) shared.push_back(std::make_unique<GdiFont>(spec, faces));
  EXPECT_EQ(faces->FilesTried(), 2u);  // DejaVu Sans and its oblique
  const auto ink = [](GdiFont& font) {
    std::vector<LONG> points;
    font.Glyph(U'R', 40.25, 50.5, [&](LONG x, LONG y, int coverage) {
      points.insert(points.end(), {x, y, coverage});
    });
    return points;
  };
  for (size_t k = specs.size(); k-- > 0;) {
    SCOPED_TRACE(k);
    GdiFont own(specs[k]);
    ASSERT_TRUE(shared[k]->Ok());
    EXPECT_DOUBLE_EQ(shared[k]->Advance(U'W'), own.Advance(U'W'));
    EXPECT_DOUBLE_EQ(shared[k]->Ascent(), own.Ascent());
    const std::vector<LONG> mine = ink(*shared[k]);
    EXPECT_FALSE(mine.empty());
    EXPECT_EQ(mine, ink(own));
  }
}

TEST(GdiCurves, ArcsAndBeziers) {
  // Radial points on a wide ellipse give the angles of the rays, not of the points.
  EXPECT_NEAR(GdiRadialAngle(0, 0, 20, 10, 20, 0), 0, 1e-12);
  EXPECT_NEAR(GdiRadialAngle(0, 0, 20, 10, 0, -3), 3.14159265358979 / 2, 1e-12);
  EXPECT_NEAR(GdiRadialAngle(0, 0, 20, 10, 20, -10), 3.14159265358979 / 4, 1e-12);
  EXPECT_NEAR(GdiArcSweep(0, 1, false), 1, 1e-12);
  EXPECT_NEAR(GdiArcSweep(0, 1, true), 1 - 2 * 3.14159265358979, 1e-12);
  EXPECT_NEAR(GdiArcSweep(1, 1, false), 2 * 3.14159265358979, 1e-12);
  const std::vector<GdiPointD> half = GdiArcPoints(10, 10, 10, 5, 0, 3.14159265358979, 10);
  ASSERT_GE(half.size(), 5u);
  EXPECT_NEAR(half.front().x, 20, 1e-9);
  EXPECT_NEAR(half.back().x, 0, 1e-9);
  for (const GdiPointD& p : half) EXPECT_LE(p.y, 10 + 1e-9);  // counter-clockwise: the upper half
  EXPECT_LE(GdiArcPoints(0, 0, 1e9, 1e9, 0, 6.3, 1e9).size(), 1025u);
  EXPECT_TRUE(GdiArcPoints(0, 0, std::nan(""), 1, 0, 1, 1).empty());
  std::vector<GdiPointD> curve;
  GdiFlattenBezier(curve, {0, 0}, {0, 40}, {40, 40}, {40, 0});
  ASSERT_FALSE(curve.empty());
  EXPECT_NEAR(curve.back().x, 40, 1e-12);
  double top = 0;
  for (const GdiPointD& p : curve) top = std::max(top, p.y);
  EXPECT_NEAR(top, 30, 0.5);  // the middle of the piece: 3/4 of the control height
  curve.clear();
  GdiFlattenBezier(curve, {0, 0}, {1e300, 0}, {0, 1e300}, {1, 1});
  EXPECT_LE(curve.size(), 256u);
}
