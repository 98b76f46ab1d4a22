#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CorridorReach.h"
#include "engine/FitOutlineCurve.h"
#include "engine/SimplifyOutline.h"
#include "engine/TraceOutlineShape.h"
#include "geometry/C2DPolyline.h"
#include "geometry/ClosedPolylineCrossing.h"
#include "geometry/CubicBezier.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
using Ink = std::function<bool(int, int)>;

std::list<CVecCont> Trace(int w, int h, const Ink& ink, bool bezier, double tolerance = 1.2)
{
    CxRaster image;
    DrawBw(image, w, h, ink);
    CVecEngine e;
    e.m_options.IsSmooth = true;
    e.m_options.IsBezier = bezier;
    e.m_options.SmoothTolerance = tolerance;
    e.VectorizeOutline(image, {}, nullptr);
    return e.m_contours;
}

// The contour as drawn: its polygon, or its cubics cut into 64 chords each (each ending on
// the cubic's own end point, which the evaluation at t = 1 can miss by a rounding).
std::vector<C2DPoint> Drawn(const CVecCont& c)
{
    if (!c.spline)
        return std::vector<C2DPoint>(c.begin(), c.end());
    C2DPointArr bezier;
    c.GetBezierPoints(bezier);
    std::vector<C2DPoint> flat{bezier[0]};
    for (int i = 0; i + 3 < bezier.GetSize(); i += 3)
        for (int step = 1; step <= 64; ++step)
            flat.push_back(step == 64 ? bezier[static_cast<size_t>(i + 3)]
                                      : BezierPointAt(&bezier[static_cast<size_t>(i)], step / 64.0));
    return flat;
}

// Even-odd inside test over every contour, as a filled SVG path draws them.
bool Inside(const std::vector<std::vector<C2DPoint>>& drawn, double x, double y)
{
    bool inside = false;
    for (const auto& p : drawn)
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                inside = !inside;
    return inside;
}

// Centre and radius of the circle that best fits the points (algebraic fit).
void FitCircle(const std::vector<C2DPoint>& pts, double& cx, double& cy, double& r)
{
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;
    for (const C2DPoint& p : pts)
    {
        const double z = p.x * p.x + p.y * p.y;
        sx += p.x, sy += p.y, sxx += p.x * p.x, syy += p.y * p.y, sxy += p.x * p.y;
        sz += z, sxz += p.x * z, syz += p.y * z;
    }
    const double n = static_cast<double>(pts.size());
    // Solve [sxx sxy sx; sxy syy sy; sx sy n] [a b c] = [sxz syz sz]: x^2 + y^2 = a x + b y + c.
    const double m[3][4] = {{sxx, sxy, sx, sxz}, {sxy, syy, sy, syz}, {sx, sy, n, sz}};
    double a[3][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = m[i][j];
    for (int c = 0; c < 3; ++c)
        for (int rr = 0; rr < 3; ++rr)
            if (rr != c)
            {
                const double f = a[rr][c] / a[c][c];
                for (int j = 0; j < 4; ++j)
                    a[rr][j] -= f * a[c][j];
            }
    const double A = a[0][3] / a[0][0], B = a[1][3] / a[1][1], C = a[2][3] / a[2][2];
    cx = A / 2, cy = B / 2;
    r = std::sqrt(C + cx * cx + cy * cy);
}

int Segments(const std::list<CVecCont>& contours)
{
    int n = 0;
    for (const CVecCont& c : contours)
        n += static_cast<int>(c.size()) - 1;
    return n;
}
} // namespace

// A disc of radius 100, and a ring of radii 80 and 100: as curves each circle takes at most
// 16 cubics, as a polygon every vertex and every edge's middle lies within the tolerance of
// the circle, and either way the circle drawn has its centre and radius within half a pixel.
TEST(OutlineShape, CircleOfRadius100)
{
    const double cx = 114.3, cy = 112.6;
    for (const bool ring : {false, true})
    {
        const Ink ink = [&](int x, int y) {
            const double d = std::hypot(x - cx, y - cy);
            return d <= 100.0 && (!ring || d > 80.0);
        };
        for (const bool bezier : {true, false})
        {
            SCOPED_TRACE(std::string(ring ? "ring" : "disc") + (bezier ? " as curves" : " as a polygon"));
            const std::list<CVecCont> contours = Trace(230, 226, ink, bezier);
            ASSERT_EQ(contours.size(), ring ? 2u : 1u);
            for (const CVecCont& c : contours)
            {
                EXPECT_EQ(c.spline, bezier);
                const std::vector<C2DPoint> drawn = Drawn(c);
                double fx = 0, fy = 0, fr = 0;
                FitCircle(drawn, fx, fy, fr);
                const double radius = fr > 90.0 ? 100.0 : 80.0;
                EXPECT_NEAR(fx, cx, 0.5);
                EXPECT_NEAR(fy, cy, 0.5);
                EXPECT_NEAR(fr, radius, 0.5);
                if (bezier)
                    EXPECT_LE(c.size() - 1, 16u);
                else
                    for (size_t i = 0; i + 1 < c.size(); ++i)
                    {
                        const C2DPoint mid = MidPoint(c[i], c[i + 1]);
                        EXPECT_LE(std::fabs(std::hypot(c[i].x - cx, c[i].y - cy) - radius), 1.2) << i;
                        EXPECT_LE(std::fabs(std::hypot(mid.x - cx, mid.y - cy) - radius), 1.2) << i;
                    }
            }
        }
    }
}

// A bar 120 by 16 pixels turned by 30 degrees: four straight edges, as a polygon and as
// curves, with its corners within a pixel of the bar's.
TEST(OutlineShape, SlantedBarHasFourEdges)
{
    const double cx = 80.4, cy = 60.7, c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const Ink ink = [&](int x, int y) {
        const double u = (x - cx) * c30 + (y - cy) * s30, v = -(x - cx) * s30 + (y - cy) * c30;
        return std::fabs(u) <= 60.0 && std::fabs(v) <= 8.0;
    };
    for (const bool bezier : {false, true})
    {
        SCOPED_TRACE(bezier ? "curves" : "polygon");
        const std::list<CVecCont> contours = Trace(160, 130, ink, bezier);
        ASSERT_EQ(contours.size(), 1u);
        const CVecCont& c = contours.front();
        ASSERT_EQ(c.size(), 5u);
        for (size_t i = 0; i + 1 < c.size(); ++i)
        {
            if (bezier)
            {
                EXPECT_EQ(c.ctrl[2 * i], c[i]);
                EXPECT_EQ(c.ctrl[2 * i + 1], c[i + 1]);
            }
            double nearest = 1e9;
            for (const double su : {-1.0, 1.0})
                for (const double sv : {-1.0, 1.0})
                    nearest = std::min(nearest, std::hypot(c[i].x - (cx + 60 * su * c30 - 8 * sv * s30),
                                                           c[i].y - (cy + 60 * su * s30 + 8 * sv * c30)));
            EXPECT_LE(nearest, 1.0) << i;
        }
    }
}

// A digital straight edge of any slope is one polygon edge: bars turned by angles from
// nearly flat to nearly upright have four.
TEST(OutlineShape, StraightRunsOfAnySlopeAreOneEdge)
{
    for (const double degrees : {3.0, 11.0, 24.0, 45.0, 52.0, 67.0, 84.0})
    {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        const Ink ink = [&](int x, int y) {
            const double u = (x - 75.3) * c + (y - 74.6) * s, v = -(x - 75.3) * s + (y - 74.6) * c;
            return std::fabs(u) <= 55.0 && std::fabs(v) <= 6.5;
        };
        const std::list<CVecCont> contours = Trace(150, 150, ink, false);
        ASSERT_EQ(contours.size(), 1u);
        EXPECT_EQ(contours.front().size(), 5u);
    }
}

