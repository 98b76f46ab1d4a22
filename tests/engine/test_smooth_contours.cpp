#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

#include "engine/CVecOptions.h"
#include "engine/CContGraf.h"
#include "engine/CProgress.h"
#include "engine/CVecEngine.h"
#include "engine/SmoothContours.h"
#include "geometry/CVecCont.h"

namespace
{
CVecCont Contour(std::initializer_list<C2DPoint> pts, int widthCount = 0, int widthSum = 0)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    c.widthCount = widthCount;
    c.widthSum = widthSum;
    return c;
}

CVecOptions Options(bool smooth, bool bezier, double tolerance)
{
    CVecOptions o;
    o.IsSmooth = smooth;
    o.IsBezier = bezier;
    o.SmoothTolerance = tolerance;
    return o;
}

// A bump of height d at x = 5 on a straight line: it stays exactly when d > t.
bool BumpSurvives(double d, double tolerance, int widthCount, int widthSum)
{
    std::list<CVecCont> list{Contour({{0, 0}, {5, d}, {10, 0}, {20, 0}}, widthCount, widthSum)};
    SmoothContourList(list, C2DPointArr(), Options(true, false, tolerance), nullptr);
    return list.front().Size() == 3;
}

std::list<CVecCont> ManyCurves()
{
    std::list<CVecCont> list;
    for (int k = 0; k < 300; ++k)
    {
        CVecCont c;
        const int n = 5 + (k * 37) % 200;
        for (int i = 0; i < n; ++i)
            c.push_back(C2DPoint(i, 10.0 * std::sin(i * (0.02 + 0.001 * (k % 17))) + 0.3 * ((i * k) % 3)));
        c.widthCount = k % 4;
        c.widthSum = 3 * (k % 5);
        list.push_back(c);
        if (k % 50 == 0)
            list.push_back(CVecCont());
    }
    return list;
}

void ExpectSameContours(const std::list<CVecCont>& a, const std::list<CVecCont>& b)
{
    ASSERT_EQ(a.size(), b.size());
    auto ib = b.begin();
    for (const CVecCont& c : a)
    {
        EXPECT_EQ(c.Vector(), ib->Vector());
        EXPECT_EQ(c.ctrl.Vector(), ib->ctrl.Vector());
        EXPECT_EQ(c.spline, ib->spline);
        ++ib;
    }
}
} // namespace

TEST(SmoothContours, ToleranceFromWidthAndOptions)
{
    // t = tolerance / 2 whatever the stroke's width: the graph stage has simplified with
    // the full tolerance already, and the two together must keep the line within it.
    // (Half the width on top would let the line of a wide stroke run along its edge.)
    struct Case
    {
        double tolerance;
        int widthCount, widthSum;
        double t;
    };
    const Case cases[] = {
        {1.2, 0, 0, 0.6},   // no width samples: width 1
        {0.8, 0, 0, 0.4},   //
        {1.2, 2, 6, 0.6},   // a 3-pixel stroke: half the tolerance, not half the width
        {1.2, 2, 12, 0.6},  // width 6
        {1.0, 1, 10, 0.5},  // width 10
        {1.0, 1, 24, 0.5},  // width 24
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.t);
        EXPECT_FALSE(BumpSurvives(k.t - 0.01, k.tolerance, k.widthCount, k.widthSum));
        EXPECT_TRUE(BumpSurvives(k.t + 0.01, k.tolerance, k.widthCount, k.widthSum));
    }
}

TEST(SmoothContours, SplinesStayWithinHalfTheTolerance)
{
    // A wave whose bumps (0.9 high) a curve may smooth away at the full tolerance but
    // not at half of it: the ribs come simplified with the full tolerance already.
    CVecCont wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back(C2DPoint(2.0 * i, (i % 4 == 1 ? 0.9 : 0.0) + 0.05 * i));
    std::list<CVecCont> list{wave};
    SmoothContourList(list, C2DPointArr(), Options(true, true, 1.2), nullptr);
    ASSERT_EQ(list.size(), 1u);
    const CVecCont& c = list.front();
    ASSERT_TRUE(c.spline);
    std::vector<C2DPoint> curve;
    for (int k = 0; k + 1 < c.Size(); ++k)
        for (int j = 0; j <= 64; ++j)
        {
            const double t = j / 64.0, u = 1.0 - t;
            const C2DPoint &a = c[k], &b = c[k + 1], &p = c.Ctrl()[2 * k], &q = c.Ctrl()[2 * k + 1];
            curve.emplace_back(u * u * u * a.x + 3 * u * u * t * p.x + 3 * u * t * t * q.x + t * t * t * b.x,
                               u * u * u * a.y + 3 * u * u * t * p.y + 3 * u * t * t * q.y + t * t * t * b.y);
        }
    for (const C2DPoint& v : wave.Vector())
    {
        double best = 1e100;
        for (const C2DPoint& p : curve)
            best = std::min(best, std::hypot(p.x - v.x, p.y - v.y));
        EXPECT_LE(best, 0.6 + 0.05) << v.x << "," << v.y;
    }
}

