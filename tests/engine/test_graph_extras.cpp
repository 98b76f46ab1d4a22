// Graph operations offered besides the routes: building from a vector of contours
// and with a tolerance, junction placement at line crossings, rib queries, the plain
// gap closing and the facing test of two free ends.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "engine/CContGraf.h"
#include "geometry/CVecCont.h"
#include "tests/engine/GraphTestSupport.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

CVecCont Line(std::vector<C2DPoint> pts, int width = 1)
{
    CVecCont c;
    c.Vector() = std::move(pts);
    c.widthCount = 1;
    c.widthSum = width;
    return c;
}

CTopData* TopAt(CContGraf& g, C2DPoint p)
{
    for (CTopData& t : g.Tops())
        if (t.alive && C2DPoint(t.x, t.y) == p)
            return &t;
    return nullptr;
}

int TopsWithRibs(const CContGraf& g, int n)
{
    int count = 0;
    for (const CTopData& t : g.Tops())
        count += t.alive && t.RibCount() == n;
    return count;
}
} // namespace

TEST(GraphExtras, BuildFromAVectorOfContours)
{
    // A path of two lines, a separate line and an empty contour.
    std::vector<CVecCont> v = {Line({{0, 0}, {10, 0}}), Line({{10, 0}, {20, 5}}), Line({{0, 9}, {5, 9}}), CVecCont()};
    CContGraf g;
    g.BuildFromContourVector(v);
    ExpectConsistent(g);
    EXPECT_EQ(g.Ribs().size(), 3u);
    EXPECT_EQ(TopsWithRibs(g, 2), 1);
    EXPECT_EQ(TopsWithRibs(g, 1), 4);
    EXPECT_EQ(g.Ribs().front().contour, &v[0]);
    g.JoinThroughTops();
    EXPECT_EQ(v[0].Vector(), (std::vector<C2DPoint>{{0, 0}, {10, 0}, {20, 5}}));
}

TEST(GraphExtras, BuildWithAToleranceMeetsAtTheMean)
{
    // Three ends near (10, 0) within 0.5 of the first in x order; a fourth 2 away.
    std::list<CVecCont> list = {Line({{0, 0}, {10.2, 0.3}}), Line({{9.8, -0.2}, {20, 0}}),
                                Line({{10.1, 0.2}, {10, 10}}), Line({{12, 0}, {12, -10}})};
    CContGraf g;
    g.BuildFromContoursWithTolerance(list, 0.5);
    ExpectConsistent(g);
    EXPECT_EQ(TopsWithRibs(g, 3), 1);
    const CTopData* junction = nullptr;
    for (const CTopData& t : g.Tops())
        if (t.RibCount() == 3)
            junction = &t;
    ASSERT_TRUE(junction);
    EXPECT_NEAR(junction->x, (10.2 + 9.8 + 10.1) / 3, 1e-12);
    EXPECT_NEAR(junction->y, (0.3 - 0.2 + 0.2) / 3, 1e-12);
    // Every rib end sits on its top.
    for (const CRibData& r : g.Ribs())
    {
        EXPECT_EQ(r.contour->front(), C2DPoint(r.startTop->x, r.startTop->y));
        EXPECT_EQ(r.contour->back(), C2DPoint(r.endTop->x, r.endTop->y));
    }
    // With no tolerance only equal ends meet: the three moved ends, and no others.
    CContGraf exact;
    exact.BuildFromContoursWithTolerance(list, 0.0);
    EXPECT_EQ(TopsWithRibs(exact, 3), 1);
    EXPECT_EQ(TopsWithRibs(exact, 1), 5);
    list.front().back() = C2DPoint(10.2, 0.3);
    exact.BuildFromContoursWithTolerance(list, 0.0);
    EXPECT_EQ(TopsWithRibs(exact, 2), 1);
    EXPECT_EQ(TopsWithRibs(exact, 1), 6);
}

