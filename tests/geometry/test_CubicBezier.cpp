/*
 * Tests the cubic Bezier helpers against independent results: a hand-written de Casteljau
 * evaluation, exact splits of evenly spaced controls, dense sampling for nearest points and
 * bounding boxes, and exact end points for the Bernstein evaluator. Most tests use kCurve, an
 * arch, and each TEST stands alone, sharing only that constant.
 */
#include "geometry/C2DPointArr.h"
#include "geometry/CubicBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The arch's top is at t = 0.5, at (5, 4.5): 0.375 * 6 + 0.375 * 6 = 4.5. This is why queries are
// placed at (5, 5) and (5, 4.6).
const C2DPoint kCurve[4] = {{0, 0}, {2, 6}, {8, 6}, {10, 0}};

// Three rounds of linear interpolation between neighbours, each round one point shorter, with the
// last point at t. Nothing is shared with the power form under test.
C2DPoint DeCasteljau(const C2DPoint* p, double t)
{
    const C2DPoint a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t, c = p[2] + (p[3] - p[2]) * t;
    const C2DPoint d = a + (b - a) * t, e = b + (c - b) * t;
    return d + (e - d) * t;
}
} // namespace

TEST(CubicBezier, PointAtMatchesDeCasteljau)
{
    for (int i = 0; i <= 20; ++i)
    {
        const double t = i / 20.0;
        const C2DPoint a = BezierPointAt(kCurve, t);
        const C2DPoint b = DeCasteljau(kCurve, t);
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);
    }
    C2DPoint c[4];
    // c[0] is P0, and c[1] is 3 * (P1 - P0) = 3 * (2, 6) = (6, 18).
    BezierPowerCoefficients(kCurve, c);
    EXPECT_EQ(c[0], C2DPoint(0, 0));
    EXPECT_EQ(c[1], C2DPoint(6, 18));
}

TEST(CubicBezier, SplitHalfOfStraightSegment)
{
    // The controls are evenly spaced, so the halves' points are exact in binary: the split lands
    // at 1.5, with controls at 0.5 and 1.0 on the left and 2.0 and 2.5 on the right.
    const C2DPoint line[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    C2DPoint l[4], r[4];
    SplitCubicHalf(line, l, r);
    EXPECT_EQ(l[3], C2DPoint(1.5, 0));
    EXPECT_EQ(r[0], C2DPoint(1.5, 0));
    EXPECT_EQ(l[1], C2DPoint(0.5, 0));
    EXPECT_EQ(l[2], C2DPoint(1.0, 0));
    EXPECT_EQ(r[1], C2DPoint(2.0, 0));
    EXPECT_EQ(r[2], C2DPoint(2.5, 0));
    // The halves reproduce the curve.
    SplitBezierHalf(kCurve, l, r);
    // t = 0.5 of the left half is t = 0.25 of the whole curve.
    const C2DPoint a = BezierPointAt(l, 0.5), b = BezierPointAt(kCurve, 0.25);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
}

TEST(CubicBezier, IsCubicFlat)
{
    // Controls within 1.0 of the chord: flat whatever the tolerance.
    const C2DPoint shallow[4] = {{0, 0}, {3, 0.9}, {6, -0.9}, {10, 0}};
    EXPECT_TRUE(IsCubicFlat(shallow, 0.0));
    // kCurve's controls lie 6 from its chord: too far for 0.1, but within 100.
    EXPECT_FALSE(IsCubicFlat(kCurve, 0.1));
    EXPECT_TRUE(IsCubicFlat(kCurve, 100.0));
}

TEST(CubicBezier, FlattenEndsAtTheEndPoint)
{
    C2DPointArr out;
    FlattenCubic(kCurve, 0.05, out);
    // The start point is not written, as the one-point result of the non-finite test shows. So
    // more than two points means at least three chords.
    ASSERT_GT(out.GetSize(), 2);
    EXPECT_EQ(out.back(), kCurve[3]);
    C2DPointArr none;
    FlattenCubic(kCurve, 0.0, none); // zero tolerance still terminates
    EXPECT_EQ(none.back(), kCurve[3]);
}

TEST(CubicBezier, FlattenOfNonFiniteSegmentIsItsChord)
{
    // Never flat, so halving would only stop at the depth limit on every branch.
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity()};
    for (double v : bad)
    {
        const C2DPoint seg[4] = {{0, 0}, {v, 1}, {2, 1}, {3, 0}};
        C2DPointArr out;
        // A NaN or infinite control gives only the end point, a single chord.
        FlattenCubic(seg, 0.1, out);
        ASSERT_EQ(out.GetSize(), 1);
        EXPECT_EQ(out[0], seg[3]);
    }
}