TEST(SmoothContours, OnlyBothFlagsGiveSplines)
{
    struct Case
    {
        bool smooth, bezier, spline;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& k : cases)
    {
        std::list<CVecCont> list{Contour({{0, 0}, {5, 0.2}, {10, 0}, {20, 3}, {30, 0}})};
        SmoothContourList(list, C2DPointArr(), Options(k.smooth, k.bezier, 1.2), nullptr);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front().spline, k.spline) << k.smooth << k.bezier;
        // Simplified either way: the small bump is gone.
        if (!k.spline)
        {
            EXPECT_EQ(list.front().Size(), 4);
            EXPECT_EQ(list.front().box, list.front().GetBox());
        }
    }
}

TEST(SmoothContours, EmptyContoursAreRemovedOthersStay)
{
    std::list<CVecCont> list{CVecCont(), Contour({{1, 1}}), CVecCont(), Contour({{0, 0}, {3, 4}}), CVecCont()};
    list.front().id = 7;
    SmoothContourList(list, C2DPointArr(), Options(true, true, 1.0), nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().Size(), 1);
    EXPECT_EQ(list.back().Size(), 2);
}

TEST(SmoothContours, VertexOnGraphNodeSurvives)
{
    // Two contours meet at (5, 0.1): the graph's top there must stay a vertex of both.
    std::list<CVecCont> list{Contour({{0, 0}, {2, 0}, {5, 0.1}}), Contour({{5, 0.1}, {7, 0}, {10, 0}})};
    CContGraf graph;
    graph.BuildFromContours(list);
    std::list<CVecCont> joined{Contour({{0, 0}, {2, 0}, {5, 0.1}, {7, 0}, {10, 0}})};
    const C2DPointArr nodes = CollectFixedNodes(graph);
    ASSERT_EQ(nodes.Size(), 3);
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
    SmoothContourList(joined, nodes, Options(true, false, 10.0), nullptr);
    EXPECT_EQ(joined.front().Vector(), (std::vector<C2DPoint>{{0, 0}, {5, 0.1}, {10, 0}}));
}

TEST(SmoothContours, EngineStageReadsOptionsAndStopFlag)
{
    CVecEngine engine;
    engine.m_options = Options(true, false, 1.2);
    engine.m_contours = {Contour({{0, 0}, {5, 0.2}, {10, 0}, {20, 0}}), CVecCont()};
    CContGraf graph; // empty: no fixed nodes
    engine.Progress().SetStop(true);
    SmoothContours(engine, graph);
    // Stopped: nothing is simplified, but empty contours still go.
    ASSERT_EQ(engine.m_contours.size(), 1u);
    EXPECT_EQ(engine.m_contours.front().Size(), 4);
    engine.Progress().SetStop(false);
    SmoothContours(engine, graph);
    EXPECT_EQ(engine.m_contours.front().Size(), 2);
}

TEST(SmoothContours, SameResultForAnyThreadCount)
{
    for (bool bezier : {false, true})
    {
        const CVecOptions o = Options(true, bezier, 1.0);
        std::list<CVecCont> one = ManyCurves();
        std::list<CVecCont> four = ManyCurves();
        const int saved = omp_get_max_threads();
        omp_set_num_threads(1);
        SmoothContourList(one, C2DPointArr(), o, nullptr);
        omp_set_num_threads(4);
        SmoothContourList(four, C2DPointArr(), o, nullptr);
        omp_set_num_threads(saved);
        ExpectSameContours(one, four);
        EXPECT_EQ(one.size(), 300u);
    }
}

TEST(SmoothContours, FixedNodesIgnoreRibsWithoutContourAndOddPositions)
{
    CContGraf graph;
    CRibData& rib = graph.NewRib(); // no contour
    CTopData& a = graph.NewTop(5.0, 1.0);
    CTopData& b = graph.NewTop(std::nan(""), 2.0);
    graph.NewTop(-3.0, 4.0);
    graph.AttachEnd(rib, 0, a);
    graph.AttachEnd(rib, 1, b);
    const C2DPointArr nodes = CollectFixedNodes(graph);
    EXPECT_EQ(nodes.Vector(), (std::vector<C2DPoint>{{-3.0, 4.0}, {5.0, 1.0}}));

    CVecEngine engine;
    engine.m_options = Options(true, false, 4.0);
    engine.m_contours = {CVecCont(), Contour({{0, 0}, {5, 1}, {10, 1}, {20, 1}}), Contour({{0, 0}, {5, 1.5}, {10, 1}, {20, 1}})};
    SmoothContours(engine, graph);
    ASSERT_EQ(engine.m_contours.size(), 2u);
    // (5, 1) is a node and stays; the same bump elsewhere goes.
    EXPECT_EQ(engine.m_contours.front().Vector(), (std::vector<C2DPoint>{{0, 0}, {5, 1}, {20, 1}}));
    EXPECT_EQ(engine.m_contours.back().Vector(), (std::vector<C2DPoint>{{0, 0}, {20, 1}}));
}

TEST(SmoothContours, BezierWithoutPositiveToleranceKeepsThePolyline)
{
    // Options come from files a user can edit; a zero or negative tolerance fits nothing.
    for (double tolerance : {0.0, -2.0})
    {
        const CVecCont c = Contour({{0, 0}, {5, 0.2}, {10, 0}, {20, 3}, {30, 0}});
        std::list<CVecCont> list{c};
        SmoothContourList(list, C2DPointArr(), Options(true, true, tolerance), nullptr);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front().Vector(), c.Vector());
        EXPECT_FALSE(list.front().spline);
        EXPECT_EQ(list.front().box, c.GetBox());
    }
}