// A larger tolerance gives fewer vertices and pieces (a disc, an ellipse, a star and a
// slanted bar): strictly fewer polygon vertices at every step, and strictly fewer curve
// pieces over the range, so a tolerance that changed nothing would fail; and at every tolerance every pixel one pixel wide (a lone pixel, lines in
// every direction, a diamond ring, and the paper between features a pixel apart) keeps its
// side. (Thin features themselves hold vertices where their pixels need them, a few more
// or fewer from one tolerance to the next.)
TEST(OutlineShape, LargerToleranceFewerVerticesNoFeatureLost)
{
    const int w = 120, h = 90;
    const Ink shapes = [](int x, int y) {
        const double a = std::atan2(y - 25.5, x - 30.2), r = std::hypot(x - 30.2, y - 25.5);
        const double u = (x - 85.0) * 0.8 + (y - 70.0) * 0.6, v = -(x - 85.0) * 0.6 + (y - 70.0) * 0.8;
        return std::hypot(x - 30.3, y - 72.4) <= 14.0 || std::pow((x - 90.5) / 22.0, 2) + std::pow((y - 25.2) / 9.0, 2) <= 1.0 ||
               r <= 9.0 + 6.0 * std::cos(5.0 * a) || (std::fabs(u) <= 25.0 && std::fabs(v) <= 4.0);
    };
    const Ink thin = [](int x, int y) {
        return (x == 10 && y == 10) || (y == 20 && x >= 5 && x <= 50) || (x == 60 && y >= 5 && y <= 40) ||
               (x == y + 10 && y >= 25 && y <= 45) || (x + y == 100 && y >= 5 && y <= 30) ||
               (y == 50 + (x - 5) / 4 && x >= 5 && x <= 55) || std::abs(x - 95) + std::abs(y - 70) == 12 ||
               (y == 62 && x >= 60 && x <= 70) || (y == 64 && x >= 60 && x <= 70);
    };
    for (const bool bezier : {false, true})
    {
        int before = 1 << 30, first = 0, last = 0;
        for (const double tolerance : {0.8, 1.2, 1.5, 2.0, 3.0, 5.0})
        {
            SCOPED_TRACE(std::string(bezier ? "curves" : "polygon") + " tolerance " + std::to_string(tolerance));
            const int segments = Segments(Trace(w, h, shapes, bezier, tolerance));
            // A polygon's chords on a curve thin out with every step; curves reach the
            // fewest pieces their shapes allow, and stay there.
            if (bezier)
                EXPECT_LE(segments, before);
            else
                EXPECT_LT(segments, before);
            before = segments;
            first = first == 0 ? segments : first;
            last = segments;
            const std::list<CVecCont> contours = Trace(w, h, thin, bezier, tolerance);
            std::vector<std::vector<C2DPoint>> drawn;
            for (const CVecCont& c : contours)
                drawn.push_back(Drawn(c));
            int count = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // A pixel at most one pixel wide, ink or paper: its neighbours on two
                    // opposite sides both differ from it.
                    const bool v = thin(x, y);
                    if ((thin(x - 1, y) != v && thin(x + 1, y) != v) || (thin(x, y - 1) != v && thin(x, y + 1) != v))
                    {
                        ++count;
                        EXPECT_EQ(Inside(drawn, x, y), v) << x << "," << y;
                    }
                }
            EXPECT_GT(count, 200);
        }
        EXPECT_LT(last, first);
    }
}

namespace
{
// Vertices of a closed spline where the curve turns by more than 10 degrees: the direction
// into a vertex (from its second control point, or the previous vertex when they meet)
// against the direction out of it.
int SplineCorners(const CVecCont& c)
{
    const size_t m = c.size() - 1;
    int corners = 0;
    for (size_t i = 0; i < m; ++i)
    {
        const size_t before = (i + m - 1) % m;
        C2DPoint in = c.ctrl[2 * before + 1];
        if (in == c[i])
            in = c.ctrl[2 * before];
        if (in == c[i])
            in = c[before];
        C2DPoint out = c.ctrl[2 * i];
        if (out == c[i])
            out = c.ctrl[2 * i + 1];
        if (out == c[i])
            out = c[i + 1];
        const double ax = c[i].x - in.x, ay = c[i].y - in.y, bx = out.x - c[i].x, by = out.y - c[i].y;
        const double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        corners += std::fabs(turn) > 10.0 * M_PI / 180.0;
    }
    return corners;
}
} // namespace

