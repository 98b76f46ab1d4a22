// Fitted arcs of the centreline route stay on the middle of their stroke and on its
// ink, Bezier spans on its ink: a curve that would leave the middle by more than the
// tolerance (arcs), or the ink by more than half a pixel, is turned down and the fit
// falls back to a shorter span.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/CircleOnMiddle.h"
#include "engine/FitBezier.h"
#include "engine/RecognizeArcs.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"
#include "tests/engine/InkGrid.h"

namespace
{
constexpr double kPi = 3.141592653589793;

using CInk = CInkGrid;

C2DPoint BezierAt(const CVecCont& c, int seg, double t)
{
    const C2DPoint p0 = c[static_cast<size_t>(seg)], p3 = c[static_cast<size_t>(seg) + 1];
    const C2DPoint c1 = c.ctrl[2 * static_cast<size_t>(seg)], c2 = c.ctrl[2 * static_cast<size_t>(seg) + 1];
    const double u = 1.0 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Ink of a ring: pixel centres within half the width of the middle circle.
CInk Ring(int size, const C2DPoint& centre, double radius, double width)
{
    return CInk(size, size, [=](int x, int y) {
        return std::fabs(std::hypot(x - centre.x, y - centre.y) - radius) < 0.5 * width;
    });
}

// A closed line of n vertices on the circle, the first at the given angle and repeated
// at the end, as the centre-line stages leave a ring: vertices on the middle, chords
// cutting inside it.
CVecCont ClosedLine(const C2DPoint& centre, double radius, int n, double first)
{
    CVecCont c;
    for (int i = 0; i < n; ++i)
    {
        const double a = first + 2.0 * kPi * i / n;
        c.push_back(centre + C2DPoint(std::cos(a), std::sin(a)) * radius);
    }
    c.push_back(c.front());
    return c;
}

// The farthest any point of the spline lies from ink, sampled finely.
double WorstBezierOffset(const CVecCont& c, const CInk& ink)
{
    double worst = 0.0;
    for (int seg = 0; seg + 1 < c.Size(); ++seg)
        for (int i = 0; i <= 40; ++i)
            worst = std::max(worst, ink.Distance(BezierAt(c, seg, i / 40.0)));
    return worst;
}
} // namespace

TEST(StrokeCheck, NearInkCountsPixelCentresWithinReach)
{
    const CInk ink(5, 5, [](int x, int y) { return x == 2 && y == 2; });
    const CStrokeCheck check = ink.Check();
    EXPECT_TRUE(check.NearInk(C2DPoint(2, 2), 0.0));
    EXPECT_TRUE(check.NearInk(C2DPoint(3.5, 2), 1.5));
    EXPECT_FALSE(check.NearInk(C2DPoint(3.6, 2), 1.5));
    EXPECT_TRUE(check.NearInk(C2DPoint(3, 3), 1.5));
    EXPECT_FALSE(check.NearInk(C2DPoint(-40, 2), 3.0));   // outside the image
    EXPECT_FALSE(check.NearInk(C2DPoint(std::nan(""), 2), 3.0));
    // Beyond the range of the pixel index, on either side and either axis.
    for (const C2DPoint& far : {C2DPoint(3e9, 2), C2DPoint(2, 3e9), C2DPoint(-3e9, 2), C2DPoint(1e300, 1e300)})
        EXPECT_FALSE(check.NearInk(far, 3.0)) << far.x << "," << far.y;
    EXPECT_DOUBLE_EQ(CStrokeCheck::ReachFor(3.0), 2.5);
}

TEST(StrokeCheck, ArcThatLeavesTheInkFallsBackToTheInkedRun)
{
    // Points of a half circle, but ink only under its first 110 degrees: the arc of the
    // whole run would cross paper, so the search settles for a run on the ink.
    const C2DPoint centre(50, 50);
    const double r = 30;
    CVecCont c;
    for (int i = 0; i <= 94; ++i)
    {
        const double a = kPi * i / 94;
        c.push_back(centre + C2DPoint(std::cos(a), std::sin(a)) * r);
    }
    const CInk ink(100, 100, [&](int x, int y) {
        const double a = std::atan2(y - centre.y, x - centre.x);
        return std::fabs(std::hypot(x - centre.x, y - centre.y) - r) < 1.0 && a >= -0.01 && a <= 110 * kPi / 180;
    });
    const CStrokeCheck check = ink.Check();
    const double minAngle = 60 * kPi / 180;
    std::list<CVecCont> plain{c}, checked{c};
    std::vector<CVecArc> plainArcs, checkedArcs;
    RecognizeArcs(plain, minAngle, 10.0, 0.0, 0.05, 10000.0, plainArcs, nullptr);
    RecognizeArcs(checked, minAngle, 10.0, 0.0, 0.05, 10000.0, checkedArcs, nullptr, &check);
    ASSERT_EQ(plainArcs.size(), 1u);
    EXPECT_NEAR(plainArcs[0].GetSweepAngle(), kPi, 0.05);
    ASSERT_EQ(checkedArcs.size(), 1u);
    const CVecArc& arc = checkedArcs[0];
    EXPECT_GE(arc.GetSweepAngle(), minAngle);
    EXPECT_LE(arc.GetSweepAngle(), 112 * kPi / 180);
    for (int i = 0; i <= 100; ++i)
        EXPECT_LE(ink.Distance(arc.PointAtAngle(arc.start + arc.GetSweepAngle() * i / 100)), 1.5 + 1e-9);
    // The part beyond the ink stays a polyline.
    EXPECT_FALSE(checked.empty());

    // Without any ink under it the run gives no arc and the contour is left alone.
    const CInk paper(100, 100, [](int, int) { return false; });
    const CStrokeCheck none = paper.Check();
    std::list<CVecCont> blank{c};
    RecognizeArcs(blank, minAngle, 10.0, 0.0, 0.05, 10000.0, checkedArcs, nullptr, &none);
    EXPECT_TRUE(checkedArcs.empty());
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(blank.front().Vector(), c.Vector());
}

TEST(StrokeCheck, CircleMovesOntoTheMiddleOfItsRing)
{
    const C2DPoint centre(60.3, 59.6);
    const double radius = 40.2;
    for (double width : {1.0, 2.0, 5.0, 12.0})
    {
        SCOPED_TRACE(width);
        const CInk ink = Ring(121, centre, radius, width);
        const CStrokeCheck check = ink.Check();
        CVecArc circle(centre + C2DPoint(0.4, -0.3), radius + 0.4, 1.0, 1.0, true);
        ASSERT_TRUE(FitCircleToMiddle(circle, check, width));
        EXPECT_LE(abs(circle.Centre() - centre), 0.1);
        EXPECT_NEAR(circle.radius, radius, 0.1);
        EXPECT_TRUE(circle.full);
        EXPECT_DOUBLE_EQ(circle.start, 1.0);
    }
    // Nothing under the circle, or its middle circle beyond reach: the circle stays.
    const CInk blank(121, 121, [](int, int) { return false; });
    const CStrokeCheck paper = blank.Check();
    const CInk ring = Ring(121, centre, radius, 3.0);
    const CStrokeCheck check = ring.Check();
    for (const auto& [ink, reach] : {std::make_pair(&paper, 3.0), std::make_pair(&check, 0.2)})
    {
        CVecArc circle(centre + C2DPoint(0.4, -0.3), radius + 0.4, 0.0, 0.0, true);
        const CVecArc before = circle;
        EXPECT_FALSE(FitCircleToMiddle(circle, *ink, reach));
        EXPECT_EQ(circle.Centre(), before.Centre());
        EXPECT_EQ(circle.radius, before.radius);
    }
}

TEST(StrokeCheck, PolylineMeanOffsetMeasuresFromTheMiddle)
{
    // A bar in rows 10..14: its middle is row 12.
    const CInk ink(60, 30, [](int x, int y) { return y >= 10 && y <= 14 && x >= 5 && x <= 54; });
    const CStrokeCheck check = ink.Check();
    for (double off : {0.0, 0.5, 1.0})
    {
        const C2DPoint line[] = {{10, 12 + off}, {30, 12 + off}, {50, 12 + off}};
        EXPECT_NEAR(check.PolylineMeanOffset(line, 3), off, 1e-9);
    }
    // No samples on a stroke: nothing to measure.
    const C2DPoint away[] = {{10, 25}, {50, 25}};
    EXPECT_EQ(check.PolylineMeanOffset(away, 2), 0.0);
    EXPECT_EQ(check.PolylineMeanOffset(away, 1), 0.0);
}

// A ring's closed line, whatever vertex it starts at, is one circle on the ring's
// middle: 1-px rings, whose middles step by whole pixels, and wider ones, large and
// small (a small one's few chords leave the circle by more than the arc test allows).
TEST(StrokeCheck, ClosedLineOfARingIsOneCircleFromAnyStart)
{
    struct Case
    {
        int width;
        double radius;
        int vertices;
    };
    for (const Case& k : {Case{1, 90.3, 40}, Case{5, 88.0, 36}, Case{12, 84.5, 30}, Case{3, 6.2, 8}})
    {
        const double size = 2 * k.radius + 20;
        const C2DPoint centre(0.5 * size + 0.3, 0.5 * size - 0.2);
        const CInk ink = Ring(static_cast<int>(size), centre, k.radius, k.width);
        const CStrokeCheck check(ink.cells.data(), ink.h + 2, ink.w + 2, 1.2);
        for (int start = 0; start < k.vertices; ++start)
        {
            SCOPED_TRACE(std::to_string(k.width) + " px, radius " + std::to_string(k.radius) + ", start " +
                         std::to_string(start));
            CVecCont line = ClosedLine(centre, k.radius, k.vertices, 0.1 + 2.0 * kPi * start / k.vertices);
            line.widthCount = 1;
            line.widthSum = k.width;
            std::list<CVecCont> contours{line};
            std::vector<CVecArc> arcs;
            RecognizeArcs(contours, 0.0, 0.0, 0.0, 0.05, 10000.0, arcs, nullptr, &check);
            ASSERT_EQ(arcs.size(), 1u);
            EXPECT_TRUE(arcs[0].full);
            EXPECT_LE(abs(arcs[0].Centre() - centre), 0.5);
            EXPECT_NEAR(arcs[0].radius, k.radius, 0.5);
            EXPECT_TRUE(contours.empty());
        }
    }
}

// Closed lines that only look round stay lines: a diamond of a few pixels and an
// ellipse whose axes differ by three pixels, whatever their closed line.
TEST(StrokeCheck, ClosedLinesOfOtherShapesAreNoCircles)
{
    const C2DPoint centre(30.2, 29.7);
    const CInk diamond(60, 60, [&](int x, int y) {
        return std::fabs(std::fabs(x - centre.x) + std::fabs(y - centre.y) - 5.5) < 1.0;
    });
    const CInk ellipse(100, 100, [&](int x, int y) {
        const double u = (x - 50.0) / 31.5, v = (y - 50.0) / 28.5;
        return std::fabs(std::sqrt(u * u + v * v) - 1.0) * 30.0 < 1.5;
    });
    CVecCont diamondLine, ellipseLine;
    for (int i = 0; i <= 4; ++i)
        diamondLine.push_back(centre + C2DPoint(std::cos(kPi * i / 2), std::sin(kPi * i / 2)) * 5.5);
    for (int i = 0; i <= 36; ++i)
        ellipseLine.push_back(C2DPoint(50 + 31.5 * std::cos(kPi * i / 18), 50 + 28.5 * std::sin(kPi * i / 18)));
    diamondLine.back() = diamondLine.front();
    ellipseLine.back() = ellipseLine.front();
    for (const auto& [ink, line, width] :
         {std::make_tuple(&diamond, &diamondLine, 2.0), std::make_tuple(&ellipse, &ellipseLine, 3.0)})
    {
        const CStrokeCheck check(ink->cells.data(), ink->h + 2, ink->w + 2, 1.2);
        CVecCont c = *line;
        c.widthCount = 1;
        c.widthSum = width;
        std::list<CVecCont> contours{c};
        std::vector<CVecArc> arcs;
        RecognizeArcs(contours, 0.0, 0.0, 0.0, 0.05, 10000.0, arcs, nullptr, &check);
        for (const CVecArc& a : arcs)
            EXPECT_FALSE(a.full) << width;
    }
}

TEST(StrokeCheck, BezierSpansStayOnTheInk)
{
    // A thin V: with a loose tolerance the spline would cut the corner across paper.
    const std::vector<C2DPoint> v = {{10, 10}, {40, 70}, {70, 10}};
    auto onV = [&](int x, int y) {
        for (size_t i = 0; i + 1 < v.size(); ++i)
        {
            const C2DPoint a = v[i], b = v[i + 1], p(x, y);
            const double t = std::max(0.0, std::min(1.0, Dot(p - a, b - a) / Dot(b - a, b - a)));
            if (abs(p - (a + (b - a) * t)) < 0.8)
                return true;
        }
        return false;
    };
    const CInk ink(80, 80, onV);
    const CStrokeCheck check = ink.Check();
    CVecCont plain, checked;
    plain.Vector() = v;
    checked.Vector() = v;
    FitBezierContour(plain, 4.0, plain);
    FitBezierContour(checked, 4.0, checked, &check);
    // Width 1 (no samples): reach 1.5.
    EXPECT_GT(WorstBezierOffset(plain, ink), 1.5);
    EXPECT_LE(WorstBezierOffset(checked, ink), 1.5 + 1e-9);
    EXPECT_EQ(checked.front(), v.front());
    EXPECT_EQ(checked.back(), v.back());
}

TEST(StrokeCheck, CentrelineCurvesOfADrawingLieOnItsInk)
{
    // A ring, a half ring, an S and a bent stroke, 3 pixels wide.
    auto distance = [](double x, double y) {
        double d = std::fabs(std::hypot(x - 40, y - 40) - 25);
        const double half = y <= 40 ? std::fabs(std::hypot(x - 120, y - 40) - 28) : 1e9;
        d = std::min(d, half);
        const double s = std::fabs(y - 100 - 15 * std::sin((x - 20) / 12.0));
        if (x >= 20 && x <= 140)
            d = std::min(d, s * 0.8);
        return d;
    };
    CxRaster image;
    const int w = 160, h = 130;
    DrawBw(image, w, h, [&](int x, int y) { return distance(x, y) <= 1.5; });
    const CInk ink(w, h, [&](int x, int y) { return distance(x, y) <= 1.5; });
    for (bool bezier : {false, true})
    {
        CVecEngine engine;
        engine.m_options.VecMode = 0;
        engine.m_options.IsBezier = bezier;
        engine.m_options.SmoothTolerance = 3.0;
        engine.m_options.IsArcRecognize = !bezier;
        engine.m_options.MinAngle = 0.8;
        engine.m_options.MinArcLength = 15.0;
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_FALSE(engine.m_contours.empty());
        for (const CVecArc& a : engine.m_arcs)
            for (int i = 0; i <= 200; ++i)
                EXPECT_LE(ink.Distance(a.PointAtAngle(a.start + a.GetSweepAngle() * i / 200)), 1.5 * 2 + 1.0);
        if (bezier)
        {
            for (const CVecCont& c : engine.m_contours)
            {
                if (c.spline)
                {
                    EXPECT_LE(WorstBezierOffset(c, ink), 0.5 * c.GetAverageWidth() + 1.0 + 1e-9);
                }
            }
        }
        else
        {
            EXPECT_GE(engine.m_arcs.size(), 2u);
        }
    }
}

TEST(StrokeCheck, ChordFindsTheRunAcrossAPoint)
{
    // A bar in rows 10..14 (5 px) from column 5 to 44, and a 1-px line in row 20.
    const CInk ink(50, 30, [](int x, int y) { return (y >= 10 && y <= 14 && x >= 5 && x <= 44) || y == 20; });
    const CStrokeCheck check = ink.Check();
    double lo = 0, hi = 0;
    // On the ink: the run's edges are the pixel edges 9.5 and 14.5.
    ASSERT_TRUE(check.Chord(C2DPoint(20, 11), C2DPoint(0, 1), 0.0, 50.0, lo, hi));
    EXPECT_NEAR(lo, -1.5, 1e-9);
    EXPECT_NEAR(hi, 3.5, 1e-9);
    // Slanted across the bar: the run is longer by 1 / cos.
    const double s = std::sqrt(0.5);
    ASSERT_TRUE(check.Chord(C2DPoint(20, 12), C2DPoint(s, s), 0.0, 50.0, lo, hi));
    EXPECT_NEAR(hi - lo, 5.0 / s, 1e-9);
    // On paper beside the 1-px line: found within reach, not beyond it.
    ASSERT_TRUE(check.Chord(C2DPoint(20, 21.2), C2DPoint(0, 1), 1.0, 50.0, lo, hi));
    EXPECT_NEAR(lo, -1.7, 1e-9);
    EXPECT_NEAR(hi, -0.7, 1e-9);
    EXPECT_FALSE(check.Chord(C2DPoint(20, 22.5), C2DPoint(0, 1), 1.0, 50.0, lo, hi));
    // Along the bar the run reaches farther than allowed.
    EXPECT_FALSE(check.Chord(C2DPoint(20, 12), C2DPoint(1, 0), 0.0, 10.0, lo, hi));
    EXPECT_FALSE(check.Chord(C2DPoint(std::nan(""), 12), C2DPoint(1, 0), 0.0, 10.0, lo, hi));
}

TEST(StrokeCheck, ArcsMustKeepToTheMiddleNotJustToTheInk)
{
    // A ring 7 px wide round a middle of radius 30: an arc of radius 31.5 lies on the
    // ink everywhere, but 1.5 px off the middle, beyond a tolerance of 1.2.
    const C2DPoint centre(50, 50);
    const CInk ink(100, 100, [&](int x, int y) { return std::fabs(std::hypot(x - centre.x, y - centre.y) - 30) < 3.5; });
    const CStrokeCheck check(ink.cells.data(), ink.h + 2, ink.w + 2, 1.2);
    CVecArc onMiddle, offMiddle, offInk;
    for (CVecArc* a : {&onMiddle, &offMiddle, &offInk})
    {
        a->cx = centre.x;
        a->cy = centre.y;
        a->start = 0.2;
        a->end = 2.0;
    }
    onMiddle.radius = 30.0;
    offMiddle.radius = 31.5;
    offInk.radius = 34.5;
    EXPECT_TRUE(check.ArcOnStroke(onMiddle, check.MiddleTolerance()));
    EXPECT_FALSE(check.ArcOnStroke(offMiddle, check.MiddleTolerance()));
    EXPECT_FALSE(check.ArcOnStroke(offInk, check.MiddleTolerance()));
    // A loose tolerance still caps the offset at half the width plus half a pixel.
    EXPECT_FALSE(check.ArcOnStroke(offInk, 10.0));
}
