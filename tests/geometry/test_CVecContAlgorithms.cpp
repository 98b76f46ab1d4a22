/*
 * Tests of the contour algorithms on CVecCont: duplicate removal, several kinds of simplification,
 * straight-piece fitting, spline creation and closing, appending and joining, range copies and
 * Bezier point lists. MakeContour builds a plain polyline from a list. ExpectPoints compares any
 * point array with expected coordinates within a tolerance. The spline tests check that a spline
 * with n vertices holds 2 * (n - 1) controls after each edit.
 */
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
CVecCont MakeContour(std::initializer_list<C2DPoint> pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    return c;
}

// The ASSERT on size returns from this helper only. A count mismatch skips the per-point checks,
// but the calling test goes on.
void ExpectPoints(const C2DPointArr& got, std::initializer_list<C2DPoint> expected, double tol = 1e-12)
{
    ASSERT_EQ(got.size(), expected.size());
    size_t i = 0;
    for (const C2DPoint& e : expected)
    {
        EXPECT_NEAR(got[i].x, e.x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, e.y, tol) << "point " << i;
        ++i;
    }
}
} // namespace

TEST(ContourAlgorithms, RemoveDuplicatePoints)
{
    // Each run of equal consecutive points collapses to one point.
    CVecCont a = MakeContour({{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 2}});
    a.RemoveDuplicatePoints();
    ExpectPoints(a, {{0, 0}, {1, 1}, {2, 2}});
    // A contour made only of equal points keeps two of them: three copies become two, and two
    // copies stay two.
    CVecCont b = MakeContour({{5, 5}, {5, 5}, {5, 5}});
    b.RemoveDuplicatePoints();
    ExpectPoints(b, {{5, 5}, {5, 5}});
    CVecCont c = MakeContour({{5, 5}, {5, 5}});
    c.RemoveDuplicatePoints();
    EXPECT_EQ(c.GetSize(), 2);
}

TEST(ContourAlgorithms, SimplifyKeepsFixedPoints)
{
    CVecCont a = MakeContour({{0, 0}, {1, 0.1}, {2, 0}, {3, 0}});
    // (1, 0.1) lies within 0.5 of the line from (0, 0) to (3, 0), so only the ends remain.
    a.Simplify(0.5, nullptr);
    ExpectPoints(a, {{0, 0}, {3, 0}});
    CVecCont b = MakeContour({{0, 0}, {1, 0.1}, {2, 0}, {3, 0}});
    // A fixed point on the contour is kept. (-4, 4) and (7, 7) are not on it and add no vertices.
    C2DPointArr fixed{{-4, 4}, {1, 0.1}, {7, 7}};
    b.Simplify(0.5, &fixed);
    ExpectPoints(b, {{0, 0}, {1, 0.1}, {3, 0}});
}

// A closed loop no wider than the tolerance (a small ring's skeleton, cell by cell) kept
// only its start, or a line there and back. It keeps a figure with area made of its own
// vertices, closed as before; a loop with no width is simplified as before.
TEST(ContourAlgorithms, SimplifyKeepsSmallLoopsFigures)
{
    for (const double radius : {1.5, 2.0, 3.0})
        for (const double tolerance : {3.0, 5.0, 8.0})
        {
            SCOPED_TRACE("radius " + std::to_string(radius) + ", tolerance " + std::to_string(tolerance));
            CVecCont ring;
            // Builds a ring from 64 samples rounded to whole coordinates, skipping any sample
            // equal to the one before, then closes it by repeating the first point.
            for (int k = 0; k < 64; ++k)
            {
                const double a = 2.0 * std::acos(-1.0) * k / 64.0;
                const C2DPoint p(std::round(10.0 + radius * std::cos(a)), std::round(10.0 + radius * std::sin(a)));
                if (ring.Size() == 0 || !(ring.Vector().back() == p))
                    ring.push_back(p);
            }
            ring.push_back(ring[0]);
            const std::vector<C2DPoint> input = ring.Vector();
            ring.Simplify(tolerance, nullptr);
            ASSERT_GE(ring.Size(), 4);
            EXPECT_TRUE(ring[0] == ring[ring.Size() - 1]);
            // area accumulates the shoelace sum, which is twice the signed area. Each kept vertex
            // must also be one of the input points.
            double area = 0.0;
            for (int i = 0; i + 1 < ring.Size(); ++i)
            {
                area += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
                EXPECT_NE(std::find(input.begin(), input.end(), ring[i]), input.end()) << i;
            }
            EXPECT_GT(std::fabs(area), 1.0);
        }
    // A loop there and back along a line has no area, so it still reduces to its start repeated.
    CVecCont flat = MakeContour({{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}});
    flat.Simplify(3.0, nullptr);
    ExpectPoints(flat, {{0, 0}, {0, 0}});
}