// Bezier outlines have corners only where the boundary turns: a disc and an ellipse are a
// handful of cubics with none, a square and a slanted square have four, a half disc two
// (where its diameter meets its arc) and a rounded rectangle none, its arcs running into
// its sides.
TEST(OutlineShape, BezierCornersOnlyWhereTheBoundaryTurns)
{
    struct Case
    {
        const char* name;
        Ink ink;
        int corners;
        size_t maxPieces;
    };
    const double c20 = std::cos(20 * M_PI / 180), s20 = std::sin(20 * M_PI / 180);
    const Case cases[] = {
        {"disc", [](int x, int y) { return std::hypot(x - 60.3, y - 58.8) <= 45.0; }, 0, 8},
        {"ellipse", [](int x, int y) { return std::pow((x - 60.2) / 50.0, 2) + std::pow((y - 60.6) / 25.0, 2) <= 1.0; }, 0, 8},
        {"square", [](int x, int y) { return x >= 20 && x < 90 && y >= 25 && y < 95; }, 4, 4},
        {"slanted square",
         [&](int x, int y) {
             const double u = (x - 60.4) * c20 + (y - 60.3) * s20, v = -(x - 60.4) * s20 + (y - 60.3) * c20;
             return std::fabs(u) <= 35.0 && std::fabs(v) <= 35.0;
         },
         4, 4},
        {"half disc", [](int x, int y) { return y <= 70 && std::hypot(x - 60.4, y - 70.0) <= 45.0; }, 2, 8},
        // A stroke bent at a slant, with round caps and join: its outer bend is round, its
        // inner one (where the sides meet) a corner, as is the foot of one cap, where a flat
        // row of pixels meets the stroke's side.
        {"bent stroke",
         [](int x, int y) {
             auto along = [&](double ax, double ay, double bx, double by) {
                 const double dx = bx - ax, dy = by - ay;
                 const double t = std::clamp(((x + 0.5 - ax) * dx + (y + 0.5 - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                 return std::hypot(x + 0.5 - ax - t * dx, y + 0.5 - ay - t * dy);
             };
             return std::min(along(15.3, 80.2, 55.4, 25.7), along(55.4, 25.7, 100.2, 78.1)) <= 4.5;
         },
         2, 10},
        {"rounded rectangle",
         [](int x, int y) {
             const double dx = std::max(0.0, std::fabs(x - 60.5) - 25.0), dy = std::max(0.0, std::fabs(y - 60.5) - 10.0);
             return std::hypot(dx, dy) <= 20.0;
         },
         0, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::list<CVecCont> contours = Trace(120, 120, c.ink, true);
        ASSERT_EQ(contours.size(), 1u);
        const CVecCont& s = contours.front();
        ASSERT_TRUE(s.spline);
        ASSERT_EQ(s.ctrl.size(), 2 * (s.size() - 1));
        EXPECT_EQ(SplineCorners(s), c.corners);
        EXPECT_LE(s.size() - 1, c.maxPieces);
    }
}

// Without smoothing, or with the tolerance at 0.707, an outline is its corner polygon: every
// corner of the pixel staircase, enclosing exactly the ink; just above 0.707 the same
// staircase becomes a few straight edges. Bezier output asks for smoothing too.
TEST(OutlineShape, CornerPolygonWithoutSmoothing)
{
    // A right triangle of 210 pixels whose slanted side is a staircase of 20 steps: 42
    // corners.
    const Ink ink = [](int x, int y) { return y >= 1 && y <= 20 && x >= 1 && x <= y; };
    struct Case
    {
        bool smooth, bezier;
        double tolerance;
        bool corners;
    };
    for (const Case& c : {Case{false, false, 1.2, true}, Case{false, true, 1.2, true}, Case{true, false, 0.707, true},
                          Case{true, false, 0.708, false}})
    {
        SCOPED_TRACE(std::to_string(c.smooth) + " " + std::to_string(c.bezier) + " " + std::to_string(c.tolerance));
        CxRaster image;
        DrawBw(image, 23, 23, ink);
        CVecEngine e;
        e.m_options.IsSmooth = c.smooth;
        e.m_options.IsBezier = c.bezier;
        e.m_options.SmoothTolerance = c.tolerance;
        e.VectorizeOutline(image, {}, nullptr);
        ASSERT_EQ(e.m_contours.size(), 1u);
        const CVecCont& p = e.m_contours.front();
        EXPECT_FALSE(p.spline);
        if (c.corners)
        {
            EXPECT_EQ(p.size(), 43u);
            EXPECT_DOUBLE_EQ(std::fabs(p.GetArea()), 210.0);
            for (const C2DPoint& v : p)
            {
                EXPECT_EQ(v.x - 0.5, std::floor(v.x)) << v.x;
                EXPECT_EQ(v.y - 0.5, std::floor(v.y)) << v.y;
            }
        }
        else
            EXPECT_LE(p.size(), 6u);
    }
}

// The corridor walked in integers (on the pixel lattice, whole corridors) finds what the walk
// in doubles finds, to the bit: on the outlines of discs, slanted bars and specks, with thin
// pixels beside them or none, with corridors of 0, 1 and 2 pixels, as polygon and as curves.
TEST(OutlineShape, IntegerCorridorGivesWhatTheWalkInDoublesGives)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int round = 0; round < 6; ++round)
    {
        const double cx = 30 + 60 * u(rng), cy = 30 + 60 * u(rng), r = 8 + 25 * u(rng);
        const double angle = 3.14159 * u(rng), ca = std::cos(angle), sa = std::sin(angle);
        std::vector<std::pair<int, int>> specks;
        for (int k = 0; k < 12; ++k)
            specks.emplace_back(static_cast<int>(rng() % 120), static_cast<int>(rng() % 120));
        CxRaster image;
        DrawBw(image, 120, 120, [&](int x, int y) {
            const double dx = x - cx, dy = y - cy;
            const double along = dx * ca + dy * sa, across = -dx * sa + dy * ca;
            const bool disc = dx * dx + dy * dy <= r * r && dx * dx + dy * dy >= 0.25 * r * r;
            const bool bar = std::fabs(along) < 50 && std::fabs(across - 20) < 1.5 + round % 3;
            bool speck = false;
            for (const auto& p : specks)
                speck = speck || (x == p.first && y >= p.second && y < p.second + 1 + round % 2);
            return disc || bar || speck;
        });
        CVecEngine e;
        ASSERT_TRUE(e.InitMatrix(image));
        std::vector<CChainCont> chains;
        ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
        for (const CChainCont& chain : chains)
        {
            C2DPolyline staircase;
            chain.OutlinePointsTo(staircase.Vector(), 1);
            std::vector<unsigned char> thin;
            OwnThinMarks(staircase, thin);
            const std::vector<unsigned char>* const markings[] = {&thin, nullptr};
            for (const std::vector<unsigned char>* marks : markings)
                for (const double corridor : {1.0, 0.0, 2.0})
                    for (const bool curves : {false, true})
                    {
                        OutlineShapeOptions options = OutlineShapeOptionsFor(1.2, curves);
                        options.corridor = corridor;
                        CVecCont integers, doubles;
                        TraceOutlineShape(staircase, marks, options, integers);
                        options.integerCorridor = false;
                        TraceOutlineShape(staircase, marks, options, doubles);
                        ASSERT_EQ(integers.size(), doubles.size()) << "round " << round << " corridor " << corridor;
                        ASSERT_EQ(integers.spline, doubles.spline);
                        for (size_t i = 0; i < integers.size(); ++i)
                        {
                            ASSERT_EQ(integers[i].x, doubles[i].x) << "round " << round << " point " << i;
                            ASSERT_EQ(integers[i].y, doubles[i].y) << "round " << round << " point " << i;
                        }
                        ASSERT_EQ(integers.Ctrl().GetSize(), doubles.Ctrl().GetSize());
                        for (int i = 0; i < integers.Ctrl().GetSize(); ++i)
                        {
                            ASSERT_EQ(integers.Ctrl()[static_cast<size_t>(i)].x, doubles.Ctrl()[static_cast<size_t>(i)].x);
                            ASSERT_EQ(integers.Ctrl()[static_cast<size_t>(i)].y, doubles.Ctrl()[static_cast<size_t>(i)].y);
                        }
                    }
        }
    }
}

// The corridor walks on the lattice, where the walk in doubles reads each run's place in the
// corridor off its last point alone and narrows the cone as the integer walk does, find what
// the walks in doubles throughout find, to the bit: every reach, stop, gap bit and hole, on
// the outlines of one-pixel lines of every slope (thin pixels, steps' corners, pinches),
// wider bars and rings, with corridors of 0, 1 and 2 pixels, walks passing over positions
// or not.
TEST(OutlineShape, WalksOnTheLatticeFindWhatTheWalksInDoublesFind)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int walked = 0;
    for (int round = 0; round < 8; ++round)
    {
        struct Line
        {
            double x, y, ca, sa, length, halfWidth;
        };
        std::vector<Line> lines;
        for (int k = 0; k < 6; ++k)
        {
            const double angle = 3.14159 * u(rng);
            lines.push_back(Line{20 + 80 * u(rng), 20 + 80 * u(rng), std::cos(angle), std::sin(angle), 15 + 40 * u(rng),
                                 k < 4 ? 0.5 : 0.5 + 1.5 * u(rng)});
        }
        const double cx = 30 + 60 * u(rng), cy = 30 + 60 * u(rng), r = 6 + 20 * u(rng);
        CxRaster image;
        DrawBw(image, 120, 120, [&](int x, int y) {
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= r * r && dx * dx + dy * dy >= 0.6 * r * r)
                return true;
            for (const Line& l : lines)
            {
                const double along = (x - l.x) * l.ca + (y - l.y) * l.sa, across = -(x - l.x) * l.sa + (y - l.y) * l.ca;
                if (std::fabs(along) <= l.length && std::fabs(across) < l.halfWidth)
                    return true;
            }
            return false;
        });
        CVecEngine e;
        ASSERT_TRUE(e.InitMatrix(image));
        std::vector<CChainCont> chains;
        ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
        for (const CChainCont& chain : chains)
        {
            C2DPolyline staircase;
            chain.OutlinePointsTo(staircase.Vector(), 1);
            std::vector<unsigned char> thin;
            OwnThinMarks(staircase, thin);
            outline_shape::Staircase s;
            if (!s.Build(staircase, &thin))
                continue;
            for (const double corridor : {1.0, 0.0, 2.0})
                for (const int passOver : {0, outline_shape::kPassOver})
                {
                    outline_shape::ReachRuns runs[2];
                    outline_shape::Reach walks[2];
                    for (int integers = 0; integers < 2; ++integers)
                        outline_shape::ComputeReach(s, corridor, integers == 1, passOver, runs[integers], walks[integers],
                                                    1 << 30, 1 << 30);
                    ASSERT_TRUE(runs[1].exact);
                    ASSERT_FALSE(runs[0].exact);
                    const std::string at = "round " + std::to_string(round) + " corridor " + std::to_string(corridor) +
                                           " pass over " + std::to_string(passOver);
                    EXPECT_EQ(walks[1].reach, walks[0].reach) << at;
                    EXPECT_EQ(walks[1].stops, walks[0].stops) << at;
                    EXPECT_EQ(walks[1].gaps, walks[0].gaps) << at;
                    EXPECT_EQ(walks[1].holes, walks[0].holes) << at;
                    EXPECT_EQ(walks[1].holeAt, walks[0].holeAt) << at;
                    walked += s.n;
                }
        }
    }
    // Enough walks that the lattice's shortcuts met every kind of run.
    EXPECT_GT(walked, 20000);
}

namespace
{
using Rows = std::vector<std::string>;

Rows RowsOf(int w, int h, const Ink& ink)
{
    Rows rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y))
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    return rows;
}

bool InkAt(const Rows& rows, int x, int y)
{
    return y >= 0 && x >= 0 && y < static_cast<int>(rows.size()) && x < static_cast<int>(rows[0].size()) &&
           rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
}

// Distance from p to the ink's edge: the pixel sides between ink and paper (beyond the image
// is paper). Pixel (x, y) has its centre at (x, y).
double InkEdgeDistance(const Rows& rows, const C2DPoint& p)
{
    auto segment = [&](double ax, double ay, double bx, double by) {
        const double dx = bx - ax, dy = by - ay;
        const double t = std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(p.x - ax - t * dx, p.y - ay - t * dy);
    };
    double best = 1e9;
    const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
    for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x)
        {
            if (InkAt(rows, x, y) != InkAt(rows, x + 1, y))
                best = std::min(best, segment(x + 0.5, y - 0.5, x + 0.5, y + 0.5));
            if (InkAt(rows, x, y) != InkAt(rows, x, y + 1))
                best = std::min(best, segment(x - 0.5, y + 0.5, x + 0.5, y + 0.5));
        }
    return best;
}

std::list<CVecCont> TraceRows(const Rows& rows, bool bezier, double tolerance = 1.2)
{
    return Trace(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                 [&](int x, int y) { return InkAt(rows, x, y); }, bezier, tolerance);
}

double DistanceToDrawn(const std::vector<std::vector<C2DPoint>>& drawn, const C2DPoint& p)
{
    double best = 1e9;
    for (const auto& line : drawn)
        for (size_t i = 0; i + 1 < line.size(); ++i)
        {
            const double dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - line[i].x) * dx + (p.y - line[i].y) * dy) / l2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(p.x - line[i].x - t * dx, p.y - line[i].y - t * dy));
        }
    return best;
}

// A drawing of discs, rings and strokes of 1 to 5 px, some of them over the image's edges.
Ink RandomDrawing(unsigned seed, int w, int h)
{
    struct Stroke
    {
        double x0, y0, x1, y1, width;
    };
    struct Disc
    {
        double cx, cy, r, hole;
    };
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto strokes = std::make_shared<std::vector<Stroke>>();
    auto discs = std::make_shared<std::vector<Disc>>();
    for (int i = 0; i < 12; ++i)
        discs->push_back(Disc{u(rng) * w, u(rng) * h, 3 + 20 * u(rng), u(rng) < 0.4 ? 0.6 : 0.0});
    for (int i = 0; i < 24; ++i)
        strokes->push_back(Stroke{u(rng) * w, u(rng) * h, u(rng) * w, u(rng) * h, 1 + 4 * u(rng)});
    return [=](int x, int y) {
        for (const Disc& d : *discs)
        {
            const double r = std::hypot(x - d.cx, y - d.cy);
            if (r <= d.r && r >= d.hole * d.r)
                return true;
        }
        for (const Stroke& s : *strokes)
        {
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
            const double t = std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / l2, 0.0, 1.0);
            if (std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy) <= 0.5 * s.width)
                return true;
        }
        return false;
    };
}

