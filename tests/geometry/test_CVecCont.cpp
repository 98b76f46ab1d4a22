/*
 * Unit tests for CVecCont, a point sequence that can also hold Bezier controls in ctrl once
 * MakeSpline has run. MakeContour pushes the given points in order and leaves every other field at
 * its default. Each test then checks one operation: default state and Reset, copying, the bounding
 * box, mirroring, node edits, reversal, nearest-part queries, end straightening, and the
 * image/world round trip through CGeoTransform. The control-index checks assume two controls per
 * segment: first the outgoing control of the start vertex, then the incoming control of the end
 * vertex.
 */
#include "geometry/CVecCont.h"

#include "geometry/CGeoTransform.h"

#include <gtest/gtest.h>

namespace
{
CVecCont MakeContour(std::initializer_list<C2DPoint> pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    return c;
}
} // namespace

TEST(CVecCont, DefaultState)
{
    const CVecCont c;
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.color, 0u);
    EXPECT_FALSE(c.closed);
    EXPECT_FALSE(c.filled);
    EXPECT_FALSE(c.spline);
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(c.ctrl.empty());
    EXPECT_EQ(c.widthCount, 0);
    EXPECT_EQ(c.height, 1e100);
    EXPECT_EQ(c.box, C2DBox(0, 0, 0, 0));
    // With no width samples the average falls back to 1.0.
    EXPECT_EQ(c.GetAverageWidth(), 1.0);
    EXPECT_TRUE(c.userData.empty());
}

// A dot is a line of no length: two or more points at one place, and for a spline its
// controls there too (a loop whose controls bulge out is a curve).
TEST(CVecCont, IsDot)
{
    EXPECT_FALSE(MakeContour({}).IsDot());
    EXPECT_FALSE(MakeContour({{3, 4}}).IsDot());
    EXPECT_TRUE(MakeContour({{3, 4}, {3, 4}}).IsDot());
    EXPECT_TRUE(MakeContour({{3, 4}, {3, 4}, {3, 4}}).IsDot());
    EXPECT_FALSE(MakeContour({{3, 4}, {3, 4}, {3, 4.001}}).IsDot());
    CVecCont spline = MakeContour({{3, 4}, {3, 4}});
    spline.MakeSpline();
    EXPECT_TRUE(spline.IsDot());
    // Pulling one control away from the shared point bends the segment. The contour is then no
    // longer a dot, even though both vertices still coincide.
    spline.ctrl[1] = C2DPoint(5, 6);
    EXPECT_FALSE(spline.IsDot());
}

TEST(CVecCont, ResetKeepsUserData)
{
    CVecCont c = MakeContour({{1, 1}, {2, 2}});
    c.MakeSpline();
    c.id = 5;
    c.color = 0x123456;
    c.closed = c.filled = true;
    c.widthCount = 3;
    c.widthSum = 9;
    c.height = 12;
    c.userData = "road";
    // The box is filled before Reset, so the last check proves that Reset clears it back to a
    // default-constructed C2DBox.
    c.UpdateBox();
    c.Reset();
    EXPECT_EQ(c.userData, "road");
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(c.ctrl.empty());
    // Reset releases the control array's storage as well as its elements.
    EXPECT_EQ(c.ctrl.capacity(), 0u);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.color, 0u);
    EXPECT_FALSE(c.closed || c.filled || c.spline);
    EXPECT_EQ(c.widthCount, 0);
    EXPECT_EQ(c.widthSum, 0);
    EXPECT_EQ(c.height, 1e100);
    EXPECT_EQ(c.box, C2DBox());
}

TEST(CVecCont, CopyIsDeep)
{
    CVecCont a = MakeContour({{0, 0}, {1, 0}, {2, 0}});
    a.MakeSpline();
    a.userData = "x";
    CVecCont b(a);
    b[0] = C2DPoint(9, 9);
    b.ctrl[0] = C2DPoint(9, 9);
    b.userData = "y";
    EXPECT_EQ(a[0], C2DPoint(0, 0));
    // MakeSpline put the first control halfway along the first segment. It must still be there
    // after the copy's control was overwritten.
    EXPECT_EQ(a.ctrl[0], C2DPoint(0.5, 0));
    EXPECT_EQ(a.userData, "x");
    CVecCont c;
    c = a;
    // Three points give two segments, and so four controls in the assigned copy.
    EXPECT_EQ(c.ctrl.GetSize(), 4);
    EXPECT_TRUE(c.spline);
    std::vector<CVecCont> v(3, a); // held by value in containers
    EXPECT_EQ(v[2].GetSize(), 3);
}

TEST(CVecCont, AverageWidth)
{
    CVecCont c;
    c.widthCount = 4;
    c.widthSum = 10;
    // 10 / 4 = 2.5.
    EXPECT_DOUBLE_EQ(c.GetAverageWidth(), 2.5);
    // A negative count is treated like no samples and yields 1.0.
    c.widthCount = -2;
    EXPECT_EQ(c.GetAverageWidth(), 1.0);
}