TEST(ContourAlgorithms, SimplifyToleranceIsInclusive)
{
    // The middle point lies exactly at the tolerance: the window does not fail.
    CVecCont a = MakeContour({{0, 0}, {1, 0.5}, {2, 0}, {4, 0}});
    // (1, 0.5) is exactly 0.5 from the chord. A distance equal to the tolerance still counts as
    // within it.
    a.Simplify(0.5, nullptr);
    ExpectPoints(a, {{0, 0}, {4, 0}});
    CVecCont b = MakeContour({{0, 0}, {1, 0.5}, {2, 0}});
    b.Simplify(0.5, nullptr);
    ExpectPoints(b, {{0, 0}, {2, 0}});
    // At 0.6 the middle point exceeds the tolerance, and all three points stay.
    CVecCont c = MakeContour({{0, 0}, {1, 0.6}, {2, 0}});
    c.Simplify(0.5, nullptr);
    EXPECT_EQ(c.GetSize(), 3);
    CVecCont corner = MakeContour({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}});
    // The collinear midpoints (5, 0) and (10, 5) are removed; the corner (10, 0) stays.
    corner.Simplify(0.5, nullptr);
    ExpectPoints(corner, {{0, 0}, {10, 0}, {10, 10}});
}

TEST(ContourAlgorithms, SimplifyClosedContourKeepsBothEnds)
{
    CVecCont sq = MakeContour({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {0, 0}});
    // The equal first and last points both stay, and the collinear midpoints (5, 0) and (0, 5) are
    // removed.
    sq.Simplify(0.5, nullptr);
    ExpectPoints(sq, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
}

TEST(ContourAlgorithms, FitStraightPiecesOnALine)
{
    CVecCont a;
    // Twenty-one points on y = 0.5 x all fit one line within 0.3.
    for (int i = 0; i <= 20; ++i)
        a.push_back(C2DPoint(i, 0.5 * i));
    std::vector<CVecCont> pieces;
    a.FitStraightPieces(0.3, pieces);
    // The contour itself is cut down to the fitted ends, and pieces receives one two-point piece
    // per straight run.
    ExpectPoints(a, {{0, 0}, {20, 10}}, 1e-9);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].GetSize(), 2);
}

TEST(ContourAlgorithms, FitStraightPiecesTwoPointsAndThreePoints)
{
    CVecCont two = MakeContour({{0, 0}, {3, 1}});
    // pieces starts with four entries to show that the call clears it. A two-point contour yields
    // no piece and is left as it is.
    std::vector<CVecCont> pieces(4);
    two.FitStraightPieces(0.5, pieces);
    EXPECT_TRUE(pieces.empty());
    ExpectPoints(two, {{0, 0}, {3, 1}});
    CVecCont three = MakeContour({{0, 0}, {1, 0.1}, {2, 0}});
    // Three points within tolerance of one line give one piece and a two-point contour.
    three.FitStraightPieces(0.5, pieces);
    EXPECT_EQ(three.GetSize(), 2);
    ASSERT_EQ(pieces.size(), 1u);
}