// The fixture (named "fixture") and three random drawings of 150 x 120 pixels.
std::vector<std::pair<std::string, Rows>> FixtureAndRandomDrawings(const std::string& fixture)
{
    std::vector<std::pair<std::string, Rows>> cases = {{"fixture", ReadPlainPbm(fixture)}};
    for (unsigned seed = 1; seed <= 3; ++seed)
        cases.emplace_back("random " + std::to_string(seed), RowsOf(150, 120, RandomDrawing(seed, 150, 120)));
    return cases;
}
} // namespace

// Every vertex of an outline (a polygon's, or where a spline's cubics meet) lies on the image
// and within a pixel of the ink's edge, in both modes and at a larger tolerance: on the
// fixture whose two corners a pixel apart at the image's edge merge into one vertex (where
// the lines of their edges meet, which can lie outside the image and take a paper pixel in
// unless the vertex is kept on it), and on random drawings of discs, rings and strokes. The
// fixture keeps every ink pixel inside.
TEST(OutlineShape, VerticesStayOnTheImageWithinAPixelOfTheInk)
{
    const auto cases = FixtureAndRandomDrawings("outline-vertex-outside-4x3.pbm");
    int vertices = 0;
    for (const auto& [name, rows] : cases)
        for (const double tolerance : {1.2, 3.0})
            for (const bool bezier : {false, true})
            {
                SCOPED_TRACE(name + (bezier ? " as curves" : " as a polygon") + " tolerance " + std::to_string(tolerance));
                const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
                const std::list<CVecCont> contours = TraceRows(rows, bezier, tolerance);
                ASSERT_FALSE(contours.empty());
                std::vector<std::vector<C2DPoint>> drawn;
                for (const CVecCont& c : contours)
                {
                    drawn.push_back(Drawn(c));
                    for (const C2DPoint& v : c)
                    {
                        ++vertices;
                        EXPECT_GE(v.x, -0.5);
                        EXPECT_GE(v.y, -0.5);
                        EXPECT_LE(v.x, w - 0.5);
                        EXPECT_LE(v.y, h - 0.5);
                        EXPECT_LE(InkEdgeDistance(rows, v), 1.0 + 1e-9) << v.x << "," << v.y;
                    }
                }
                if (name != "fixture")
                    continue;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        EXPECT_TRUE(!InkAt(rows, x, y) || Inside(drawn, x, y)) << x << "," << y;
            }
    EXPECT_GT(vertices, 2000);
}

// Every cubic of a Bezier outline stays on the image, as its vertices do: on the fixture
// where one cubic can join over a hook at the top and a long side (at a tolerance of 4.19,
// where the tangents of its ends meet far above the image, so that an unchecked join bulges
// two pixels above it), and
// on random drawings of discs, rings and strokes, some over the image's edges.
TEST(OutlineShape, CurvesStayOnTheImage)
{
    int spans = 0;
    for (const auto& [name, rows] : FixtureAndRandomDrawings("outline-curve-off-image-4x21.pbm"))
        for (const double tolerance : {1.2, 3.0, 4.19})
        {
            SCOPED_TRACE(name + " tolerance " + std::to_string(tolerance));
            const double right = static_cast<double>(rows[0].size()) - 0.5, bottom = static_cast<double>(rows.size()) - 0.5;
            for (const CVecCont& c : TraceRows(rows, true, tolerance))
            {
                spans += c.spline ? c.Size() - 1 : 0;
                for (const C2DPoint& p : Drawn(c))
                    EXPECT_TRUE(p.x >= -0.5 - 1e-9 && p.y >= -0.5 - 1e-9 && p.x <= right + 1e-9 && p.y <= bottom + 1e-9)
                        << p.x << "," << p.y;
            }
        }
    EXPECT_GT(spans, 500);
}

namespace
{
// A near-vertical line a pixel wide whose polygon passes over its steps' corners past a spot
// where no vertex within reach is a walk's end, its first row on top (the raster's last).
Rows StepsPassedOver()
{
    const Rows file = ReadPlainPbm("outline-1px-line-steps-passed-over-6x29.pbm");
    return Rows(file.rbegin(), file.rend());
}
} // namespace

// The centre of every pixel at most one pixel wide keeps its side of the outline, clear of
// it by kLineMargin (kThinMargin at a one-pixel line's end; curves by kCurveMargin, and
// kLineMargin at the end), and by kCornerTipMargin beside
// a corner whose two vertices a pixel apart became one (within two pixels of a vertex): on
// the fixture of a pixel hanging on by its
// corner, on one-pixel features (lone pixels, lines of several slopes, a ring, notches
// where strokes meet), and on two shapes whose outline passes a paper pixel on two sides
// where its parts touch at a corner (a gap a pixel high under the touch, a paper column
// beside it), which an edge could cross: the pixels on its two sides bound the edge's
// directions from opposite sides, and the cone of directions left must come out empty, not
// a half turn. The last shape's paper channel ends at such a touch, whose vertex, moved
// toward the paper pixel across it (beside the outline's other passage), could land on its
// centre. On a one-pixel line that steps down beside a bar's one-pixel end, the edge that
// leaves the bar's end pixel out is split at the bar's corner, and the part from there to the
// line's end must not run through the centre of the pixel on the step.
TEST(OutlineShape, ThinPixelsKeepTheirMargins)
{
    const Ink features = [](int x, int y) {
        return (x == 10 && y == 10) || (y == 20 && x >= 5 && x <= 50) || (x == y + 10 && y >= 25 && y <= 45) ||
               (y == 50 + (x - 5) / 4 && x >= 5 && x <= 55) || std::abs(x - 95) + std::abs(y - 70) == 12 ||
               (x >= 62 && x <= 66 && y >= 5 && y <= 40 && std::abs(2 * (x - 64) + (y - 40) / 6) <= 2) ||
               (y >= 30 && y <= 33 && x >= 70 && x <= 110) || (std::abs(x - 90 - (y - 33) / 2) <= 1 && y >= 33 && y <= 50);
    };
    const std::vector<std::pair<std::string, Rows>> cases = {{"fixture", ReadPlainPbm("outline-thin-margin-3x2.pbm")},
                                                             {"steps passed over", StepsPassedOver()},
                                                             {"features", RowsOf(120, 90, features)},
                                                             {"gap under a corner touch",
                                                              {".....#...#.", "#.........#", ".#########.", ".....#####."}},
                                                             {"column beside a corner touch",
                                                              {".#..", "#.##", "..##", "..##", "..##", "..##", "..#.", "..#.", "#.#."}},
                                                             {"paper channel ending at a corner touch",
                                                              {".##....", "##....#", "#....##", "#..###.", ".####..", "##....."}},
                                                             {"step of a one-pixel line beside a bar's end",
                                                              {"................", ".........##.....", ".........##...#.",
                                                               "..####...#.###..", "......#####.....", "..........##....",
                                                               "........##......"}}};
    for (const auto& [name, rows] : cases)
        for (const bool bezier : {false, true})
        {
            SCOPED_TRACE(name + (bezier ? " as curves" : " as a polygon"));
            const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
            const std::list<CVecCont> contours = TraceRows(rows, bezier);
            std::vector<std::vector<C2DPoint>> drawn;
            std::vector<C2DPoint> vertices;
            for (const CVecCont& c : contours)
            {
                drawn.push_back(Drawn(c));
                vertices.insert(vertices.end(), c.begin(), c.end());
            }
            int thin = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const bool v = InkAt(rows, x, y);
                    if ((InkAt(rows, x - 1, y) == v || InkAt(rows, x + 1, y) == v) &&
                        (InkAt(rows, x, y - 1) == v || InkAt(rows, x, y + 1) == v))
                        continue;
                    ++thin;
                    const C2DPoint c(x, y);
                    EXPECT_EQ(Inside(drawn, x, y), v) << x << "," << y;
                    double nearest = 1e9;
                    for (const C2DPoint& p : vertices)
                        nearest = std::min(nearest, std::hypot(p.x - x, p.y - y));
                    // The end pixel of a one-pixel line (ink on one side only, no ink at the
                    // corners of its other sides) keeps the wider margin (a polygon's line ends
                    // square); the others along a line the small one.
                    int sides = 0, side = -1;
                    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
                    for (int d = 0; d < 4; ++d)
                        if (InkAt(rows, x + dx[d], y + dy[d]))
                            ++sides, side = d;
                    const bool lineEnd = v && sides == 1 && !InkAt(rows, x - dx[side] + dy[side], y - dy[side] + dx[side]) &&
                                         !InkAt(rows, x - dx[side] - dy[side], y - dy[side] - dx[side]);
                    // Curves are drawn with chords here: a little slack.
                    const double margin = nearest > 2.0 ? (bezier ? (lineEnd ? kLineMargin : kCurveMargin)
                                                                  : (lineEnd ? kThinMargin : kLineMargin))
                                                         : kCornerTipMargin;
                    EXPECT_GE(DistanceToDrawn(drawn, c), margin - 0.01) << x << "," << y;
                }
            EXPECT_GT(thin, 2);
        }
}

