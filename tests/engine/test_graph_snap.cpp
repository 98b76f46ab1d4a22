/*
 * Tests grid snapping of the contour graph. SnapValue rounds one number to a multiple of a step,
 * and SnapGraphToGrid, or ToWorld, SnapToGrid and ToPixel called in turn, applies that rounding to
 * every rib point and top. A step of zero, below zero or infinite must leave points unchanged, and
 * after snapping each top must still lie on the ends of its ribs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CGeoTransform.h"
#include "tests/engine/GraphTestSupport.h"

TEST(GraphSnap, SnapValueTable)
{
    struct Case
    {
        double v, step, expected;
    };
    // Halves round away from zero: 15 with step 10 gives 20 and -15 gives -20, while 14.999 gives
    // 10. A step of zero, below zero or HUGE_VAL returns v unchanged.
    const Case cases[] = {{14.999, 10, 10}, {15, 10, 20}, {-15, 10, -20}, {2.5, 1, 3}, {-2.5, 1, -3},
                          {0.0, 10, 0},     {7, 0, 7},    {7, -2, 7},    {1e300, 1, 1e300},
                          {7, HUGE_VAL, 7}, {-7, HUGE_VAL, -7}, {0.0, HUGE_VAL, 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(CContGraf::SnapValue(c.v, c.step), c.expected) << c.v << " step " << c.step;
}

namespace
{
CGeoTransform ScaledTransform()
{
    CGeoTransform t;
    t.SetImage(200, 100, 96.0, 96.0, 1);  // millimetres: a scale that does not round-trip exactly
    return t;
}

void BuildSample(CContGraf& g, std::vector<CChainCont>& chains, std::list<CVecCont>& contours)
{
    chains = {MakeChain(3, 7, Repeat('5', 13) + Repeat('4', 9)), MakeChain(3, 7, Repeat('3', 17)),
              MakeChain(3, 7, Repeat('1', 2) + Repeat('2', 1))};
    g.Build(chains, contours);
}

// Lists rib points in rib order and then tops, so that two calls on an unchanged graph compare
// element by element. Ribs with a null contour are passed over.
std::vector<C2DPoint> AllPoints(const CContGraf& g)
{
    std::vector<C2DPoint> pts;
    for (const CRibData& r : g.Ribs())
        if (r.contour)
            pts.insert(pts.end(), r.contour->begin(), r.contour->end());
    for (const CTopData& t : g.Tops())
        pts.emplace_back(t.x, t.y);
    return pts;
}
} // namespace

TEST(GraphSnap, StepZeroOrLessOrInfiniteChangesNothing)
{
    for (double step : {0.0, -1.0, HUGE_VAL})
    {
        CContGraf g;
        std::vector<CChainCont> chains;
        std::list<CVecCont> contours;
        BuildSample(g, chains, contours);
        const std::vector<C2DPoint> before = AllPoints(g);
        // The combined call must keep each coordinate exactly equal; the three separate calls
        // below are only held to 1e-9.
        g.SnapGraphToGrid(ScaledTransform(), step);
        EXPECT_EQ(AllPoints(g), before);
        // The three calls one by one come back within rounding, not truncated.
        g.ToWorld(ScaledTransform());
        g.SnapToGrid(step);
        g.ToPixel(ScaledTransform());
        const std::vector<C2DPoint> after = AllPoints(g);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
        {
            EXPECT_NEAR(after[i].x, before[i].x, 1e-9);
            EXPECT_NEAR(after[i].y, before[i].y, 1e-9);
        }
    }
}

TEST(GraphSnap, RoundTripKeepsFractions)
{
    CContGraf g;
    CTopData& t = g.NewTop(10.5, 20.25);
    g.ToWorld(ScaledTransform());
    g.ToPixel(ScaledTransform());
    EXPECT_NEAR(t.x, 10.5, 1e-9);
    EXPECT_NEAR(t.y, 20.25, 1e-9);
}

TEST(GraphSnap, PointsLandOnGridAndTopsStayOnRibEnds)
{
    CContGraf g;
    std::vector<CChainCont> chains;
    std::list<CVecCont> contours;
    BuildSample(g, chains, contours);
    const CGeoTransform tr = ScaledTransform();
    g.ToWorld(tr);
    g.SnapToGrid(2.0);
    // std::remainder gives a value near zero for multiples of 2, so each world-unit point must lie
    // on the grid.
    for (const CRibData& r : g.Ribs())
        for (const C2DPoint& p : *r.contour)
        {
            EXPECT_NEAR(std::remainder(p.x, 2.0), 0.0, 1e-9);
            EXPECT_NEAR(std::remainder(p.y, 2.0), 0.0, 1e-9);
        }
    g.ToPixel(tr);
    // Each rib end that a top lists must sit at the top, so snapping has moved tops and rib ends
    // together.
    for (const CTopData& t : g.Tops())
        for (int i = 0; i < t.ribCount; ++i)
        {
            const C2DPoint e = CContGraf::RibEndPoint(*t.ribs[i], t.ends[i]);
            EXPECT_NEAR(e.x, t.x, 1e-9);
            EXPECT_NEAR(e.y, t.y, 1e-9);
        }
}

TEST(GraphSnap, RibWithoutPointsIsSkipped)
{
    CContGraf g;
    std::list<CVecCont> contours(1);
    CRibData& r = g.NewRib();
    r.contour = &contours.front();
    // This second rib has no contour at all, and snapping must step over it.
    CRibData& bare = g.NewRib();
    (void)bare;
    g.SnapToGrid(3.0);
    EXPECT_EQ(contours.front().Size(), 0);
}