TEST(ContourAlgorithms, FitStraightPiecesFindsTheCorner)
{
    // Two straight legs of pixel-spaced points meet at (20, 0).
    CVecCont l;
    for (int i = 0; i <= 20; ++i)
        l.push_back(C2DPoint(i, 0));
    for (int i = 1; i <= 20; ++i)
        l.push_back(C2DPoint(20, i));
    std::vector<CVecCont> pieces;
    l.FitStraightPieces(1.0, pieces);
    // The corner at (20, 0) splits the run into two pieces with three vertices.
    ASSERT_EQ(pieces.size(), 2u);
    ExpectPoints(l, {{0, 0}, {20, 0}, {20, 20}}, 1e-9);
    // A closed outline keeps its closing point on the joint of its first and last runs.
    CVecCont sq;
    // Four loops build the outline: bottom, right side, top, then the left side back down to (0,
    // 0). Its first and last points therefore coincide.
    for (int i = 0; i < 20; ++i)
        sq.push_back(C2DPoint(i, 0));
    for (int i = 0; i < 20; ++i)
        sq.push_back(C2DPoint(20, i));
    for (int i = 20; i > 0; --i)
        sq.push_back(C2DPoint(i, 20));
    for (int i = 20; i >= 0; --i)
        sq.push_back(C2DPoint(0, i));
    sq.FitStraightPieces(1.0, pieces);
    EXPECT_EQ(pieces.size(), 4u);
    EXPECT_TRUE(sq.IsClosed());
    // Only an upper bound of six points is checked.
    EXPECT_LE(sq.GetSize(), 6);
}

TEST(ContourAlgorithms, MakeSpline)
{
    CVecCont a = MakeContour({{0, 0}, {1, 0}, {2, 0}});
    // Each segment gets two controls. With vertices one apart, the outer controls sit at the
    // segment midpoints 0.5 and 1.5, and the inner ones at 0.7 and 1.3 around the middle vertex.
    a.MakeSpline();
    EXPECT_TRUE(a.spline);
    ExpectPoints(a.ctrl, {{0.5, 0}, {0.7, 0}, {1.3, 0}, {1.5, 0}}, 1e-15);
    CVecCont two = MakeContour({{0, 0}, {4, 2}});
    // A single segment gets both controls at its midpoint, (2, 1) for (0, 0)-(4, 2), so the curve
    // stays straight.
    two.MakeSpline();
    ExpectPoints(two.ctrl, {{2, 1}, {2, 1}});
    // Already a spline, or a single point: nothing changes.
    a.ctrl[0] = C2DPoint(9, 9);
    // The changed control survives a second MakeSpline, so an existing spline is not rebuilt.
    a.MakeSpline();
    EXPECT_EQ(a.ctrl[0], C2DPoint(9, 9));
    CVecCont one = MakeContour({{1, 1}});
    one.MakeSpline();
    EXPECT_FALSE(one.spline);
    EXPECT_TRUE(one.ctrl.empty());
    CVecCont free = MakeContour({{0, 0}, {1, 1}});
    // The free function MakeSpline converts the contour passed to it.
    MakeSpline(free);
    EXPECT_TRUE(free.spline);
}

TEST(ContourAlgorithms, ResizeControlPoints)
{
    CVecCont a = MakeContour({{0, 0}, {1, 0}, {2, 0}});
    // Sizes ctrl to 2 * (3 - 1) = 4.
    a.ResizeControlPoints();
    EXPECT_EQ(a.ctrl.GetSize(), 4);
    CVecCont one = MakeContour({{0, 0}});
    one.ctrl.push_back(C2DPoint(1, 1));
    // One point has no segments, so the control storage is released to capacity 0.
    one.ResizeControlPoints();
    EXPECT_EQ(one.ctrl.capacity(), 0u);
}

TEST(ContourAlgorithms, CloseContour)
{
    // The ends are already equal, so only the flag is set and no point is added.
    CVecCont done = MakeContour({{0, 0}, {1, 0}, {0, 0}});
    done.CloseContour();
    EXPECT_TRUE(done.closed);
    EXPECT_EQ(done.GetSize(), 3);

    // An open contour gets its start appended as the closing point.
    CVecCont open = MakeContour({{0, 0}, {4, 0}, {4, 4}});
    open.CloseContour();
    EXPECT_TRUE(open.closed);
    ExpectPoints(open, {{0, 0}, {4, 0}, {4, 4}, {0, 0}});

    CVecCont sp = MakeContour({{0, 0}, {4, 0}, {4, 4}});
    sp.MakeSpline();
    const C2DPointArr before = sp.ctrl;
    // Closing a three-point spline adds one vertex and one segment, so 4 controls become 6. Vertex
    // 1's controls keep their places.
    sp.CloseContour();
    ASSERT_EQ(sp.GetSize(), 4);
    ASSERT_EQ(sp.ctrl.GetSize(), 6);
    EXPECT_EQ(sp.ctrl[1], before[1]); // untouched inner controls of vertex 1
    EXPECT_EQ(sp.ctrl[2], before[2]);
    // The controls around the closing point are smooth: collinear with it.
    const C2DPoint in = sp.ctrl[5], out = sp.ctrl[0];
    EXPECT_NEAR((in - sp[0]).Cross(out - sp[0]), 0.0, 1e-12);
    EXPECT_LT((in - sp[0]).Dot(out - sp[0]), 0.0);
    const C2DPoint in2 = sp.ctrl[3], out2 = sp.ctrl[4]; // around vertex 2
    EXPECT_NEAR((in2 - sp[2]).Cross(out2 - sp[2]), 0.0, 1e-12);
}

