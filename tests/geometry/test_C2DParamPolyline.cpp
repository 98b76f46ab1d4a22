/*
 * Tests C2DParamPolyline, which parametrises a CVecCont contour by arc length. Lengths holds the
 * cumulative length at each vertex, while PointAt, SegmentOf, ParamOf and SubPolyline map between
 * a distance s and points on the contour. The fixture is an L of 3 along x then 4 along y, so its
 * vertices sit at s = 0, 3 and 7. Other tests cover one-point, null and repeated-vertex contours,
 * and random polylines checked against their own lengths.
 */
#include "geometry/C2DParamPolyline.h"
#include "geometry/CVecCont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
CVecCont MakeContour(std::initializer_list<C2DPoint> pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    return c;
}

// The size is checked with ASSERT so the loop never reads past got; a failing coordinate reports
// its index.
void ExpectPoints(const C2DPointArr& got, std::initializer_list<C2DPoint> expected)
{
    ASSERT_EQ(got.size(), expected.size());
    size_t i = 0;
    for (const C2DPoint& e : expected)
    {
        EXPECT_NEAR(got[i].x, e.x, 1e-12) << "point " << i;
        EXPECT_NEAR(got[i].y, e.y, 1e-12) << "point " << i;
        ++i;
    }
}
} // namespace

class ParamPolylineL : public ::testing::Test
{
protected:
    CVecCont contour = MakeContour({{0, 0}, {3, 0}, {3, 4}});
    // The polyline takes the contour's address and is declared after it, so the contour is built
    // first.
    C2DParamPolyline pl{&contour};
};

TEST_F(ParamPolylineL, Lengths)
{
    // Lengths are cumulative: 0, then 3, then 3 + 4 = 7.
    EXPECT_EQ(pl.LengthAt(0), 0.0);
    EXPECT_EQ(pl.LengthAt(1), 3.0);
    EXPECT_EQ(pl.LengthAt(2), 7.0);
    EXPECT_EQ(pl.TotalLength(), 7.0);
}

TEST_F(ParamPolylineL, PointAt)
{
    // s is clamped: -1 gives the start, and 9 or 7 give the end; s = 5 lies 2 into the second
    // segment, at (3, 2).
    struct Case
    {
        double s;
        C2DPoint p;
    } cases[] = {{5, {3, 2}}, {3, {3, 0}}, {-1, {0, 0}}, {9, {3, 4}}, {1.5, {1.5, 0}}, {7, {3, 4}}};
    for (const Case& c : cases)
    {
        const C2DPoint p = pl.PointAt(c.s);
        EXPECT_NEAR(p.x, c.p.x, 1e-12) << c.s;
        EXPECT_NEAR(p.y, c.p.y, 1e-12) << c.s;
    }
}

TEST_F(ParamPolylineL, SegmentOf)
{
    // A vertex belongs to the segment that starts there, so s = 3 gives 1. The last vertex at s =
    // 7 gives index 2, and anything outside 0..7 gives -1.
    EXPECT_EQ(pl.SegmentOf(3), 1);
    EXPECT_EQ(pl.SegmentOf(2.9), 0);
    EXPECT_EQ(pl.SegmentOf(7), 2);
    EXPECT_EQ(pl.SegmentOf(8), -1);
    EXPECT_EQ(pl.SegmentOf(-0.1), -1);
}

TEST_F(ParamPolylineL, ParamOf)
{
    double s = -1;
    // (3, 1) lies 1 up the second segment, so s = 3 + 1 = 4; (1, 1) is off the contour and returns
    // false.
    EXPECT_TRUE(pl.ParamOf(C2DPoint(3, 1), s));
    EXPECT_DOUBLE_EQ(s, 4.0);
    EXPECT_FALSE(pl.ParamOf(C2DPoint(1, 1), s));
}

TEST_F(ParamPolylineL, SubPolyline)
{
    C2DPointArr out;
    // From s = 1 to 5 the result is the point at 1, the corner vertex at 3 and the point at 5.
    pl.SubPolyline(1, 5, out);
    ExpectPoints(out, {{1, 0}, {3, 0}, {3, 2}});
    pl.SubPolyline(5, 1, out);
    EXPECT_TRUE(out.empty());
    // Ends are clamped to 0..7, so -2 starts at the first vertex and 100 stops at the last.
    pl.SubPolyline(-2, 2, out);
    ExpectPoints(out, {{0, 0}, {2, 0}});
    // Ends 4 and 6 both fall on the vertical segment, 1 and 3 up from (3, 0).
    pl.SubPolyline(4, 6, out); // inside one segment: exactly two points
    ExpectPoints(out, {{3, 1}, {3, 3}});
    pl.SubPolyline(2, 100, out);
    ExpectPoints(out, {{2, 0}, {3, 0}, {3, 4}});
}

