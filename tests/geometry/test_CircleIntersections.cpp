/*
 * Tests of free geometry helpers: line-circle and segment-arc intersections, box-arc
 * classification, a 3 by 3 determinant, several segment intersection variants, a three-point
 * centroid, snapping a point and a corner on a segment line. Segments are passed as C2DBox values
 * holding the two end points. Each helper returns a count or a flag and writes its results into
 * output points.
 */
#include "geometry/CircleIntersections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const double kPi = 3.141592653589793;
}

TEST(CircleIntersections, LineCircle)
{
    C2DPoint p1(9, 9), p2(9, 9);
    // The arguments are the centre x and y, the radius, then a, b and c of the line a x + b y + c
    // = 0. A tangent returns 1 and puts the point in p1.
    EXPECT_EQ(IntersectLineCircle(0, 0, 1, 0, 1, -1, p1, p2), 1); // y = 1, tangent
    EXPECT_NEAR(p1.x, 0.0, 1e-12);
    EXPECT_NEAR(p1.y, 1.0, 1e-12);
    EXPECT_EQ(IntersectLineCircle(0, 0, 1, 0, 1, -2, p1, p2), 0);
    ASSERT_EQ(IntersectLineCircle(0, 0, 1, 0, 1, 0, p1, p2), 2); // y = 0
    EXPECT_NEAR(p1.x, -1.0, 1e-12); // minus root first
    EXPECT_NEAR(p2.x, 1.0, 1e-12);
    ASSERT_EQ(IntersectLineCircle(2, 3, 5, 1, 0, -2, p1, p2), 2); // x = 2 through the centre
    EXPECT_NEAR(p1.y, -2.0, 1e-12);
    EXPECT_NEAR(p2.y, 8.0, 1e-12);
    ASSERT_EQ(IntersectLineCircle(1, 1, 2, 1, -1, 0, p1, p2), 2); // y = x
    for (const C2DPoint& p : {p1, p2})
    {
        EXPECT_NEAR(p.x, p.y, 1e-12);
        EXPECT_NEAR(abs(p - C2DPoint(1, 1)), 2.0, 1e-12);
    }
    // With a and b both zero there is no line, so there is no intersection.
    EXPECT_EQ(IntersectLineCircle(0, 0, 1, 0, 0, 1, p1, p2), 0); // no line at all
}

TEST(CircleIntersections, SegmentArc)
{
    // Angles 0 to pi give the upper half of the unit circle in y-up axes.
    const CVecArc upper(C2DPoint(0, 0), 1, 0, kPi, false);
    C2DPoint p1, p2;
    EXPECT_EQ(IntersectSegmentArc(C2DBox(-2, 0.5, 2, 0.5), upper, p1, p2), 2);
    EXPECT_EQ(IntersectSegmentArc(C2DBox(-2, -0.5, 2, -0.5), upper, p1, p2), 0);
    // Vertical line x = 0.5: only the upper intersection (the second root) is on the arc.
    ASSERT_EQ(IntersectSegmentArc(C2DBox(0.5, -2, 0.5, 2), upper, p1, p2), 1);
    EXPECT_GT(p1.y, 0.0);
    // In document rows the upper half lies at negative y.
    ASSERT_EQ(IntersectSegmentArc(C2DBox(0.5, -2, 0.5, 2), upper, p1, p2, ArcFrame::YDown), 1);
    EXPECT_LT(p1.y, 0.0);
    // This arc, built with the flag set, is crossed by x = 0.5 on both halves.
    const CVecArc full(C2DPoint(0, 0), 1, 0, 0, true);
    EXPECT_EQ(IntersectSegmentArc(C2DBox(0.5, -2, 0.5, 2), full, p1, p2), 2);
    EXPECT_EQ(IntersectSegmentArc(C2DBox(0.5, 0.5, 0.5, 0.5), full, p1, p2), 0); // a point
}

TEST(CircleIntersections, BoxArcRelation)
{
    const C2DBox box(0, 0, 10, 10);
    // The result is 0 for an arc inside the box and 1 for one crossing its edge. It is 2 both for
    // an arc far away and for one enclosing the box.
    EXPECT_EQ(BoxArcRelation(box, CVecArc(C2DPoint(5, 5), 2, 0, 1, false)), 0);
    EXPECT_EQ(BoxArcRelation(box, CVecArc(C2DPoint(9, 5), 2, 0, 1, false)), 1);
    EXPECT_EQ(BoxArcRelation(box, CVecArc(C2DPoint(30, 30), 2, 0, 1, false)), 2);
    EXPECT_EQ(BoxArcRelation(box, CVecArc(C2DPoint(5, 5), 20, 0, 1, false)), 2);
}

