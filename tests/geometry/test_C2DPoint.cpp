#include "geometry/C2DPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

static_assert(std::is_trivially_copyable<C2DPoint>::value, "points are copied as raw memory");
static_assert(sizeof(C2DPoint) == 2 * sizeof(double), "arrays of points are contiguous pairs");

TEST(C2DPoint, EqualityHasNoTolerance)
{
    EXPECT_TRUE(C2DPoint(1, 2) == C2DPoint(1, 2));
    EXPECT_FALSE(C2DPoint(1, 2) == C2DPoint(1, 2 + 1e-12));
    EXPECT_TRUE(C2DPoint(1, 2) != C2DPoint(1, 2 + 1e-12));
}

TEST(C2DPoint, OrderIsByXThenY)
{
    EXPECT_TRUE(C2DPoint(1, 5) < C2DPoint(2, 0));
    EXPECT_TRUE(C2DPoint(1, 0) < C2DPoint(1, 5));
    EXPECT_FALSE(C2DPoint(1, 5) < C2DPoint(1, 5));
    EXPECT_FALSE(C2DPoint(2, 0) < C2DPoint(1, 5));
}

TEST(C2DPoint, Arithmetic)
{
    C2DPoint a(1, 2);
    a += C2DPoint(3, 4);
    EXPECT_EQ(a, C2DPoint(4, 6));
    EXPECT_EQ(-a, C2DPoint(-4, -6));
    EXPECT_EQ(a - C2DPoint(1, 1), C2DPoint(3, 5));
    EXPECT_EQ(a * 0.5, C2DPoint(2, 3));
    EXPECT_DOUBLE_EQ(C2DPoint(1, 0).Cross(C2DPoint(0, 1)), 1.0);
    EXPECT_DOUBLE_EQ(abs(C2DPoint(3, 4)), 5.0);
    EXPECT_EQ(C2DPoint().x, 0.0);
}

TEST(C2DPoint, Normalized)
{
    EXPECT_EQ(C2DPoint(0, 0).Normalized(), C2DPoint(0, 0));
    const C2DPoint n = C2DPoint(3, 4).Normalized();
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.y, 0.8);
}

TEST(C2DPoint, ClassifyAgainstDirectedSegment)
{
    const C2DPoint p0(0, 0), p1(1, 0);
    struct Case
    {
        C2DPoint p;
        C2DPointClass expected;
    } cases[] = {
        {{0, 1}, C2DPointClass::Left},      {{0, -1}, C2DPointClass::Right},
        {{2, 0}, C2DPointClass::Beyond},    {{-1, 0}, C2DPointClass::Behind},
        {{0.5, 0}, C2DPointClass::Between}, {{0, 0}, C2DPointClass::Origin},
        {{1, 0}, C2DPointClass::Destination},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.p.Classify(p0, p1), c.expected) << c.p.x << "," << c.p.y;
    const C2DPoint edge[2] = {p0, p1};
    EXPECT_EQ(C2DPoint(0, 1).Classify(edge), C2DPointClass::Left);
}

TEST(C2DPoint, CrossingRuleIsHalfOpen)
{
    // Point left of an upward edge that starts exactly at its height: not crossing.
    const C2DPoint p(0, 0);
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(1, 0), C2DPoint(1, 2)), C2DEdgeCrossing::Inessential);
    // The same edge ending at the point's height counts.
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(1, -2), C2DPoint(1, 0)), C2DEdgeCrossing::Crossing);
    // A downward edge to the right of the point (point left of it in edge terms is Right).
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(1, 2), C2DPoint(1, -2)), C2DEdgeCrossing::Crossing);
    // Edge to the left of the point: the ray towards +x never meets it.
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(-1, -2), C2DPoint(-1, 2)), C2DEdgeCrossing::Inessential);
    // On the edge.
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(-1, 0), C2DPoint(1, 0)), C2DEdgeCrossing::Touching);
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(0, 0), C2DPoint(1, 0)), C2DEdgeCrossing::Touching);
    EXPECT_EQ(EdgeCrossingType(p, C2DPoint(1, 0), C2DPoint(2, 0)), C2DEdgeCrossing::Inessential);
}

TEST(C2DPoint, GetControlPoints)
{
    C2DPoint in, out;
    GetControlPoints(C2DPoint(0, 0), C2DPoint(1, 0), C2DPoint(2, 0), in, out);
    EXPECT_NEAR(in.x, 0.7, 1e-15);
    EXPECT_EQ(in.y, 0.0);
    EXPECT_NEAR(out.x, 1.3, 1e-15);
    EXPECT_EQ(out.y, 0.0);
    // Degenerate: all three equal gives finite points.
    GetControlPoints(C2DPoint(2, 2), C2DPoint(2, 2), C2DPoint(2, 2), in, out);
    EXPECT_EQ(in, C2DPoint(2, 2));
    EXPECT_EQ(out, C2DPoint(2, 2));
}

TEST(C2DPoint, Angles)
{
    const double pi = 3.141592653589793;
    EXPECT_NEAR(AngleBetween(C2DPoint(1, 0), C2DPoint(0, -1)), pi / 2, 1e-12);
    EXPECT_NEAR(AngleBetween(C2DPoint(1, 0), C2DPoint(-1, -0.000001)), pi, 1e-5);
    EXPECT_EQ(AngleBetween(C2DPoint(0, 0), C2DPoint(1, 1)), 0.0);
    EXPECT_NEAR(AngleBetweenDeg(C2DPoint(1, 0), C2DPoint(0, 3)), 90.0, 1e-12);
    EXPECT_EQ(AngleBetweenDeg(C2DPoint(0, 0), C2DPoint(0, 3)), 0.0);
    // Parallel vectors whose quotient rounds above 1 still give a finite angle.
    const double d = AngleBetweenDeg(C2DPoint(0.1, 0.7), C2DPoint(0.3, 2.1));
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_NEAR(d, 0.0, 1e-5);
    EXPECT_EQ(ControlIndexOut(3), 6);
    EXPECT_EQ(ControlIndexIn(3), 5);
}
