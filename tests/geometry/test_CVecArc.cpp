/*
 * Tests CVecArc, a circular arc given by a centre (cx, cy), a radius, and start and end angles in
 * radians, plus a full flag for a whole circle. Angles run counter-clockwise from start to end.
 * The tests cover fitting through three points or through a centre and two points, sweep and
 * degree queries, angle containment across zero, distance and hit tests, and dragging an end or
 * the middle. Most calls take an optional ArcFrame, and each drag test runs in both YUp and YDown.
 */
#include "geometry/CVecArc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const double kPi = 3.141592653589793;

// Both coordinates are compared, with a tolerance of 1e-9 unless one is given.
void ExpectNear(const C2DPoint& a, const C2DPoint& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

CVecArc Arc(double cx, double cy, double r, double s, double e, bool full = false)
{
    return CVecArc(C2DPoint(cx, cy), r, s, e, full);
}
} // namespace

TEST(CVecArc, ConstructorClearsIdentity)
{
    // The constructor zeroes id and color and leaves userData empty, while keeping the given
    // radius.
    const CVecArc a = Arc(1, 2, 3, 0.5, 1.5);
    EXPECT_EQ(a.id, 0);
    EXPECT_EQ(a.color, 0u);
    EXPECT_TRUE(a.userData.empty());
    EXPECT_EQ(a.radius, 3.0);
}

TEST(CVecArc, SetBy3PointsInBothOrders)
{
    CVecArc a;
    // The upper half of the unit circle comes out as start 0 and end pi from either point order,
    // passing through the middle point.
    ASSERT_TRUE(a.SetBy3Points(C2DPoint(1, 0), C2DPoint(0, 1), C2DPoint(-1, 0), false));
    EXPECT_NEAR(a.cx, 0.0, 1e-12);
    EXPECT_NEAR(a.cy, 0.0, 1e-12);
    EXPECT_NEAR(a.radius, 1.0, 1e-12);
    EXPECT_NEAR(a.start, 0.0, 1e-12);
    EXPECT_NEAR(a.end, kPi, 1e-12);
    CVecArc b;
    ASSERT_TRUE(b.SetBy3Points(C2DPoint(-1, 0), C2DPoint(0, 1), C2DPoint(1, 0), false));
    EXPECT_NEAR(b.start, 0.0, 1e-12);
    EXPECT_NEAR(b.end, kPi, 1e-12);
    // The arc passes through the middle point.
    EXPECT_NEAR(b.DistanceToArc(C2DPoint(0, 1)), 0.0, 1e-12);
    EXPECT_TRUE(b.ContainsAngle(b.AngleOf(C2DPoint(0, 1))));
    // (0, -1), at angle -pi/2, lies on the lower half, outside the arc.
    EXPECT_FALSE(b.ContainsAngle(b.AngleOf(C2DPoint(0, -1))));
}

TEST(CVecArc, SetBy3PointsCollinearWritesNothing)
{
    CVecArc a = Arc(7, 8, 9, 1, 2);
    // Collinear points define no circle, so the call returns false and the centre, radius and
    // angles keep their old values.
    EXPECT_FALSE(a.SetBy3Points(C2DPoint(0, 0), C2DPoint(1, 1), C2DPoint(3, 3), false));
    EXPECT_EQ(a.cx, 7.0);
    EXPECT_EQ(a.radius, 9.0);
    EXPECT_EQ(a.start, 1.0);
}

TEST(CVecArc, SetBy3PointsFullLeavesAngles)
{
    // With full set, only the circle is fitted: the centre becomes (2, 2), 1 from each point,
    // while start and end stay at 1.25 and 2.5.
    CVecArc a = Arc(0, 0, 0, 1.25, 2.5);
    ASSERT_TRUE(a.SetBy3Points(C2DPoint(3, 2), C2DPoint(2, 3), C2DPoint(1, 2), true));
    EXPECT_TRUE(a.full);
    EXPECT_NEAR(a.cx, 2.0, 1e-12);
    EXPECT_NEAR(a.cy, 2.0, 1e-12);
    EXPECT_EQ(a.start, 1.25);
    EXPECT_EQ(a.end, 2.5);
}

