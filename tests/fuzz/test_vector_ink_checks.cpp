// The measures the engine fuzz target judges the engine by: a fault here would pass off
// lines over paper or outlines that miss ink as sound, so each is held to cases worked by
// hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/VectorInkChecks.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace {

using qffuzz::Cover;
using qffuzz::EvenOddFill;
using qffuzz::InkMask;

// Rows of '#' (ink) and '.' (paper); row 0 is y = 0.
InkMask Mask(const std::vector<std::string>& rows) {
  InkMask mask(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) mask.Set(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '#');
  }
  return mask;
}

CVecCont Line(const std::vector<C2DPoint>& points) {
  CVecCont c;
  for (const C2DPoint& p : points) c.push_back(p);
  return c;
}

// One cubic span from p0 to p3.
CVecCont Cubic(const C2DPoint& p0, const C2DPoint& c1, const C2DPoint& c2, const C2DPoint& p3) {
  CVecCont c = Line({p0, p3});
  c.spline = true;
  c.ctrl.push_back(c1);
  c.ctrl.push_back(c2);
  return c;
}

// A point or a piece over ink drawn as rows, and the distance expected of it.
template <class Where>
struct OffInkCase {
  const char* name;
  std::vector<std::string> ink;
  Where where;
  double expected;
};

TEST(VectorInkChecks, DistanceOffInkMeasuresToThePixelSquares) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::string> one = {"...", ".#.", "..."};
  const OffInkCase<C2DPoint> cases[] = {
      {"the centre", one, {1.0, 1.0}, 0.0},
      {"the square's edge", one, {1.5, 1.0}, 0.0},
      {"half a pixel beside", one, {2.0, 1.0}, 0.5},
      {"beside a corner", one, {2.0, 2.0}, std::sqrt(0.5)},
      {"a pixel beside, the cap", one, {2.5, 1.0}, 1.0},
      {"far off, capped", one, {40.0, -7.0}, 1.0},
      {"not a number", one, {nan, 1.0}, 1.0},
      {"a one-pixel gap", {"#.#"}, {1.0, 0.0}, 0.5},
      {"beyond the raster", {"#.."}, {-0.9, 0.0}, 0.4},
      {"the nearer of two", {"#..", "..#"}, {1.2, 0.6}, 0.3},
  };
  for (const OffInkCase<C2DPoint>& c : cases) {
    EXPECT_NEAR(qffuzz::DistanceOffInk(Mask(c.ink), c.where), c.expected, 1e-12) << c.name;
  }
}

TEST(VectorInkChecks, FarthestOffInkFindsTheWorstPointOfEveryPiece) {
  const OffInkCase<CVecCont> cases[] = {
      {"a line on its ink", {"#####"}, Line({{0, 0}, {4, 0}}), 0.0},
      {"across a one-pixel gap", {"##.##"}, Line({{0, 0}, {4, 0}}), 0.5},
      {"across a two-pixel gap", {"##..#"}, Line({{0, 0}, {4, 0}}), 1.0},
      {"through touching corners", {"#.", ".#"}, Line({{0, 0}, {1, 1}}), 0.0},
      {"across touching corners", {"#.", ".#"}, Line({{0, 1}, {1, 0}}), 0.5},
      {"a dot", {"..", ".#"}, Line({{0, 0}}), std::sqrt(0.5)},
      // The span bulges to y = 3 at its middle, over the paper above the ink.
      {"a cubic off its ink", {"#####", ".....", ".....", "....."}, Cubic({0, 0}, {0, 4}, {4, 4}, {4, 0}), 1.0},
      {"a cubic on its ink", {"#####", "#####", "#####", "#####"}, Cubic({0, 0}, {0, 4}, {4, 4}, {4, 0}), 0.0},
  };
  for (const OffInkCase<CVecCont>& c : cases) {
    EXPECT_NEAR(qffuzz::FarthestOffInk(Mask(c.ink), c.where, 1.0 / 64).distance, c.expected, 1e-9) << c.name;
  }
}

