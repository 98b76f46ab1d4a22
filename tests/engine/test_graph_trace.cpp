/*
 * Tests SmartTrace and its helpers on graphs built from chain codes: crossings pair opposite ribs,
 * T-junction stems end on the bar, gaps close only within MaxGapLen, and short spurs and ribs are
 * removed. TraceFixture turns on smart tracing and restores the global AzimutBase when it is
 * destroyed, so no test leaks that setting into another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tests/engine/GraphTestSupport.h"

namespace
{
// A graph built from chains with smart tracing options.
struct TraceFixture
{
    std::vector<CChainCont> chains;
    std::list<CVecCont> contours;
    CContGraf g;
    double savedBase = AzimutBase;

    explicit TraceFixture(std::vector<CChainCont> c, double maxGap = 0.0)
        : chains(std::move(c))
    {
        CVecOptions o;
        o.IsSmartTrace = true;
        o.MaxGapLen = maxGap;
        o.AzimutBase = 15.0;
        g.SetOptions(o);
        g.Build(chains, contours);
    }
    ~TraceFixture() { AzimutBase = savedBase; }
};

bool IsHorizontalSpan(const CVecCont& c, double y, double x0, double x1, double tol)
{
    for (const C2DPoint& p : c)
        if (std::fabs(p.y - y) > tol)
            return false;
    const double a = std::min(c.front().x, c.back().x), b = std::max(c.front().x, c.back().x);
    return std::fabs(a - x0) <= tol && std::fabs(b - x1) <= tol;
}

bool IsVerticalSpan(const CVecCont& c, double x, double y0, double y1, double tol)
{
    for (const C2DPoint& p : c)
        if (std::fabs(p.x - x) > tol)
            return false;
    const double a = std::min(c.front().y, c.back().y), b = std::max(c.front().y, c.back().y);
    return std::fabs(a - y0) <= tol && std::fabs(b - y1) <= tol;
}
} // namespace

TEST(GraphTrace, CrossingPairsOppositeRibs)
{
    TraceFixture f({MakeChain(20, 20, Repeat('1', 20)), MakeChain(20, 20, Repeat('5', 20)),
                    MakeChain(20, 20, Repeat('7', 20)), MakeChain(20, 20, Repeat('3', 20))});
    f.g.SmartTrace();
    // Four arms meeting at (20, 20) must merge into two straight ribs, one for each axis.
    ASSERT_EQ(f.g.RibCount(), 2u);
    int horizontal = 0, vertical = 0;
    for (const CRibData& r : f.g.Ribs())
    {
        horizontal += IsHorizontalSpan(*r.contour, 20, 0, 40, 1e-9);
        vertical += IsVerticalSpan(*r.contour, 20, 0, 40, 1e-9);
    }
    EXPECT_EQ(horizontal, 1);
    EXPECT_EQ(vertical, 1);
    ExpectConsistent(f.g);
}

TEST(GraphTrace, TJunctionJoinsTheBar)
{
    TraceFixture f({MakeChain(20, 20, Repeat('1', 20)), MakeChain(20, 20, Repeat('5', 20)),
                    MakeChain(20, 20, Repeat('3', 20))});
    f.g.SmartTrace();
    ASSERT_EQ(f.g.RibCount(), 2u);
    const CRibData* bar = nullptr;
    const CRibData* stem = nullptr;
    for (const CRibData& r : f.g.Ribs())
        (IsHorizontalSpan(*r.contour, 20, 0, 40, 1.0) ? bar : stem) = &r;
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(stem, nullptr);
    // The stem ends on the bar.
    const CVecCont& s = *stem->contour;
    const C2DPoint top = std::fabs(s.front().y - 20) < std::fabs(s.back().y - 20) ? s.front() : s.back();
    EXPECT_LE(bar->contour->DistanceToPolyline(top), 1.0);
    EXPECT_TRUE(IsVerticalSpan(s, 20, 20, 40, 1.0));
    ExpectConsistent(f.g);
}

TEST(GraphTrace, GapsAreClosedUpToTheLimit)
{
    struct Case
    {
        int gap;
        size_t ribs;
    };
    // The runs cover 0..20 and 20+gap..40+gap. A 5-pixel gap is within MaxGapLen 10 and becomes
    // one rib from 0 to 45; a 12-pixel gap leaves two ribs.
    for (const Case c : {Case{5, 1}, Case{12, 2}})
    {
        TraceFixture f({MakeChain(0, 10, Repeat('5', 20)), MakeChain(20 + c.gap, 10, Repeat('5', 20))}, 10.0);
        f.g.SmartTrace();
        EXPECT_EQ(f.g.RibCount(), c.ribs) << "gap " << c.gap;
        if (c.ribs == 1)
        {
            const CVecCont& joined = *f.g.Ribs().front().contour;
            EXPECT_TRUE(IsHorizontalSpan(joined, 10, 0, 40 + c.gap, 1e-9));
            EXPECT_EQ(NonEmptyContours(f.contours), 1);
        }
        ExpectConsistent(f.g);
    }
}

TEST(GraphTrace, NoGapClosingWithoutLimit)
{
    TraceFixture f({MakeChain(0, 10, Repeat('5', 20)), MakeChain(23, 10, Repeat('5', 20))}, 0.0);
    f.g.SmartTrace();
    EXPECT_EQ(f.g.RibCount(), 2u);
    // The gap here is 3 pixels, yet a zero first or second argument closes nothing.
    EXPECT_EQ(f.g.CloseGaps(0.0, 90.0, nullptr), 0);
    EXPECT_EQ(f.g.CloseGaps(10.0, 0.0, nullptr), 0);
}

TEST(GraphTrace, PerpendicularEndIsNeverJoined)
{
    // The second run lies 4 pixels past the first's end but runs along the other axis, so the two
    // ends do not face each other.
    TraceFixture f({MakeChain(0, 10, Repeat('5', 20)), MakeChain(24, 10, Repeat('3', 20))}, 10.0);
    f.g.SmartTrace();
    EXPECT_EQ(f.g.RibCount(), 2u);
}

TEST(GraphTrace, WidthsTooDifferentAreNotJoined)
{
    TraceFixture f({MakeChain(0, 10, Repeat('5', 20), 1.0), MakeChain(24, 10, Repeat('5', 20), 4.0)}, 10.0);
    f.g.SmartTrace();
    EXPECT_EQ(f.g.RibCount(), 2u);
}

TEST(GraphTrace, OpenRibWhoseEndsFaceEachOtherCloses)
{
    // The path runs (10,5), (30,5), (30,25), (0,25), (0,5), and ends at (5,5), facing its own
    // start 5 pixels away. Closing that gap yields one closed rib.
    TraceFixture f({MakeChain(10, 5, Repeat('5', 20) + Repeat('3', 20) + Repeat('1', 30) + Repeat('7', 20) + Repeat('5', 5))},
                   10.0);
    f.g.SmartTrace();
    ASSERT_EQ(f.g.RibCount(), 1u);
    const CRibData& r = f.g.Ribs().front();
    EXPECT_TRUE(r.IsClosedLoop());
    EXPECT_TRUE(r.contour->closed);
    EXPECT_EQ(r.contour->front(), r.contour->back());
    EXPECT_EQ(f.g.CountTops(-1), 1);
    ExpectConsistent(f.g);
}

TEST(GraphTrace, GapOutputListsCandidatesWithScores)
{
    TraceFixture f({MakeChain(0, 10, Repeat('5', 20)), MakeChain(25, 10, Repeat('5', 20))}, 0.0);
    std::vector<CVecCont> shown;
    // With limit 10 and a 5-pixel gap there is one join. Each candidate comes back as a two-point
    // contour whose height holds its score.
    EXPECT_EQ(f.g.CloseGaps(10.0, 90.0, &shown), 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].Size(), 2);
    EXPECT_NEAR(shown[0].height, 0.5, 1e-6);
}

TEST(GraphTrace, EndWithoutDirectionIsSkipped)
{
    CContGraf g;
    std::list<CVecCont> contours(2);
    // The first contour repeats a single point, so its end has no direction. Its pairing with the
    // end 3 pixels away must be refused.
    contours.front().push_back(C2DPoint(0, 0));
    contours.front().push_back(C2DPoint(0, 0));
    contours.front().push_back(C2DPoint(0, 0));
    contours.back().push_back(C2DPoint(3, 0));
    contours.back().push_back(C2DPoint(20, 0));
    g.BuildFromContours(contours);
    const CTopData* a = nullptr;
    const CTopData* b = nullptr;
    for (const CTopData& t : g.Tops())
    {
        if (t.x == 0)
            a = &t;
        if (t.x == 3)
            b = &t;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    double ct = 0, cb = 0;
    EXPECT_FALSE(g.GapCosines(*b, *a, ct, cb));
    EXPECT_EQ(g.CloseGaps(10.0, 90.0, nullptr), 0);
    ExpectConsistent(g);
}

TEST(GraphTrace, ShortSpurIsRemoved)
{
    // A thick line with a 3-pixel spur: the spur is shorter than half the line width
    // plus the dead-end length.
    std::vector<CChainCont> chains = {MakeChain(0, 20, Repeat('5', 30), 6.0), MakeChain(30, 20, Repeat('5', 30), 6.0),
                                      MakeChain(30, 20, Repeat('3', 3), 1.0)};
    TraceFixture f(chains);
    f.g.Options().DeadEndContLen = 1.0;
    f.g.SmartTrace();
    // Half the width (3) plus DeadEndContLen (1) exceeds the spur's 3 pixels, so the spur is
    // removed and the two halves join into one rib from 0 to 60.
    EXPECT_EQ(f.g.RibCount(), 1u);
    EXPECT_TRUE(IsHorizontalSpan(*f.g.Ribs().front().contour, 20, 0, 60, 1.0));
    ExpectConsistent(f.g);
}

TEST(GraphTrace, RemoveShortRibs)
{
    // The ribs are 4 and 30 pixels long: a limit of 0 removes neither, and a limit of 10 removes
    // the short one.
    TraceFixture f({MakeChain(0, 0, Repeat('5', 4)), MakeChain(0, 10, Repeat('5', 30))});
    f.g.RemoveShortRibs(0.0);
    EXPECT_EQ(f.g.RibCount(), 2u);
    f.g.RemoveShortRibs(10.0);
    EXPECT_EQ(f.g.RibCount(), 1u);
    EXPECT_EQ(NonEmptyContours(f.contours), 1);
}

TEST(GraphTrace, RibAzimuthPointsIntoTheRib)
{
    TraceFixture f({MakeChain(0, 0, Repeat('5', 40))});
    const CRibData& r = f.g.Ribs().front();
    // The azimuth points into the rib from the given top, so a run along +x gives 0 from its start
    // top and ±pi from its end top.
    EXPECT_NEAR(f.g.RibAzimuth(r, r.startTop), 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(f.g.RibAzimuth(r, r.endTop)), 3.14159265358979, 1e-12);
    C2DPoint d;
    f.g.RibEndDirection(r, 1, d);
    EXPECT_GT(d.x, 0.0);
    EXPECT_EQ(d.y, 0.0);
}

TEST(GraphTrace, ConsistentAfterSmartTraceOnALattice)
{
    // A lattice of crossings, T-junctions, gaps and spurs.
    std::vector<CChainCont> chains;
    // The grid has 30-pixel cells. Runs cut to 24 or 26 leave gaps, widths vary from 1 to 3, and
    // short '4' runs add spurs.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
        {
            const int x = 30 * i, y = 30 * j;
            chains.push_back(MakeChain(x, y, Repeat('5', (i + j) % 3 == 0 ? 24 : 30), 1.0 + (i % 3)));
            chains.push_back(MakeChain(x, y, Repeat('3', (i * j) % 4 == 1 ? 26 : 30), 1.0 + (j % 2)));
            if ((i + 2 * j) % 5 == 0)
                chains.push_back(MakeChain(x, y, Repeat('4', 2 + i), 1.0));
        }
    TraceFixture f(chains, 10.0);
    f.g.Options().BridgeContLen = 3.0;
    f.g.Options().DeadEndContLen = 2.0;
    ExpectConsistent(f.g);
    f.g.SmartTrace();
    ExpectConsistent(f.g);
    f.g.RemoveShortRibs(5.0);
    f.g.JoinThroughTops();
    ExpectConsistent(f.g);
    for (const CRibData& r : f.g.Ribs())
        EXPECT_GE(r.contour->Size(), 2);
}

TEST(GraphTrace, ManyEndsInOneColumnStayCheap)
{
    // Forty thousand free ends share two x values; a partner search along x alone
    // would compare every pair of them.
    std::vector<CChainCont> chains;
    // Ends lie 3 pixels apart across the runs' direction, so no join is made. The 20-second bound
    // fails a search that compares every pair.
    for (int i = 0; i < 20000; ++i)
        chains.push_back(MakeChain(0, 3 * i, Repeat('5', 10)));
    TraceFixture f(chains, 5.0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.g.CloseGaps(5.0, 90.0, nullptr), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(f.g.RibCount(), 20000u);
}