TEST(CVecArc, SetBy3PointsOnAnOffCentreCircle)
{
    const C2DPoint c(5, -3);
    const double r = 2.5;
    // The three points lie on a circle away from the origin, at increasing angles. The fit must
    // recover the centre and radius and put the start and end on the first and last points.
    const double angles[] = {2.0, 2.9, 4.1};
    C2DPoint p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = c + C2DPoint(std::cos(angles[i]), std::sin(angles[i])) * r;
    CVecArc a;
    ASSERT_TRUE(a.SetBy3Points(p[0], p[1], p[2], false));
    EXPECT_NEAR(a.cx, 5.0, 1e-9);
    EXPECT_NEAR(a.cy, -3.0, 1e-9);
    EXPECT_NEAR(a.radius, r, 1e-9);
    ExpectNear(a.StartPoint(), p[0]);
    ExpectNear(a.EndPoint(), p[2]);
}

TEST(CVecArc, DocumentFrameMirrorsTheAngles)
{
    // The same three document points (y down) give a document arc whose points at its
    // angles are (cx + r cos t, cy - r sin t), and which passes through the middle point.
    const C2DPoint p1(1, 0), p2(0, -1), p3(-1, 0); // the upper half in document rows
    for (int order = 0; order < 2; ++order)
    {
        CVecArc a;
        // Both orders of the three document points must give angles from 0 to pi.
        ASSERT_TRUE(order == 0 ? a.SetBy3Points(p1, p2, p3, false, ArcFrame::YDown)
                               : a.SetBy3Points(p3, p2, p1, false, ArcFrame::YDown));
        EXPECT_NEAR(a.start, 0.0, 1e-12);
        EXPECT_NEAR(a.end, kPi, 1e-12);
        ExpectNear(a.MiddlePoint(ArcFrame::YDown), p2);
        ExpectNear(a.PointAtAngle(kPi / 2, ArcFrame::YDown), C2DPoint(0, -1));
        EXPECT_NEAR(a.DistanceToArc(p2, ArcFrame::YDown), 0.0, 1e-12);
    }
    // An engine arc flipped to document rows keeps its angles and stays on its points.
    CVecArc e = Arc(10, 20, 5, 0.3, 2.0);
    const double h = 100;
    CVecArc d = e;
    // Only the centre is mirrored, with h = 100 taking cy from 20 to 80. Each point then appears
    // at y = h - y, and AngleOf in YDown recovers the same t.
    d.cy = h - e.cy;
    for (double t : {0.3, 1.0, 2.0})
    {
        const C2DPoint pe = e.PointAtAngle(t);
        ExpectNear(d.PointAtAngle(t, ArcFrame::YDown), C2DPoint(pe.x, h - pe.y));
        EXPECT_NEAR(d.AngleOf(C2DPoint(pe.x, h - pe.y), ArcFrame::YDown), t, 1e-12);
    }
}

TEST(CVecArc, SweepAndDegrees)
{
    // From 3 to -3 the arc runs through angle 0: -3 - 3 = -6, plus 2pi. A full arc reports 2pi
    // whatever its angles.
    EXPECT_NEAR(Arc(0, 0, 1, 3, -3).GetSweepAngle(), 2 * kPi - 6, 1e-12);
    EXPECT_EQ(Arc(0, 0, 1, 3, -3, true).GetSweepAngle(), 2 * kPi);
    // A start of 0 reports 360 rather than 0, and -pi/2 reports 270.
    EXPECT_EQ(Arc(0, 0, 1, 0, 1).GetStartAngleDeg(), 360.0);
    EXPECT_NEAR(Arc(0, 0, 1, kPi / 2, 1).GetStartAngleDeg(), 90.0, 1e-12);
    EXPECT_NEAR(Arc(0, 0, 1, -kPi / 2, 1).GetStartAngleDeg(), 270.0, 1e-12);
    EXPECT_NEAR(Arc(0, 0, 1, 0, -kPi / 2).GetEndAngleDeg(), 270.0, 1e-12);
}

