// The Bezier fit of centre lines held to their ink: spans are judged against the ink
// exactly, a span the fixed arms miss gets least-squares arms, and only neighbours
// whose curve would leave the ink go straight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/FitBezier.h"
#include "engine/FitBezierOnInk.h"
#include "engine/KeepOnInk.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "tests/engine/InkGrid.h"

namespace
{
constexpr double kPi = 3.141592653589793;

using CInk = CInkGrid;

C2DPoint SplinePoint(const CVecCont& c, int k, double t)
{
    const C2DPoint q[4] = {c[k], c.ctrl[2 * static_cast<size_t>(k)], c.ctrl[2 * static_cast<size_t>(k) + 1], c[k + 1]};
    return BezierPointAt(q, t);
}

// Farthest any point of the spline (400 samples a span) lies off the ink's squares.
double WorstOffInk(const CVecCont& c, const CInk& ink)
{
    double worst = 0.0;
    for (int k = 0; k + 1 < c.Size(); ++k)
        for (int i = 0; i <= 400; ++i)
            worst = std::max(worst, ink.Off(SplinePoint(c, k, i / 400.0)));
    return worst;
}

// Distance from p to the curve, by 4000 samples of it and the chords between them
// (within 1e-4 px of the curves below).
double CurveDistance(const CBezierSegment& s, const C2DPoint& p)
{
    const C2DPoint q[4] = {s.p0, s.c1, s.c2, s.p3};
    double best = 1e300;
    C2DPoint prev = q[0];
    for (int i = 1; i <= 4000; ++i)
    {
        const C2DPoint next = BezierPointAt(q, i / 4000.0);
        const C2DPoint d = next - prev;
        const double l2 = Dot(d, d);
        const double t = l2 > 0.0 ? std::clamp(Dot(p - prev, d) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, abs(p - (prev + d * t)));
        prev = next;
    }
    return best;
}

// Points a pixel apart along the circle's arc from a0 to a1 (radians).
std::vector<C2DPoint> ArcPoints(const C2DPoint& centre, double r, double a0, double a1)
{
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) * r)));
    std::vector<C2DPoint> pts;
    for (int i = 0; i <= n; ++i)
    {
        const double a = a0 + (a1 - a0) * i / n;
        pts.push_back(centre + C2DPoint(std::cos(a), std::sin(a)) * r);
    }
    return pts;
}
} // namespace

TEST(FitBezierOnInk, LeastSquaresArmsFitAQuarterCircle)
{
    // The fixed arms (0.35 of the chord) miss a quarter circle by more than a pixel at
    // this radius; the best arms along the same tangents are about 0.55 r, and miss it
    // by a fraction of a pixel (the points' shares of the length are not quite the
    // curve's parameters).
    const double r = 40.0;
    const std::vector<C2DPoint> pts = ArcPoints(C2DPoint(0, 0), r, 0.0, kPi / 2);
    const int n = static_cast<int>(pts.size());
    CBezierSegment fixed, fitted;
    FitBezierSegment(pts.data(), n, 0, n - 1, fixed, 0.7);
    EXPECT_GT(BezierMaxDeviation(pts.data(), n, 0, n - 1, fixed), 1.0);
    ASSERT_TRUE(FitArmsToSpan(pts.data(), n, 0, n - 1, C2DPoint(0, 1), C2DPoint(-1, 0), fitted));
    EXPECT_EQ(fitted.p0, pts.front());
    EXPECT_EQ(fitted.p3, pts.back());
    EXPECT_NEAR(abs(fitted.c1 - fitted.p0), 0.55 * r, 0.02 * r);
    EXPECT_NEAR(abs(fitted.c2 - fitted.p3), 0.55 * r, 0.02 * r);
    EXPECT_LT(BezierMaxDeviation(pts.data(), n, 0, n - 1, fitted), 0.25);
    EXPECT_TRUE(SpanNearCurve(pts.data(), n, 0, n - 1, fitted, 0.25));
    EXPECT_FALSE(SpanNearCurve(pts.data(), n, 0, n - 1, fixed, 1.0));
}

TEST(FitBezierOnInk, LeastSquaresArmsRefuseWhatTheyCannotSolve)
{
    const std::vector<C2DPoint> arc = ArcPoints(C2DPoint(0, 0), 20.0, 0.0, kPi / 2);
    const int n = static_cast<int>(arc.size());
    const CBezierSegment untouched{C2DPoint(7, 7), C2DPoint(8, 8), C2DPoint(9, 9), C2DPoint(6, 6)};
    struct Case
    {
        const char* name;
        int a, b;
        C2DPoint t0, t1;
    };
    const Case refused[] = {
        {"no tangent at either end", 0, n - 1, C2DPoint(0, 0), C2DPoint(0, 0)},
        {"tangents pointing away from the points", 0, n - 1, C2DPoint(0, -1), C2DPoint(1, 0)},
        {"no inner point", 0, 1, C2DPoint(0, 1), C2DPoint(-1, 0)},
        {"start before the polyline", -1, n - 1, C2DPoint(0, 1), C2DPoint(-1, 0)},
        {"end beyond the polyline", 0, n, C2DPoint(0, 1), C2DPoint(-1, 0)},
    };
    for (const Case& c : refused)
    {
        CBezierSegment s = untouched;
        EXPECT_FALSE(FitArmsToSpan(arc.data(), n, c.a, c.b, c.t0, c.t1, s)) << c.name;
        EXPECT_EQ(s.c1, untouched.c1) << c.name;
        EXPECT_EQ(s.p3, untouched.p3) << c.name;
    }
    // An open end has no tangent: its arm stays empty and the other one is solved.
    CBezierSegment s = untouched;
    ASSERT_TRUE(FitArmsToSpan(arc.data(), n, 0, n - 1, C2DPoint(0, 0), C2DPoint(-1, 0), s));
    EXPECT_EQ(s.c1, s.p0);
    EXPECT_GT(abs(s.c2 - s.p3), 1.0);
    // A span of one point repeated has no length to share out.
    const std::vector<C2DPoint> same(5, C2DPoint(3, 3));
    EXPECT_FALSE(FitArmsToSpan(same.data(), 5, 0, 4, C2DPoint(1, 0), C2DPoint(1, 0), s));
}