TEST(GraphExtras, JunctionMovesToTheCrossingOfItsLines)
{
    // Three lines that would meet at (10, 10), trimmed back so that their ends lie
    // around it; the top starts at the mean of the ends.
    std::list<CVecCont> list = {Line({{0, 10}, {7, 10}}), Line({{20, 10}, {13, 10}}), Line({{10, 0}, {10, 6}})};
    for (double spacing : {0.0, 3.0, 8.0})
    {
        std::list<CVecCont> copy = list;
        CContGraf g;
        g.BuildFromContours(copy);
        CTopData& top = g.NewTop(10, 8.7);
        for (CRibData& r : g.Ribs())
            g.Reattach(r, nullptr, &top);
        ASSERT_EQ(top.RibCount(), 3);
        const bool moved = g.PlaceJunctionAtCrossings(top, spacing);
        // The ends lie 4 (two of them) and 6 apart: a spacing of 8 refuses.
        EXPECT_EQ(moved, spacing < 8.0) << spacing;
        if (!moved)
        {
            EXPECT_EQ(C2DPoint(top.x, top.y), C2DPoint(10, 8.7));
            continue;
        }
        // Crossings: (10, 10) twice and the two horizontal lines (parallel) none.
        EXPECT_NEAR(top.x, 10.0, 1e-12);
        EXPECT_NEAR(top.y, 10.0, 1e-12);
        for (const CVecCont& c : copy)
            EXPECT_EQ(c.back(), C2DPoint(10, 10));
    }
}