TEST(ContourAlgorithms, AppendPolylines)
{
    // Widths combine by count and by sum: 2 + 1 samples and 4 + 3 in total.
    CVecCont a = MakeContour({{0, 0}, {1, 0}});
    a.widthCount = 2;
    a.widthSum = 4;
    CVecCont b = MakeContour({{1, 0}, {2, 0}});
    b.widthCount = 1;
    b.widthSum = 3;
    a.Append(b, false);
    ExpectPoints(a, {{0, 0}, {1, 0}, {2, 0}}); // the shared point is stored once
    EXPECT_EQ(a.widthCount, 3);
    EXPECT_EQ(a.widthSum, 7);
    EXPECT_EQ(a.box, C2DBox(0, 0, 2, 0));
    // (5, 5) does not touch the end (2, 0), so it is appended as a new point.
    CVecCont c = MakeContour({{5, 5}});
    a.Append(c, false);
    EXPECT_EQ(a.back(), C2DPoint(5, 5));
    CVecCont empty;
    // Appending to an empty contour takes over the source's points and width statistics.
    empty.Append(b, false);
    EXPECT_EQ(empty.GetSize(), 2);
    EXPECT_EQ(empty.widthCount, 1);
}

TEST(ContourAlgorithms, AppendSplinesControlCounts)
{
    struct Case
    {
        bool gap;
        bool smooth;
    } cases[] = {{true, false}, {false, false}, {false, true}};
    for (const Case& cs : cases)
    {
        CVecCont a = MakeContour({{0, 0}, {4, 0}, {8, 2}});
        a.MakeSpline();
        const C2DPoint f = cs.gap ? C2DPoint(10, 2) : C2DPoint(8, 2);
        CVecCont b = MakeContour({f, {12, 0}, {16, 0}, {20, 4}});
        // b is not const, so Append turns it into a spline in place before using its controls.
        a.Append(b, cs.smooth);
        EXPECT_TRUE(b.spline); // the other contour was turned into a spline
        const int n = a.GetSize();
        EXPECT_EQ(n, cs.gap ? 7 : 6);
        EXPECT_EQ(a.ctrl.GetSize(), 2 * (n - 1));
        EXPECT_EQ(a.back(), C2DPoint(20, 4));
        EXPECT_EQ(a.ctrl.back(), b.ctrl.back());
        // With a shared joint and smooth set, the controls on both sides of vertex 2 lie on one
        // line through it.
        if (!cs.gap && cs.smooth)
        {
            const C2DPoint j = a[2];
            EXPECT_NEAR((a.ctrl[3] - j).Cross(a.ctrl[4] - j), 0.0, 1e-12);
        }
    }
    // A const source is read as a spline without being changed.
    CVecCont a = MakeContour({{0, 0}, {4, 0}});
    a.MakeSpline();
    const CVecCont b = MakeContour({{4, 0}, {8, 0}, {8, 4}});
    // b is const, so its controls are derived without changing it, and a still keeps two controls
    // per segment.
    a.Append(b, true);
    EXPECT_FALSE(b.spline);
    EXPECT_EQ(a.ctrl.GetSize(), 2 * (a.GetSize() - 1));
    // Appending a contour to itself doubles it back-to-back.
    CVecCont s = MakeContour({{0, 0}, {1, 0}, {0, 0}});
    s.MakeSpline();
    // s ends where it starts, so the copy's first point merges with the end: 3 + 3 - 1 = 5 points
    // and 8 controls.
    s.Append(s, false);
    EXPECT_EQ(s.GetSize(), 5);
    EXPECT_EQ(s.ctrl.GetSize(), 8);
}

