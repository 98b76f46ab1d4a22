/*
 * Tests the storage behaviour of C2DPointArr and the geometry queries on C2DPointArr and
 * C2DPolyline: boxes, length, area, closedness, point-in-polygon, sorted lookup, length limits and
 * distances. Square builds the unit square with or without a repeated first point, which separates
 * a closed figure from an open one in length, IsClosed and point-in-polygon.
 */
#include "geometry/C2DPointArr.h"
#include "geometry/C2DPolyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
C2DPolyline Square(bool closedFigure)
{
    // The corners run counter-clockwise; closedFigure appends (0, 0) again, which adds the fourth
    // side of length 1.
    C2DPolyline p{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (closedFigure)
        p.push_back(C2DPoint(0, 0));
    return p;
}
} // namespace

TEST(CArraySTL, StorageOperations)
{
    C2DPointArr a;
    a.push_back(C2DPoint(1, 1));
    a.push_back(C2DPoint(2, 2));
    // Growing fills new slots with (0, 0) and keeps existing points. Shrinking keeps the capacity,
    // and only FreeVectorStorage releases it.
    a.SetSize(5);
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[1], C2DPoint(2, 2));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(a[i], C2DPoint(0, 0));
    const size_t cap = a.capacity();
    a.SetSize(1);
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.capacity(), cap);
    a.FreeVectorStorage();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.capacity(), 0u);
}

TEST(CArraySTL, CopyIsDeepAndSelfAssignmentIsHarmless)
{
    C2DPointArr a{{1, 2}, {3, 4}};
    C2DPointArr b;
    // Assignment copies the points, so changing b leaves a as it was.
    b = a;
    b[0].x = 9;
    EXPECT_EQ(a[0], C2DPoint(1, 2));
    const C2DPointArr& alias = a;
    // Assigning an array to itself through a reference keeps its size and contents.
    a = alias;
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], C2DPoint(3, 4));
}

TEST(CArraySTL, GrowsByHalfTheCapacity)
{
    C2DPointArr a;
    // Growth adds half the current capacity: pushing the eleventh point into capacity 10 gives 10
    // + 5 = 15.
    a.reserve(10);
    for (int i = 0; i < 11; ++i)
        a.push_back(C2DPoint(i, i));
    EXPECT_EQ(a.capacity(), 15u);
}

TEST(CArraySTL, AppendingItsOwnElementsIsSafe)
{
    // Growth moves the storage; an element of the array passed back to it must survive.
    C2DPointArr a{{1, 2}, {3, 4}};
    // Shrinking to fit makes the next push_back reallocate while its argument still refers into
    // the old storage.
    a.Vector().shrink_to_fit();
    for (int i = 0; i < 40; ++i)
        a.push_back(a.front());
    EXPECT_EQ(a.back(), C2DPoint(1, 2));
    a.emplace_back(a[1].x, a[1].y);
    EXPECT_EQ(a.back(), C2DPoint(3, 4));
    const int n = a.GetSize();
    // Appending its own range doubles n to 2n, and Append of itself doubles again to 4n.
    a.AppendRange(a.data(), a.size());
    ASSERT_EQ(a.GetSize(), 2 * n);
    EXPECT_EQ(a[n], C2DPoint(1, 2));
    EXPECT_EQ(a[n + 1], C2DPoint(3, 4));
    a.Append(a);
    EXPECT_EQ(a.GetSize(), 4 * n);
}

TEST(C2DPolyline, ConstructFromCount)
{
    const C2DPoint pts[3] = {{1, 1}, {2, 2}, {3, 3}};
    // A count with a pointer copies that many points; a count alone gives that many (0, 0) points.
    C2DPolyline a(3, pts);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[2], C2DPoint(3, 3));
    C2DPolyline b(2);
    EXPECT_EQ(b.GetSize(), 2);
    EXPECT_EQ(b[1], C2DPoint(0, 0));
}

TEST(C2DPointArr, GetBox)
{
    // An empty array's box is all zeros; one point gives a zero-size box at that point.
    EXPECT_EQ(C2DPointArr().GetBox(), C2DBox(0, 0, 0, 0));
    EXPECT_EQ((C2DPointArr{{3, -2}}.GetBox()), C2DBox(3, -2, 3, -2));
    EXPECT_EQ((C2DPointArr{{3, -2}, {-1, 5}, {0, 0}}.GetBox()), C2DBox(-1, -2, 3, 5));
}

TEST(C2DPointArr, LengthAreaClosed)
{
    // The closed square has four unit sides and the open one three. The area is 1 either way, so
    // GetArea treats the open list as closed while GetLength does not.
    EXPECT_DOUBLE_EQ(Square(true).GetLength(), 4.0);
    EXPECT_DOUBLE_EQ(Square(false).GetLength(), 3.0);
    EXPECT_DOUBLE_EQ(Square(true).GetArea(), 1.0);
    EXPECT_DOUBLE_EQ(Square(false).GetArea(), 1.0);
    EXPECT_EQ((C2DPointArr{{1, 1}}.GetArea()), 0.0);
    EXPECT_TRUE(Square(true).IsClosed());
    EXPECT_FALSE(Square(false).IsClosed());
    EXPECT_FALSE(C2DPointArr().IsClosed());
}

