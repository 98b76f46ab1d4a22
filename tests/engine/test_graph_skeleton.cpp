// The graph on real skeletons: small drawings are thinned by the engine and traced
// by the graph; the traced lines must follow the strokes' centres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/CVecEngine.h"
#include "tests/engine/EngineTestRasters.h"
#include "tests/engine/GraphTestSupport.h"

namespace
{
// An axis-aligned segment of the drawing, from a to b.
struct CSegment
{
    C2DPoint a, b;
};

// Rows of a w x h drawing with square-ended strokes of the given odd width along the
// segments (horizontal or vertical only).
std::vector<std::string> Draw(int w, int h, const std::vector<CSegment>& segs, int width)
{
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    // Half the stroke width: width 5 gives r = 2, so the stroke covers the centre row plus 2 on
    // each side. The square ends reach r past each endpoint.
    const int r = width / 2;
    for (const CSegment& s : segs)
    {
        // The coordinates are cast to int. Rows are indexed by y and columns by x.
        const int x0 = static_cast<int>(std::min(s.a.x, s.b.x)) - r, x1 = static_cast<int>(std::max(s.a.x, s.b.x)) + r;
        const int y0 = static_cast<int>(std::min(s.a.y, s.b.y)) - r, y1 = static_cast<int>(std::max(s.a.y, s.b.y)) + r;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
    return rows;
}

// The segments are axis-aligned, so the box spanned by their ends is the segment itself, and the
// distance to the box is the distance to the stroke's centre line.
double DistanceToFigure(const C2DPoint& p, const std::vector<CSegment>& segs)
{
    // With no segments the result stays 1e100.
    double best = 1e100;
    for (const CSegment& s : segs)
        best = std::min(best, C2DBox(s.a, s.b).DistanceTo(p));
    return best;
}

// Thinning and skeleton chains by the engine, then the graph stages of the route.
struct SkeletonRun
{
    CVecEngine engine;
    CContGraf graph;
    // Initialised before the constructor body runs, so it holds the global AzimutBase from before
    // SetOptions overwrites it. The destructor puts it back.
    double savedBase = AzimutBase;

    SkeletonRun(const std::vector<std::string>& rows, bool smart)
    {
        CxRaster image;
        MakeBw(image, rows);
        engine.m_options.IsSmartTrace = smart;
        engine.m_options.AzimutBase = 15.0;
        engine.m_options.BridgeContLen = 2.0;
        engine.m_options.DeadEndContLen = 2.0;
        engine.m_options.MaxGapLen = 5.0;
        engine.m_options.MinIsoContLen = 3.0;
        // The engine steps run in this order: clean matrix, layer 1 with no starts, first layer
        // thinned, then the remaining layers, then skeleton chains. The chains they produce are
        // what the graph builds on.
        EXPECT_TRUE(engine.InitCleanMatrix(image));
        engine.m_layer = 1;
        engine.m_starts.clear();
        EXPECT_TRUE(engine.ThinFirstLayer());
        EXPECT_TRUE(engine.ThinRestLayers());
        EXPECT_TRUE(engine.SkeletonToChains());
        graph.SetOptions(engine.m_options);
        graph.Build(engine.m_chains, engine.m_contours);
        if (smart)
            graph.SmartTrace();
        else
            graph.JoinThroughTops();
        // Removing short ribs changes tops, so JoinThroughTops runs again over the graph that is
        // left.
        graph.RemoveShortRibs(engine.m_options.MinIsoContLen);
        graph.JoinThroughTops();
    }
    ~SkeletonRun() { AzimutBase = savedBase; }

    // Checks every point of every traced rib, not only the ends, against the distance limit.
    void ExpectOnFigure(const std::vector<CSegment>& segs, double tol) const
    {
        for (const CRibData& r : graph.Ribs())
            for (const C2DPoint& p : *r.contour)
                EXPECT_LE(DistanceToFigure(p, segs), tol) << "(" << p.x << ", " << p.y << ")";
    }
    double TracedLength() const
    {
        double sum = 0.0;
        for (const CRibData& r : graph.Ribs())
            sum += r.contour->GetLength();
        return sum;
    }
};

double FigureLength(const std::vector<CSegment>& segs)
{
    double sum = 0.0;
    for (const CSegment& s : segs)
        sum += abs(s.b - s.a);
    return sum;
}

struct CDrawing
{
    const char* name;
    std::vector<CSegment> segs;
    // Checked only for the smart run. The plain join is not held to a count.
    size_t ribs;  // after smart tracing
};

class GraphOnSkeleton : public ::testing::TestWithParam<CDrawing>
{
};
} // namespace

TEST_P(GraphOnSkeleton, CentreLinesFollowTheStrokes)
{
    const CDrawing& d = GetParam();
    for (bool smart : {false, true})
    {
        // A 70 by 60 raster with 5-pixel strokes, traced once by the plain join and once by smart
        // tracing.
        SkeletonRun run(Draw(70, 60, d.segs, 5), smart);
        ExpectConsistent(run.graph);
        run.ExpectOnFigure(d.segs, 1.0);
        // The lines are traced nearly to their ends (the ends of a square-ended stroke
        // thin back by up to half the width).
        EXPECT_GE(run.TracedLength(), FigureLength(d.segs) - 4.0 * 3.0) << d.name;
        if (smart)
        {
            EXPECT_EQ(run.graph.RibCount(), d.ribs) << d.name;
        }
        // Setting this environment variable prints each rib's points, for looking at a drawing by
        // hand.
        if (getenv("QF_GRAPH_DUMP"))
            for (const CRibData& r : run.graph.Ribs())
            {
                std::printf("%s smart=%d rib %d:", d.name, smart, r.id);
                for (const C2DPoint& p : *r.contour)
                    std::printf(" (%g,%g)", p.x, p.y);
                std::printf("\n");
            }
    }
}

// The expected smart rib counts are 1 for the line, 1 for the whole rectangle, and 2 each for the
// tee and the cross.
INSTANTIATE_TEST_SUITE_P(
    Drawings, GraphOnSkeleton,
    ::testing::Values(CDrawing{"line", {{C2DPoint(6, 20), C2DPoint(60, 20)}}, 1},
                      CDrawing{"rectangle",
                               {{C2DPoint(10, 10), C2DPoint(55, 10)},
                                {C2DPoint(55, 10), C2DPoint(55, 45)},
                                {C2DPoint(55, 45), C2DPoint(10, 45)},
                                {C2DPoint(10, 45), C2DPoint(10, 10)}},
                               1},
                      CDrawing{"tee", {{C2DPoint(8, 12), C2DPoint(60, 12)}, {C2DPoint(34, 12), C2DPoint(34, 52)}}, 2},
                      CDrawing{"cross", {{C2DPoint(6, 30), C2DPoint(62, 30)}, {C2DPoint(34, 5), C2DPoint(34, 55)}}, 2}),
    [](const ::testing::TestParamInfo<CDrawing>& info) { return std::string(info.param.name); });

// Each round picks its options from the round number. Round 5, for example, gives plain joining,
// least-squares approximation on, smoothing on, AzimutBase 15, BridgeContLen 0, DeadEndContLen 2,
// MaxGapLen 4 and MinIsoContLen 4.
TEST(GraphOnSkeleton, RandomInkKeepsTheGraphConsistent)
{
    // Random ink gives skeletons with every kind of junction, loop and spur.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 24; ++round)
    {
        const std::vector<std::string> rows = RandomGrid(rng, 40 + round, 30 + round % 7, 35 + round % 4 * 10);
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine engine;
        CVecOptions& o = engine.m_options;
        o.IsSmartTrace = round % 2 == 0;
        o.LeastSquareApprox = round % 6 == 5;
        o.IsSmooth = round % 4 != 3;
        o.AzimutBase = 5.0 + round % 3 * 5.0;
        o.BridgeContLen = round % 5;
        o.DeadEndContLen = round % 3;
        o.MaxGapLen = round % 4 * 4.0;
        o.MinIsoContLen = round % 3 * 2.0;
        ASSERT_TRUE(engine.InitCleanMatrix(image));
        engine.m_layer = 1;
        engine.m_starts.clear();
        ASSERT_TRUE(engine.ThinFirstLayer());
        ASSERT_TRUE(engine.ThinRestLayers());
        ASSERT_TRUE(engine.SkeletonToChains());
        // SetOptions overwrites the global AzimutBase, so each round restores it before the next
        // one starts.
        const double saved = AzimutBase;
        CContGraf g;
        g.SetOptions(o);
        g.Build(engine.m_chains, engine.m_contours);
        ExpectConsistent(g);
        // Every third round also snaps the graph to the grid before tracing.
        if (round % 3 == 0)
            g.SnapGraphToGrid(engine.m_transform, 2.0);
        if (o.IsSmartTrace)
            g.SmartTrace();
        else
            g.JoinThroughTops();
        ExpectConsistent(g);
        g.RemoveShortRibs(o.MinIsoContLen);
        g.JoinThroughTops();
        ExpectConsistent(g);
        AzimutBase = saved;
        // Stops at the first round that failed and names it, so later rounds don't bury the cause.
        if (::testing::Test::HasFailure())
        {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}