TEST(CVecCont, UpdateBoxIncludesControlPointsOfSplines)
{
    CVecCont c = MakeContour({{0, 0}, {4, 0}});
    c.UpdateBox();
    EXPECT_EQ(c.box, C2DBox(0, 0, 4, 0));
    c.MakeSpline();
    // Raising a control above the line widens the box even though no vertex moved: the top goes
    // from 0 to 7.
    c.ctrl[1] = C2DPoint(2, 7);
    c.UpdateBox();
    EXPECT_EQ(c.box, C2DBox(0, 0, 4, 7));
    CVecCont empty;
    // An empty contour has nothing to measure, so UpdateBox leaves the box as it was.
    empty.box = C2DBox(1, 2, 3, 4);
    empty.UpdateBox();
    EXPECT_EQ(empty.box, C2DBox(1, 2, 3, 4));
}

TEST(CVecCont, FlipYIsItsOwnInverse)
{
    CVecCont c = MakeContour({{3, 10}, {5, 20}});
    c.MakeSpline();
    // FlipY(100) maps y to 100 - y. Vertex y 10 becomes 90, and the control at the segment
    // midpoint (4, 15) becomes (4, 85). Flipping again restores both.
    c.FlipY(100);
    EXPECT_EQ(c[0], C2DPoint(3, 90));
    EXPECT_EQ(c.ctrl[0], C2DPoint(4, 85));
    c.FlipY(100);
    EXPECT_EQ(c[0], C2DPoint(3, 10));
    EXPECT_EQ(c.ctrl[0], C2DPoint(4, 15));
}

TEST(CVecCont, MoveNodeOnSpline)
{
    CVecCont c = MakeContour({{0, 0}, {4, 0}, {8, 0}});
    c.MakeSpline();
    const C2DPointArr before = c.ctrl;
    // Moving the start vertex by (0, 2) shifts only its outgoing control by the same offset.
    c.MoveNode(0, C2DPoint(0, 2));
    EXPECT_EQ(c[0], C2DPoint(0, 2));
    EXPECT_EQ(c.ctrl[0], before[0] + C2DPoint(0, 2));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(c.ctrl[i], before[i]);
    // An inner vertex owns two controls. Moving (4, 0) to (4, 1) shifts both its incoming ctrl[1]
    // and its outgoing ctrl[2] by (0, 1).
    c.MoveNode(1, C2DPoint(4, 1));
    EXPECT_EQ(c.ctrl[1], before[1] + C2DPoint(0, 1));
    EXPECT_EQ(c.ctrl[2], before[2] + C2DPoint(0, 1));
    // MoveNode refreshes the box, and the start vertex, now at y 2, sets its top.
    EXPECT_EQ(c.box, C2DBox(0, 0, 8, 2));
}

TEST(CVecCont, DeleteNodeOfSpline)
{
    CVecCont c = MakeContour({{0, 0}, {4, 0}, {8, 0}, {12, 0}});
    c.MakeSpline();
    const C2DPointArr before = c.ctrl;
    // Removing vertex 1 of four drops its own two controls, before[1] and before[2]. That leaves 2
    // * (3 - 1) = 4 controls, joining vertex 0 directly to old vertex 2.
    c.DeleteNode(1);
    ASSERT_EQ(c.GetSize(), 3);
    ASSERT_EQ(c.ctrl.GetSize(), 4);
    EXPECT_EQ(c.ctrl[0], before[0]); // outgoing of vertex 0
    EXPECT_EQ(c.ctrl[1], before[3]); // incoming of old vertex 2
    // Two points leave one segment with two controls; a single point keeps no controls.
    c.DeleteNode(0);
    EXPECT_EQ(c.ctrl.GetSize(), 2);
    c.DeleteNode(1);
    EXPECT_EQ(c.ctrl.GetSize(), 0);
    EXPECT_EQ(c.GetSize(), 1);
}