TEST(C2DPointArr, ReverseAndTranslate)
{
    C2DPolyline p{{0, 0}, {1, 0}, {2, 5}};
    p.Reverse();
    EXPECT_EQ(p[0], C2DPoint(2, 5));
    EXPECT_EQ(p[2], C2DPoint(0, 0));
    p.Translate(C2DPoint(1, -1));
    EXPECT_EQ(p[0], C2DPoint(3, 4));
}

TEST(C2DPointArr, PointInPolygon)
{
    const C2DPolyline closedSq = Square(true);
    // The results are 0 inside, 1 outside and 2 on the boundary, whether on an edge or a vertex.
    EXPECT_EQ(closedSq.PointInPolygon(C2DPoint(0.5, 0.5)), 0);
    EXPECT_EQ(closedSq.PointInPolygon(C2DPoint(-0.5, 0.5)), 1);
    EXPECT_EQ(closedSq.PointInPolygon(C2DPoint(1, 0.5)), 2);
    EXPECT_EQ(closedSq.PointInPolygon(C2DPoint(0, 0)), 2);
    // A point level with the top edge and right of vertex (1, 1) is still reported outside.
    EXPECT_EQ(closedSq.PointInPolygon(C2DPoint(1.5, 1)), 1); // ray through a vertex
    // The closing edge is not visited for an open list.
    EXPECT_EQ(Square(false).PointInPolygon(C2DPoint(-0.5, 0.5)), 0);
    // A one-point polygon reports even its own vertex as outside; the free function matches the
    // member on the square.
    EXPECT_EQ(PointInPolygon(C2DPoint(0, 0), C2DPointArr{{0, 0}}), 1);
    EXPECT_EQ(PointInPolygon(C2DPoint(0.5, 0.5), closedSq), 0);
}

TEST(C2DPointArr, LengthLimits)
{
    const C2DPolyline p{{0, 0}, {1, 0}, {2, 0}}; // length exactly 2
    // At a length of exactly 2, the strict tests fail and the inclusive ones pass.
    EXPECT_FALSE(p.IsShorterThan(2));
    EXPECT_TRUE(p.IsNotLongerThan(2));
    EXPECT_FALSE(p.IsLongerThan(2));
    EXPECT_TRUE(p.IsAtLeast(2));
    EXPECT_TRUE(p.IsShorterThan(2.5));
    EXPECT_TRUE(p.IsLongerThan(1.5));
    // A one-point list counts as short against any limit: shorter than 0, not longer than -1, and
    // never longer or at least.
    const C2DPolyline one{{0, 0}};
    EXPECT_TRUE(one.IsShorterThan(0));
    EXPECT_TRUE(one.IsNotLongerThan(-1));
    EXPECT_FALSE(one.IsLongerThan(-1));
    EXPECT_FALSE(one.IsAtLeast(0));
}

TEST(C2DPointArr, ContainsSorted)
{
    // The points are ordered by x then y, as ContainsSorted needs. Matching is exact, so a 1e-12
    // offset is not found, and an empty array contains nothing.
    C2DPointArr a{{0, 0}, {0, 5}, {1, -1}, {1, 2}, {3, 3}};
    for (const C2DPoint& p : a)
        EXPECT_TRUE(a.ContainsSorted(p));
    EXPECT_FALSE(a.ContainsSorted(C2DPoint(1, 2 + 1e-12)));
    EXPECT_FALSE(a.ContainsSorted(C2DPoint(2, 0)));
    EXPECT_FALSE(C2DPointArr().ContainsSorted(C2DPoint(0, 0)));
    EXPECT_LT(ComparePoints(C2DPoint(1, 5), C2DPoint(2, 0)), 0);
    EXPECT_EQ(ComparePoints(C2DPoint(1, 5), C2DPoint(1, 5)), 0);
    EXPECT_GT(CompareDoubles(2, 1), 0);
    EXPECT_EQ(MinOf2(1, 2), 1);
}

TEST(C2DPointArr, DistanceToNearerEnd)
{
    const C2DPolyline p{{0, 0}, {5, 0}, {10, 0}};
    int index = -7;
    // (1, 0) is 1 from the first end and 9 from the last, so the index is 0. (5, 0) is 5 from both
    // ends, and the tie goes to the last index, 2.
    EXPECT_DOUBLE_EQ(p.DistanceToNearerEnd(C2DPoint(1, 0), index), 1.0);
    EXPECT_EQ(index, 0);
    EXPECT_DOUBLE_EQ(p.DistanceToNearerEnd(C2DPoint(5, 0), index), 5.0);
    EXPECT_EQ(index, 2); // tie: the last point
}