TEST(ContourAlgorithms, CopyRangeTo)
{
    const CVecCont a = MakeContour({{0, 0}, {1, 5}, {2, 3}, {3, 0}});
    CVecCont t = MakeContour({{9, 9}});
    t.id = 4;
    t.userData = "keep";
    // Copies vertices 1 to 2 inclusive over t's points. It resets id to 0, keeps userData and
    // recomputes the box from the copied points.
    a.CopyRangeTo(1, 2, t);
    ExpectPoints(t, {{1, 5}, {2, 3}});
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.userData, "keep");
    EXPECT_EQ(t.box, C2DBox(1, 3, 2, 5));
    // An end index past the contour is clamped to the last vertex, 3, giving two points.
    a.CopyRangeTo(2, 99, t); // clamped to the contour
    EXPECT_EQ(t.GetSize(), 2);
    // A start after the end gives an empty result.
    a.CopyRangeTo(3, 1, t);
    EXPECT_TRUE(t.empty());
}

TEST(ContourAlgorithms, GetBezierPoints)
{
    CVecCont a = MakeContour({{0, 0}, {1, 0}, {2, 0}});
    a.MakeSpline();
    C2DPointArr out;
    a.GetBezierPoints(out);
    // The list runs vertex, control, control, vertex for each segment, with shared vertices stored
    // once, so n vertices give 3 * (n - 1) + 1 = 7 entries.
    ASSERT_EQ(out.GetSize(), 7);
    EXPECT_EQ(out[0], a[0]);
    EXPECT_EQ(out[1], a.ctrl[0]);
    EXPECT_EQ(out[2], a.ctrl[1]);
    EXPECT_EQ(out[3], a[1]);
    EXPECT_EQ(out[6], a[2]);
    // One point gives just that point; no points give an empty list.
    MakeContour({{3, 3}}).GetBezierPoints(out);
    ExpectPoints(out, {{3, 3}});
    CVecCont().GetBezierPoints(out);
    EXPECT_TRUE(out.empty());
}

TEST(ContourAlgorithms, SplineToPolylineFollowsTheCurve)
{
    CVecCont a = MakeContour({{0, 0}, {10, 10}, {20, 0}});
    a.MakeSpline();
    C2DPolyline flat;
    // With tolerance 0.05 the curve becomes more than three points. They start and end on the
    // contour and pass through the inner vertex (10, 10).
    a.SplineToPolyline(flat, 0.05);
    ASSERT_GT(flat.GetSize(), 3);
    EXPECT_EQ(flat.front(), a.front());
    EXPECT_EQ(flat.back(), a.back());
    EXPECT_TRUE(std::find(flat.begin(), flat.end(), a[1]) != flat.end());
}

TEST(ContourAlgorithms, NodeEditing)
{
    CVecCont a = MakeContour({{0, 0}, {8, 0}});
    a.MakeSpline();
    // The new vertex's incoming control is offset from it by a quarter of previous minus next: (4,
    // 2) + (-8, 0) * 0.25 = (2, 2).
    a.InsertNode(1, C2DPoint(4, 2));
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.ctrl.GetSize(), 4);
    EXPECT_EQ(a.ctrl[1], C2DPoint(4, 2) + (C2DPoint(0, 0) - C2DPoint(8, 0)) * 0.25);
    // Adding at the end gives the new segment an incoming control halfway from (8, 0) to (12, 0),
    // at (10, 0).
    a.AddPoint(true, C2DPoint(12, 0));
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.ctrl.GetSize(), 6);
    EXPECT_EQ(a.ctrl[5], C2DPoint(10, 0));
    // Adding at the front puts the new outgoing control first, halfway to the old start, at (-2,
    // 0).
    a.AddPoint(false, C2DPoint(-4, 0));
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a.ctrl.GetSize(), 8);
    EXPECT_EQ(a.ctrl[0], C2DPoint(-2, 0));
    EXPECT_EQ(a.front(), C2DPoint(-4, 0));
}