// A colour layer (an 8-bit image, the colour list {black}) is traced without its holes, and
// still every ink pixel beside a hole is judged by the ink around it: none falls outside the
// fill, as a polygon or as curves.
TEST(OutlineShape, ColourOutlinesKeepThinInkBesideHoles)
{
    const Rows file = ReadPlainPbm("colour-outline-thin-ink-5x3.pbm");
    // As the file draws it (its first row on top: the raster's last), and upside down.
    for (const bool upsideDown : {false, true})
    for (const bool bezier : {false, true})
    {
        SCOPED_TRACE(std::string(upsideDown ? "upside down " : "") + (bezier ? "curves" : "polygon"));
        const Rows rows = upsideDown ? file : Rows(file.rbegin(), file.rend());
        const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
        CxRaster image;
        image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 8, 0);
        image.SetGrayPalette();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(InkAt(rows, x, y) ? 0 : 255));
        CVecEngine e;
        e.m_options.IsSmooth = true;
        e.m_options.IsBezier = bezier;
        e.VectorizeOutline(image, {RGBQUAD{0, 0, 0, 0}}, nullptr);
        ASSERT_FALSE(e.m_contours.empty());
        std::vector<std::vector<C2DPoint>> drawn;
        for (const CVecCont& c : e.m_contours)
            drawn.push_back(Drawn(c));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_TRUE(!InkAt(rows, x, y) || Inside(drawn, x, y)) << x << "," << y;
    }
}

// A piece of curve that still loses a thin pixel after the rounds of mending becomes its
// part of the polygon, and only it: a disc carrying a one-pixel hair, traced as curves with
// no rounds at all, keeps its far side curved (and the hair's pixels inside).
TEST(OutlineShape, StubbornHairStraightensOnlyItself)
{
    // The hair runs down steeply from the disc's right edge.
    auto hair = [](int x, int y) { return y >= 60 && y <= 115 && x == 95 + (y - 60) / 5; };
    const Rows rows = RowsOf(160, 120, [&](int x, int y) { return std::hypot(x - 55.3, y - 60.6) <= 40.0 || hair(x, y); });
    const std::vector<CChainCont> chains = TraceOutlines(rows);
    ASSERT_EQ(chains.size(), 1u);
    C2DPolyline staircase;
    chains[0].OutlinePointsTo(staircase.Vector(), 1);
    std::vector<unsigned char> thin;
    OwnThinMarks(staircase, thin);
    for (const int rounds : {0, 8})
    {
        SCOPED_TRACE(rounds);
        OutlineShapeOptions options = OutlineShapeOptionsFor(1.2, true);
        options.repairRounds = rounds;
        CVecCont c;
        TraceOutlineShape(staircase, &thin, options, c);
        ASSERT_TRUE(c.spline);
        ASSERT_EQ(c.ctrl.size(), 2 * (c.size() - 1));
        // The pieces that run along the disc's edge (the short ones where the hair leaves it
        // aside).
        auto onDisc = [](const C2DPoint& p) { return std::fabs(std::hypot(p.x - 55.3, p.y - 60.6) - 40.0) <= 2.0; };
        int curved = 0, straight = 0;
        for (size_t i = 0; i + 1 < c.size(); ++i)
        {
            if (!onDisc(c[i]) || !onDisc(c[i + 1]) || std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y) < 10.0)
                continue;
            const bool line = (c.ctrl[2 * i] == c[i] || c.ctrl[2 * i] == c[i + 1]) &&
                              (c.ctrl[2 * i + 1] == c[i + 1] || c.ctrl[2 * i + 1] == c[i]);
            (line ? straight : curved) += 1;
        }
        EXPECT_GE(curved, 3);
        EXPECT_EQ(straight, 0);
        const std::vector<std::vector<C2DPoint>> drawn = {Drawn(c)};
        for (int y = 60; y <= 115; ++y)
            EXPECT_TRUE(Inside(drawn, 95 + (y - 60) / 5, y)) << y;
    }
}

// A one-pixel line of gentle slope is too thin for a band of straight edges that keeps its
// pixels, and its polygon follows the staircase, turning both ways at every step. As curves
// those steps are a few straight pieces along the staircase's middle, not a piece a step:
// the line's pixels stay inside, and the paper that touches none of them outside.
TEST(OutlineShape, GentleOnePixelLineIsAFewStraightPieces)
{
    const Ink lines[] = {
        // Runs of three touching at their corners, and the same with the runs overlapping.
        [](int x, int y) { return x >= 5 && x < 74 && y == 5 + (x - 5) / 3; },
        [](int x, int y) { return x >= 5 && x < 74 && (y == 5 + (x - 5) / 3 || (x % 3 == 2 && y == 4 + (x - 5) / 3)); },
    };
    for (const Ink& ink : lines)
    {
        const std::list<CVecCont> contours = Trace(80, 30, ink, true);
        ASSERT_EQ(contours.size(), 1u);
        EXPECT_LE(Segments(contours), 12);
        const std::vector<std::vector<C2DPoint>> drawn = {Drawn(contours.front())};
        auto touches = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (ink(x + dx, y + dy))
                        return true;
            return false;
        };
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                if (ink(x, y) || !touches(x, y))
                    EXPECT_EQ(Inside(drawn, x, y), ink(x, y)) << x << "," << y;
    }
}

