/*
 * Tests CContGraf, which turns chains of direction steps (or lists of points) into a graph of
 * tops, the points where line ends meet, and ribs, the lines between them. Build links chain ends
 * into tops, joins ribs through tops where only two meet, and merges close junctions; some tests
 * set tops and ribs up by hand with NewTop, NewRib and AttachEnd to drive one stage alone. Most
 * tests end with ExpectConsistent, the shared check that the graph's rib and top links agree.
 */
#include <gtest/gtest.h>

#include "tests/engine/GraphTestSupport.h"

TEST(GraphBuild, TwoChainsMeetingAtOnePixelMakeOneRib)
{
    CContGraf g;
    // The first chain steps ten pixels to x 10 and the second steps back from x 20 to x 10, so
    // their ends share one pixel.
    std::vector<CChainCont> chains = {MakeChain(0, 0, Repeat('5', 10)), MakeChain(20, 0, Repeat('1', 10))};
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    EXPECT_EQ(g.RibCount(), 1u);
    // The shared end held only two ribs, so it was joined away: two end tops are left and no top
    // of two.
    EXPECT_EQ(g.CountTops(-1), 2);
    EXPECT_EQ(g.CountTops(2), 0);
    EXPECT_EQ(NonEmptyContours(contours), 1);
    const CRibData& r = g.Ribs().front();
    ASSERT_NE(r.contour, nullptr);
    const CVecCont& c = *r.contour;
    EXPECT_EQ(c.front(), C2DPoint(0, 0));
    EXPECT_EQ(c.back(), C2DPoint(0 + 20, 0));
    // A straight run keeps only its two ends as points, while widthCount still counts the 21
    // pixels from x 0 to x 20.
    EXPECT_EQ(c.Size(), 2);
    EXPECT_EQ(c.widthCount, 21);
    ExpectConsistent(g);
}

TEST(GraphBuild, ClosedLoopStaysClosed)
{
    CContGraf g;
    // Six steps along each of four sides bring the chain back to its starting pixel.
    std::vector<CChainCont> chains = {MakeChain(0, 0, Repeat('5', 6) + Repeat('3', 6) + Repeat('1', 6) + Repeat('7', 6))};
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    ASSERT_EQ(g.RibCount(), 1u);
    ASSERT_EQ(g.CountTops(-1), 1);
    const CTopData& t = g.Tops().front();
    // The loop's one top lists the same rib at both of its slots, once for each end.
    EXPECT_EQ(t.ribCount, 2);
    EXPECT_EQ(t.ribs[0], t.ribs[1]);
    EXPECT_TRUE(g.Ribs().front().IsClosedLoop());
    const CVecCont& c = *g.Ribs().front().contour;
    EXPECT_EQ(c.front(), c.back());
    ExpectConsistent(g);
}

TEST(GraphBuild, SevenChainsAtOnePointMakeTopsOfSixAndOne)
{
    CContGraf g;
    const char dirs[] = "0123456";
    std::vector<CChainCont> chains;
    for (int i = 0; i < 7; ++i)
        chains.push_back(MakeChain(50, 50, Repeat(dirs[i], 10 + i)));
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    EXPECT_EQ(g.RibCount(), 7u);
    // The seventh end at the centre lands on a second top at the same point, giving one top of six
    // and one of one.
    EXPECT_EQ(g.CountTops(6), 1);
    int atCentre = 0;
    for (const CTopData& t : g.Tops())
        if (t.x == 50 && t.y == 50)
        {
            ++atCentre;
            EXPECT_TRUE(t.ribCount == 6 || t.ribCount == 1);
        }
    EXPECT_EQ(atCentre, 2);
    ExpectConsistent(g);
}

TEST(GraphBuild, ShortBridgeCollapsesIntoFourWayTop)
{
    // Two three-way junctions 2 pixels apart, joined by a rib of width 6: the halves
    // of one crossing.
    CContGraf g;
    // The "55" chain is the two-pixel bridge of width 6 between the junctions at x 30 and x 32.
    std::vector<CChainCont> chains = {
        MakeChain(30, 30, "55", 6.0),
        MakeChain(30, 30, Repeat('0', 19)),
        MakeChain(30, 30, Repeat('2', 19)),
        MakeChain(32, 30, Repeat('6', 19)),
        MakeChain(32, 30, Repeat('4', 19)),
    };
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    // The bridge is gone, leaving four ribs that meet at its middle, x 31.
    EXPECT_EQ(g.RibCount(), 4u);
    ASSERT_EQ(g.CountTops(4), 1);
    for (const CTopData& t : g.Tops())
        if (t.ribCount == 4)
        {
            EXPECT_EQ(t.x, 31);
            EXPECT_EQ(t.y, 30);
            for (int i = 0; i < 4; ++i)
            {
                const CRibData& r = *t.ribs[i];
                EXPECT_EQ(CContGraf::RibEndPoint(r, t.ends[i]), C2DPoint(31, 30));
            }
        }
    ExpectConsistent(g);
}