TEST(VectorInkChecks, FarthestOffInkFollowsArcsFromStartToEnd) {
  const InkMask ink = Mask({"........", "........", "........", "........", "........", "........"});
  InkMask dot = ink;
  dot.Set(7, 3);
  // A short arc about angle 0 of the circle about (4, 3) of radius 3 lies inside pixel
  // (7, 3); the same arc taken the long way round, or the full circle, leaves it.
  const CVecArc shortArc(C2DPoint(4, 3), 3.0, -0.1, 0.1, false);
  const CVecArc longArc(C2DPoint(4, 3), 3.0, 0.1, -0.1, false);
  const CVecArc circle(C2DPoint(4, 3), 3.0, 0.0, 0.0, true);
  EXPECT_NEAR(qffuzz::FarthestOffInk(dot, shortArc, 1.0 / 64).distance, 0.0, 1e-12);
  EXPECT_NEAR(qffuzz::FarthestOffInk(dot, longArc, 1.0 / 64).distance, 1.0, 1e-12);
  EXPECT_NEAR(qffuzz::FarthestOffInk(dot, circle, 1.0 / 64).distance, 1.0, 1e-12);
  EXPECT_NEAR(qffuzz::FarthestOffInk(ink, shortArc, 1.0 / 64).distance, 1.0, 1e-12);
}

struct CoverCase {
  const char* name;
  std::vector<std::vector<C2DPoint>> polygons;
  C2DPoint p;
  Cover expected;
};

TEST(VectorInkChecks, EvenOddFillJudgesPointsByTheEvenOddRule) {
  const std::vector<C2DPoint> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<C2DPoint> closedSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const std::vector<C2DPoint> hole = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  const std::vector<C2DPoint> shifted = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
  const std::vector<C2DPoint> triangle = {{0, 0}, {4, 2}, {0, 4}};
  const std::vector<C2DPoint> ell = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  const CoverCase cases[] = {
      {"inside a square", {square}, {2, 2}, Cover::Inside},
      {"inside a closed square", {closedSquare}, {2, 2}, Cover::Inside},
      {"right of a square", {square}, {5, 2}, Cover::Outside},
      {"left of a square", {square}, {-1, 2}, Cover::Outside},
      {"on an edge", {square}, {4, 2}, Cover::OnEdge},
      {"on a corner", {square}, {4, 4}, Cover::OnEdge},
      {"within the tolerance", {square}, {4.0005, 2}, Cover::OnEdge},
      {"in a hole", {square, hole}, {2, 2}, Cover::Outside},
      {"around a hole", {square, hole}, {0.5, 2}, Cover::Inside},
      {"where two squares overlap", {square, shifted}, {3, 3}, Cover::Outside},
      {"in one of two squares", {square, shifted}, {5, 5}, Cover::Inside},
      {"level with a vertex", {triangle}, {1, 2}, Cover::Inside},
      {"level with a vertex, beyond", {triangle}, {5, 2}, Cover::Outside},
      {"level with a flat edge, inside", {ell}, {1, 2}, Cover::Inside},
      {"level with a flat edge, outside", {ell}, {3, 3}, Cover::Outside},
      {"on a flat edge", {ell}, {3, 2}, Cover::OnEdge},
      {"just below the band of an edge", {square}, {2, -0.0005}, Cover::OnEdge},
      {"below the tolerance of an edge", {square}, {2, -0.0011}, Cover::Outside},
  };
  for (const CoverCase& c : cases) {
    EvenOddFill fill;
    for (const std::vector<C2DPoint>& polygon : c.polygons) fill.Add(polygon);
    EXPECT_EQ(fill.At(c.p, 1e-3), c.expected) << c.name;
  }
}