// A long gentle edge follows the middle of its pixel staircase, not its outer corners. The
// widths are the rows of a scanned edge, ink from the left, whose ends step a pixel a row with
// a few bumps of a pixel. A vertex held half a pixel from the staircase point it stands on,
// where its lines meet two pixels farther on, would run the long edge up to 1.2 px to the
// paper side of the staircase's middle (potrace -s keeps 0.21 px on average): the vertex slides
// along the staircase instead. At the middle of each regular row the fill's edge lies within
// 0.45 px of the staircase's middle on average and 0.9 px at most, in both modes.
TEST(OutlineShape, GentleEdgeFollowsTheStaircaseMiddle)
{
    const int widths[58] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  15, 15, 16, 17, 18, 18, 19, 20, 21, 22,
                            23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 39, 40, 41, 42,
                            43, 44, 45, 46, 47, 49, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    const Ink ink = [&](int x, int y) { return x < widths[y]; };
    for (const bool bezier : {false, true})
    {
        SCOPED_TRACE(bezier ? "bezier" : "polygon");
        const std::list<CVecCont> contours = Trace(60, 58, ink, bezier);
        ASSERT_EQ(contours.size(), 1u);
        const std::vector<C2DPoint> drawn = Drawn(contours.front());
        double sum = 0.0, most = 0.0;
        int rows = 0;
        for (int y = 15; y <= 44; ++y)
        {
            // The bump at rows 35 and 36 is no part of the gentle edge.
            if (y == 35 || y == 36)
                continue;
            // The rightmost crossing of the row's middle (pixel centres lie on whole y).
            double right = -1e9;
            for (size_t i = 0; i + 1 < drawn.size(); ++i)
            {
                const C2DPoint a = drawn[i], b = drawn[i + 1];
                if ((a.y - y) * (b.y - y) > 0.0 || a.y == b.y)
                    continue;
                right = std::max(right, a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
            }
            // The staircase's middle at a row's middle is the row's end, half a pixel past the
            // centre of its last ink pixel.
            const double off = right - (widths[y] - 0.5);
            sum += std::fabs(off);
            most = std::max(most, std::fabs(off));
            ++rows;
        }
        EXPECT_LE(sum / rows, 0.45);
        EXPECT_LE(most, 0.9);
    }
}

// The end of a stroke two pixels wide keeps its pixels: an edge along one side may not end a
// pixel past the end's corner (the staircase there is also a line's of slope 1/length), or
// the bar is traced as a triangle, its apex at the middle of one end, and nearly half its
// ink near that end falls outside the fill. Bars of several lengths either way up, an L and
// diagonal strokes, and a slot of paper as wide in ink: every ink pixel's centre lies inside
// the fill and every paper pixel's outside, as a polygon and as curves; a bar's polygon has
// its four corners.
TEST(OutlineShape, StrokeEndsKeepTheirPixels)
{
    std::vector<std::pair<std::string, Rows>> cases;
    for (const int length : {4, 5, 9, 30})
    {
        cases.push_back({"bar 2 by " + std::to_string(length),
                         RowsOf(12, length + 8, [&](int x, int y) { return x >= 5 && x <= 6 && y >= 4 && y < 4 + length; })});
        cases.push_back({"bar " + std::to_string(length) + " by 2",
                         RowsOf(length + 8, 12, [&](int x, int y) { return y >= 5 && y <= 6 && x >= 4 && x < 4 + length; })});
    }
    cases.push_back({"L", RowsOf(40, 40, [](int x, int y) {
                         return (x >= 5 && x <= 6 && y >= 5 && y <= 34) || (y >= 33 && y <= 34 && x >= 5 && x <= 29);
                     })});
    cases.push_back({"diagonal 2 across", RowsOf(50, 50, [](int x, int y) { return y >= 5 && y <= 40 && x - y >= 0 && x - y <= 1; })});
    cases.push_back({"diagonal 3 across", RowsOf(50, 50, [](int x, int y) { return y >= 5 && y <= 40 && x - y >= 0 && x - y <= 2; })});
    cases.push_back({"slot of paper", RowsOf(20, 30, [](int x, int y) {
                         return x >= 2 && x <= 17 && y >= 2 && y <= 27 && !(x >= 9 && x <= 10 && y <= 19);
                     })});
    for (const auto& [name, rows] : cases)
        for (const bool bezier : {false, true})
        {
            SCOPED_TRACE(name + (bezier ? " as curves" : " as a polygon"));
            const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
            const std::list<CVecCont> contours = TraceRows(rows, bezier);
            ASSERT_EQ(contours.size(), 1u);
            if (!bezier && name.rfind("bar", 0) == 0)
            {
                EXPECT_EQ(contours.front().size(), 5u);
            }
            const std::vector<std::vector<C2DPoint>> drawn = {Drawn(contours.front())};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(Inside(drawn, x, y), InkAt(rows, x, y)) << x << "," << y;
        }
}

namespace
{
// Segments of a closed spline drawn straight (both control points on their ends).
int StraightSegments(const CVecCont& c)
{
    int straight = 0;
    for (size_t i = 0; i + 1 < c.size(); ++i)
        straight += c.ctrl[2 * i] == c[i] && c.ctrl[2 * i + 1] == c[i + 1];
    return straight;
}
} // namespace

// A corner is two straight half edges, and a stroke's square end two corners: beside the
// cubics of its sides, an end would take three straight segments. A cubic that arrives along
// a half edge's line runs on to the corner's vertex where it stays within a tenth of a pixel
// of both, so that the end is one straight segment: handwriting two pixels wide takes at most
// 51 segments, 28 of them straight, and every pixel one pixel wide keeps its side, as does
// the paper that touches no ink.
TEST(OutlineShape, CubicsTakeOverTheHalfEdgesOfCorners)
{
    const Rows rows = ReadPlainPbm("handwriting-2px-100x60.pbm");
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    const std::list<CVecCont> contours = TraceRows(rows, true);
    int straight = 0;
    std::vector<std::vector<C2DPoint>> drawn;
    for (const CVecCont& c : contours)
    {
        ASSERT_TRUE(c.spline);
        straight += StraightSegments(c);
        drawn.push_back(Drawn(c));
    }
    EXPECT_LE(Segments(contours), 51);
    EXPECT_LE(straight, 28);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool ink = InkAt(rows, x, y);
            const bool thin = (InkAt(rows, x - 1, y) != ink && InkAt(rows, x + 1, y) != ink) ||
                              (InkAt(rows, x, y - 1) != ink && InkAt(rows, x, y + 1) != ink);
            bool touches = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    touches = touches || InkAt(rows, x + dx, y + dy);
            if (thin || !touches)
                EXPECT_EQ(Inside(drawn, x, y), ink) << x << "," << y;
        }
}

// A one-pixel line whose runs touch at their corners only keeps every pixel on its side,
// and a chord into the corner of a step cuts the step's pixel: its sides went a step at a
// time. An edge passes over such corners to the next point it may end at, so a gentle
// digital line is one edge a side, as a polygon and as curves, with its pixels kept.
TEST(OutlineShape, OnePixelLinesTouchingAtCornersAreOneEdgeASide)
{
    // Runs of four and five pixels, each a row below the one before.
    const Ink line = [](int x, int y) { return x >= 5 && x <= 124 && y == 10 + 2 * (x - 5) / 9; };
    for (const bool bezier : {false, true})
    {
        SCOPED_TRACE(bezier ? "curves" : "polygon");
        const std::list<CVecCont> contours = Trace(130, 45, line, bezier);
        ASSERT_EQ(contours.size(), 1u);
        EXPECT_LE(Segments(contours), 8);
        const std::vector<std::vector<C2DPoint>> drawn = {Drawn(contours.front())};
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 130; ++x)
            {
                if (!line(x, y))
                    continue;
                EXPECT_TRUE(Inside(drawn, x, y)) << x << "," << y;
                if (x > 5 && x < 124)
                {
                    EXPECT_GE(DistanceToDrawn(drawn, C2DPoint(x, y)), kLineMargin - 0.01) << x << "," << y;
                }
            }
    }
}

// A one-pixel stroke along half an ellipse, and a short one of three steps: as curves the
// arc takes 16 segments (its joins are judged by the thin pixels as they are chosen, where
// splitting back every join that lost one would leave 25), and the short stroke's ends are
// round, no straight segment left; a one-pixel ring of radius 60 takes at most 28, 10 of
// them straight (the drawn segments that follow its steps are merged into single cubics,
// where they would be 44 and 15); a long straight one-pixel line keeps its square end (rounded
// from its sides' middles, it would taper). Every ink pixel one pixel wide stays inside by the curves' margin (the end
// pixel by the edges' margin), and no paper pixel away from the ink is drawn.
TEST(OutlineShape, OnePixelArcsAreAFewCurvesAndShortStrokesEndRound)
{
    std::vector<bool> arcPixels(200 * 120, false);
    for (int t = 0; t < 2000; ++t)
    {
        const double a = 3.14159265358979 * t / 2000.0;
        arcPixels[static_cast<size_t>(static_cast<int>(110 - 90 * std::sin(a)) * 200 + static_cast<int>(100 + 90 * std::cos(a)))] = true;
    }
    const Ink arc = [&](int x, int y) { return x >= 0 && y >= 0 && x < 200 && y < 120 && arcPixels[static_cast<size_t>(y * 200 + x)]; };
    const Ink stroke = [](int x, int y) { return x >= 20 && x <= 31 && y == 30 + (x - 20) / 4; };
    const Ink line = [](int x, int y) { return y == 20 && x >= 10 && x <= 49; };
    // A one-pixel ring (a compass circle): its pieces followed its steps, inside most.
    const Ink ring = [](int x, int y) { return std::fabs(std::hypot(x + 0.5 - 70.0, y + 0.5 - 70.0) - 60.0) < 0.5; };
    struct Case
    {
        const char* name;
        Ink ink;
        int w, h, segments, straight;
    };
    for (const Case& c : {Case{"arc", arc, 200, 120, 16, 4}, Case{"short stroke", stroke, 50, 45, 6, 0},
                          Case{"ring", ring, 140, 140, 28, 10}})
    {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<C2DPoint>> drawn;
        int segments = 0, straight = 0;
        for (const CVecCont& contour : Trace(c.w, c.h, c.ink, true))
        {
            ASSERT_TRUE(contour.spline);
            drawn.push_back(Drawn(contour));
            for (size_t i = 0; i + 1 < contour.size(); ++i, ++segments)
            {
                straight += contour.ctrl[2 * i] == contour[i] && contour.ctrl[2 * i + 1] == contour[i + 1];
            }
        }
        EXPECT_LE(segments, c.segments);
        EXPECT_LE(straight, c.straight);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                int near = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near += c.ink(x + dx, y + dy);
                if (!c.ink(x, y))
                {
                    if (near == 0)
                        EXPECT_FALSE(Inside(drawn, x, y)) << x << "," << y;
                    continue;
                }
                // (The pixel at the inner corner of a step, ink beside it both ways, is no thin
                // one: the curve may cut across its centre as it cuts the step.)
                const bool thin = !(c.ink(x - 1, y) || c.ink(x + 1, y)) || !(c.ink(x, y - 1) || c.ink(x, y + 1));
                if (!thin)
                    continue;
                EXPECT_TRUE(Inside(drawn, x, y)) << x << "," << y;
                EXPECT_GE(DistanceToDrawn(drawn, C2DPoint(x, y)), (near == 2 ? kLineMargin : kCurveMargin) - 0.01)
                    << x << "," << y;
            }
    }
    const std::list<CVecCont> contours = Trace(60, 40, line, true);
    ASSERT_EQ(contours.size(), 1u);
    const std::vector<std::vector<C2DPoint>> drawn = {Drawn(contours.front())};
    for (const int x : {10, 49})
        EXPECT_GE(DistanceToDrawn(drawn, C2DPoint(x, 20)), 0.45) << x;
}