TEST(FitBezierOnInk, SpanTestAgreesWithTheCurvesTrueDistance)
{
    // Random cubics (straight, bent, looped, one of no length) and points about them: a
    // span the test takes lies within the tolerance of the curve everywhere, and one
    // that lies well within it (by more than the chords' 1/64 px) is taken.
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int taken = 0, refused = 0;
    for (int round = 0; round < 40; ++round)
    {
        CBezierSegment s;
        s.p0 = C2DPoint(0, 0);
        s.p3 = C2DPoint(20 + 10 * u(rng), 5 * u(rng));
        const double bend = round % 4 == 0 ? 0.0 : round % 4 == 3 ? 40.0 : 10.0;
        s.c1 = s.p3 * 0.3 + C2DPoint(bend * u(rng), bend * u(rng));
        s.c2 = s.p3 * 0.7 + C2DPoint(bend * u(rng), bend * u(rng));
        if (round == 1)
            s.p3 = s.c1 = s.c2 = s.p0;
        const C2DPoint q[4] = {s.p0, s.c1, s.c2, s.p3};
        std::vector<C2DPoint> pts;
        const double jitter = round % 3 == 0 ? 0.05 : 0.4;
        for (int i = 0; i <= 24; ++i)
        {
            const C2DPoint on = BezierPointAt(q, i / 24.0);
            pts.push_back(i == 0 || i == 24 ? on : on + C2DPoint(jitter * u(rng), jitter * u(rng)));
        }
        const int n = static_cast<int>(pts.size());
        double worst = 0.0;
        for (int i = 0; i < n - 1; ++i)
        {
            if (i > 0)
                worst = std::max(worst, CurveDistance(s, pts[static_cast<size_t>(i)]));
            worst = std::max(worst, CurveDistance(s, MidPoint(pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i) + 1])));
        }
        for (double tolerance : {0.1, 0.3, 0.6})
        {
            const bool near = SpanNearCurve(pts.data(), n, 0, n - 1, s, tolerance);
            if (near)
                EXPECT_LT(worst, tolerance + 1e-6) << round << " " << tolerance;
            else
                EXPECT_GT(worst, tolerance - 1.0 / 64 - 1e-3) << round << " " << tolerance;
            (near ? taken : refused)++;
        }
    }
    EXPECT_GT(taken, 20);
    EXPECT_GT(refused, 20);
}

TEST(FitBezierOnInk, NeighboursWhoseCurveLeavesTheInkGoStraight)
{
    // A 1-px U: the span across its bottom bends out along the tangents at its corners,
    // a pixel and more beyond the row it runs on.
    const std::vector<C2DPoint> pts = {{2, 2}, {2, 12}, {12, 12}, {12, 2}};
    const CInk ink(16, 16, [](int x, int y) { return ((x == 2 || x == 12) && y >= 2 && y <= 12) || (y == 12 && x >= 2 && x <= 12); });
    const CStrokeCheck check = ink.Check();
    CBezierSegment s;
    FitBezierSegment(pts.data(), 4, 1, 2, s, 0.7);
    const C2DPoint curved[4] = {s.p0, s.c1, s.c2, s.p3};
    EXPECT_FALSE(CubicKeepsToInk(curved, check));
    ASSERT_TRUE(TrySpanOnInk(pts.data(), 4, 1, 2, 0.7, 0.3, s, check));
    EXPECT_EQ(s.p0, pts[1]);
    EXPECT_EQ(s.p3, pts[2]);
    EXPECT_NEAR(s.c1.y, 12.0, 1e-12);
    EXPECT_NEAR(s.c2.y, 12.0, 1e-12);
    const C2DPoint straight[4] = {s.p0, s.c1, s.c2, s.p3};
    EXPECT_TRUE(CubicKeepsToInk(straight, check));
}

TEST(FitBezierOnInk, ThinRingStaysOnItsInkInFewCurves)
{
    // The middle of a 2-px ring as a polyline of 40 chords: at a quarter pixel the fixed
    // arms need many short spans; arms fitted to the points keep them long, and every
    // point of every curve keeps to the ring's pixels.
    const C2DPoint centre(40.5, 40.5);
    const double r = 30.0;
    const CInk ink(82, 82, [&](int x, int y) { return std::fabs(std::hypot(x - centre.x, y - centre.y) - r) <= 1.0; });
    const CStrokeCheck check = ink.Check();
    std::vector<C2DPoint> ring;
    for (int i = 0; i < 40; ++i)
        ring.push_back(centre + C2DPoint(std::cos(2 * kPi * i / 40), std::sin(2 * kPi * i / 40)) * r);
    ring.push_back(ring.front());
    CVecCont plain, onInk;
    plain.Vector() = ring;
    onInk.Vector() = ring;
    FitBezierContour(plain, 0.3, plain);
    FitBezierContour(onInk, 0.3, onInk, &check);
    ASSERT_TRUE(onInk.spline);
    EXPECT_EQ(onInk.front(), ring.front());
    EXPECT_EQ(onInk.back(), ring.back());
    EXPECT_LE(onInk.Size(), 9);
    EXPECT_LT(onInk.Size(), plain.Size());
    EXPECT_LE(WorstOffInk(onInk, ink), 0.48 + 1e-9);
}
