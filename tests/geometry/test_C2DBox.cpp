/*
 * Unit tests for C2DBox, which serves both as an axis-aligned rectangle (Normalize, Contains,
 * ClipToBox) and as a directed segment from its first corner to its second (Direction, Length,
 * Project, IntersectLines, SameSide, DistanceTo, GetLine). Boxes are built from four coordinates
 * in the order x1, y1, x2, y2, and each test checks small hand-worked cases.
 */
#include "geometry/C2DBox.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(C2DBox, NormalizeSwapsOnlyWhenNeeded)
{
    // Here 5 > 2, so the x values swap while y (1 < 4) stays; d below swaps only y.
    C2DBox b(5, 1, 2, 4);
    b.Normalize();
    EXPECT_EQ(b, C2DBox(2, 1, 5, 4));
    // Equal x values count as already ordered, so nothing changes.
    C2DBox c(2, 1, 2, 4);
    c.Normalize();
    EXPECT_EQ(c, C2DBox(2, 1, 2, 4));
    C2DBox d(0, 9, 1, 3);
    d.Normalize();
    EXPECT_EQ(d, C2DBox(0, 3, 1, 9));
}

TEST(C2DBox, ContainsIncludesEdges)
{
    const C2DBox b(0, 0, 2, 1);
    EXPECT_TRUE(b.Contains(C2DPoint(0, 0)));
    EXPECT_TRUE(b.Contains(C2DPoint(2, 1)));
    // Containment includes every edge but has no tolerance, so a hair past x = 2 is outside.
    EXPECT_FALSE(b.Contains(C2DPoint(2.0001, 1)));
}

TEST(C2DBox, SegmentBasics)
{
    const C2DBox s(0, 0, 3, 4);
    EXPECT_EQ(s.Direction(), C2DPoint(3, 4));
    EXPECT_DOUBLE_EQ(s.Length(), 5.0);
    // A zero-length segment gives a zero unit direction instead of dividing by zero.
    EXPECT_EQ(C2DBox(1, 1, 1, 1).UnitDirection(), C2DPoint(0, 0));
    // The foot is not clamped to the segment: x = 5 lies beyond its end at x = 2.
    const C2DPoint f = C2DBox(0, 0, 2, 0).Project(C2DPoint(5, 3));
    EXPECT_EQ(f, C2DPoint(5, 0));
}

TEST(C2DBox, IntersectLines)
{
    int parallel = -1;
    // The two diagonals of the square 0..2 cross at its centre (1, 1).
    const C2DPoint p = C2DBox(0, 0, 2, 2).IntersectLines(C2DBox(0, 2, 2, 0), parallel);
    EXPECT_EQ(parallel, 0);
    EXPECT_DOUBLE_EQ(p.x, 1.0);
    EXPECT_DOUBLE_EQ(p.y, 1.0);
    // Beyond both segments: no range check.
    const C2DPoint q = C2DBox(0, 0, 1, 0).IntersectLines(C2DBox(5, 1, 5, 2), parallel);
    EXPECT_EQ(q, C2DPoint(5, 0));
    // Both lines have slope 1, so parallel is set to 1 and the returned point is (0, 0).
    const C2DPoint r = C2DBox(0, 0, 1, 1).IntersectLines(C2DBox(0, 1, 1, 2), parallel);
    EXPECT_EQ(parallel, 1);
    EXPECT_EQ(r, C2DPoint(0, 0));
}

TEST(C2DBox, SameSideAndInRange)
{
    const C2DBox s(0, 0, 2, 1);
    // The line through (0, 0) and (2, 1) is y = x / 2; (0, 3) and (1, 4) lie above it, while (1,
    // -4) lies below.
    EXPECT_TRUE(s.SameSide(C2DPoint(0, 3), C2DPoint(1, 4)));
    EXPECT_FALSE(s.SameSide(C2DPoint(0, 3), C2DPoint(1, -4)));
    EXPECT_FALSE(s.SameSide(C2DPoint(0, 0), C2DPoint(1, 4))); // on the line: not strictly
    // A vertical segment works too: x = 2 and x = 3 share a side of x = 1, but x = 0 does not.
    const C2DBox v(1, 0, 1, 5);
    EXPECT_TRUE(v.SameSide(C2DPoint(2, 0), C2DPoint(3, 9)));
    EXPECT_FALSE(v.SameSide(C2DPoint(0, 0), C2DPoint(3, 9)));
    // A reversed box still ranges over 0..2: y = 2 is on its edge, while y = 2.5 is beyond it.
    EXPECT_TRUE(C2DBox(2, 2, 0, 0).InRange(C2DPoint(1, 2)));
    EXPECT_FALSE(C2DBox(2, 2, 0, 0).InRange(C2DPoint(1, 2.5)));
}