namespace
{
// A rectangle `width` by `length` turned by `degrees` about (cx, cy), or a disc (length 0,
// width its diameter), rasterised by pixel centre: the ends of a slanted bar are steps of
// their own, not rows of the same count as its sides'.
Rows TrueShape(double width, double length, double degrees, double cx, double cy, int size)
{
    const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
    return RowsOf(size, size, [=](int x, int y) {
        const double dx = x - cx, dy = y - cy;
        if (length <= 0.0)
            return std::hypot(dx, dy) <= 0.5 * width;
        return std::fabs(dx * c + dy * s) <= 0.5 * length && std::fabs(-dx * s + dy * c) <= 0.5 * width;
    });
}

// How the traced fill covers the ink: ink pixel centres outside it by more than a thin
// pixel's margin (kLineMargin); those not inside it by a thousandth of a pixel at least (on
// its edge, a renderer may leave them out); and the intersection over the union of fill and
// ink sampled at 2 x 2 points a pixel.
struct InkCover
{
    int ink = 0, outside = 0, notInside = 0;
    double iou = 0.0;
};

InkCover CoverOf(const Rows& rows, const std::list<CVecCont>& contours)
{
    std::vector<std::vector<C2DPoint>> drawn;
    for (const CVecCont& c : contours)
        drawn.push_back(Drawn(c));
    InkCover cover;
    int both = 0, either = 0;
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool ink = InkAt(rows, x, y);
            if (ink)
            {
                ++cover.ink;
                const double distance = DistanceToDrawn(drawn, C2DPoint(x, y));
                cover.outside += !Inside(drawn, x, y) && distance > kLineMargin;
                cover.notInside += !Inside(drawn, x, y) || distance < 1e-3;
            }
            for (const double sy : {-0.25, 0.25})
                for (const double sx : {-0.25, 0.25})
                {
                    const bool in = Inside(drawn, x + sx, y + sy);
                    both += in && ink;
                    either += in || ink;
                }
        }
    cover.iou = either > 0 ? static_cast<double>(both) / either : 1.0;
    return cover;
}
} // namespace

// The corridor of a pixel per axis is as wide as a stroke of two or three pixels: an edge
// from one end's corner to the middle of the other end fitted it, and the bar came out as a
// triangle or a wedge (a 45-degree bar two pixels wide at about half of all lengths, up to
// half its ink outside the fill), a dot three to five pixels across as a triangle. Bars 1-3
// px wide at angles 0-90 and lengths 4-40, and dots 3-5 px across, made from true shapes,
// as a polygon and as curves: no shape loses more than one of its ink pixels' centres
// (farther out than a thin pixel's margin), and the fill of a bar two pixels wide or more
// covers the ink (IoU at least 0.7), of a dot at least 0.6 (a one-pixel line's staircase
// sets a lower bound, and its thin pixels their own margins). Round dots 5.25-9 px across
// drawn with a few edges: vertices clamped half a pixel from their corners lie on a line
// of pixel centres, and an edge between two of them can run through a whole
// column of the dot's centres (a dot 8 px across as four edges, 8 of its 54 centres on its
// outline); fewer than a tenth of any dot's centres lie outside the fill or on its edge
// (within a thousandth of a pixel), and the IoU of those dots is at least 0.75. Dots are
// traced at the program's default tolerance too. The fixtures (bars and dots that came out
// so: the 45-degree bars lost up to half their centres) lose none, fewer than a tenth on
// the edge, IoU at least 0.75.
TEST(OutlineShape, SlantedBarsAndSmallDotsKeepTheirInk)
{
    std::vector<std::pair<std::string, Rows>> cases;
    for (const double width : {1.0, 2.0, 3.0})
        for (int degrees = 0; degrees <= 90; degrees += 9)
            for (const double length : {4.0, 7.0, 11.0, 18.0, 27.0, 40.0})
                cases.push_back({"bar " + std::to_string(static_cast<int>(width)) + " by " +
                                     std::to_string(static_cast<int>(length)) + " at " + std::to_string(degrees),
                                 TrueShape(width, length, degrees, 24.37, 24.21, 50)});
    for (double diameter = 3.0; diameter <= 9.0; diameter += 0.25)
        for (const double offset : {0.13, 0.38, 0.62, 0.87})
            cases.push_back({(diameter <= 5.0 ? "dot " : "round dot ") + std::to_string(diameter) + " offset " +
                                 std::to_string(offset),
                             TrueShape(diameter, 0.0, 0.0, 8.0 + offset, 8.0 + 0.5 * offset, 17)});
    // Dots at the program's default tolerance too (1.5).
    auto tolerances = [](const std::string& name) {
        return name.find("dot") != std::string::npos ? std::vector<double>{1.2, 1.5} : std::vector<double>{1.2};
    };
    for (const auto& [name, rows] : cases)
        for (const double tolerance : tolerances(name))
            for (const bool bezier : {false, true})
            {
                SCOPED_TRACE(name + (bezier ? " as curves" : " as a polygon") + " at " + std::to_string(tolerance));
                const InkCover cover = CoverOf(rows, TraceRows(rows, bezier, tolerance));
                if (name.rfind("round dot", 0) == 0)
                {
                    EXPECT_LT(10 * cover.notInside, cover.ink) << cover.notInside << " of " << cover.ink;
                    EXPECT_GE(cover.iou, 0.75);
                    continue;
                }
                EXPECT_LE(cover.outside, 1) << cover.outside << " of " << cover.ink;
                if (name.rfind("dot", 0) == 0)
                {
                    EXPECT_GE(cover.iou, 0.6);
                    EXPECT_LT(10 * cover.notInside, cover.ink) << cover.notInside << " of " << cover.ink;
                }
                else if (name.rfind("bar 1 ", 0) != 0)
                    EXPECT_GE(cover.iou, 0.7);
            }
    for (const char* fixture : {"outline-bar-45deg-2px-4long.pbm", "outline-bar-45deg-2px-11long.pbm",
                                "outline-bar-45deg-2px-100long.pbm", "outline-bar-30deg-2px-8long.pbm",
                                "outline-round-dot-3px-across.pbm", "outline-round-dot-4px-across.pbm",
                                "outline-round-dot-7px-across.pbm", "outline-round-dot-8px-across.pbm"})
        for (const double tolerance : tolerances(fixture))
            for (const bool bezier : {false, true})
            {
                SCOPED_TRACE(std::string(fixture) + (bezier ? " as curves" : " as a polygon") + " at " +
                             std::to_string(tolerance));
                const Rows rows = ReadPlainPbm(fixture);
                const InkCover cover = CoverOf(rows, TraceRows(rows, bezier, tolerance));
                EXPECT_EQ(cover.outside, 0) << cover.outside << " of " << cover.ink;
                EXPECT_LT(10 * cover.notInside, cover.ink) << cover.notInside << " of " << cover.ink;
                EXPECT_GE(cover.iou, 0.75);
            }
}

namespace
{
// The rows turned a quarter turn (counter-clockwise as drawn) and mirrored left to right.
Rows Turned(const Rows& rows)
{
    const size_t w = rows[0].size(), h = rows.size();
    Rows out(w, std::string(h, '.'));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            out[w - 1 - x][y] = rows[y][x];
    return out;
}

Rows Mirrored(Rows rows)
{
    for (std::string& r : rows)
        std::reverse(r.begin(), r.end());
    return rows;
}

// The area the even-odd fill of the drawn outlines covers, by their signed areas.
double FilledArea(const std::list<CVecCont>& contours)
{
    double area = 0.0;
    for (const CVecCont& c : contours)
    {
        const std::vector<C2DPoint> p = Drawn(c);
        double twice = 0.0;
        for (size_t i = 0; i + 1 < p.size(); ++i)
            twice += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
        area += 0.5 * std::fabs(twice);
    }
    return area;
}
} // namespace

