// Metafile playback through the drawing layer: files written record by record, checked at
// the pixels each feature must (and must not) touch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "imagecodecs/CxRasterWMF.h"
#include "imagecodecs/CxRasterWMFPlayer.h"
#include "platform/GdiFont.h"
#include "tests/imagecodecs/MetafileBuilder.h"

namespace {

using mfbuild::Dib;
using mfbuild::Emf;
using mfbuild::F;
using mfbuild::Wmf;

constexpr unsigned kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// Decodes with the metafile codec itself, so the unplayed-record tally can be read.
struct Played {
  CxRasterWMF image;
  bool ok = false;
  explicit Played(const Bytes& file) {
    CxMemFile in(const_cast<BYTE*>(file.data()), static_cast<LONG>(file.size()));
    ok = image.Decode(&in);
  }
  // COLORREF of the pixel at (x, y) counted from the top.
  unsigned At(LONG x, LONG y) const {
    const RGBQUAD q = image.GetPixelColor(x, image.GetHeight() - 1 - y);
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  // Pixels darker than mid grey inside [x0, x1) x [y0, y1).
  int Ink(LONG x0, LONG y0, LONG x1, LONG y1) const {
    int n = 0;
    for (LONG y = std::max<LONG>(0, y0); y < std::min<LONG>(image.GetHeight(), y1); ++y)
      for (LONG x = std::max<LONG>(0, x0); x < std::min<LONG>(image.GetWidth(), x1); ++x) {
        const unsigned c = At(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) ++n;
      }
    return n;
  }
};

struct PixelCase {
  LONG x, y;
  unsigned colour;
};

void ExpectPixels(const Played& p, std::initializer_list<PixelCase> cases) {
  ASSERT_TRUE(p.ok) << p.image.GetLastErrorText();
  for (const PixelCase& c : cases) EXPECT_EQ(p.At(c.x, c.y), c.colour) << "at " << c.x << "," << c.y;
}

TEST(WmfPlayback, FilledRectangleCornersUnderEachMapping) {
  // The same 10..30 x 10..20 rectangle in device pixels, reached through MM_TEXT, an
  // anisotropic window/viewport pair, a metric mode with its y axis upwards and a world
  // transform.
  const Emf base = Emf(40, 30).Brush(1, kRed).NoPen();
  const Bytes files[] = {
      Emf(base).Rect(10, 10, 30, 20).Finish(),
      Emf(base).R(17, {8}).R(9, {200, 100}).R(11, {40, 20}).R(10, {-100, 0}).Rect(-50, 50, 50, 100).Finish(),
      // MM_LOMETRIC: 0.1 mm units, 96 dpi reference device; y up from the viewport origin.
      Emf(base).R(17, {2}).R(12, {0, 30}).Rect(26, 53, 79, 26).Finish(),
      Emf(base).R(35, {F(2), F(0), F(0), F(1), F(10), F(10)}).Rect(0, 0, 10, 10).Finish(),
  };
  for (const Bytes& file : files) {
    SCOPED_TRACE(&file - files);
    Played p(file);
    ExpectPixels(p, {{10, 10, kRed}, {29, 10, kRed}, {10, 19, kRed}, {29, 19, kRed},
                     {9, 10, kWhite}, {30, 15, kWhite}, {15, 9, kWhite}, {15, 20, kWhite}});
  }
}

TEST(WmfPlayback, WorldTransformMovesAndTurnsShapes) {
  // ModifyWorldTransform: a translation right-multiplied after a quarter turn.
  const Bytes file = Emf(60, 60).Brush(1, kBlue).NoPen()
                         .R(36, {F(0), F(1), F(-1), F(0), F(0), F(0), 4})  // turn: (x, y) -> (-y, x)
                         .R(36, {F(1), F(0), F(0), F(1), F(40), F(5), 3})  // then move by (40, 5)
                         .Rect(0, 0, 30, 10)
                         .Finish();
  Played p(file);
  // (0..30, 0..10) turns to (-10..0, 0..30), then moves to (30..40, 5..35).
  ExpectPixels(p, {{31, 6, kBlue}, {38, 33, kBlue}, {29, 20, kWhite}, {41, 20, kWhite}, {35, 3, kWhite},
                   {35, 37, kWhite}, {5, 5, kWhite}});
}

TEST(WmfPlayback, ClipRectanglesAndRegionsCutFills) {
  const Emf base = Emf(40, 40).Brush(1, kGreen).NoPen();
  // Intersect keeps the left half; SaveDC/RestoreDC brings the full surface back.
  Played a(Emf(base).R(33, {}).R(30, {0, 0, 20, 40}).Rect(0, 0, 40, 20).R(34, {-1}).Rect(0, 20, 40, 40).Finish());
  ExpectPixels(a, {{5, 5, kGreen}, {19, 19, kGreen}, {20, 5, kWhite}, {35, 10, kWhite}, {35, 30, kGreen}});
  // Exclude punches a hole.
  Played b(Emf(base).R(29, {10, 10, 30, 30}).Rect(0, 0, 40, 40).Finish());
  ExpectPixels(b, {{5, 5, kGreen}, {15, 15, kWhite}, {29, 29, kWhite}, {30, 30, kGreen}});
  // EMR_EXTSELECTCLIPRGN with two rectangles (device units), then reset by an empty copy.
  Bytes rgn;
  for (long long v : {32 + 32, 5, 32, 1, 2, 32, 0, 0, 40, 40, 0, 0, 10, 40, 30, 0, 40, 10})
    mfbuild::Put32(rgn, v);
  Played c(Emf(base).Raw(75, rgn).Rect(0, 0, 40, 40).Finish());
  ExpectPixels(c, {{5, 5, kGreen}, {12, 5, kWhite}, {35, 5, kGreen}, {15, 30, kWhite}});
  Played d(Emf(base).Raw(75, rgn).R(75, {0, 5}).Rect(0, 0, 40, 40).Finish());
  ExpectPixels(d, {{12, 5, kGreen}, {15, 30, kGreen}});
}

TEST(WmfPlayback, ArcsPiesAndChordsFollowTheirRadialPoints) {
  // Box 0..40: centre (20, 20), radius 20; counter-clockwise from the right to the left
  // point draws the upper half.
  Played arc(Emf(41, 41).Pen(1, kBlack).R(45, {0, 0, 40, 40, 40, 20, 0, 20}).Finish());
  ASSERT_TRUE(arc.ok);
  EXPECT_GT(arc.Ink(18, 0, 23, 3), 0);   // the top of the circle
  EXPECT_EQ(arc.Ink(0, 25, 41, 41), 0);  // nothing below the diameter
  EXPECT_GT(arc.Ink(0, 17, 3, 23), 0);   // both ends reached
  EXPECT_GT(arc.Ink(37, 17, 41, 23), 0);
  // Clockwise direction takes the lower half instead.
  Played cw(Emf(41, 41).Pen(1, kBlack).R(57, {2}).R(45, {0, 0, 40, 40, 40, 20, 0, 20}).Finish());
  EXPECT_EQ(cw.Ink(0, 0, 41, 15), 0);
  EXPECT_GT(cw.Ink(18, 37, 23, 41), 0);
  // A pie from the top point to the left point fills the upper-left quarter only.
  Played pie(Emf(41, 41).Brush(1, kRed).NoPen().R(47, {0, 0, 40, 40, 20, 0, 0, 20}).Finish());
  ExpectPixels(pie, {{12, 12, kRed}, {28, 12, kWhite}, {12, 28, kWhite}, {28, 28, kWhite}});
  // A chord across the same points leaves the centre out.
  Played chord(Emf(41, 41).Brush(1, kRed).NoPen().R(46, {0, 0, 40, 40, 20, 0, 0, 20}).Finish());
  ExpectPixels(chord, {{7, 7, kRed}, {16, 16, kWhite}});
}

TEST(WmfPlayback, BezierPassesThroughItsMidpoint) {
  // From (0, 30) with controls (0, 10) and (40, 10) to (40, 30): the midpoint is (20, 15).
  Bytes p;
  for (long long v : {0, 0, 0, 0, 4}) mfbuild::Put32(p, v);
  for (long long v : {0, 30, 0, 10, 40, 10, 40, 30}) mfbuild::Put16(p, v);
  Played b(Emf(41, 41).Pen(1, kBlack).Raw(85, p).Finish());
  ASSERT_TRUE(b.ok);
  EXPECT_GT(b.Ink(19, 14, 22, 17), 0);
  EXPECT_EQ(b.Ink(0, 0, 41, 13), 0);
  EXPECT_EQ(b.Ink(5, 32, 36, 41), 0);
}

TEST(WmfPlayback, PathsFillStrokeAndClip) {
  // A triangle path: filled, outlined, or used as the clip of a fill.
  const auto triangle = [](Emf e) {
    return e.R(59, {}).R(27, {0, 0}).R(54, {40, 0}).R(54, {0, 40}).R(61, {}).R(60, {});
  };
  const Emf tools = Emf(41, 41).Brush(1, kBlue).Pen(2, kRed);
  Played fill(triangle(tools).R(62, {0, 0, 0, 0}).Finish());
  ExpectPixels(fill, {{5, 5, kBlue}, {30, 30, kWhite}, {1, 20, kBlue}});
  Played stroke(triangle(tools).R(64, {0, 0, 0, 0}).Finish());
  ExpectPixels(stroke, {{5, 5, kWhite}, {20, 0, kRed}, {0, 20, kRed}});
  Played both(triangle(tools).R(63, {0, 0, 0, 0}).Finish());
  ExpectPixels(both, {{5, 5, kBlue}, {20, 0, kRed}});
  Played clip(triangle(tools).R(67, {5}).NoPen().Rect(0, 0, 41, 41).Finish());
  ExpectPixels(clip, {{5, 5, kBlue}, {30, 30, kWhite}, {35, 2, kBlue}});
  // Drawing inside an unfinished bracket leaves the surface alone.
  Played open(Emf(41, 41).Brush(1, kBlue).R(59, {}).Rect(0, 0, 41, 41).R(68, {}).Rect(0, 0, 5, 5).Finish());
  ExpectPixels(open, {{2, 2, kBlue}, {20, 20, kWhite}});
}

TEST(WmfPlayback, BitmapsLandPixelForPixel) {
  // A 2 x 2 picture: red, green on top; blue, white below; stretched to 20 x 20.
  const Dib rgb(2, 2, 24, {}, {kRed, kGreen, kBlue, kWhite});
  Played a(Emf(30, 30).StretchDib(5, 5, 20, 20, rgb, 2, 2).Finish());
  ExpectPixels(a, {{5, 5, kRed}, {14, 14, kRed}, {15, 5, kGreen}, {24, 14, kGreen}, {5, 15, kBlue},
                   {24, 24, kWhite}, {4, 4, kWhite}, {25, 25, kWhite}});
  // A negative destination width mirrors the picture.
  Played m(Emf(30, 30).StretchDib(25, 5, -20, 20, rgb, 2, 2).Finish());
  ExpectPixels(m, {{5, 5, kGreen}, {24, 5, kRed}});
  // Palette pictures: 1, 4 and 8 bits a pixel.
  for (int depth : {1, 4, 8}) {
    SCOPED_TRACE(depth);
    const Dib pal(3, 1, depth, {kBlack, kBlue}, {1, 0, 1});
    Played p(Emf(30, 10).StretchDib(0, 0, 30, 10, pal, 3, 1).Finish());
    ExpectPixels(p, {{5, 5, kBlue}, {15, 5, kBlack}, {25, 5, kBlue}});
  }
  // Run-length coded 8-bit rows: the bottom row a run of four blue, the top row an
  // absolute run (black, blue, black) then one blue.
  Dib rle(4, 2, 8, {kBlack, kBlue}, std::vector<unsigned>(8, 0));
  rle.info[16] = 1;  // BI_RLE8
  rle.bits = {4, 1, 0, 0, 0, 3, 0, 1, 0, 0, 1, 1, 0, 1};
  Played r(Emf(40, 20).StretchDib(0, 0, 40, 20, rle, 4, 2).Finish());
  ExpectPixels(r, {{5, 5, kBlack}, {15, 5, kBlue}, {25, 5, kBlack}, {35, 5, kBlue}, {5, 15, kBlue}, {25, 15, kBlue}});
  // The same through a placeable WMF's StretchDIB record.
  Bytes w;
  for (long long v : {0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, 20, 5, 5}) mfbuild::Put16(w, v);
  w.insert(w.end(), rgb.info.begin(), rgb.info.end());
  w.insert(w.end(), rgb.bits.begin(), rgb.bits.end());
  Played wmf(Wmf(30, 30).Raw(0x0F43, w).Finish());
  ExpectPixels(wmf, {{5, 5, kRed}, {15, 5, kGreen}, {5, 15, kBlue}, {24, 24, kWhite}, {26, 26, kWhite}});
}

TEST(WmfPlayback, AlphaBlendUsesSourceAndConstantAlpha) {
  // Premultiplied source: a transparent pixel, an opaque red one, a half-covered blue one.
  const Dib argb(3, 1, 32, {}, {0x00000000u, 0xFF0000FFu, 0x80800000u});
  Played a(Emf(30, 10).Brush(1, kGreen).NoPen().Rect(0, 0, 30, 10).AlphaBlend(0, 0, 30, 10, argb, 3, 1, 0x01FF0000).Finish());
  ExpectPixels(a, {{5, 5, kGreen}, {15, 5, kRed}, {25, 5, RGB(0, 127, 128)}});
  // Constant alpha of one half, the source's own alpha not asked for.
  const Dib white(1, 1, 24, {}, {kWhite});
  Played c(Emf(10, 10).Brush(1, kBlack).NoPen().Rect(0, 0, 10, 10).AlphaBlend(0, 0, 10, 10, white, 1, 1, 0x00800000).Finish());
  ExpectPixels(c, {{5, 5, RGB(128, 128, 128)}});
}

TEST(WmfPlayback, HatchedBrushesDrawLinesOverTheBackground) {
  // Horizontal hatch in red: lines 8 rows apart, the rest transparent or the background colour.
  const auto hatched = [](int bkMode) {
    return Emf(16, 16).R(18, {bkMode}).R(25, {kBlue}).R(39, {1, 2, kRed, 0}).R(37, {1}).NoPen().Rect(0, 0, 16, 16).Finish();
  };
  Played transparent(hatched(1));
  ExpectPixels(transparent, {{3, 0, kRed}, {3, 8, kRed}, {3, 3, kWhite}, {3, 12, kWhite}});
  Played opaque(hatched(2));
  ExpectPixels(opaque, {{3, 8, kRed}, {3, 3, kBlue}});
  // A diagonal cross marks both diagonals.
  Played cross(Emf(16, 16).R(39, {1, 2, kRed, 5}).R(37, {1}).NoPen().R(18, {1}).Rect(0, 0, 16, 16).Finish());
  ExpectPixels(cross, {{5, 5, kRed}, {3, 5, kRed}, {4, 5, kWhite}});
}

TEST(WmfPlayback, FloodFillsGradientsAndPolyDraw) {
  // A black square outline, flood-filled inside up to the border (EMF) and by surface (WMF).
  const Emf square = Emf(30, 30).Pen(1, kBlack).Brush(2, kWhite, true).Rect(5, 5, 25, 25).Brush(3, kRed);
  Played border(Emf(square).R(53, {15, 15, kBlack, 0}).Finish());
  ExpectPixels(border, {{15, 15, kRed}, {6, 6, kRed}, {5, 5, kBlack}, {2, 2, kWhite}});
  Played outside(Emf(square).R(53, {1, 1, kWhite, 1}).Finish());
  ExpectPixels(outside, {{1, 28, kRed}, {15, 15, kWhite}, {5, 5, kBlack}});
  Played wmf(Wmf(30, 30).R(0x02FC, {0, 0x00FF, 0, 0}).R(0x012D, {0}).R(0x0548, {1, 0xFFFF, 0x00FF, 15, 15}).Finish());
  ExpectPixels(wmf, {{15, 15, kRed}, {0, 0, kRed}});
  // Horizontal gradient rectangle from black to white, and a triangle with one red corner.
  Bytes g;
  for (long long v : {0, 0, 0, 0, 2, 1, 0}) mfbuild::Put32(g, v);
  for (long long v : {0, 0}) mfbuild::Put32(g, v);
  for (long long v : {0, 0, 0, 0}) mfbuild::Put16(g, v);
  for (long long v : {100, 10}) mfbuild::Put32(g, v);
  for (long long v : {0xFF00, 0xFF00, 0xFF00, 0}) mfbuild::Put16(g, v);
  for (long long v : {0, 1}) mfbuild::Put32(g, v);
  Played ramp(Emf(100, 10).Raw(118, g).Finish());
  ASSERT_TRUE(ramp.ok) << ramp.image.GetLastErrorText();
  EXPECT_LE(GetRValue(ramp.At(0, 5)), 3);
  EXPECT_NEAR(GetRValue(ramp.At(50, 5)), 128, 3);
  EXPECT_GE(GetRValue(ramp.At(99, 5)), 252);
  // PolyDraw: move, two lines, a line that closes the figure; then a Bezier run.
  Bytes pd;
  for (long long v : {0, 0, 0, 0, 4}) mfbuild::Put32(pd, v);
  for (long long v : {2, 2, 27, 2, 27, 27, 2, 27}) mfbuild::Put32(pd, v);
  for (BYTE k : {6, 2, 2, 3}) pd.push_back(k);
  Played poly(Emf(30, 30).Pen(1, kBlue).Raw(56, pd).Finish());
  ExpectPixels(poly, {{15, 2, kBlue}, {27, 15, kBlue}, {15, 27, kBlue}, {2, 15, kBlue}, {15, 15, kWhite}});
}

TEST(WmfPlayback, PenStylesAndRegionOutlines) {
  // A dashed one-pixel pen leaves gaps along a long line; a solid one does not.
  const auto gaps = [](int style) {
    Played p(Emf(100, 5).R(38, {1, style, 1, 0, kBlack}).R(37, {1}).R(27, {0, 2}).R(54, {100, 2}).Finish());
    int white = 0;
    for (LONG x = 0; x < 100; ++x) white += p.At(x, 2) == kWhite;
    return white;
  };
  EXPECT_EQ(gaps(0), 0);
  EXPECT_GT(gaps(1), 15);  // dash
  EXPECT_GT(gaps(2), 40);  // dot
  // FrameRgn: a 2-pixel border of a region rectangle (logical units) in the brush colour.
  Bytes f;
  for (long long v : {0LL, 0LL, 0LL, 0LL, 48LL, 0x80000004LL, 2LL, 2LL}) mfbuild::Put32(f, v);
  for (long long v : {32, 1, 1, 16, 0, 0, 20, 20, 0, 0, 20, 20}) mfbuild::Put32(f, v);
  Played frame(Emf(20, 20).Raw(72, f).Finish());
  ExpectPixels(frame, {{0, 10, kBlack}, {1, 10, kBlack}, {2, 10, kWhite}, {19, 10, kBlack}, {10, 18, kBlack}, {10, 10, kWhite}});
  // OffsetClipRgn moves the clip.
  Played moved(Emf(40, 10).Brush(1, kRed).NoPen().R(30, {0, 0, 10, 10}).R(26, {20, 0}).Rect(0, 0, 40, 10).Finish());
  ExpectPixels(moved, {{5, 5, kWhite}, {25, 5, kRed}, {35, 5, kWhite}});
}

// One record of each remaining drawing kind, checked where its fields put it.
TEST(WmfPlayback, EmfRecordLayouts) {
  const Emf red = Emf(40, 40).Brush(1, kRed).NoPen();
  // RoundRect: corners cut by 20 x 20 ellipses.
  ExpectPixels(Played(Emf(red).R(44, {0, 0, 40, 40, 20, 20}).Finish()), {{20, 20, kRed}, {20, 1, kRed}, {1, 1, kWhite}});
  // PolyPolygon16: two separate squares.
  Bytes pp;
  for (long long v : {0, 0, 0, 0, 2, 8, 4, 4}) mfbuild::Put32(pp, v);
  for (long long v : {0, 0, 10, 0, 10, 10, 0, 10, 20, 20, 30, 20, 30, 30, 20, 30}) mfbuild::Put16(pp, v);
  ExpectPixels(Played(Emf(red).Raw(91, pp).Finish()), {{5, 5, kRed}, {25, 25, kRed}, {15, 15, kWhite}});
  // SetPixelV.
  ExpectPixels(Played(Emf(40, 40).R(15, {7, 9, kBlue}).Finish()), {{7, 9, kBlue}, {8, 9, kWhite}});
  // AngleArc from the current point (10, 20): a line to the arc's start (30, 20), then the
  // upper half circle back to (10, 20).
  Played angle(Emf(40, 40).Pen(1, kBlack).R(27, {10, 20}).R(41, {20, 20, 10, F(0), F(180)}).Finish());
  ExpectPixels(angle, {{20, 10, kBlack}, {20, 20, kBlack}, {20, 30, kWhite}});
  // BitBlt without a source paints the brush (PATCOPY); with one it copies the picture.
  Bytes pat;
  for (long long v : {0, 0, 0, 0, 5, 5, 10, 10, 0xF00021}) mfbuild::Put32(pat, v);
  pat.resize(92, 0);
  ExpectPixels(Played(Emf(red).Raw(76, pat).Finish()), {{5, 5, kRed}, {14, 14, kRed}, {15, 15, kWhite}});
  const Dib two(2, 1, 24, {}, {kGreen, kBlue});
  Bytes blt;
  for (long long v : {0, 0, 0, 0, 3, 4, 2, 1, 0xCC0020, 0, 0}) mfbuild::Put32(blt, v);
  for (long long v : {F(1), F(0), F(0), F(1), F(0), F(0), 0LL, 0LL, 100LL, static_cast<long long>(two.info.size()),
                      100LL + static_cast<long long>(two.info.size()), static_cast<long long>(two.bits.size())})
    mfbuild::Put32(blt, v);
  blt.insert(blt.end(), two.info.begin(), two.info.end());
  blt.insert(blt.end(), two.bits.begin(), two.bits.end());
  ExpectPixels(Played(Emf(10, 10).Raw(76, blt).Finish()), {{3, 4, kGreen}, {4, 4, kBlue}, {5, 4, kWhite}, {3, 5, kWhite}});
  // SetDIBitsToDevice at (6, 2).
  Bytes sd;
  mfbuild::Put32s(sd, {0, 0, 0, 0, 6, 2, 0, 0, 2, 1, 76, static_cast<long long>(two.info.size()),
                       76 + static_cast<long long>(two.info.size()), static_cast<long long>(two.bits.size()), 0, 0, 1});
  sd.insert(sd.end(), two.info.begin(), two.info.end());
  sd.insert(sd.end(), two.bits.begin(), two.bits.end());
  ExpectPixels(Played(Emf(10, 10).Raw(80, sd).Finish()), {{6, 2, kGreen}, {7, 2, kBlue}, {8, 2, kWhite}});
  // A DIB pattern brush of red and blue fills with their mean colour.
  const Dib checker(2, 1, 24, {}, {kRed, kBlue});
  Bytes pb;
  mfbuild::Put32s(pb, {1, 0, 32, static_cast<long long>(checker.info.size()),
                       32 + static_cast<long long>(checker.info.size()), static_cast<long long>(checker.bits.size())});
  pb.insert(pb.end(), checker.info.begin(), checker.info.end());
  pb.insert(pb.end(), checker.bits.begin(), checker.bits.end());
  ExpectPixels(Played(Emf(10, 10).Raw(94, pb).R(37, {1}).NoPen().Rect(0, 0, 10, 10).Finish()), {{5, 5, RGB(127, 0, 127)}});
  // So does a WMF one (style, colour usage, then the packed picture).
  Bytes wp;
  mfbuild::Put16(wp, 5);
  mfbuild::Put16(wp, 0);
  wp.insert(wp.end(), checker.info.begin(), checker.info.end());
  wp.insert(wp.end(), checker.bits.begin(), checker.bits.end());
  ExpectPixels(Played(Wmf(10, 10).Raw(0x0142, wp).R(0x02FA, {5, 0, 0, 0, 0}).R(0x012D, {0}).R(0x012D, {1})
                          .R(0x041B, {10, 10, 0, 0}).Finish()),
               {{5, 5, RGB(127, 0, 127)}});
}

TEST(WmfPlayback, MaskedAndParallelogramBitmaps) {
  const Dib two(2, 1, 24, {}, {kGreen, kBlue});
  const long long info = static_cast<long long>(two.info.size()), bits = static_cast<long long>(two.bits.size());
  // PlgBlt into a parallelogram turned a quarter: the source's x axis runs down the surface.
  Bytes plg;
  mfbuild::Put32s(plg, {0, 0, 0, 0, 10, 0, 10, 20, 0, 0, 0, 0, 2, 1});
  mfbuild::Put32s(plg, {F(1), F(0), F(0), F(1), F(0), F(0), 0, 0, 140, info, 140 + info, bits, 0, 0, 0, 0, 0, 0, 0});
  plg.insert(plg.end(), two.info.begin(), two.info.end());
  plg.insert(plg.end(), two.bits.begin(), two.bits.end());
  ExpectPixels(Played(Emf(20, 20).Raw(79, plg).Finish()), {{5, 5, kGreen}, {5, 15, kBlue}, {15, 5, kWhite}});
  // MaskBlt: a light mask pixel copies the source, a dark one keeps the surface.
  const Dib mask(2, 1, 1, {kBlack, kWhite}, {1, 0});
  const long long minfo = static_cast<long long>(mask.info.size()), mbits = static_cast<long long>(mask.bits.size());
  Bytes mb;
  mfbuild::Put32s(mb, {0, 0, 0, 0, 4, 4, 2, 1, 0xAACC0020LL, 0, 0});
  mfbuild::Put32s(mb, {F(1), F(0), F(0), F(1), F(0), F(0), 0, 0, 128, info, 128 + info, bits, 0, 0, 0,
                       128 + info + bits, minfo, 128 + info + bits + minfo, mbits});
  for (const Bytes* part : {&two.info, &two.bits, &mask.info, &mask.bits}) mb.insert(mb.end(), part->begin(), part->end());
  ExpectPixels(Played(Emf(10, 10).Raw(78, mb).Finish()), {{4, 4, kGreen}, {5, 4, kWhite}});
}

TEST(WmfPlayback, WmfRecordLayouts) {
  const Wmf red = Wmf(40, 40).R(0x02FC, {0, 0x00FF, 0, 0}).R(0x02FA, {5, 0, 0, 0, 0}).R(0x012D, {0}).R(0x012D, {1});
  ExpectPixels(Played(Wmf(red).R(0x061C, {20, 20, 40, 40, 0, 0}).Finish()), {{20, 20, kRed}, {1, 1, kWhite}});
  ExpectPixels(Played(Wmf(red).R(0x0538, {2, 4, 4, 0, 0, 10, 0, 10, 10, 0, 10, 20, 20, 30, 20, 30, 30, 20, 30}).Finish()),
               {{5, 5, kRed}, {25, 25, kRed}, {15, 15, kWhite}});
  ExpectPixels(Played(Wmf(red).R(0x0830, {20, 0, 0, 20, 40, 40, 0, 0}).Finish()), {{7, 7, kRed}, {16, 16, kWhite}});
  ExpectPixels(Played(Wmf(40, 40).R(0x041F, {0x0000, 0x00FF, 9, 7}).Finish()), {{7, 9, kBlue}, {8, 9, kWhite}});
  ExpectPixels(Played(Wmf(red).R(0x061D, {0x0021, 0x00F0, 10, 10, 5, 5}).Finish()), {{5, 5, kRed}, {15, 15, kWhite}});
  // The window maps onto the picture: a window of 400 x 400 from (-100, -100) makes the
  // rectangle (0, 0)-(100, 100) land at 10..20.
  ExpectPixels(Played(Wmf(red).R(0x020B, {-100, -100}).R(0x020C, {400, 400}).R(0x041B, {100, 100, 0, 0}).Finish()),
               {{10, 10, kRed}, {19, 19, kRed}, {9, 9, kWhite}, {20, 20, kWhite}});
  // SaveDC, a clip, RestoreDC: the clip is gone again.
  ExpectPixels(Played(Wmf(red).R(0x001E, {}).R(0x0416, {10, 10, 0, 0}).R(0x0127, {-1}).R(0x041B, {40, 40, 0, 0}).Finish()),
               {{30, 30, kRed}});
  // DIBBITBLT with a picture, at (3, 4).
  const Dib two(2, 1, 24, {}, {kGreen, kBlue});
  Bytes b;
  for (long long v : {0x0020, 0x00CC, 0, 0, 1, 2, 4, 3}) mfbuild::Put16(b, v);
  b.insert(b.end(), two.info.begin(), two.info.end());
  b.insert(b.end(), two.bits.begin(), two.bits.end());
  ExpectPixels(Played(Wmf(10, 10).Raw(0x0940, b).Finish()), {{3, 4, kGreen}, {4, 4, kBlue}, {5, 4, kWhite}});
}

TEST(WmfPlayback, PaletteIndicesPickPaletteColours) {
  // CreatePalette with red and green, selected; a brush of PALETTEINDEX(1) fills green.
  Bytes pal;
  for (long long v : {7}) mfbuild::Put32(pal, v);
  mfbuild::Put16(pal, 0x300);
  mfbuild::Put16(pal, 2);
  for (long long v : {0x000000FF, 0x0000FF00}) mfbuild::Put32(pal, v);
  Played p(Emf(20, 20).Raw(49, pal).R(48, {7}).R(52, {}).Brush(1, 0x01000001).NoPen().Rect(0, 0, 20, 20).Finish());
  ExpectPixels(p, {{10, 10, kGreen}});
  // Without a palette record, the file's own palette (carried by its last record) is the
  // one palette indices use.
  Played own(Emf(20, 20).Brush(1, 0x01000001).NoPen().Rect(0, 0, 20, 20).Finish({kRed, kBlue}));
  ExpectPixels(own, {{10, 10, kBlue}});
}

bool FontsInstalled() {
  GdiFont font(GdiFontSpec{});
  return font.Ok();
}

TEST(WmfPlayback, TextInkStaysInsideItsBox) {
  if (!FontsInstalled()) GTEST_SKIP() << "no font files in " << GdiFont::FontFolder();
  // 20-pixel em text at (10, 10), top-left aligned: ink below and right of the point,
  // within the run's box; a background left transparent.
  Played e(Emf(120, 50).R(18, {1}).Font(1, -20).Text(10, 10, "HELLO").Finish());
  ASSERT_TRUE(e.ok) << e.image.GetLastErrorText();
  EXPECT_GT(e.Ink(10, 10, 80, 32), 150);
  EXPECT_EQ(e.Ink(0, 0, 120, 10), 0);
  EXPECT_EQ(e.Ink(0, 0, 10, 50), 0);
  EXPECT_EQ(e.Ink(90, 0, 120, 50), 0);
  EXPECT_EQ(e.Ink(0, 34, 120, 50), 0);
  // The "H" stems: two vertical strokes with white between them.
  EXPECT_GT(e.Ink(10, 14, 15, 26), 10);
  // Baseline alignment puts the same text above the reference point; an escapement of
  // 90 degrees runs it upwards.
  Played b(Emf(120, 50).R(18, {1}).R(22, {24}).Font(1, -20).Text(10, 40, "HELLO").Finish());
  EXPECT_GT(b.Ink(10, 20, 80, 40), 150);
  EXPECT_EQ(b.Ink(0, 42, 120, 50), 0);
  Played up(Emf(50, 120).R(18, {1}).Font(1, -20, 900).Text(10, 110, "HELLO").Finish());
  EXPECT_GT(up.Ink(10, 40, 32, 110), 150);
  EXPECT_EQ(up.Ink(0, 0, 50, 30), 0);
  // A world transform turning by 120 degrees (counter-clockwise on screen) turns the run
  // with it: from (60, 60) it runs up and to the left.
  const float c = -0.5f, sn = 0.8660254f;
  Played turned(Emf(120, 120).R(18, {1}).R(35, {F(c), F(-sn), F(sn), F(c), F(60), F(60)}).Font(1, -20)
                    .R(22, {24}).Text(0, 0, "HELLO").Finish());
  ASSERT_TRUE(turned.ok);
  EXPECT_GT(turned.Ink(15, 0, 62, 62), 150);
  EXPECT_EQ(turned.Ink(62, 0, 120, 120), 0);
  EXPECT_EQ(turned.Ink(0, 75, 120, 120), 0);
  // A placeable WMF's TextOut, in a serif face with an opaque yellow background.
  Bytes font;
  for (long long v : {-20, 0, 0, 0, 400}) mfbuild::Put16(font, v);
  for (int i = 0; i < 8; ++i) font.push_back(0);
  for (char c : std::string("Times New Roman")) font.push_back(static_cast<BYTE>(c));
  font.resize(50, 0);
  Bytes text;
  mfbuild::Put16(text, 2);
  text.push_back('H');
  text.push_back('I');
  for (long long v : {10, 10}) mfbuild::Put16(text, v);  // y, x
  Played w(Wmf(60, 40).Raw(0x02FB, font).R(0x012D, {0}).R(0x0201, {0xFFFF, 0x0000}).Raw(0x0521, text).Finish());
  ASSERT_TRUE(w.ok) << w.image.GetLastErrorText();
  EXPECT_GT(w.Ink(10, 10, 40, 35), 40);
  EXPECT_EQ(w.At(11, 11), RGB(255, 255, 0));
  EXPECT_EQ(w.At(5, 5), RGB(255, 255, 255));
}

TEST(WmfPlayback, AnsiTextIsReadInTheWindowsCodePage) {
  EXPECT_EQ(MetafileAnsiChar('A'), U'A');
  EXPECT_EQ(MetafileAnsiChar(0x80), U'\u20AC');  // euro sign
  EXPECT_EQ(MetafileAnsiChar(0x93), U'\u201C');  // opening quotation mark
  EXPECT_EQ(MetafileAnsiChar(0x81), U'\u0081');  // unassigned: kept
  EXPECT_EQ(MetafileAnsiChar(0xE9), U'\u00E9');
}

TEST(WmfPlayback, TextWithoutFontFilesIsCountedNotDrawn) {
  // With no font files to be found, a file of text alone fails naming its text record.
  const char* before = std::getenv("QF_FONT_DIR");
  const std::string saved = before ? before : "";
  setenv("QF_FONT_DIR", "/nonexistent-font-folder", 1);
  Played p(Emf(60, 30).Font(1, -20).Text(5, 5, "Hi").Finish());
  if (before) setenv("QF_FONT_DIR", saved.c_str(), 1);
  else unsetenv("QF_FONT_DIR");
  EXPECT_FALSE(p.ok);
  EXPECT_STREQ(p.image.GetLastErrorText(), "unsupported metafile record EMR_EXTTEXTOUTW");
}

TEST(WmfPlayback, UnplayableRecordsAreCountedAndNamed) {
  // Only an EMR_POLYTEXTOUTA and an OpenGL record: nothing drawn, the failure names the first.
  Played only(Emf(20, 20).R(96, {0, 0, 0, 0}).R(102, {0}).Finish());
  EXPECT_FALSE(only.ok);
  EXPECT_STREQ(only.image.GetLastErrorText(), "unsupported metafile record EMR_POLYTEXTOUTA");
  EXPECT_EQ(only.image.UnplayedRecords(), 2u);
  // Drawn records beside it: the picture is kept and the record counted.
  Played mixed(Emf(20, 20).Brush(1, kRed).R(102, {0}).Rect(0, 0, 20, 20).Finish());
  ExpectPixels(mixed, {{10, 10, kRed}});
  EXPECT_EQ(mixed.image.UnplayedRecords(), 1u);
  EXPECT_EQ(mixed.image.FirstUnplayedRecord(), "EMR_GLSRECORD");
  // Attribute-only records and comments are not counted; a file of them alone is a blank
  // picture, as the interface would draw it.
  Played quiet(Emf(20, 20).R(70, {0}).R(20, {13}).R(21, {3}).Finish());
  EXPECT_TRUE(quiet.ok);
  EXPECT_EQ(quiet.image.UnplayedRecords(), 0u);
  // WMF: a StretchBlt carrying a device-dependent bitmap alone.
  Played wmf(Wmf(20, 20).R(0x0B23, {0x0020, 0x00CC, 2, 2, 0, 0, 20, 20, 0, 0, 2, 2, 1, 1, 1, 0, 0, 0}).Finish());
  EXPECT_FALSE(wmf.ok);
  EXPECT_STREQ(wmf.image.GetLastErrorText(), "unsupported metafile record META_STRETCHBLT");
  // A picture drawn only with GDI+ records inside comments is not a blank success.
  Played plus(Emf(20, 20).R(70, {8, 0x2B464D45, 0}).Finish());
  EXPECT_FALSE(plus.ok);
  EXPECT_STREQ(plus.image.GetLastErrorText(), "unsupported metafile record EMR_GDICOMMENT (EMF+)");
}

TEST(WmfPlayback, WmfShapesClipAndRegions) {
  const Wmf tools = Wmf(40, 40).R(0x02FC, {0, 0x00FF, 0x0000, 0}).R(0x02FA, {5, 0, 0, 0, 0})
                        .R(0x012D, {0}).R(0x012D, {1});
  // IntersectClipRect (bottom, right, top, left) cuts a full fill to its left half.
  Played clip(Wmf(tools).R(0x0416, {40, 20, 0, 0}).R(0x041B, {40, 40, 0, 0}).Finish());
  ExpectPixels(clip, {{5, 5, kRed}, {25, 5, kWhite}});
  // A region object of one scan (y 0..10, x 5..15) selected as the clip.
  Played rgn(Wmf(tools).R(0x06FF, {0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 10, 5, 15, 2})
                 .R(0x012C, {2}).R(0x041B, {40, 40, 0, 0}).Finish());
  ExpectPixels(rgn, {{10, 5, kRed}, {2, 5, kWhite}, {10, 15, kWhite}});
  // Pie from the top point to the left point of box 0..40.
  Played pie(Wmf(tools).R(0x081A, {20, 0, 0, 20, 40, 40, 0, 0}).Finish());
  ExpectPixels(pie, {{12, 12, kRed}, {28, 28, kWhite}});
  // A negative object index (a hostile file) selects and deletes nothing.
  Played neg(Wmf(tools).R(0x012D, {-1}).R(0x01F0, {-2}).R(0x041B, {40, 40, 0, 0}).Finish());
  ExpectPixels(neg, {{5, 5, kRed}});
}

// Pillow reads a metafile's header (it draws metafiles only on Windows): "width height x0 y0
// x1 y1" of its size at its own resolution and the picture's box.
std::string PillowHeader(const Bytes& file) {
  const std::string path = "/tmp/wmfplayback_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()) + ".wmf";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                              "print(*im.size, *im.info['wmf_bbox'])\" " + path + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
  }
  std::remove(path.c_str());
  return out;
}

TEST(WmfPlayback, HeadersAgreeWithPillow) {
  if (std::system("/usr/bin/python3 -c 'from PIL import WmfImagePlugin' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Pillow is not installed";
  // An enhanced metafile's size is its bounds; a placeable one's box at 96 units an inch
  // is 96 pixels an inch here and 72 in Pillow.
  for (const auto& [file, emf] : {std::make_pair(Emf(130, 70).Rect(0, 0, 5, 5).Finish(), true),
                                  std::make_pair(Wmf(144, 80).R(0x041B, {5, 5, 0, 0}).Finish(), false)}) {
    CxRaster probe;
    probe.SetCancel(static_cast<DWORD>(-1));
    ASSERT_TRUE(DecodeBytes(probe, file, FormatWmf));
    std::istringstream in(PillowHeader(file));
    long w = 0, h = 0, x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    ASSERT_TRUE(in >> w >> h >> x0 >> y0 >> x1 >> y1);
    EXPECT_EQ(probe.GetWidth(), x1 - x0);
    EXPECT_EQ(probe.GetHeight(), y1 - y0);
    EXPECT_EQ(w, emf ? probe.GetWidth() : probe.GetWidth() * 72 / 96);
    EXPECT_EQ(h, emf ? probe.GetHeight() : probe.GetHeight() * 72 / 96);
  }
}

std::string Fixture(const char* name) { return std::string(QF_SOURCE_DIR) + "/tests/imagecodecs/data/wmf/" + name; }

TEST(WmfPlayback, FuzzReproducersDecodeCleanly) {
  for (const char* name : {"fmt_wmf-ub-float-cast-overflow-1.bin", "fmt_wmf-ub-float-cast-overflow-2.bin",
                           "fmt_wmf-ub-float-cast-overflow-3.bin"}) {
    SCOPED_TRACE(name);
    std::ifstream in(Fixture(name), std::ios::binary);
    ASSERT_TRUE(in) << Fixture(name);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CxRaster image;
    if (!DecodeBytes(image, file, FormatWmf)) {
      EXPECT_STRNE(image.GetLastErrorText(), "");
    }
  }
}

// A fuzz finding whose fills and inversions of the whole 4000 x 4000 surface outrun the work
// limit: played in moments up to the limit, the picture is handed back and the text says it
// is incomplete (it once said nothing, the cut known only to an accessor no caller reads).
TEST(WmfPlayback, PictureCutByTheWorkLimitSaysSo) {
  std::ifstream in(Fixture("fmt_wmf-timeout-1.bin"), std::ios::binary);
  ASSERT_TRUE(in);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  Played p(file);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
  ASSERT_TRUE(p.ok) << p.image.GetLastErrorText();
  EXPECT_EQ(p.image.GetWidth(), 4000);
  EXPECT_STREQ(p.image.GetLastErrorText(),
               "WMF: picture incomplete: playback stopped at the drawing work limit, in drawing record 3");
  EXPECT_EQ(p.image.FirstUnplayedRecord(), "drawing work limit");
}

TEST(WmfPlayback, WorkIsBoundedBySurfaceAndFile) {
  // Thousands of full-surface fills and clip changes from a small file end quickly.
  Emf e = Emf(400, 400).Brush(1, kRed);
  for (int i = 0; i < 1000; ++i) e.R(30, {0, 0, 400 - i % 7, 400}).Rect(0, 0, 400, 400);
  const Bytes file = e.Finish();
  const auto start = std::chrono::steady_clock::now();
  Played p(file);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(p.ok);
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(p.image.UnplayedRecords(), 1u);
  EXPECT_EQ(p.image.FirstUnplayedRecord(), "drawing work limit");
  EXPECT_EQ(std::string(p.image.GetLastErrorText()).rfind("WMF: picture incomplete: ", 0), 0u) << p.image.GetLastErrorText();
  // A path gathers tens of thousands of figures in time in proportion to their number.
  Emf lines = Emf(40, 40).Pen(1, kRed).R(59, {});
  Bytes line;
  mfbuild::Put32s(line, {0, 0, 39, 20, 2});
  for (long long v : {0, 20, 39, 20}) mfbuild::Put16(line, v);
  for (int i = 0; i < 40000; ++i) lines.Raw(87, line);
  const Bytes pathFile = lines.R(60, {}).R(64, {0, 0, 40, 40}).Finish();
  const auto pathStart = std::chrono::steady_clock::now();
  Played stroked(pathFile);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - pathStart).count(), 5.0);
  ExpectPixels(stroked, {{10, 20, kRed}, {10, 10, kWhite}});
  // A full object table does not make each further object record cost the whole table,
  // and a deleted slot is the one the next object takes.
  Wmf full = Wmf(40, 40).R(0x02FC, {0, 0x00FF, 0, 0}).R(0x02FC, {0, 0x0000, 0x00FF, 0}).R(0x02FA, {5, 0, 0, 0, 0});
  for (int i = 0; i < 100000; ++i) full.R(0x02FA, {0, 1, 0, 0, 0});
  full.R(0x01F0, {0}).R(0x02FC, {0, 0xFF00, 0, 0}).R(0x012D, {2}).R(0x012D, {0}).R(0x041B, {20, 40, 0, 0});
  full.R(0x012D, {1}).R(0x041B, {40, 40, 20, 0});
  const Bytes tableFile = full.Finish();
  const auto tableStart = std::chrono::steady_clock::now();
  Played table(tableFile);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - tableStart).count(), 2.0);
  ExpectPixels(table, {{10, 10, kGreen}, {10, 30, kBlue}});
  // Many small clipped drawings, as text-heavy files make them, stay well within the limit
  // on a large picture: an upright clip rectangle costs nothing to set.
  Emf clipped = Emf(1500, 1500).Brush(1, kRed).NoPen();
  for (int i = 0; i < 2000; ++i) {
    const int at = i % 1490;
    clipped.R(33, {}).R(30, {at, at, at + 10, at + 10}).Rect(at, at, at + 20, at + 20).R(34, {-1});
  }
  Played many(clipped.Finish());
  ASSERT_TRUE(many.ok);
  EXPECT_EQ(many.image.UnplayedRecords(), 0u);
  EXPECT_EQ(many.At(1489 + 9, 1489 + 9), kRed);
  EXPECT_EQ(many.At(1489 + 10, 1489 + 10), kWhite);
}