TEST(GraphBuild, BridgeRuleNeedsLongNeighbours)
{
    CContGraf g;
    std::vector<CChainCont> chains = {
        MakeChain(30, 30, "55", 6.0),
        MakeChain(30, 30, Repeat('0', 3)),  // 4 positions: shorter than the width 6
        MakeChain(30, 30, Repeat('2', 19)),
        MakeChain(32, 30, Repeat('6', 19)),
        MakeChain(32, 30, Repeat('4', 19)),
    };
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    EXPECT_EQ(g.CountTops(4), 0);
    EXPECT_EQ(g.CountTops(3), 2);
    ExpectConsistent(g);
}

TEST(GraphBuild, JunctionCloserThanOnePixelDoesNotMove)
{
    // Thin lines: no end is trimmed back, so every end lies on the junction.
    CContGraf g;
    // Width 0.5 means no end is trimmed, so the refined top has no reason to move off (40, 40).
    std::vector<CChainCont> chains = {MakeChain(40, 40, Repeat('1', 20), 0.5), MakeChain(40, 40, Repeat('5', 20), 0.5),
                                      MakeChain(40, 40, Repeat('4', 20), 0.5)};
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    ASSERT_EQ(g.CountTops(3), 1);
    for (const CTopData& t : g.Tops())
        if (t.ribCount == 3)
        {
            EXPECT_EQ(t.x, 40);
            EXPECT_EQ(t.y, 40);
        }
    ExpectConsistent(g);
}

TEST(GraphBuild, JunctionEndsMeetAtTheRefinedTop)
{
    CContGraf g;
    // At width 3 the top may settle up to 3 pixels away, but each rib's end must be moved onto it.
    std::vector<CChainCont> chains = {MakeChain(40, 40, Repeat('1', 30), 3.0), MakeChain(40, 40, Repeat('5', 30), 3.0),
                                      MakeChain(40, 40, Repeat('3', 30), 3.0)};
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    ASSERT_EQ(g.CountTops(3), 1);
    for (const CTopData& t : g.Tops())
    {
        if (t.ribCount != 3)
            continue;
        EXPECT_LE(std::fabs(t.x - 40), 3.0);
        EXPECT_LE(std::fabs(t.y - 40), 3.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CContGraf::RibEndPoint(*t.ribs[i], t.ends[i]), C2DPoint(t.x, t.y));
    }
    ExpectConsistent(g);
}

// One case per direction of the two ribs at the joint, so the join is checked for each way the
// contours may need reversing.
struct CJoinCase
{
    bool aForward;  // a ends at the joint
    bool bForward;  // b starts at the joint
};

class GraphJoinOrientation : public ::testing::TestWithParam<CJoinCase>
{
};

TEST_P(GraphJoinOrientation, JoinedContourRunsFarToFar)
{
    const CJoinCase k = GetParam();
    // a covers x 0..10, b covers x 10..25, both on y = 5.
    std::vector<CChainCont> chains = {k.aForward ? MakeChain(0, 5, Repeat('5', 10)) : MakeChain(10, 5, Repeat('1', 10)),
                                      k.bForward ? MakeChain(10, 5, Repeat('5', 15)) : MakeChain(25, 5, Repeat('1', 15))};
    CContGraf g;
    std::list<CVecCont> contours;
    // Built without the automatic join, by hand, so that JoinAtTop itself is tested.
    CTopData& pa = g.NewTop(0, 5);
    CTopData& p = g.NewTop(10, 5);
    CTopData& pb = g.NewTop(25, 5);
    CRibData& a = g.NewRib();
    CRibData& b = g.NewRib();
    contours.emplace_back();
    chains[0].ToPoints(contours.back());
    a.contour = &contours.back();
    a.chain = &chains[0];
    contours.emplace_back();
    chains[1].ToPoints(contours.back());
    b.contour = &contours.back();
    b.chain = &chains[1];
    // AttachEnd's second argument picks the rib's start (0) or end (1); the joint end goes to p
    // and the far ends to pa and pb.
    g.AttachEnd(a, k.aForward ? 0 : 1, pa);
    g.AttachEnd(a, k.aForward ? 1 : 0, p);
    g.AttachEnd(b, k.bForward ? 0 : 1, p);
    g.AttachEnd(b, k.bForward ? 1 : 0, pb);

    // After the join a holds the whole line from pa to pb, p is left with no ribs, and b's contour
    // is emptied.
    ASSERT_TRUE(g.JoinAtTop(a, b, p));
    EXPECT_EQ(g.RibCount(), 1u);
    EXPECT_EQ(a.startTop, &pa);
    EXPECT_EQ(a.endTop, &pb);
    EXPECT_EQ(p.ribCount, 0);
    EXPECT_EQ(a.contour->front(), C2DPoint(0, 5));
    EXPECT_EQ(a.contour->back(), C2DPoint(25, 5));
    EXPECT_EQ(a.contour->Size(), 26);
    // Whatever the directions, a's chain now runs from x 0 to x 25, the same as its contour.
    EXPECT_EQ(chains[0].startX, 0);
    EXPECT_EQ(chains[0].curX, 25);
    EXPECT_EQ(contours.back().Size(), 0);
    ExpectConsistent(g);
}

