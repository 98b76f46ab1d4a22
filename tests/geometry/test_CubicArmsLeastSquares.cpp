#include "geometry/CubicArmsLeastSquares.h"

#include "geometry/CubicBezier.h"

#include <gtest/gtest.h>

namespace
{
struct ArmsCase
{
    const char* name;
    C2DPoint p0, p3, d0, d3; // d0, d3: unit directions of the arms into the curve
    double x0, x3;           // the arms' lengths
};

const ArmsCase kCases[] = {
    {"symmetric arch", {0, 0}, {10, 0}, {0, 1}, {0, 1}, 4.0, 4.0},
    {"uneven arms", {0, 0}, {10, 0}, {0.6, 0.8}, {-0.8, 0.6}, 2.0, 7.0},
    {"s-bend", {-3, 2}, {9, 5}, {1, 0}, {-1, 0}, 6.0, 6.0},
    {"straight arms on the chord", {0, 0}, {9, 0}, {1, 0}, {-1, 0}, 3.0, 3.0},
};

// Points of the cubic with the given arms, at parameters spread unevenly over it.
CCubicArmsLeastSquares FitOnCurve(const ArmsCase& c, int count)
{
    const C2DPoint seg[4] = {c.p0, c.p0 + c.d0 * c.x0, c.p3 + c.d3 * c.x3, c.p3};
    CCubicArmsLeastSquares fit(c.p0, c.p3, c.d0, c.d3);
    for (int i = 0; i <= count; ++i)
    {
        const double s = static_cast<double>(i) / count;
        const double t = s * s * (3.0 - 2.0 * s);
        fit.Add(BezierPointAt(seg, t), t);
    }
    return fit;
}
} // namespace

// Points on a cubic give back its arms exactly (to rounding).
TEST(CubicArmsLeastSquares, RecoversArmsOfPointsOnTheCurve)
{
    for (const ArmsCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        double x0 = -1.0, x3 = -1.0;
        ASSERT_TRUE(FitOnCurve(c, 12).Solve(x0, x3));
        EXPECT_NEAR(x0, c.x0, 1e-9);
        EXPECT_NEAR(x3, c.x3, 1e-9);
    }
}

// Points scattered evenly on both sides of the curve leave the arms where they are.
TEST(CubicArmsLeastSquares, NoiseOnBothSidesCancels)
{
    const ArmsCase& c = kCases[1];
    const C2DPoint seg[4] = {c.p0, c.p0 + c.d0 * c.x0, c.p3 + c.d3 * c.x3, c.p3};
    CCubicArmsLeastSquares fit(c.p0, c.p3, c.d0, c.d3);
    for (int i = 1; i < 20; ++i)
    {
        const double t = i / 20.0;
        const C2DPoint q = BezierPointAt(seg, t);
        fit.Add(q + C2DPoint(0.25, -0.1), t);
        fit.Add(q - C2DPoint(0.25, -0.1), t);
    }
    double x0 = 0.0, x3 = 0.0;
    ASSERT_TRUE(fit.Solve(x0, x3));
    EXPECT_NEAR(x0, c.x0, 1e-9);
    EXPECT_NEAR(x3, c.x3, 1e-9);
}

// An end without a direction keeps its arm at 0 and the other arm is still fitted.
TEST(CubicArmsLeastSquares, ZeroDirectionFitsOnlyTheOtherArm)
{
    const C2DPoint p0(0, 0), p3(10, 0), d0(0, 1);
    const C2DPoint seg[4] = {p0, p0 + d0 * 5.0, p3, p3};
    CCubicArmsLeastSquares fit(p0, p3, d0, C2DPoint(0, 0));
    for (int i = 1; i < 10; ++i)
        fit.Add(BezierPointAt(seg, i / 10.0), i / 10.0);
    double x0 = 0.0, x3 = -1.0;
    ASSERT_TRUE(fit.Solve(x0, x3));
    EXPECT_NEAR(x0, 5.0, 1e-9);
    EXPECT_EQ(x3, 0.0);
}

// Points that cannot tell the arms apart give no answer: none at all, only the ends
// (where both arms' weights vanish), or one point (one equation for two lengths).
TEST(CubicArmsLeastSquares, UndeterminedArmsFail)
{
    const C2DPoint p0(0, 0), p3(10, 0), d0(0, 1), d3(0, 1);
    double x0 = 0.0, x3 = 0.0;
    EXPECT_FALSE(CCubicArmsLeastSquares(p0, p3, d0, d3).Solve(x0, x3));
    CCubicArmsLeastSquares ends(p0, p3, d0, d3);
    ends.Add(p0, 0.0);
    ends.Add(p3, 1.0);
    EXPECT_FALSE(ends.Solve(x0, x3));
    CCubicArmsLeastSquares one(p0, p3, d0, d3);
    one.Add(C2DPoint(5, 3), 0.5);
    EXPECT_FALSE(one.Solve(x0, x3));
}