TEST(CVecArc, ContainsAngleAcrossZero)
{
    // The arc from 6 to 0.5 wraps past 2pi, so 0.1, -0.1 and 6.1 lie inside while 3 does not.
    const CVecArc a = Arc(0, 0, 1, 6, 0.5);
    EXPECT_TRUE(a.ContainsAngle(0.1));
    EXPECT_TRUE(a.ContainsAngle(-0.1));
    EXPECT_TRUE(a.ContainsAngle(6.1));
    EXPECT_FALSE(a.ContainsAngle(3));
    const CVecArc b = Arc(0, 0, 1, -1, 1);
    EXPECT_TRUE(b.ContainsAngle(0));
    EXPECT_TRUE(b.ContainsAngle(-0.5));
    EXPECT_FALSE(b.ContainsAngle(2));
    // A full arc contains any angle, even one outside its start and end.
    EXPECT_TRUE(Arc(0, 0, 1, 1, 1.1, true).ContainsAngle(3));
}

TEST(CVecArc, DistanceToArc)
{
    // On a full circle the centre is one radius, 2, away.
    EXPECT_DOUBLE_EQ(Arc(0, 0, 2, 0, 1, true).DistanceToArc(C2DPoint(0, 0)), 2.0);
    const CVecArc upper = Arc(0, 0, 1, 0, kPi);
    // (0, 3) lies over the upper half, 3 - 1 = 2 away. (0, -3) faces the gap, so the nearer end,
    // at (±1, 0), gives sqrt(1 + 9).
    EXPECT_NEAR(upper.DistanceToArc(C2DPoint(0, 3)), 2.0, 1e-12);
    EXPECT_NEAR(upper.DistanceToArc(C2DPoint(0, -3)), std::sqrt(10.0), 1e-12); // nearer end
    const CVecArc wrap = Arc(0, 0, 1, 6, 0.5);
    // The wrapping arc covers angle 0, so (2, 0) is 1 from (1, 0); (-2, 0) faces its gap and
    // measures to the end point.
    EXPECT_NEAR(wrap.DistanceToArc(C2DPoint(2, 0)), 1.0, 1e-12);
    EXPECT_NEAR(wrap.DistanceToArc(C2DPoint(-2, 0)), abs(C2DPoint(-2, 0) - wrap.EndPoint()), 1e-12);
}