TEST(VectorInkChecks, FillOutlineFollowsBezierSpansClosely) {
  // One span from (0, 0) to (10, 0) that rises to y = 7.5 at its middle, closed by the
  // straight way back.
  const CVecCont arch = Cubic({0, 0}, {0, 10}, {10, 10}, {10, 0});
  EvenOddFill fill;
  fill.Add(qffuzz::FillOutline(arch, 1e-4));
  EXPECT_EQ(fill.At({5, 7.49}, 1e-3), Cover::Inside);
  EXPECT_EQ(fill.At({5, 7.51}, 1e-3), Cover::Outside);
  EXPECT_EQ(fill.At({5, 7.5}, 1e-3), Cover::OnEdge);
  // Near an end, where the curve rises steeply.
  const double t = 0.1, s = 1 - t;
  const double x = 3 * s * t * t * 10 + t * t * t * 10, y = 3 * s * s * t * 10 + 3 * s * t * t * 10;
  EXPECT_EQ(fill.At({x + 0.01, y}, 1e-3), Cover::Inside);
  EXPECT_EQ(fill.At({x - 0.01, y}, 1e-3), Cover::Outside);
  // A polygon comes back as it is.
  const CVecCont square = Line({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  EXPECT_EQ(qffuzz::FillOutline(square, 1e-4).size(), 4u);
}

// A Bezier outline from its points and, per span, its two control points.
CVecCont Spline(const std::vector<C2DPoint>& points, const std::vector<C2DPoint>& controls) {
  CVecCont c = Line(points);
  c.spline = true;
  for (const C2DPoint& q : controls) c.ctrl.push_back(q);
  return c;
}

TEST(VectorInkChecks, FillOutlineKeepsAStraightSpanOnItsLine) {
  // Straight spans written as curves (controls on their ends), along a pixel edge: every
  // chord point keeps the coordinate they share, to the last bit.
  struct Case {
    const char* name;
    C2DPoint from, to;
  };
  const Case cases[] = {
      {"along y = 6.5, rightwards", {21.5139, 6.5}, {24.507, 6.5}},
      {"along y = 6.5, leftwards", {24.507, 6.5}, {21.5139, 6.5}},
      {"along x = 3.5, downwards", {3.5, 0.1}, {3.5, 9.3}},
      {"along y = 0.3, long", {-0.5, 0.3}, {47.5, 0.3}},
  };
  for (const Case& c : cases) {
    const CVecCont span = Spline({c.from, c.to}, {c.from, c.to});
    const std::vector<C2DPoint> drawn = qffuzz::FillOutline(span, 3e-3);
    ASSERT_GT(drawn.size(), 3u) << c.name;
    const bool flat = c.from.y == c.to.y;
    size_t off = 0;
    for (const C2DPoint& q : drawn) off += (flat ? q.y != c.from.y : q.x != c.from.x) ? 1 : 0;
    EXPECT_EQ(off, 0u) << c.name << ": points off the line, of " << drawn.size();
  }
}

TEST(VectorInkChecks, AnOutlineTouchingItsOwnStraightSpanDoesNotCrossIt) {
  // Round a paper pixel at (22, 6): the curve under it reaches y = 6.5 only at its end
  // (22, 6.5), on the straight span along y = 6.5 below, from one side. A touch.
  const CVecCont touching = Spline(
      {{23.6549, 8.5}, {21.5139, 6.5}, {24.507, 6.5}, {27.5, 6.0}, {25.0, 5.5}, {22.5, 6.0}, {22.0, 6.5},
       {21.5, 6.0}, {20.0, 5.5}, {20.0, 7.5}, {21.0, 9.5}, {20.5, 10.0}, {23.148, 10.5}, {23.6549, 8.5}},
      {{23.6549, 8.5}, {21.5139, 6.5}, {21.5139, 6.5}, {24.507, 6.5}, {26.1531, 6.5}, {27.5, 6.275},
       {27.5, 5.725}, {26.375, 5.5}, {23.625, 5.5}, {22.5, 5.725}, {22.5, 6.275}, {22.275, 6.5},
       {21.725, 6.5}, {21.5, 6.275}, {21.5, 5.725}, {20.825, 5.5}, {18.1113, 5.5}, {18.1113, 5.9326},
       {21.5301, 8.7698}, {21.8952, 9.5}, {20.725, 9.5}, {20.5, 9.725}, {20.5, 10.275}, {21.6916, 10.5},
       {25.7959, 10.5}, {25.7959, 10.5}});
  EXPECT_FALSE(qffuzz::FindSelfCrossing(qffuzz::FillOutline(touching, 3e-3)).found);
  // The same bump pushed a hundredth down through the span crosses it.
  CVecCont crossing = touching;
  crossing[6] = C2DPoint(22.0, 6.51);
  crossing.ctrl[11] = C2DPoint(22.275, 6.51);
  crossing.ctrl[12] = C2DPoint(21.725, 6.51);
  EXPECT_TRUE(qffuzz::FindSelfCrossing(qffuzz::FillOutline(crossing, 3e-3)).found);
}

struct ThinCase {
  const char* name;
  std::vector<std::string> ink;
  int x, y;
  bool thin;
};

TEST(VectorInkChecks, ThinPixelsHaveUnlikeNeighboursOnTwoOppositeSides) {
  const ThinCase cases[] = {
      {"a lone pixel", {"...", ".#.", "..."}, 1, 1, true},
      {"the middle of a block", {"###", "###", "###"}, 1, 1, false},
      {"a horizontal hairline", {"...", "###", "..."}, 1, 1, true},
      {"a vertical hairline", {".#.", ".#.", ".#."}, 1, 1, true},
      {"a diagonal hairline", {"#..", ".#.", "..#"}, 1, 1, true},
      {"the end of a two-pixel bar", {"....", ".##.", ".##.", "...."}, 1, 1, false},
      {"paper in a one-pixel gap", {"#.#", "#.#", "#.#"}, 1, 1, true},
      {"paper beside a block", {"##..", "##..", "##.."}, 2, 1, false},
      {"a pixel filling its raster", {"#"}, 0, 0, true},
      {"a bar along the edge", {"###", "###", "..."}, 1, 0, false},
  };
  for (const ThinCase& c : cases) EXPECT_EQ(Mask(c.ink).Thin(c.x, c.y), c.thin) << c.name;
}

struct LoopCase {
  const char* name;
  std::vector<C2DPoint> line;
  bool closed;
  std::vector<std::vector<C2DPoint>> loops;
};

TEST(VectorInkChecks, SelfCrossingLoopsRunFromEachCrossingBackToIt) {
  const LoopCase cases[] = {
      {"a line that turns back across itself",
       {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, -2}},
       false,
       {{{2, 0}, {4, 0}, {4, 2}, {2, 2}}}},
      {"a figure eight, closed", {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, true, {{{1, 1}, {2, 2}, {2, 0}}}},
      {"a closed square: its first and last segments meet at its start", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true, {}},
      {"a zigzag that never crosses", {{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}}, false, {}},
      {"segments that only touch at a vertex", {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 0}, {1, -1}}, false, {}},
      {"a line that runs back over itself", {{0, 0}, {2, 0}, {1, 0}}, false, {}},
      // Two chords of a straight cubic flattened, five pixels apart: their sides come
      // out as rounding noise of crossing signs.
      {"far pieces of one straight line",
       {{6.999660943742577, 5.000203433754454},
        {6.998648094158298, 5.000811143505021},
        {2.0329338084440125, 7.980239714933592},
        {2.026763848396502, 7.983941690962099}},
       false,
       {}},
  };
  for (const LoopCase& c : cases) {
    const auto loops = qffuzz::SelfCrossingLoops(c.line, c.closed);
    ASSERT_EQ(loops.size(), c.loops.size()) << c.name;
    for (size_t i = 0; i < loops.size(); ++i) {
      ASSERT_EQ(loops[i].size(), c.loops[i].size()) << c.name;
      for (size_t k = 0; k < loops[i].size(); ++k) {
        EXPECT_NEAR(loops[i][k].x, c.loops[i][k].x, 1e-12) << c.name << " point " << k;
        EXPECT_NEAR(loops[i][k].y, c.loops[i][k].y, 1e-12) << c.name << " point " << k;
      }
    }
  }
}

}  // namespace