TEST(WmfPlayback, DamagedFeatureFilesFailCleanly) {
  const Dib rgb(2, 2, 24, {}, {kRed, kGreen, kBlue, kWhite});
  Bytes bez;
  for (long long v : {0, 0, 0, 0, 4}) mfbuild::Put32(bez, v);
  for (long long v : {0, 30, 0, 10, 40, 10, 40, 30}) mfbuild::Put16(bez, v);
  const Bytes emf = Emf(30, 30).Brush(1, kRed).Pen(2, kBlue, 3).R(33, {}).R(30, {0, 0, 20, 20})
                        .StretchDib(0, 0, 20, 20, rgb, 2, 2).R(34, {-1}).Raw(85, bez)
                        .R(59, {}).R(27, {0, 0}).R(54, {10, 0}).R(60, {}).R(63, {0, 0, 0, 0})
                        .R(47, {0, 0, 30, 30, 30, 15, 15, 0}).Font(3, -12).Text(2, 2, "Ab").Finish();
  FuzzDecode(emf, FormatWmf, 151, 300);
  Bytes dib;
  for (long long v : {0x0020, 0x00CC, 0, 2, 2, 0, 0, 20, 20, 5, 5}) mfbuild::Put16(dib, v);
  dib.insert(dib.end(), rgb.info.begin(), rgb.info.end());
  dib.insert(dib.end(), rgb.bits.begin(), rgb.bits.end());
  Bytes text;
  mfbuild::Put16(text, 2);
  text.push_back('H');
  text.push_back('I');
  for (long long v : {10, 10}) mfbuild::Put16(text, v);
  const Bytes wmf = Wmf(30, 30).R(0x02FC, {2, 0x00FF, 0, 3}).R(0x012D, {0}).Raw(0x0F43, dib)
                        .R(0x06FF, {0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 10, 5, 15, 2}).R(0x012C, {1})
                        .R(0x0817, {20, 0, 0, 20, 30, 30, 0, 0}).Raw(0x0521, text)
                        .R(0x0548, {1, 0xFFFF, 0x00FF, 15, 15}).Finish();
  FuzzDecode(wmf, FormatWmf, 152, 300);
}

}  // namespace