TEST(CircleIntersections, Determinant3)
{
    EXPECT_DOUBLE_EQ(Determinant3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(Determinant3(2, 0, 1, 1, 3, 2, 1, 1, 1), 0.0);
    // Expanding along the first row: 6 (-14 - 40) - 1 (28 - 10) + 1 (32 + 4) = -324 - 18 + 36 =
    // -306.
    EXPECT_DOUBLE_EQ(Determinant3(6, 1, 1, 4, -2, 5, 2, 8, 7), -306.0);
}

TEST(CircleIntersections, SegmentIntersections)
{
    const C2DBox a(0, 0, 1, 0);
    const C2DBox b(5, -1, 5, 1);
    const C2DBox c(5, 1, 5, 3);
    C2DPoint p(9, 9);
    EXPECT_TRUE(IntersectSegmentsTol(a, b, p)); // only b is tested
    EXPECT_EQ(p, C2DPoint(5, 0));
    EXPECT_FALSE(IntersectSegmentsTol(a, c, p));
    EXPECT_FALSE(IntersectSegmentsTol(a, C2DBox(0, 1, 1, 1), p));
    // c does not reach y = 0, so the end of c nearer the line, (5, 1), is returned.
    EXPECT_TRUE(IntersectOrNearerEnd(a, c, p));
    EXPECT_EQ(p, C2DPoint(5, 1));
    EXPECT_TRUE(IntersectOrNearerEnd(a, C2DBox(5, 1, 5, -1), p)); // on b
    EXPECT_EQ(p, C2DPoint(5, 0));
    EXPECT_FALSE(IntersectOrNearerEnd(a, C2DBox(0, 1, 1, 1), p));
    // The unbounded lines still meet at (5, 0).
    EXPECT_TRUE(IntersectLinesChecked(a, c, p));
    EXPECT_EQ(p, C2DPoint(5, 0));
}

TEST(CircleIntersections, CentroidAndSnap)
{
    // With two equal points the result is the repeated point, not the mean; three distinct points
    // give their mean.
    EXPECT_EQ(CentroidOf3(C2DPoint(1, 1), C2DPoint(2, 2), C2DPoint(1, 1)), C2DPoint(1, 1));
    EXPECT_EQ(CentroidOf3(C2DPoint(0, 0), C2DPoint(2, 2), C2DPoint(2, 2)), C2DPoint(2, 2));
    EXPECT_EQ(CentroidOf3(C2DPoint(0, 0), C2DPoint(3, 0), C2DPoint(0, 3)), C2DPoint(1, 1));
    C2DPoint q(1.4, 0.1);
    // q moves to the nearest candidate: first the midpoint (1.5, 0) of the first two points, then
    // the centroid (1, 1).
    SnapToNearestCandidate(C2DPoint(0, 0), C2DPoint(3, 0), C2DPoint(0, 3), q);
    EXPECT_EQ(q, C2DPoint(1.5, 0));
    q = C2DPoint(1, 1.1);
    SnapToNearestCandidate(C2DPoint(0, 0), C2DPoint(3, 0), C2DPoint(0, 3), q);
    EXPECT_EQ(q, C2DPoint(1, 1));
}

TEST(CircleIntersections, CornerOnSegmentLine)
{
    // A line from C towards D crossing the segment A-B at a right angle near C.
    C2DPoint out;
    // C is 0.5 from the segment's line, within the limit of 1.0.
    ASSERT_TRUE(CornerOnSegmentLine(C2DPoint(0, 0), C2DPoint(10, 0), C2DPoint(5, 0.5), C2DPoint(5, 5), 1.0, out));
    EXPECT_NEAR(out.x, 5.0, 1e-12);
    EXPECT_NEAR(out.y, 0.0, 1e-12);
    // C too far from the line.
    EXPECT_FALSE(CornerOnSegmentLine(C2DPoint(0, 0), C2DPoint(10, 0), C2DPoint(5, 2), C2DPoint(5, 5), 1.0, out));
    // Meeting point beyond B: replaced by B.
    ASSERT_TRUE(CornerOnSegmentLine(C2DPoint(0, 0), C2DPoint(10, 0), C2DPoint(12, 0.5), C2DPoint(12, 5), 1.0, out));
    EXPECT_EQ(out, C2DPoint(10, 0));
    // Parallel lines.
    EXPECT_FALSE(CornerOnSegmentLine(C2DPoint(0, 0), C2DPoint(10, 0), C2DPoint(5, 0.5), C2DPoint(9, 0.5), 1.0, out));
}