TEST(CVecCont, RemoveEndSegment)
{
    CVecCont c = MakeContour({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    c.closed = true;
    // On this closed four-point contour, argument 1 leaves everything in place, while argument 2
    // drops the last point and clears closed.
    c.RemoveEndSegment(1);
    EXPECT_EQ(c.GetSize(), 4);
    EXPECT_TRUE(c.closed);
    c.RemoveEndSegment(2);
    EXPECT_EQ(c.GetSize(), 3);
    EXPECT_EQ(c.back(), C2DPoint(2, 0));
    EXPECT_FALSE(c.closed);
    c.MakeSpline();
    // On the three-point spline, argument 0 removes one point and two controls, keeping two
    // controls per segment.
    c.RemoveEndSegment(0);
    EXPECT_EQ(c.GetSize(), 2);
    EXPECT_EQ(c.ctrl.GetSize(), 2);
    c.RemoveEndSegment(0); // fewer than 3 points: unchanged
    EXPECT_EQ(c.GetSize(), 2);
}

TEST(CVecCont, ReverseWithControlsAndPlainReverse)
{
    CVecCont c = MakeContour({{0, 0}, {4, 0}, {8, 4}});
    c.MakeSpline();
    const C2DPointArr before = c.ctrl;
    // Reverse flips only the vertex order, so ctrl keeps the old direction. ReverseWithControls
    // flips ctrl as well, putting the old last control first.
    c.Reverse(); // plain reverse: control points stay
    EXPECT_EQ(c.ctrl, before);
    c.Reverse();
    c.ReverseWithControls();
    EXPECT_EQ(c[0], C2DPoint(8, 4));
    EXPECT_EQ(c.ctrl[0], before[3]);
    EXPECT_EQ(c.ctrl[3], before[0]);
}

TEST(CVecCont, NearestSegmentAndVertex)
{
    const CVecCont c = MakeContour({{0, 0}, {10, 0}, {10, 10}});
    int index = -1;
    double d = 0;
    // (9, 5) is 1 away from segment 1, (10, 0)-(10, 10), and farther from segment 0.
    ASSERT_TRUE(c.NearestSegment(C2DPoint(9, 5), index, d));
    EXPECT_EQ(index, 1);
    EXPECT_DOUBLE_EQ(d, 1.0);
    // A single point has no segment, so the query fails.
    EXPECT_FALSE(MakeContour({{0, 0}}).NearestSegment(C2DPoint(1, 1), index, d));

    // An end vertex is reported as kind 0 with its vertex index. The other two probes come back as
    // kind 1 with the index shown.
    int kind = -1;
    EXPECT_DOUBLE_EQ(c.NearestVertexOrSegment(C2DPoint(5, 1), kind, index), std::sqrt(26.0));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(index, 0); // the segment is nearer
    c.NearestVertexOrSegment(C2DPoint(11, -1), kind, index);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(index, 1); // inner vertex
    c.NearestVertexOrSegment(C2DPoint(-1, -1), kind, index);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(index, 0); // end vertex
    // An empty contour returns 1e100 as its distance.
    EXPECT_EQ(CVecCont().NearestVertexOrSegment(C2DPoint(0, 0), kind, index), 1e100);
}

TEST(CVecCont, DistanceToContour)
{
    CVecCont c = MakeContour({{0, 0}, {10, 0}});
    EXPECT_DOUBLE_EQ(c.DistanceToContour(C2DPoint(5, 3)), 3.0);
    c.MakeSpline(); // a straight cubic
    // After MakeSpline the segment is a cubic, so the distance is only checked to within 0.1.
    EXPECT_NEAR(c.DistanceToContour(C2DPoint(5, 3)), 3.0, 0.1);
    EXPECT_EQ(MakeContour({{1, 1}}).DistanceToContour(C2DPoint(0, 0)), 1e100);
}

TEST(CVecCont, StraightenEnds)
{
    CVecCont c = MakeContour({{0, 0.3}, {1, 0}, {5, 0}, {9, 0}, {10, 0.3}});
    // Each end lies 0.3 off the line of its neighbouring segment, within the 0.5 limit, so each is
    // moved onto that line.
    c.StraightenEnds(0.5);
    EXPECT_EQ(c[0], C2DPoint(0, 0));
    EXPECT_EQ(c[4], C2DPoint(10, 0));
    CVecCont far = MakeContour({{0, 0.8}, {1, 0}, {5, 0}, {9, 0}});
    // 0.8 exceeds the limit, so this end stays where it was.
    far.StraightenEnds(0.5);
    EXPECT_EQ(far[0], C2DPoint(0, 0.8));
    // Three points: only the end of the shorter segment is considered.
    CVecCont three = MakeContour({{0, 0.2}, {1, 0}, {5, 0}});
    three.StraightenEnds(0.5);
    EXPECT_EQ(three[0], C2DPoint(0, 0));
    CVecCont threeB = MakeContour({{0, 0}, {4, 0}, {5, 0.2}});
    // Here the last segment is the shorter one, so its end (5, 0.2) is pulled onto y = 0.
    threeB.StraightenEnds(0.5);
    EXPECT_EQ(threeB[2], C2DPoint(5, 0));
}

TEST(CVecCont, ToWorldAndBack)
{
    CGeoTransform tr;
    tr.SetImage(100, 50, 72, 72, 1);
    CVecCont c = MakeContour({{10, 20}, {30, 40}});
    c.MakeSpline();
    const CVecCont original = c;
    // ToWorld maps every vertex and every control through ImageToWorld.
    c.ToWorld(tr);
    for (int i = 0; i < c.GetSize(); ++i)
    {
        const C2DPoint w = tr.ImageToWorld(original[i]);
        EXPECT_EQ(c[i], w);
    }
    EXPECT_EQ(c.ctrl[0], tr.ImageToWorld(original.ctrl[0]));
    // The check compares against a round trip through the transform rather than the original, so
    // rounding in the two conversions cannot fail the exact comparison.
    c.ToPixel(tr);
    for (int i = 0; i < c.GetSize(); ++i)
        EXPECT_EQ(c[i], tr.WorldToImage(tr.ImageToWorld(original[i])));
}