TEST_F(ParamPolylineL, SubPolylineOutsideTheRangeIsEmpty)
{
    C2DPointArr out;
    // A stale point is pushed first, so each empty result also shows that the call clears the
    // output.
    out.push_back(C2DPoint(9, 9));
    pl.SubPolyline(8, 12, out); // wholly beyond the end
    EXPECT_TRUE(out.empty());
    pl.SubPolyline(-5, -2, out); // wholly before the start
    EXPECT_TRUE(out.empty());
    // A range that only touches s = 7 has zero length and gives no points.
    pl.SubPolyline(7, 12, out); // touches the end only
    EXPECT_TRUE(out.empty());
    pl.SubPolyline(std::nan(""), 3, out);
    EXPECT_TRUE(out.empty());
}

TEST(C2DParamPolyline, DegenerateInputs)
{
    // A single point has total length 0 and one cumulative entry, and every s maps to it; a
    // sub-range still yields nothing.
    const CVecCont one = MakeContour({{2, 5}});
    C2DParamPolyline p(&one);
    EXPECT_EQ(p.TotalLength(), 0.0);
    ASSERT_EQ(p.Lengths().size(), 1u);
    EXPECT_EQ(p.LengthAt(0), 0.0);
    for (double s : {-1.0, 0.0, 3.0})
        EXPECT_EQ(p.PointAt(s), C2DPoint(2, 5));
    C2DPointArr out;
    p.SubPolyline(0, 1, out);
    EXPECT_TRUE(out.empty());

    // A null contour gives the origin from PointAt, an empty Lengths and an empty sub-polyline.
    C2DParamPolyline none(nullptr);
    EXPECT_EQ(none.PointAt(1), C2DPoint(0, 0));
    EXPECT_TRUE(none.Lengths().empty());
    none.SubPolyline(0, 1, out);
    EXPECT_TRUE(out.empty());

    // A zero-length segment inside the range is passed over without dividing by zero.
    const CVecCont rep = MakeContour({{0, 0}, {2, 0}, {2, 0}, {2, 2}});
    // Vertices 1 and 2 coincide, both at s = 2, so 2..3 starts at (2, 0) and ends 1 up the last
    // segment.
    C2DParamPolyline r(&rep);
    r.SubPolyline(2, 3, out);
    ASSERT_GE(out.GetSize(), 2);
    EXPECT_EQ(out.front(), C2DPoint(2, 0));
    EXPECT_EQ(out.back(), C2DPoint(2, 1));
    for (const C2DPoint& q : out)
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(C2DParamPolyline, ArcLengthProperties)
{
    // Random polylines: the point at s lies at distance s along the polyline, the piece
    // between a and b has length b - a and starts and ends at PointAt(a), PointAt(b).
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> coord(-50, 50);
    // n cycles through 2 to 10 vertices, and the fixed seed makes failures repeat.
    for (int trial = 0; trial < 30; ++trial)
    {
        CVecCont c;
        const int n = 2 + trial % 9;
        for (int i = 0; i < n; ++i)
            c.push_back(C2DPoint(coord(rng), coord(rng)));
        C2DParamPolyline p(&c);
        const double total = p.TotalLength();
        // TotalLength must agree with the contour's own GetLength.
        EXPECT_NEAR(total, c.GetLength(), 1e-9);
        std::uniform_real_distribution<double> along(0, total);
        for (int k = 0; k < 20; ++k)
        {
            double a = along(rng), b = along(rng);
            // The ends are ordered because a reversed range yields an empty piece.
            if (a > b)
                std::swap(a, b);
            C2DPointArr piece;
            p.SubPolyline(a, b, piece);
            ASSERT_GE(piece.GetSize(), 2);
            EXPECT_NEAR(piece.GetLength(), b - a, 1e-9);
            const C2DPoint pa = p.PointAt(a), pb = p.PointAt(b);
            EXPECT_NEAR(abs(piece.front() - pa), 0.0, 1e-9);
            EXPECT_NEAR(abs(piece.back() - pb), 0.0, 1e-9);
            // The point at a lies on segment SegmentOf(a), at the right distance from its start.
            const int seg = p.SegmentOf(a);
            ASSERT_GE(seg, 0);
            // LengthAt(seg) reaches the segment's start vertex, and pa's offset from c[seg]
            // supplies the rest, which must sum to a.
            EXPECT_NEAR(p.LengthAt(seg) + abs(pa - c[seg]), a, 1e-9);
        }
    }
}