TEST(WmfPlayback, PlaybackStartsWithTheStockPenAndBrush) {
  // A device context starts with GDI's black pen and white brush (libwmf fills the same
  // rectangle white): a rectangle drawn before any is selected, over a red picture that
  // leaves the tools alone, is white inside a black edge, in both formats.
  const Dib red(1, 1, 24, {}, {kRed});
  Bytes w;
  for (long long v : {0x0020, 0x00CC, 0, 1, 1, 0, 0, 40, 40, 0, 0}) mfbuild::Put16(w, v);
  w.insert(w.end(), red.info.begin(), red.info.end());
  w.insert(w.end(), red.bits.begin(), red.bits.end());
  const Played wmf(Wmf(40, 40).Raw(0x0F43, w).R(0x041B, {35, 35, 5, 5}).Finish());
  const Played emf(Emf(40, 40).StretchDib(0, 0, 40, 40, red, 1, 1).Rect(5, 5, 35, 35).Finish());
  for (const Played* p : {&wmf, &emf}) {
    ExpectPixels(*p, {{2, 2, kRed}, {37, 20, kRed}, {20, 20, kWhite}, {10, 28, kWhite}, {5, 20, kBlack}, {20, 5, kBlack}});
  }
  // The file the fuzz round found: a placeable WMF of one rectangle and no brush.
  std::ifstream in(Fixture("rectangle_default_brush.wmf"), std::ios::binary);
  const Bytes found{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const Played file(found);
  ASSERT_TRUE(file.ok) << file.image.GetLastErrorText();
  EXPECT_STREQ(file.image.GetLastErrorText(), "");
  EXPECT_EQ(file.Ink(15, 15, 81, 81), 0);  // the inside stays white
  EXPECT_GT(file.Ink(0, 45, 20, 51), 0);  // its black left edge
  EXPECT_EQ(file.At(48, 48), kWhite);
}

TEST(WmfPlayback, LabelsInManyFontsPlayWhole) {
  if (!FontsInstalled()) GTEST_SKIP() << "no font files in " << GdiFont::FontFolder();
  // A 6 x 4 inch chart of 30 labels cycling through 12 sizes of Arial, found by the fuzz
  // round: each font opened its file again and was charged as much, so playback stopped
  // at the work limit in drawing record 22 of 33 and labels went missing.
  std::ifstream in(Fixture("chart_twelve_font_sizes.wmf"), std::ios::binary);
  ASSERT_TRUE(in);
  const Bytes chart((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Played p(chart);
  ASSERT_TRUE(p.ok) << p.image.GetLastErrorText();
  EXPECT_STREQ(p.image.GetLastErrorText(), "");
  EXPECT_EQ(p.image.UnplayedRecords(), 0u) << p.image.FirstUnplayedRecord();
  EXPECT_EQ(p.image.GetWidth(), 576);
  // Thousands of labels, each in a font of its own (70 sizes, turns, weights and faces in
  // turn, more than are kept): every font made is charged, so the work limit still stops
  // them in moments.
  Wmf many(600, 600);
  const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
  for (int k = 0; k < 2500; ++k) {
    const int i = k % 70;
    Bytes font;
    for (long long v : {-(10 + i), 0, (i * 37) % 3600, 0, 400 + 300 * (i % 2)}) mfbuild::Put16(font, v);
    font.push_back(static_cast<BYTE>(i % 2));
    for (int b = 0; b < 7; ++b) font.push_back(0);
    for (const char* c = faces[i % 3]; *c; ++c) font.push_back(static_cast<BYTE>(*c));
    font.resize(50, 0);
    Bytes text;
    mfbuild::Put16(text, 2);
    text.push_back('A');
    text.push_back('b');
    for (long long v : {(k * 13) % 580, (k * 7) % 580}) mfbuild::Put16(text, v);
    many.Raw(0x02FB, font).R(0x012D, {0}).Raw(0x0521, text).R(0x01F0, {0});
  }
  const Bytes file = many.Finish();
  const auto start = std::chrono::steady_clock::now();
  const Played thrash(file);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  ASSERT_TRUE(thrash.ok) << thrash.image.GetLastErrorText();
  EXPECT_EQ(std::string(thrash.image.GetLastErrorText()).rfind("WMF: picture incomplete: ", 0), 0u)
      << thrash.image.GetLastErrorText();
}
