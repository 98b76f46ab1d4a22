/*
 * Tests of the graph's data model: a top's fixed table of rib ends, counting and clearing tops,
 * options passed into the graph and the global AzimutBase, removing and reattaching ribs, what
 * happens when a top is full, joins on ribs that hold only chains, the angle helpers and the
 * paired contour and chain of CRibGeometry. Each test builds its own graph or top. The one test
 * that changes AzimutBase restores it before it ends.
 */
#include <gtest/gtest.h>

#include "engine/CRibGeometry.h"
#include "tests/engine/GraphTestSupport.h"

// A top holds at most six rib ends. The seventh AddRib returns false and leaves the count and the
// table as they were.
TEST(GraphTop, SeventhRibIsRefused)
{
    CTopData top;
    CRibData ribs[7];
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(top.AddRib(&ribs[i], i % 2));
    EXPECT_FALSE(top.AddRib(&ribs[6], 0));
    EXPECT_EQ(top.ribCount, 6);
    EXPECT_FALSE(top.HasRib(&ribs[6]));
}

// Rib a sits in the table twice, once with end 0 and once with end 1.
TEST(GraphTop, RemoveKeepsOrderAndMatchesEnds)
{
    CTopData top;
    CRibData a, b, c;
    top.AddRib(&a, 0);
    top.AddRib(&b, 1);
    top.AddRib(&a, 1);
    top.AddRib(&c, 0);
    // Only the entry that matches both the rib and the end goes. The entries after it shift down
    // and keep their order, so the result is a(0), b, c.
    top.RemoveRibEnd(&a, 1);
    ASSERT_EQ(top.ribCount, 3);
    EXPECT_EQ(top.ribs[0], &a);
    EXPECT_EQ(top.ribs[1], &b);
    EXPECT_EQ(top.ribs[2], &c);
    // RemoveRib drops the remaining entry of a, and each rib keeps its own end: b's end 1 moves
    // down with it.
    top.RemoveRib(&a);
    ASSERT_EQ(top.ribCount, 2);
    EXPECT_EQ(top.ribs[0], &b);
    EXPECT_EQ(top.ends[0], 1);
    EXPECT_EQ(top.ribs[1], &c);
}

TEST(GraphModel, CountTopsAndClear)
{
    CContGraf g;
    std::vector<CChainCont> chains = {MakeChain(10, 10, Repeat('1', 8)), MakeChain(10, 10, Repeat('5', 8)),
                                      MakeChain(10, 10, Repeat('3', 8))};
    std::list<CVecCont> contours;
    // All three chains start at (10, 10), which becomes one three-way top; each chain's far end is
    // a one-rib top. That gives 4 tops, and CountTops(-1) counts all of them.
    g.Build(chains, contours);
    EXPECT_EQ(g.CountTops(-1), 4);
    EXPECT_EQ(g.CountTops(3), 1);
    EXPECT_EQ(g.CountTops(1), 3);
    g.Clear();
    EXPECT_EQ(g.CountTops(-1), 0);
    EXPECT_EQ(g.RibCount(), 0u);
    CRibData& r = g.NewRib();
    // After Clear, rib ids restart at 0.
    EXPECT_EQ(r.id, 0);
}

TEST(GraphModel, ConstructorDefaultsAndSetOptions)
{
    CContGraf g;
    EXPECT_TRUE(g.Options().IsSmooth);
    EXPECT_DOUBLE_EQ(g.Options().SmoothTolerance, 1.2);
    EXPECT_FALSE(g.Options().IsSmartTrace);
    EXPECT_TRUE(g.ExtraContours().empty());
    // SetOptions writes into the global AzimutBase, so the test saves the old value and puts it
    // back for the tests after it.
    const double saved = AzimutBase;
    CVecOptions o;
    o.AzimutBase = 7.5;
    g.SetOptions(o);
    EXPECT_EQ(AzimutBase, 7.5);
    AzimutBase = saved;
}

TEST(GraphModel, RemoveRibLeavesEmptyContourInList)
{
    CContGraf g;
    std::vector<CChainCont> chains = {MakeChain(0, 0, Repeat('5', 10))};
    std::list<CVecCont> contours;
    g.Build(chains, contours);
    ASSERT_EQ(g.RibCount(), 1u);
    // RemoveRib empties the rib's contour and chain but leaves the emptied contour in the list.
    g.RemoveRib(g.Ribs().front());
    EXPECT_EQ(g.RibCount(), 0u);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours.front().Size(), 0);
    EXPECT_TRUE(chains[0].codes.empty());
    ExpectConsistent(g);
}

TEST(GraphModel, ReattachNeverGrowsTheList)
{
    CContGraf g;
    CTopData& p = g.NewTop(0, 0);
    CTopData& q = g.NewTop(5, 0);
    CRibData& r = g.NewRib();
    g.AttachEnd(r, 0, p);
    g.AttachEnd(r, 1, q);
    // Moving the end back and forth must not pile up duplicate entries in either top.
    for (int i = 0; i < 10; ++i)
    {
        g.Reattach(r, &q, &p);
        g.Reattach(r, &p, &q);
    }
    EXPECT_EQ(p.ribCount, 1);
    EXPECT_EQ(q.ribCount, 1);
    // After this call p holds nothing, q holds both ends and r becomes a closed loop.
    g.Reattach(r, &q, nullptr);
    EXPECT_EQ(p.ribCount, 0);
    EXPECT_EQ(q.ribCount, 2);
    EXPECT_TRUE(r.IsClosedLoop());
    ExpectConsistent(g);
}