TEST(CVecArc, KeyPointsAndHitTest)
{
    CVecArc full = Arc(0, 0, 2, 0, 0, true);
    C2DPoint k[4];
    // For a full circle the four key points are right, left, top and bottom.
    full.GetKeyPoints(k);
    ExpectNear(k[0], C2DPoint(2, 0));
    ExpectNear(k[1], C2DPoint(-2, 0));
    ExpectNear(k[2], C2DPoint(0, 2));
    ExpectNear(k[3], C2DPoint(0, -2));
    // Near the centre the result is 1 and near the bottom key point it is 4. (1.4, 1.4) lies
    // within 0.02 of the curve yet returns 0.
    EXPECT_EQ(full.HitTest(C2DPoint(0.1, 0), 0.2), 1);
    EXPECT_EQ(full.HitTest(C2DPoint(0, -1.9), 0.2), 4);
    EXPECT_EQ(full.HitTest(C2DPoint(1.4, 1.4), 0.2), 0);

    const CVecArc a = Arc(0, 0, 2, 0, kPi / 2);
    C2DPoint m[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    // For a partial arc only m[0], the middle point at pi/4, is written; the sentinel (9, 9) in
    // m[1] is left alone.
    a.GetKeyPoints(m);
    ExpectNear(m[0], C2DPoint(std::sqrt(2.0), std::sqrt(2.0)));
    EXPECT_EQ(m[1], C2DPoint(9, 9));
    // Near the start the result is 2, near the end 3, and near the middle point 4.
    EXPECT_EQ(a.HitTest(C2DPoint(2, 0.1), 0.2), 2);
    EXPECT_EQ(a.HitTest(C2DPoint(0, 2), 0.2), 3);
    EXPECT_EQ(a.HitTest(C2DPoint(1.4, 1.4), 0.2), 4);
    // Document frame: the end point at pi/2 lies above the centre in rows, (0, -2).
    EXPECT_EQ(a.HitTest(C2DPoint(0, -2), 0.2, ArcFrame::YDown), 3);
    // (0, 2) is where the end lies in YUp, so in YDown it hits nothing.
    EXPECT_EQ(a.HitTest(C2DPoint(0, 2), 0.2, ArcFrame::YDown), 0);
}

TEST(CVecArc, MoveEndsKeepTheSweep)
{
    for (ArcFrame f : {ArcFrame::YUp, ArcFrame::YDown})
    {
        CVecArc a = Arc(0, 0, 1, 0, kPi / 2);
        const double sweep = a.GetSweepAngle();
        const C2DPoint fixedEnd = a.EndPoint(f);
        const C2DPoint target = a.StartPoint(f) + C2DPoint(0.5, 0.0);
        // Dragging one end must land exactly on the target, keep the other end and keep the sweep.
        // The chord changes, so the centre and radius must change to fit.
        a.MoveStartPoint(target, f);
        EXPECT_NEAR(a.GetSweepAngle(), sweep, 1e-9);
        ExpectNear(a.StartPoint(f), target);
        ExpectNear(a.EndPoint(f), fixedEnd);

        CVecArc b = Arc(3, 1, 2, 0.5, 2.5);
        const double sweepB = b.GetSweepAngle();
        const C2DPoint fixedStart = b.StartPoint(f);
        const C2DPoint targetB = b.EndPoint(f) + C2DPoint(-0.3, 0.4);
        b.MoveEndPoint(targetB, f);
        EXPECT_NEAR(b.GetSweepAngle(), sweepB, 1e-9);
        ExpectNear(b.StartPoint(f), fixedStart);
        ExpectNear(b.EndPoint(f), targetB);
    }
}

TEST(CVecArc, MoveMidPointAndRadiusThrough)
{
    for (ArcFrame f : {ArcFrame::YUp, ArcFrame::YDown})
    {
        CVecArc a = Arc(0, 0, 1, 0, kPi);
        const C2DPoint s = a.StartPoint(f), e = a.EndPoint(f);
        // The middle point of the upper half is pushed out to twice its distance from the centre
        // at the origin. The new arc must pass through it with both ends unmoved.
        const C2DPoint mid = a.MiddlePoint(f) * 2.0;
        a.MoveMidPoint(mid, f);
        ExpectNear(a.StartPoint(f), s);
        ExpectNear(a.EndPoint(f), e);
        EXPECT_NEAR(a.DistanceToArc(mid, f), 0.0, 1e-9);
    }
    C2DCircle c(1, 1, 0);
    // From centre (1, 1), the point (4, 5) forms a 3-4-5 triangle, so the radius becomes 5.
    c.SetRadiusThrough(C2DPoint(4, 5));
    EXPECT_DOUBLE_EQ(c.radius, 5.0);
}

TEST(CVecArc, SetByCentreAndPoints)
{
    CVecArc a;
    // The radius comes from the centre to (3, 1), giving 2. (1, 10) only sets the end angle, pi/2,
    // even though it is 9 away; in YDown the same point gives -pi/2.
    EXPECT_TRUE(a.SetByCentreAndPoints(C2DPoint(1, 1), C2DPoint(3, 1), C2DPoint(1, 10), false));
    EXPECT_EQ(a.radius, 2.0);
    EXPECT_EQ(a.start, 0.0);
    EXPECT_NEAR(a.end, kPi / 2, 1e-12);
    EXPECT_TRUE(a.SetByCentreAndPoints(C2DPoint(1, 1), C2DPoint(3, 1), C2DPoint(1, 10), false, ArcFrame::YDown));
    EXPECT_NEAR(a.end, -kPi / 2, 1e-12);
}