// A one-pixel line at 87 degrees, runs of 19 pixels a step apart, was filled 1.68 times its
// ink as traced and turned, 1.08 times mirrored: the walks met a step's two corners in the
// other order, and one direction found the segments from one step's outer corner to the
// next one's. In all eight orientations (four turns, each mirrored) its fill stays within
// a tenth of the others' and below 1.2 times the ink, every pixel of the line inside (by the
// thin pixels' margin, its two end pixels by the polygon's), and no paper pixel away from
// the ink inside.
TEST(OutlineShape, OnePixelLineIsAsThickInEveryOrientation)
{
    const Rows file = ReadPlainPbm("outline-line-1px-87deg.pbm");
    for (const bool bezier : {false, true})
    {
        double least = 1e9, most = 0.0;
        Rows rows = file;
        for (int turn = 0; turn < 4; ++turn, rows = Turned(rows))
            for (const bool mirror : {false, true})
            {
                const Rows r = mirror ? Mirrored(rows) : rows;
                SCOPED_TRACE(std::to_string(90 * turn) + (mirror ? " mirrored" : "") + (bezier ? " as curves" : " as a polygon"));
                const std::list<CVecCont> contours = TraceRows(r, bezier);
                ASSERT_EQ(contours.size(), 1u);
                std::vector<std::vector<C2DPoint>> drawn;
                for (const CVecCont& c : contours)
                    drawn.push_back(Drawn(c));
                const int w = static_cast<int>(r[0].size()), h = static_cast<int>(r.size());
                int ink = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        int beside = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                beside += (dx != 0 || dy != 0) && InkAt(r, x + dx, y + dy);
                        if (!InkAt(r, x, y))
                        {
                            if (beside == 0)
                            {
                                EXPECT_FALSE(Inside(drawn, x, y)) << x << "," << y;
                            }
                            continue;
                        }
                        ++ink;
                        EXPECT_TRUE(Inside(drawn, x, y)) << x << "," << y;
                        if (beside == 2)
                        {
                            EXPECT_GE(DistanceToDrawn(drawn, C2DPoint(x, y)), kLineMargin - 0.01) << x << "," << y;
                        }
                    }
                const double fill = FilledArea(contours) / ink;
                least = std::min(least, fill);
                most = std::max(most, fill);
                EXPECT_LE(fill, 1.2);
            }
        EXPECT_LE(most, 1.1 * least) << (bezier ? "curves: " : "polygon: ") << least << " to " << most;
    }
}

namespace
{
// The rows with their ink edges roughened as a noisy scan's are: each pixel with a pixel
// unlike it beside it flips with probability 1/4.
Rows Roughened(const Rows& rows, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Rows out = rows;
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool v = InkAt(rows, x, y);
            const bool edge = InkAt(rows, x - 1, y) != v || InkAt(rows, x + 1, y) != v || InkAt(rows, x, y - 1) != v ||
                              InkAt(rows, x, y + 1) != v;
            if (edge && u(rng) < 0.25)
                out[static_cast<size_t>(y)][static_cast<size_t>(x)] = v ? '.' : '#';
        }
    return out;
}
} // namespace

// A near-vertical line a pixel wide (two at its steps) whose steps' corners the walks pass
// over, with a spot where every position within a vertex's reach is either
// a corner dropped for reaching less far or a position its walk passed over: the polygon of
// the whole outline passes over the steps all the same (as the file draws it 37 edges, 23
// curves, where the walks that stop at every step's corner give 45 and 27), and keeps every
// thin pixel on its side, either way up and either way round.
TEST(OutlineShape, OnePixelLinePassesOverStepsPastAStuckSpot)
{
    const Rows drawing = StepsPassedOver();
    // The drawing, and the most edges and curves its outline may take.
    const std::vector<std::tuple<std::string, Rows, int, int>> cases = {
        {"as drawn", drawing, 40, 25},
        {"upside down", Rows(drawing.rbegin(), drawing.rend()), 41, 29},
        {"mirrored", Mirrored(drawing), 41, 29}};
    for (const auto& [name, rows, edges, curves] : cases)
        for (const bool bezier : {false, true})
        {
            SCOPED_TRACE(name + (bezier ? " as curves" : " as a polygon"));
            const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
            const std::list<CVecCont> contours = TraceRows(rows, bezier);
            ASSERT_EQ(contours.size(), 1u);
            EXPECT_LE(Segments(contours), bezier ? curves : edges);
            const std::vector<std::vector<C2DPoint>> drawn = {Drawn(contours.front())};
            EXPECT_FALSE(ClosedPolylineCrossesItself(drawn.front()));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const bool v = InkAt(rows, x, y);
                    const bool thin = (InkAt(rows, x - 1, y) != v && InkAt(rows, x + 1, y) != v) ||
                                      (InkAt(rows, x, y - 1) != v && InkAt(rows, x, y + 1) != v);
                    if (thin)
                        EXPECT_EQ(Inside(drawn, x, y), v) << x << "," << y;
                }
        }
}

// Every outline is a simple closed curve, touching itself at most at a corner that two ink
// pixels share, and every thin pixel keeps its side, as a polygon and as curves with the
// default options: on three small drawings of one-pixel lines and strokes touching at
// corners, where an edge once passed over a step's corner onto the line through it that has
// the step's pixel and the paper pixel across the corner on their wrong sides, crossing the
// outline's other passage through that corner (a thin ink pixel outside, a paper pixel
// inside); and on random drawings of discs, rings and strokes with rough edges, where moving
// vertices off their corners and cutting corners pushed edges across the other side of
// one-pixel gaps; and on a strip of a noisy drawing where a short edge's two corners merge
// into the point where its neighbours' lines meet, one of them a pixel line the outline runs
// back along a little later: a point a rounding off that line passes here but lands on it
// when written (a file's transform moves points by roundings), so the outlines are checked
// with their points rounded to a millionth of a pixel too. The small drawings are traced at the engine's tolerance and at the program's
// (1.5), the random ones at the engine's.
TEST(OutlineShape, OutlinesNeverCrossThemselves)
{
    std::vector<std::tuple<std::string, Rows, double>> cases;
    for (const std::string fixture : {"outline-diagonal-lines-touching-at-corners-8x7.pbm",
                                      "outline-strokes-touching-at-corners-9x5.pbm",
                                      "outline-loop-touching-at-corners-6x7.pbm",
                                      "outline-corner-on-own-pixel-line-121x7.pbm"})
        for (const double tolerance : {1.2, 1.5})
        {
            // As the file draws it (its first row on top: the raster's last), and upside down.
            const Rows file = ReadPlainPbm(fixture);
            const std::string name = fixture + " at " + std::to_string(tolerance);
            cases.emplace_back(name, Rows(file.rbegin(), file.rend()), tolerance);
            cases.emplace_back(name + " upside down", file, tolerance);
        }
    for (unsigned seed = 1; seed <= 3; ++seed)
        cases.emplace_back("rough random " + std::to_string(seed),
                           Roughened(RowsOf(150, 120, RandomDrawing(seed, 150, 120)), seed), 1.2);
    constexpr double kWritten = 1 << 20;
    int outlines = 0;
    for (const auto& [name, rows, tolerance] : cases)
        for (const bool bezier : {false, true})
        {
            SCOPED_TRACE(name + (bezier ? " as curves" : " as a polygon"));
            const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
            std::vector<std::vector<C2DPoint>> drawn;
            for (const CVecCont& c : TraceRows(rows, bezier, tolerance))
            {
                drawn.push_back(Drawn(c));
                ++outlines;
                EXPECT_FALSE(ClosedPolylineCrossesItself(drawn.back())) << "outline from " << c[0].x << "," << c[0].y;
                std::vector<C2DPoint> written = drawn.back();
                for (C2DPoint& p : written)
                    p = C2DPoint(std::round(p.x * kWritten) / kWritten, std::round(p.y * kWritten) / kWritten);
                EXPECT_FALSE(ClosedPolylineCrossesItself(written)) << "written outline from " << c[0].x << "," << c[0].y;
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const bool v = InkAt(rows, x, y);
                    const bool thin = (InkAt(rows, x - 1, y) != v && InkAt(rows, x + 1, y) != v) ||
                                      (InkAt(rows, x, y - 1) != v && InkAt(rows, x, y + 1) != v);
                    if (thin)
                        EXPECT_EQ(Inside(drawn, x, y), v) << x << "," << y;
                }
        }
    EXPECT_GT(outlines, 300);
}

// An outline that passes a pixel corner twice (two ink pixels touching only there) keeps its
// adjusted vertices instead of falling back to the staircase's corners: a short edge beside
// such a pinch is not merged into the point where its neighbours' lines meet, which can lie
// on the outline's other passage through the corner and cross it. On two strips of a
// thin-line network: a pinch under a crossbar, and one in a one-pixel line's step.
TEST(OutlineShape, ShortEdgesBesidePinchesKeepTheOutlineAdjusted)
{
    for (const char* fixture : {"outline-pinch-under-crossbar-70x30.pbm", "outline-pinch-in-1px-line-step-40x40.pbm"})
    {
        const Rows file = ReadPlainPbm(fixture);
        for (const Rows& rows : {file, Rows(file.rbegin(), file.rend())})
            for (const bool bezier : {false, true})
            {
                SCOPED_TRACE(std::string(fixture) + (bezier ? " as curves" : " as a polygon"));
                const std::list<CVecCont> contours = TraceRows(rows, bezier);
                ASSERT_EQ(contours.size(), 1u);
                const std::vector<C2DPoint> drawn = Drawn(contours.front());
                EXPECT_FALSE(ClosedPolylineCrossesItself(drawn));
                // The corners' fallback puts every vertex on a pixel corner.
                const auto corner = [](double v) { return std::abs(v - std::floor(v) - 0.5) < 1e-9; };
                int vertices = 0, onCorners = 0;
                for (const C2DPoint& p : contours.front())
                {
                    ++vertices;
                    onCorners += corner(p.x) && corner(p.y);
                }
                EXPECT_LT(onCorners, vertices * 3 / 4);
            }
    }
}