// Six ribs fill p. AttachEnd then puts the seventh on a new top at p's coordinates (3, 4) instead
// of failing.
TEST(GraphModel, AttachingToAFullTopOpensANewOneThere)
{
    CContGraf g;
    CTopData& p = g.NewTop(3, 4);
    std::vector<CRibData*> ribs;
    for (int i = 0; i < 7; ++i)
    {
        CRibData& r = g.NewRib();
        CTopData& far = g.NewTop(10 + i, 0);
        g.AttachEnd(r, 0, p);
        g.AttachEnd(r, 1, far);
        ribs.push_back(&r);
    }
    EXPECT_EQ(p.ribCount, 6);
    CTopData* other = ribs[6]->startTop;
    ASSERT_NE(other, &p);
    EXPECT_EQ(other->x, 3);
    EXPECT_EQ(other->y, 4);
    ExpectConsistent(g);
}

TEST(GraphModel, RibOperationsWorkWithoutContours)
{
    // Right after construction the ribs hold only chains; joins through tops must
    // already work then.
    CContGraf g;
    std::vector<CChainCont> chains = {MakeChain(0, 0, Repeat('5', 4)), MakeChain(4, 0, Repeat('5', 4))};
    CTopData& a = g.NewTop(0, 0);
    CTopData& p = g.NewTop(4, 0);
    CTopData& b = g.NewTop(8, 0);
    CRibData& r1 = g.NewRib();
    CRibData& r2 = g.NewRib();
    r1.chain = &chains[0];
    r2.chain = &chains[1];
    g.AttachEnd(r1, 0, a);
    g.AttachEnd(r1, 1, p);
    g.AttachEnd(r2, 0, p);
    g.AttachEnd(r2, 1, b);
    // Reversing twice must restore the chain, so the join below sees r1 running from a to p.
    g.ReverseRib(r1);
    g.ReverseRib(r1);
    // The join merges r2 into r1: chain 0 ends with 4 + 4 codes at x 8, chain 1 is emptied and p
    // is left with no ribs.
    EXPECT_TRUE(g.JoinAtTop(r1, r2, p));
    EXPECT_EQ(g.RibCount(), 1u);
    EXPECT_EQ(chains[0].codes.size(), 8u);
    EXPECT_EQ(chains[0].curX, 8);
    EXPECT_TRUE(chains[1].codes.empty());
    EXPECT_EQ(p.ribCount, 0);
}

TEST(GraphModel, AngleHelpers)
{
    // Azimuth(a, b) gives the direction from b to a: (1, 1) seen from the origin is atan2(1, 1).
    EXPECT_DOUBLE_EQ(CContGraf::Azimuth(C2DPoint(1, 1), C2DPoint(0, 0)), std::atan2(1.0, 1.0));
    // The difference wraps around the circle: 3 and -3 lie 6 apart on the line but 2π − 6 ≈ 0.283
    // apart on the circle.
    EXPECT_NEAR(CContGraf::AngleDifference(3.0, -3.0), 6.28318530718 - 6.0, 1e-12);
    EXPECT_DOUBLE_EQ(CContGraf::AngleDifference(0.5, 1.5), 1.0);
}

TEST(RibGeometry, ReverseAppendAndEmptyAsARibDoes)
{
    CVecCont ca, cb;
    ca.push_back(C2DPoint(0, 0));
    ca.push_back(C2DPoint(3, 0));
    cb.push_back(C2DPoint(3, 0));
    cb.push_back(C2DPoint(3, 4));
    CChainCont ka = MakeChain(0, 0, Repeat('5', 3), 2.0), kb = MakeChain(3, 0, Repeat('3', 4), 2.0);
    CRibGeometry a{&ca, &ka}, b{&cb, &kb};

    // Append moves b into a. The shared point (3, 0) is kept once, so 2 + 2 points become 3, and 3
    // + 4 codes become 7. b is left empty, its width sum included.
    a.Append(b);
    EXPECT_EQ(ca.Size(), 3);
    EXPECT_EQ(ca.back(), C2DPoint(3, 4));
    EXPECT_EQ(cb.Size(), 0);
    EXPECT_EQ(ka.CodeCount(), 7u);
    EXPECT_EQ(kb.CodeCount(), 0u);
    EXPECT_EQ(kb.widthSum, 0.0);

    // Reverse flips the point order and moves the chain's start to the old end (3, 4).
    a.Reverse();
    EXPECT_EQ(ca.front(), C2DPoint(3, 4));
    EXPECT_EQ(ca.back(), C2DPoint(0, 0));
    EXPECT_EQ(ka.startX, 3);
    EXPECT_EQ(ka.startY, 4);

    a.Empty();
    EXPECT_EQ(ca.Size(), 0);
    EXPECT_EQ(ka.CodeCount(), 0u);

    // Halves without a contour or a chain are simply skipped.
    CRibGeometry none, chainOnly{nullptr, &kb};
    none.Reverse();
    none.Append(chainOnly);
    chainOnly.Empty();
}