INSTANTIATE_TEST_SUITE_P(AllFour, GraphJoinOrientation,
                         ::testing::Values(CJoinCase{true, true}, CJoinCase{true, false}, CJoinCase{false, true},
                                           CJoinCase{false, false}));

TEST(GraphBuild, JoinThatCannotHappenDeletesNothing)
{
    // A top listing a loop and an open rib: the join is refused and both ribs stay.
    CContGraf g;
    std::list<CVecCont> contours(2);
    contours.front() = CVecCont();
    contours.front().push_back(C2DPoint(0, 0));
    contours.front().push_back(C2DPoint(5, 5));
    contours.front().push_back(C2DPoint(0, 0));
    contours.back().push_back(C2DPoint(0, 0));
    contours.back().push_back(C2DPoint(9, 0));
    CTopData& p = g.NewTop(0, 0);
    CTopData& q = g.NewTop(9, 0);
    CRibData& loop = g.NewRib();
    CRibData& open = g.NewRib();
    loop.contour = &contours.front();
    open.contour = &contours.back();
    // The loop is added to p only once, so p looks like a top of two ribs, one of them a loop.
    loop.startTop = loop.endTop = &p;
    p.AddRib(&loop, 0);
    g.AttachEnd(open, 0, p);
    g.AttachEnd(open, 1, q);
    // A loop cannot be joined to an open rib; neither JoinAtTop nor JoinThroughTops may change the
    // ribs or their points.
    EXPECT_FALSE(g.JoinAtTop(loop, open, p));
    g.JoinThroughTops();
    EXPECT_EQ(g.RibCount(), 2u);
    EXPECT_EQ(g.CountTops(-1), 2);
    EXPECT_EQ(contours.front().Size(), 3);
    EXPECT_EQ(contours.back().Size(), 2);
}

TEST(GraphBuild, FromContoursGroupsEnds)
{
    // Three contours share the point (10, 0), giving one top of three and three end tops of one.
    std::list<CVecCont> contours(3);
    auto it = contours.begin();
    it->push_back(C2DPoint(0, 0));
    it->push_back(C2DPoint(10, 0));
    ++it;
    it->push_back(C2DPoint(10, 0));
    it->push_back(C2DPoint(10, 10));
    ++it;
    it->push_back(C2DPoint(10, 0));
    it->push_back(C2DPoint(20, 0));
    CContGraf g;
    g.BuildFromContours(contours);
    EXPECT_EQ(g.RibCount(), 3u);
    EXPECT_EQ(g.CountTops(3), 1);
    EXPECT_EQ(g.CountTops(1), 3);
    for (const CRibData& r : g.Ribs())
    {
        // Ribs made from contours have no chain behind them.
        EXPECT_EQ(r.chain, nullptr);
        EXPECT_NE(r.contour, nullptr);
    }
    ExpectConsistent(g);
}

TEST(GraphBuild, StraightPieceModeLeavesRibsWithoutContours)
{
    CContGraf g;
    CVecOptions o;
    // With least squares and smoothing, Build writes fitted pieces to the list and leaves every
    // rib without a contour.
    o.LeastSquareApprox = true;
    o.IsSmooth = true;
    g.SetOptions(o);
    std::vector<CChainCont> chains = {MakeChain(0, 0, Repeat('5', 20) + Repeat('3', 20)), MakeChain(20, 20, Repeat('4', 10)),
                                      MakeChain(20, 20, Repeat('2', 10))};
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    EXPECT_GE(contours.size(), 3u);
    for (const CRibData& r : g.Ribs())
        EXPECT_EQ(r.contour, nullptr);
    // Every later stage copes with ribs that have no geometry.
    g.SmartTrace();
    g.RemoveShortRibs(100.0);
    g.JoinThroughTops();
    g.SnapToGrid(5.0);
    ExpectConsistent(g);

    // A line of two pixels survives as a piece of its own.
    CContGraf tiny;
    o.IsSmooth = true;
    tiny.SetOptions(o);
    // A single diagonal step from (5, 5) to (6, 6) still comes out as its own two-pixel piece.
    std::vector<CChainCont> one = {MakeChain(5, 5, "4")};
    std::list<CVecCont> pieces;
    tiny.Build(one, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces.front().front(), C2DPoint(5, 5));
    EXPECT_EQ(pieces.front().back(), C2DPoint(6, 6));
    EXPECT_EQ(pieces.front().widthCount, 2);

    CContGraf plain;
    o.IsSmooth = false;
    plain.SetOptions(o);
    std::list<CVecCont> none;
    plain.Build(chains, none);
    // Without smoothing every line comes out unfitted, one contour per rib.
    ASSERT_EQ(none.size(), plain.RibCount());
    EXPECT_EQ(none.front().Size(), 41);
    for (const CRibData& r : plain.Ribs())
        EXPECT_EQ(r.contour, nullptr);
}