TEST(C2DBox, DistanceAndIsNear)
{
    const C2DBox s(0, 0, 2, 0);
    // The foot (5, 0) is past the end, so the distance is to (2, 0): sqrt(9 + 1).
    EXPECT_DOUBLE_EQ(s.DistanceTo(C2DPoint(5, 1)), std::sqrt(10.0)); // to (2, 0): foot out of range
    EXPECT_DOUBLE_EQ(s.DistanceTo(C2DPoint(1, 3)), 3.0);
    // The tolerance is inclusive: 0.5 away counts, but 0.51 does not.
    EXPECT_TRUE(s.IsNear(C2DPoint(1, 0.5), 0.5));
    EXPECT_FALSE(s.IsNear(C2DPoint(1, 0.51), 0.5));
    // Past the end, distance is measured to (2, 0): 0.3² + 0.4² = 0.25 gives 0.5, while 0.4² +
    // 0.4² gives about 0.566.
    EXPECT_TRUE(s.IsNear(C2DPoint(2.3, 0.4), 0.5));
    EXPECT_FALSE(s.IsNear(C2DPoint(2.4, 0.4), 0.5));
}

TEST(C2DBox, GetLine)
{
    double a = 7, b = 7, c = 7;
    // A degenerate segment has no line, so the call returns false and leaves a, b and c at the
    // sentinel 7.
    EXPECT_FALSE(C2DBox(1, 1, 1, 1).GetLine(a, b, c));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 7);
    ASSERT_TRUE(C2DBox(0, 1, 2, 1).GetLine(a, b, c));
    // The line through (0, 1) and (2, 1) is y = 1, so a*x + b*y + c vanishes for y = 1 and not for
    // y = 2.
    EXPECT_DOUBLE_EQ(a * 5 + b * 1 + c, 0.0); // (5, 1) lies on the line
    EXPECT_NE(a * 5 + b * 2 + c, 0.0);
}

TEST(C2DBox, ClipToBox)
{
    const C2DBox box(0, 0, 10, 10);
    // Each case holds a segment, whether any part of it stays in the box, and, when visible, the
    // expected clipped ends in input order.
    struct Case
    {
        C2DPoint p, q;
        bool visible;
        C2DPoint cp, cq;
    } cases[] = {
        {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},       // through both sides
        {{2, 2}, {3, 3}, true, {2, 2}, {3, 3}},          // inside
        {{-5, -5}, {-1, 20}, false, {}, {}},             // left of the box
        {{5, 15}, {5, -5}, true, {5, 10}, {5, 0}},       // vertical, downwards
        {{12, 5}, {12, 7}, false, {}, {}},               // vertical outside
        {{-2, 4}, {4, 10}, true, {0, 6}, {4, 10}},       // corner region
        {{-5, 0}, {0, -5}, false, {}, {}},               // misses the corner
    };
    // ClipToBox rewrites p and q in place. For example, the corner case lies on y = x + 6, so it
    // enters at (0, 6) and already ends on the top edge at (4, 10).
    for (const Case& c : cases)
    {
        C2DPoint p = c.p, q = c.q;
        const bool visible = ClipToBox(box, p, q);
        EXPECT_EQ(visible, c.visible) << c.p.x << "," << c.p.y;
        // Ends are compared only when both the result and the expectation are visible, so a wrong
        // flag is reported once, above.
        if (visible && c.visible)
        {
            EXPECT_NEAR(p.x, c.cp.x, 1e-12);
            EXPECT_NEAR(p.y, c.cp.y, 1e-12);
            EXPECT_NEAR(q.x, c.cq.x, 1e-12);
            EXPECT_NEAR(q.y, c.cq.y, 1e-12);
        }
    }
}