TEST(GraphExtras, DirectionQueriesAndRibFilters)
{
    // A T: a bar of two ribs and a stem, plus a short spur off the stem's far end.
    std::list<CVecCont> list = {Line({{0, 0}, {10, 0}}, 2), Line({{10, 0}, {20, 0}}, 2), Line({{10, 0}, {10, 12}}, 2),
                                Line({{10, 12}, {11, 13}}, 2), Line({{10, 12}, {10, 30}}, 2)};
    CContGraf g;
    g.BuildFromContours(list);
    CRibData* left = nullptr;
    CRibData* right = nullptr;
    CRibData* stem = nullptr;
    for (CRibData& r : g.Ribs())
    {
        if (r.contour->front() == C2DPoint(0, 0))
            left = &r;
        else if (r.contour->back() == C2DPoint(20, 0))
            right = &r;
        else if (r.contour->back() == C2DPoint(10, 12))
            stem = &r;
    }
    ASSERT_TRUE(left && right && stem);
    EXPECT_NEAR(g.RibAzimuthAtEnd(*left, 1), kPi, 1e-12);    // from (10, 0) back along the bar
    EXPECT_NEAR(g.RibAzimuthAtEnd(*left, 0), 0.0, 1e-12);
    EXPECT_NEAR(g.RibAzimuthAtEnd(*stem, 0), kPi / 2, 1e-12);
    const CTopData& joint = *left->endTop;
    EXPECT_NEAR(g.SquaredAzimuthDifference(*left, *right, joint), kPi * kPi, 1e-9);
    EXPECT_NEAR(g.SquaredAzimuthDifference(*left, *stem, joint), kPi * kPi / 4, 1e-9);

    // Histogram in 45-degree bins: 20 along x (bin 0), 12 + 18 along y (bin 2), the
    // spur's 1.41 at 45 degrees (bin 1).
    const std::vector<double> bins = g.DirectionHistogram(kPi / 4);
    ASSERT_EQ(bins.size(), 4u);
    EXPECT_NEAR(bins[0], 20.0, 1e-9);
    EXPECT_NEAR(bins[1], std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(bins[2], 30.0, 1e-9);
    EXPECT_NEAR(bins[3], 0.0, 1e-9);
    EXPECT_TRUE(g.DirectionHistogram(0.0).empty());

    // The stem between two three-way tops is no bridge: the bar ribs are not three
    // times as long; the spur (1.41 long, width 2) is a dead end within factor 1.
    EXPECT_FALSE(g.IsStrictBridge(*stem, 100.0));
    EXPECT_EQ(g.RemoveShortDeadEnds(0.5), 0);
    EXPECT_EQ(g.RemoveShortDeadEnds(1.0), 1);
    ExpectConsistent(g);
}

TEST(GraphExtras, StrictBridgeNeedsLongNeighbours)
{
    // Two three-way tops 2 apart, each with two ribs 10 long: a bridge up to a limit of
    // 2, and no longer one when the neighbours are shorter than three times the rib.
    std::list<CVecCont> list = {Line({{0, 0}, {2, 0}}),    Line({{0, 0}, {-7, 7}}), Line({{0, 0}, {-7, -7}}),
                                Line({{2, 0}, {9, 7}}),    Line({{2, 0}, {9, -7}})};
    CContGraf g;
    g.BuildFromContours(list);
    CRibData& bridge = g.Ribs().front();
    EXPECT_TRUE(g.IsStrictBridge(bridge, 2.0));
    EXPECT_FALSE(g.IsStrictBridge(bridge, 1.9));
    list.back().Vector() = {{2, 0}, {2.5, -5}};
    EXPECT_FALSE(g.IsStrictBridge(bridge, 2.0));
}

TEST(GraphExtras, FreeEndsReachTheLineTheyStopShortOf)
{
    // A bar 2 wide along y = 0; a stem stopping 1.5 short of it, one stopping 5 short,
    // and a slanted one whose line meets the bar 1.8 from its end.
    std::list<CVecCont> list = {Line({{0, 0}, {40, 0}}, 2), Line({{20, 20}, {20, 1.5}}),
                                Line({{30, 20}, {30, 5}}), Line({{5, 11}, {10, 1}})};
    CContGraf g;
    g.BuildFromContours(list);
    EXPECT_EQ(g.ExtendFreeEndsToContours(), 2);
    auto it = list.begin();
    ++it;
    EXPECT_EQ(it->back(), C2DPoint(20, 0));
    ++it;
    EXPECT_EQ(it->back(), C2DPoint(30, 5));
    ++it;
    EXPECT_NEAR(it->back().x, 10.5, 1e-12);
    EXPECT_NEAR(it->back().y, 0.0, 1e-12);
    // The bar's own ends have no contour ahead of them within reach.
    EXPECT_EQ(list.front().front(), C2DPoint(0, 0));
    EXPECT_EQ(list.front().back(), C2DPoint(40, 0));
    ExpectConsistent(g);
}

TEST(GraphExtras, PlainGapClosingJoinsFacingEndsWithinTheLimit)
{
    // Two collinear lines facing each other; no width test, so a line four times as
    // thick as the other still meets it.
    struct Case
    {
        double gap;
        int width;
        int joins;
    };
    for (const Case c : {Case{5, 1, 1}, Case{5, 4, 1}, Case{10, 1, 1}, Case{12, 1, 0}})
    {
        std::vector<CVecCont> v = {Line({{0, 0}, {20, 0}}), Line({{20 + c.gap, 0}, {40 + c.gap, 0}}, c.width)};
        CContGraf g;
        g.BuildFromContourVector(v);
        EXPECT_EQ(g.CloseGapsSimple(10.0, 30.0), c.joins) << c.gap;
        ExpectConsistent(g);
        EXPECT_EQ(g.Ribs().size(), 2u - static_cast<size_t>(c.joins)) << c.gap;
        if (c.joins == 1)
        {
            EXPECT_EQ(v[0].Vector(), (std::vector<C2DPoint>{{0, 0}, {20, 0}, {20 + c.gap, 0}, {40 + c.gap, 0}}));
        }
    }
    for (const C2DPoint limits : {C2DPoint(0, 30), C2DPoint(-1, 30), C2DPoint(10, 0), C2DPoint(10, -5),
                                  C2DPoint(std::nan(""), 30), C2DPoint(10, std::nan(""))})
    {
        std::vector<CVecCont> v = {Line({{0, 0}, {20, 0}}), Line({{25, 0}, {45, 0}})};
        CContGraf g;
        g.BuildFromContourVector(v);
        EXPECT_EQ(g.CloseGapsSimple(limits.x, limits.y), 0) << limits.x << " " << limits.y;
        EXPECT_EQ(g.Ribs().size(), 2u);
    }
}

TEST(GraphExtras, PlainGapClosingNeedsBothEndsWithinTheAngle)
{
    // The second line leaves its end downward, across the gap: cosine 0 at that end.
    for (double angle : {30.0, 60.0, 89.0})
    {
        std::vector<CVecCont> v = {Line({{0, 0}, {20, 0}}), Line({{24, 20}, {24, 0}})};
        CContGraf g;
        g.BuildFromContourVector(v);
        EXPECT_EQ(g.CloseGapsSimple(10.0, angle), 0) << angle;
    }
    // Aimed 20 degrees off the gap line at both ends: joined at 30 degrees, not at 15.
    const double a = 20.0 * kPi / 180.0;
    const C2DPoint u(std::cos(a), std::sin(a));
    for (const C2DPoint angles : {C2DPoint(30, 1), C2DPoint(15, 0)})
    {
        std::vector<CVecCont> v = {Line({C2DPoint(0, 0) - u * 20.0, {0, 0}}),
                                   Line({{6, 0}, C2DPoint(6, 0) + C2DPoint(u.x, -u.y) * 20.0})};
        CContGraf g;
        g.BuildFromContourVector(v);
        EXPECT_EQ(g.CloseGapsSimple(10.0, angles.x), static_cast<int>(angles.y)) << angles.x;
    }
}

TEST(GraphExtras, PlainGapClosingJoinsNearestMutualPartners)
{
    // p ends at (0, 0) heading +x; r starts 4 ahead heading back at it; q comes down at
    // p from (3, 4), 5 away, outside r's reach. q's partner is p, but p's is the nearer
    // r, so only p and r meet and q, though earlier in the top list, stays free.
    std::vector<CVecCont> v = {Line({{-20, 0}, {0, 0}}), Line({{15, 20}, {3, 4}}), Line({{4, 0}, {24, 0}})};
    CContGraf g;
    g.BuildFromContourVector(v);
    double cosQ = 0.0, cosP = 0.0;
    ASSERT_TRUE(g.GapCosines(*TopAt(g, {3, 4}), *TopAt(g, {0, 0}), cosQ, cosP));
    EXPECT_NEAR(cosQ, 1.0, 1e-12);
    EXPECT_NEAR(cosP, 0.6, 1e-12);
    EXPECT_EQ(g.CloseGapsSimple(10.0, 60.0), 1);
    ExpectConsistent(g);
    EXPECT_EQ(v[0].Vector(), (std::vector<C2DPoint>{{-20, 0}, {0, 0}, {4, 0}, {24, 0}}));
    EXPECT_EQ(v[1].Vector(), (std::vector<C2DPoint>{{15, 20}, {3, 4}}));
    ASSERT_NE(TopAt(g, {3, 4}), nullptr);
    EXPECT_EQ(TopAt(g, {3, 4})->RibCount(), 1);
    EXPECT_EQ(TopsWithRibs(g, 1), 4);
}

TEST(GraphExtras, PlainGapClosingLeavesAChainOfPartnersAtItsMutualPair)
{
    // r and s face each other 3 apart. p, up to the right, aims at r 6.1 away; q, up
    // to the left, aims at p 7 away and lies outside r's and s's cones. Partners run
    // q -> p -> r <-> s: only r and s meet, and p and q, although they face each other
    // and are still free once r is taken, stay apart.
    const C2DPoint p(6, 1), q(6 - 7 * std::cos(15 * kPi / 180), 1 + 7 * std::sin(15 * kPi / 180));
    const C2DPoint pOut = (p - C2DPoint(0, 0)).Normalized(), qOut = (q - p).Normalized();
    std::vector<CVecCont> v = {Line({{-20, 0}, {0, 0}}), Line({{3, 0}, {23, 0}}), Line({p + pOut * 20.0, p}),
                               Line({q + qOut * 20.0, q})};
    CContGraf g;
    g.BuildFromContourVector(v);
    EXPECT_EQ(g.CloseGapsSimple(10.0, 30.0), 1);
    ExpectConsistent(g);
    EXPECT_EQ(v[0].Vector(), (std::vector<C2DPoint>{{-20, 0}, {0, 0}, {3, 0}, {23, 0}}));
    EXPECT_EQ(v[2].Size(), 2);
    EXPECT_EQ(v[3].Size(), 2);
    EXPECT_EQ(TopsWithRibs(g, 1), 6);
}

TEST(GraphExtras, PlainGapClosingClosesAnOpenRibIntoALoop)
{
    // A C whose two ends face each other 8 apart.
    std::vector<CVecCont> v = {Line({{6, 0}, {30, 0}, {30, 30}, {-30, 30}, {-30, 0}, {-2, 0}})};
    CContGraf g;
    g.BuildFromContourVector(v);
    EXPECT_EQ(g.CloseGapsSimple(10.0, 30.0), 1);
    ExpectConsistent(g);
    ASSERT_EQ(g.Ribs().size(), 1u);
    EXPECT_TRUE(g.Ribs().front().IsClosedLoop());
    EXPECT_TRUE(v[0].closed);
    EXPECT_EQ(v[0].front(), v[0].back());
    EXPECT_EQ(g.CountTops(-1), 1);
    EXPECT_EQ(g.CloseGapsSimple(10.0, 30.0), 0);
}

TEST(GraphExtras, FreeEndsMeetWhenTheyFaceEachOther)
{
    // The second line's end at `end`, its rib leaving through it in direction `out`.
    struct Case
    {
        const char* name;
        C2DPoint end;
        C2DPoint out;
        double distance;
        bool meet;
    };
    const Case cases[] = {
        {"collinear, facing", {5, 0}, {-1, 0}, 10.0, true},
        {"collinear, gap equal to the distance", {5, 0}, {-1, 0}, 5.0, true},
        {"slightly askew, facing", {5, 1}, {-1, 0}, 10.0, true},
        {"farther than the distance", {12, 0}, {-1, 0}, 10.0, false},
        {"parallel, side by side", {0, 3}, {1, 0}, 10.0, false},
        {"facing away", {5, 0}, {1, 0}, 10.0, false},
        {"askew, within reach of the gap", {3, 4}, {-1, 0}, 7.0, true},
        {"askew, passing beside the gap", {3, 4}, {-1, 0}, 5.0, false},
        {"zero gap", {0, 0}, {-1, 0}, 10.0, false},
        {"distance not a number", {5, 0}, {-1, 0}, std::nan(""), false},
    };
    for (const Case& c : cases)
    {
        std::vector<CVecCont> v = {Line({{-20, 0}, {0, 0}}), Line({c.end - c.out * 20.0, c.end})};
        CContGraf g;
        g.BuildFromContourVector(v);
        const CTopData* t = nullptr;
        const CTopData* b = nullptr;
        for (const CTopData& top : g.Tops())
        {
            if (top.ribs[0] == &g.Ribs().front() && top.ends[0] == 1)
                t = &top;
            if (top.ribs[top.RibCount() - 1] == &g.Ribs().back() && top.ends[top.RibCount() - 1] == 1)
                b = &top;
        }
        ASSERT_TRUE(t && b) << c.name;
        EXPECT_EQ(g.FreeEndsMeet(*t, *b, c.distance), c.meet) << c.name;
        EXPECT_EQ(g.FreeEndsMeet(*b, *t, c.distance), c.meet) << c.name;
    }
}

TEST(GraphExtras, FreeEndsMeetOnlyBetweenFreeEnds)
{
    // Two lines joined at (0, 0) facing a third 5 away: the joint is no free end.
    std::vector<CVecCont> v = {Line({{-20, 0}, {0, 0}}), Line({{0, 0}, {0, -20}}), Line({{5, 0}, {25, 0}}),
                               Line({{0, 40}, {0, 40}})};
    CContGraf g;
    g.BuildFromContourVector(v);
    const CTopData* joint = TopAt(g, {0, 0});
    const CTopData* facing = TopAt(g, {5, 0});
    const CTopData* still = TopAt(g, {0, 40});
    ASSERT_TRUE(joint && facing && still);
    ASSERT_EQ(joint->RibCount(), 2);
    EXPECT_FALSE(g.FreeEndsMeet(*joint, *facing, 10.0));
    EXPECT_FALSE(g.FreeEndsMeet(*facing, *joint, 10.0));
    // A rib of two equal points has no direction to face anything with.
    EXPECT_FALSE(g.FreeEndsMeet(*still, *facing, 100.0));
}
