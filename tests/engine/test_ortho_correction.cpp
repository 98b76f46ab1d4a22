/*
 * Tests the corrections that make contours orthogonal: RestoreCorners puts back small diagonal
 * cuts between right-angled edges, SnapToAxes moves near-axis edges onto a single horizontal or
 * vertical line at their length-weighted mean, and SnapEndsToEdges moves free line ends onto a
 * nearby wall. OrthoCorrection runs the whole pass. Contour builds each input with width samples
 * and a fresh box, so the tests can check boxes after the correction.
 */
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "engine/OrthoCorrection.h"
#include "geometry/CVecCont.h"

namespace
{
using Points = std::vector<C2DPoint>;

// widthCount and widthSum are wall-thickness samples, which SnapEndsToEdges weighs when it picks a
// target. UpdateBox makes the stored box match the points before any correction runs.
CVecCont Contour(const Points& pts, int widthCount = 0, int widthSum = 0)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    c.widthCount = widthCount;
    c.widthSum = widthSum;
    c.UpdateBox();
    return c;
}

void ExpectPointsNear(const CVecCont& c, const Points& expected)
{
    // The size check is an ASSERT, so a wrong count stops the test before the loop indexes past
    // the end.
    ASSERT_EQ(c.Size(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(c[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(c[i].y, expected[i].y, 1e-9) << i;
    }
}
} // namespace

TEST(OrthoCorrection, CutCornerOfRectangleIsRestored)
{
    // The 1 by 1 diagonal cut from (30,19) to (29,20) goes away and the corner (30,20) takes its
    // place, so six points become five.
    std::list<CVecCont> list{Contour({{0, 0}, {30, 0}, {30, 19}, {29, 20}, {0, 20}, {0, 0}})};
    OrthoCorrection(list);
    ASSERT_EQ(list.size(), 1u);
    ExpectPointsNear(list.front(), {{0, 0}, {30, 0}, {30, 20}, {0, 20}, {0, 0}});
    EXPECT_EQ(list.front().box, C2DBox(0, 0, 30, 20));
}

TEST(OrthoCorrection, CutBetweenEdgesAt80DegreesStays)
{
    // The right side leans by 10 degrees, so its corner with the top is not a right angle.
    const Points pts = {{0, 0}, {30, 0}, {33.35, 19}, {32.35, 20}, {0, 20}, {0, 0}};
    std::list<CVecCont> list{Contour(pts)};
    RestoreCorners(list);
    EXPECT_EQ(list.front().Vector(), pts);
}

TEST(OrthoCorrection, NotchBetweenRestoredCornersKeepsItsShape)
{
    const Points pts = {{0, -30}, {0, -1},  {1, 0},   {20, 0},  {20, -2}, {22, -2},
                        {22, 0},  {40, 0},  {41, -1}, {41, -30}};
    std::list<CVecCont> list{Contour(pts)};
    RestoreCorners(list);
    // Each cut end stays and the right-angle corner is put between them, at (0,0) and (41,0). The
    // 2-deep notch between x 20 and 22 is left alone. SnapToAxes then drops the points that now
    // lie on a straight line, but the notch survives.
    ExpectPointsNear(list.front(), {{0, -30}, {0, -1}, {0, 0}, {1, 0}, {20, 0}, {20, -2}, {22, -2}, {22, 0}, {40, 0},
                                    {41, 0}, {41, -1}, {41, -30}});
    SnapToAxes(list);
    ExpectPointsNear(list.front(), {{0, -30}, {0, 0}, {20, 0}, {20, -2}, {22, -2}, {22, 0}, {41, 0}, {41, -30}});
}

TEST(OrthoCorrection, WavyHorizontalRunBecomesOneSegment)
{
    const Points pts = {{0, 30}, {0, 0}, {10, 0.4}, {20, -0.3}, {30, 0.2}, {40, 0}, {40.3, 30}};
    std::list<CVecCont> list{Contour(pts)};
    SnapToAxes(list);
    // Length-weighted mean of the wavy edges' midpoint heights.
    double weighted = 0.0, total = 0.0;
    for (int k = 1; k <= 4; ++k)
    {
        const double l = Distance(pts[k], pts[k + 1]);
        weighted += l * (pts[k].y + pts[k + 1].y) / 2.0;
        total += l;
    }
    const double y = weighted / total;
    // The right edge runs from x 40 to 40.3, so it moves to its mean x of 40.15.
    ExpectPointsNear(list.front(), {{0, 30}, {0, y}, {40.15, y}, {40.15, 30}});
    EXPECT_EQ(list.front().box, list.front().GetBox());
}

TEST(OrthoCorrection, SlopeLimitOfAxisEdges)
{
    struct Case
    {
        C2DPoint b;
        Points expected;
    };
    // A slope of 0.1 snaps to the mid line (y 0.5), while 0.11 is left alone, so the limit lies
    // between the two. A 45-degree edge never snaps.
    const Case cases[] = {
        {{10, 1.0}, {{0, 0.5}, {10, 0.5}}},   // dy / dx = 0.1: horizontal
        {{10, 1.1}, {{0, 0}, {10, 1.1}}},     // 0.11: left alone
        {{1.0, 10}, {{0.5, 0}, {0.5, 10}}},   // the same for vertical
        {{5, 5}, {{0, 0}, {5, 5}}},           // diagonal
    };
    for (const Case& k : cases)
    {
        std::list<CVecCont> list{Contour({{0, 0}, k.b})};
        SnapToAxes(list);
        ExpectPointsNear(list.front(), k.expected);
    }
}

TEST(OrthoCorrection, FreeEndsSnapOntoVerticalEdge)
{
    struct Case
    {
        const char* name;
        Points line;
        int wall;          // width sum of the wall over 2 samples
        C2DPoint expected; // the line's last point afterwards
    };
    // With a wall sum of 2 over 2 samples, ends 0.8 short of or past x 10 snap onto it. A sum of 1
    // is too thin, a gap of 1.5 is too far, and y 25 lies past the wall's end at 20. In every case
    // only the line's last point may move.
    const Case cases[] = {
        {"short by 0.8", {{0, 0}, {9.2, 0}}, 2, {10, 0}},
        {"past by 0.8", {{0, 5}, {10.8, 5}}, 2, {10, 5}},
        {"wall too thin", {{0, 0}, {9.2, 0}}, 1, {9.2, 0}},
        {"too far", {{0, 0}, {8.5, 0}}, 2, {8.5, 0}},
        {"beyond the wall's end", {{0, 25}, {9.2, 25}}, 2, {9.2, 25}},
    };
    for (const Case& k : cases)
    {
        std::list<CVecCont> list{Contour({{10, -20}, {10, 20}}, 2, k.wall), Contour(k.line)};
        SnapEndsToEdges(list);
        EXPECT_NEAR(list.back().back().x, k.expected.x, 1e-9) << k.name;
        EXPECT_NEAR(list.back().back().y, k.expected.y, 1e-9) << k.name;
        EXPECT_EQ(list.back().front(), k.line.front()) << k.name;
        EXPECT_EQ(list.front().Vector(), (Points{{10, -20}, {10, 20}})) << k.name;
    }
}

TEST(OrthoCorrection, FreeEndSnapsOntoHorizontalEdge)
{
    // An end 0.6 below the horizontal wall at y 10 moves up onto it and keeps its x.
    std::list<CVecCont> list{Contour({{-20, 10}, {20, 10}}), Contour({{3, 0}, {3, 9.4}})};
    SnapEndsToEdges(list);
    EXPECT_NEAR(list.back().back().x, 3.0, 1e-9);
    EXPECT_NEAR(list.back().back().y, 10.0, 1e-9);
}

TEST(OrthoCorrection, SharedNodesAndSplinesAreNeverSnapped)
{
    // Two lines meet at (9.2, 0): that node is not a free end.
    std::list<CVecCont> list{Contour({{10, -20}, {10, 20}}), Contour({{0, 0}, {9.2, 0}}),
                             Contour({{9.2, 0}, {9.2, -8}})};
    // (9.2, 0) is an end of two contours, so it is not free and stays where it is.
    SnapEndsToEdges(list);
    EXPECT_EQ(std::next(list.begin())->back(), C2DPoint(9.2, 0));

    // A spline wall is no target, and a spline is not straightened.
    CVecCont wall = Contour({{10, -20}, {10.5, 0}, {10, 20}});
    wall.spline = true;
    wall.ctrl = C2DPointArr{{10, -10}, {10.5, -5}, {10.5, 5}, {10, 10}};
    std::list<CVecCont> splines{wall, Contour({{0, 0}, {9.2, 0}})};
    // The spline wall keeps its points through the whole pass. Because a spline is no target, the
    // line's end stays at 9.2.
    OrthoCorrection(splines);
    EXPECT_EQ(splines.front().Vector(), wall.Vector());
    EXPECT_EQ(splines.back().back(), C2DPoint(9.2, 0));
}

TEST(OrthoCorrection, EmptyAndTinyContoursAreHarmless)
{
    // The inputs are an empty contour, one point, two equal points and four equal points. None is
    // removed, and the first two keep their sizes.
    std::list<CVecCont> list{CVecCont(), Contour({{1, 1}}), Contour({{0, 0}, {0, 0}}), Contour({{2, 2}, {2, 2}, {2, 2}, {2, 2}})};
    OrthoCorrection(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.front().Size(), 0);
    EXPECT_EQ(std::next(list.begin())->Size(), 1);
}

TEST(OrthoCorrection, ClosedFigureStaysClosed)
{
    // A wobbly rectangle: every side moves to its own mean and the closing point
    // becomes the corner of the last and the first side.
    std::list<CVecCont> list{Contour({{0, 0}, {30, 0.3}, {30.2, 20}, {0, 19.8}, {0, 0}})};
    // Each side moves to the mean of its two ends. The bottom (0 and 0.3) goes to y 0.15, the
    // right side to x 30.1 and the top to y 19.9.
    SnapToAxes(list);
    ExpectPointsNear(list.front(), {{0, 0.15}, {30.1, 0.15}, {30.1, 19.9}, {0, 19.9}, {0, 0.15}});
    EXPECT_TRUE(list.front().IsClosed());
}