TEST(ContourAlgorithms, OtherSimplifications)
{
    CVecCont a = MakeContour({{0, 0}, {1, 0.01}, {2, 0}, {3, 0}, {3, 3}});
    // The nearly straight vertices (1, 0.01) and (2, 0) go; the right angle at (3, 0) stays.
    a.SimplifyByAngle(5.0, nullptr);
    ExpectPoints(a, {{0, 0}, {3, 0}, {3, 3}});
    CVecCont b = MakeContour({{0, 0}, {1, 0}, {2, 0}, {2, 2}});
    // The collinear vertex (1, 0) goes; the corner stays.
    b.RemoveFlatVertices();
    ExpectPoints(b, {{0, 0}, {2, 0}, {2, 2}});
    CVecCont c = MakeContour({{0, 0}, {1, 0.1}, {2, 0}, {3, 0.1}, {4, 0}, {4, 4}});
    // The zigzag stays within 0.2 of y = 0, so its inner points go and only the run's ends and the
    // corner remain.
    c.SimplifyBySegments(0.2, nullptr);
    ExpectPoints(c, {{0, 0}, {4, 0}, {4, 4}});
    CVecCont d = MakeContour({{0, 0}, {1, 0.1}, {2, 0}, {3, 0.1}, {4, 0}, {4, 4}});
    // With a maximum segment length of 1.5, the 4-unit run cannot become one segment, so more than
    // three points remain.
    d.SimplifyBySegmentsMaxLength(0.2, 1.5);
    EXPECT_GT(d.GetSize(), 3);
    CVecCont e = MakeContour({{0, 0}, {1, 0.1}, {2, 0}, {3, 0.1}, {4, 0}, {4, 4}});
    C2DPointArr fixed{{2, 0}};
    // The fixed point (2, 0) splits the run and is kept.
    e.SimplifyBySegments(0.2, &fixed);
    ExpectPoints(e, {{0, 0}, {2, 0}, {4, 0}, {4, 4}});
}

TEST(ContourAlgorithms, JoinAtCommonEnd)
{
    // The other contour touches this one's end in either orientation, and its far point is
    // appended either way.
    const std::initializer_list<C2DPoint> others[] = {
        {{2, 0}, {3, 0}}, {{3, 0}, {2, 0}}, // meet at this contour's end
    };
    for (const auto& o : others)
    {
        CVecCont a = MakeContour({{0, 0}, {1, 0}, {2, 0}});
        a.JoinAtCommonEnd(MakeContour(o));
        ExpectPoints(a, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    }
    CVecCont b = MakeContour({{0, 0}, {1, 0}});
    // When the contours meet at this one's start, this contour is reversed so the shared point
    // becomes its end.
    b.JoinAtCommonEnd(MakeContour({{0, 0}, {-1, 0}}));
    ExpectPoints(b, {{1, 0}, {0, 0}, {-1, 0}});
    CVecCont c = MakeContour({{0, 0}, {1, 0}});
    // Without a common end, the other contour is simply appended.
    c.JoinAtCommonEnd(MakeContour({{5, 5}, {6, 6}}));
    ExpectPoints(c, {{0, 0}, {1, 0}, {5, 5}, {6, 6}});
}

TEST(ContourAlgorithms, SmoothAndFilletBezierLists)
{
    const CVecCont sq = MakeContour({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    C2DPointArr out;
    // The closed square's four segments give 3 * 4 + 1 = 13 entries. The last and first controls
    // lie on one line through the seam.
    sq.GetSmoothBezierPoints(out);
    ASSERT_EQ(out.GetSize(), 13);
    EXPECT_NEAR((out[11] - out[12]).Cross(out[1] - out[0]), 0.0, 1e-12); // smooth at the seam
    const CVecCont l = MakeContour({{0, 0}, {10, 0}, {10, 10}});
    // A fillet of radius 2 at the corner (10, 0) starts 2 before it on the first leg, at (8, 0),
    // and ends 2 after it on the second, at (10, 2). The list keeps the vertex, control, control,
    // vertex form.
    l.GetFilletBezierPoints(2.0, out);
    EXPECT_EQ((out.GetSize() - 1) % 3, 0);
    EXPECT_EQ(out.front(), C2DPoint(0, 0));
    EXPECT_EQ(out.back(), C2DPoint(10, 10));
    EXPECT_TRUE(std::find(out.begin(), out.end(), C2DPoint(8, 0)) != out.end());
    EXPECT_TRUE(std::find(out.begin(), out.end(), C2DPoint(10, 2)) != out.end());
}