TEST(CubicBezier, NearestPointAtEnds)
{
    CBezierNearest n = BezierNearestPoint(kCurve, kCurve[0], 0.1);
    // A query on an end gives exactly t = 0 or t = 1 and distance 0. steps still counts at least
    // one round.
    EXPECT_EQ(n.t, 0.0);
    EXPECT_EQ(n.distance, 0.0);
    n = BezierNearestPoint(kCurve, kCurve[3], 0.1);
    EXPECT_EQ(n.t, 1.0);
    EXPECT_EQ(n.distance, 0.0);
    EXPECT_GE(n.steps, 1);
}

TEST(CubicBezier, NearestTieGoesToTheEnd)
{
    // Query equidistant from both ends, polygon smaller than the tolerance: P3 wins the tie.
    const C2DPoint p[4] = {{0, 0}, {0, -1}, {10, -1}, {10, 0}};
    int counter = 0;
    double d2 = 0;
    // (5, 100) is sqrt(10025) from both (0, 0) and (10, 0), so d2 = 25 + 10000. The control
    // polygon fits within 1e6, so one round decides (counter 1) and returns t = 1.
    const double t = BezierNearestParameter(p, C2DPoint(5, 100), 0.0, 1.0, 1e6, counter, d2);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(d2, 25.0 + 10000.0);
}

TEST(CubicBezier, NearestPointAgreesWithSampling)
{
    const C2DPoint queries[] = {{5, 5}, {5, 4.6}, {1, 3}, {9, 1}, {12, -2}, {5, 10}};
    for (const C2DPoint& q : queries)
    {
        double best = 1e100;
        // 20001 samples spaced 0.00005 apart in t. The 0.1 allowance matches the tolerance given
        // to BezierNearestPoint.
        for (int i = 0; i <= 20000; ++i)
            best = std::min(best, abs(BezierPointAt(kCurve, i / 20000.0) - q));
        const CBezierNearest n = BezierNearestPoint(kCurve, q, 0.1);
        EXPECT_NEAR(n.distance, best, 0.1) << q.x << "," << q.y;
        // The reported point must lie at the reported distance from the query.
        EXPECT_NEAR(abs(n.point - q), n.distance, 1e-9);
    }
}

TEST(CubicBezier, BoundsHoldTheCurveTightly)
{
    struct Case
    {
        const char* what;
        C2DPoint p[4];
    };
    const Case cases[] = {
        {"controls inside the ends' box", {{0, 0}, {2, 1}, {8, 3}, {10, 4}}},
        {"an arch", {{0, 0}, {2, 6}, {8, 6}, {10, 0}}},
        {"an S", {{0, 0}, {10, 8}, {-4, 2}, {6, 10}}},
        {"a loop", {{0, 0}, {12, 10}, {-2, 10}, {10, 0}}},
        {"a straight line overshooting both ends", {{0, 0}, {-3, 0}, {13, 0}, {10, 0}}},
        {"a control far out past an end", {{3.5, 1}, {3.5, -6.07}, {0.31, 2.93}, {-0.06, 11.06}}},
        {"a cusp", {{0, 0}, {10, 10}, {0, 10}, {10, 0}}},
        {"one point", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}},
    };
    for (const Case& c : cases)
    {
        // The box starts as the single point P0 and grows by Extend. Samples can fall just short
        // of an extreme between them, which the 1e-7 allowance absorbs.
        C2DBox sampled(c.p[0], c.p[0]);
        for (int i = 1; i <= 100000; ++i)
            sampled.Extend(BezierPointAt(c.p, i / 100000.0));
        const C2DBox box = CubicBounds(c.p);
        EXPECT_NEAR(box.x0, sampled.x0, 1e-7) << c.what;
        EXPECT_NEAR(box.y0, sampled.y0, 1e-7) << c.what;
        EXPECT_NEAR(box.x1, sampled.x1, 1e-7) << c.what;
        EXPECT_NEAR(box.y1, sampled.y1, 1e-7) << c.what;
    }
}

// The Bernstein form gives the ends to the bit and the power basis's points inside to
// rounding.
TEST(CubicBezier, BernsteinPointAtEndsExactAndAgreesInside)
{
    const C2DPoint segs[][4] = {
        {{0.1, 0.7}, {3.3, -2.9}, {7.7, 5.1}, {10.3, 0.3}},
        {{-123.456, 789.01}, {-100.2, 800.7}, {-90.9, 770.1}, {-80.3, 791.9}},
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}},
    };
    for (const auto& s : segs)
    {
        EXPECT_EQ(BernsteinPointAt(s, 0.0), s[0]);
        EXPECT_EQ(BernsteinPointAt(s, 1.0), s[3]);
        // t = i / 16 is exact in binary, so only the evaluation itself rounds.
        for (int i = 1; i < 16; ++i)
        {
            const double t = i / 16.0;
            const C2DPoint a = BernsteinPointAt(s, t), b = BezierPointAt(s, t);
            EXPECT_NEAR(a.x, b.x, 1e-9);
            EXPECT_NEAR(a.y, b.y, 1e-9);
        }
    }
}