TEST(C2DPointArr, NearestPointOnPolyline)
{
    const C2DPolyline p{{0, 0}, {10, 0}, {10, 10}};
    bool found = false;
    int index = 0;
    // (4, 1) drops a foot at (4, 0) on segment 0, so found is true with index 0.
    C2DPoint q = p.NearestPointOnPolyline(C2DPoint(4, 1), found, index);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(q, C2DPoint(4, 0));
    q = p.NearestPointOnPolyline(C2DPoint(10, 10), found, index);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 2);
    // Nearer to the first vertex than to any foot: not found.
    q = p.NearestPointOnPolyline(C2DPoint(-1, -1), found, index);
    EXPECT_FALSE(found);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(q, C2DPoint(0, 0));
    // An empty polyline finds nothing.
    q = C2DPolyline().NearestPointOnPolyline(C2DPoint(1, 1), found, index);
    EXPECT_FALSE(found);
}

TEST(C2DPointArr, DistanceToPolylineMeasuresEverySegment)
{
    // Outside the corner (10, 0): no foot lies in range, the nearest point is an inner
    // vertex, not an end point.
    const C2DPolyline p{{0, 0}, {10, 0}, {10, 10}};
    // (11, -1) is beyond both segments' ranges, so the result is its distance to the corner (10,
    // 0): sqrt(1 + 1).
    EXPECT_DOUBLE_EQ(p.DistanceToPolyline(C2DPoint(11, -1)), std::sqrt(2.0));
    // A foot farther than the first point is still the nearest of the polyline.
    const C2DPolyline hook{{0, 0}, {0, 4}, {6, 4}, {6, -10}};
    // (3, -3) is 3 from the foot (6, -3) on the last segment, nearer than the first point at
    // sqrt(18).
    EXPECT_DOUBLE_EQ(hook.DistanceToPolyline(C2DPoint(3, -3)), 3.0);
    EXPECT_DOUBLE_EQ(p.DistanceToPolyline(C2DPoint(4, 1)), 1.0);
    // A single point measures straight to it, a 3-4-5 triangle giving 5; an empty polyline gives
    // 1e100.
    EXPECT_DOUBLE_EQ((C2DPolyline{{1, 1}}.DistanceToPolyline(C2DPoint(4, 5))), 5.0);
    EXPECT_EQ(C2DPolyline().DistanceToPolyline(C2DPoint(4, 5)), 1e100);
}

TEST(C2DPointArr, DistanceToPolylineMatchesBruteForce)
{
    // Property: equals the smallest distance to densely sampled points of the polyline.
    const C2DPolyline p{{0, 0}, {3, 7}, {8, 1}, {2, -4}, {9, 9}};
    // Query points on a grid are offset off the integer vertex coordinates. The sampled minimum is
    // an upper bound, so the exact distance may not exceed it and must come within 5e-3.
    for (int gx = -3; gx <= 12; gx += 3)
        for (int gy = -6; gy <= 12; gy += 3)
        {
            const C2DPoint q(gx + 0.37, gy - 0.21);
            double best = 1e100;
            // Each segment is sampled at 4001 points, both ends included.
            for (int k = 0; k + 1 < p.GetSize(); ++k)
                for (int s = 0; s <= 4000; ++s)
                {
                    const C2DPoint on = p[k] + (p[k + 1] - p[k]) * (s / 4000.0);
                    best = std::min(best, abs(q - on));
                }
            EXPECT_NEAR(p.DistanceToPolyline(q), best, 5e-3);
            EXPECT_LE(p.DistanceToPolyline(q), best + 1e-12);
        }
}

TEST(C2DPointArr, AllPointsNearAndIntersectsBox)
{
    const C2DPolyline p{{0, 0}, {5, 0.2}, {10, 0}};
    // The middle point is 0.2 from the zero-height box (0, 0, 10, 0), so a tolerance of 0.2 passes
    // and 0.1 fails.
    EXPECT_TRUE(p.AllPointsNear(C2DBox(0, 0, 10, 0), 0.2));
    EXPECT_FALSE(p.AllPointsNear(C2DBox(0, 0, 10, 0), 0.1));
    EXPECT_FALSE(C2DPolyline().IntersectsBox(C2DBox(0, 0, 1, 1)));
    EXPECT_TRUE((C2DPolyline{{0.5, 0.5}}.IntersectsBox(C2DBox(0, 0, 1, 1))));
    // The box 4..6 by -1..1 holds (5, 0.2). The box at y 1..2 lies above every point and segment,
    // whose highest y is 0.2.
    EXPECT_TRUE(p.IntersectsBox(C2DBox(4, -1, 6, 1)));
    EXPECT_FALSE(p.IntersectsBox(C2DBox(4, 1, 6, 2)));
}
