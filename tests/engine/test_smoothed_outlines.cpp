#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "engine/CVecEngine.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
using Rows = std::vector<std::string>;
using Edge = std::tuple<int, int, int>; // start corner x, y and move code

Rows MatrixRows(const CVecEngine& e)
{
    Rows rows(static_cast<size_t>(e.Rows() - 2), std::string(static_cast<size_t>(e.Cols() - 2), '.'));
    for (int y = 0; y < e.Rows() - 2; ++y)
        for (int x = 0; x < e.Cols() - 2; ++x)
            if (e.Cells()[e.PointToIndex(x, y)] & 1)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    return rows;
}

Rows Smoothed(const Rows& rows)
{
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    EXPECT_TRUE(e.InitMatrixFromSmoothedOutlines(image));
    EXPECT_TRUE(e.Chains().empty());
    return MatrixRows(e);
}

// The directed edges of a chain; fails the test unless it is a closed path of edge moves
// that never turns back on itself.
std::vector<Edge> ClosedOutlineEdges(const CChainCont& c)
{
    static const int dx[8] = {-1, -1, -1, 0, 1, 1, 1, 0}, dy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    std::vector<Edge> edges;
    // The recorded start is the pixel along the first move; the walk starts at a corner of it.
    const size_t n = c.codes.size();
    EXPECT_GT(n, 0u);
    const int first = n ? c.codes[0] : 3;
    const int x0 = c.startX + (first == 7 || first == 1), y0 = c.startY + (first == 7 || first == 5);
    int x = x0, y = y0;
    for (size_t k = 0; k < n; ++k)
    {
        const int code = c.codes[k];
        EXPECT_EQ(code & 1, 1);
        EXPECT_NE((code + 4) & 7, static_cast<int>(c.codes[(k + 1) % n])) << "reversal at move " << k;
        edges.emplace_back(x, y, code);
        x += dx[code];
        y += dy[code];
    }
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_TRUE(first == 3 || first == 7) << "the fill needs a vertical first move";
    EXPECT_EQ(c.curX, c.startX);
    EXPECT_EQ(c.curY, c.startY);
    return edges;
}

// Each pixel repeated sx times across and each row sy times down: stretching one way
// turns the one-pixel steps of a random grid into two-pixel ones.
Rows Stretch(const Rows& rows, int sx, int sy)
{
    Rows out;
    for (const std::string& r : rows)
    {
        std::string wide;
        for (char c : r)
            wide.append(static_cast<size_t>(sx), c);
        for (int k = 0; k < sy; ++k)
            out.push_back(wide);
    }
    return out;
}

std::vector<Edge> TracedEdges(const Rows& rows)
{
    std::vector<Edge> edges;
    for (const CChainCont& c : TraceOutlines(rows))
    {
        const std::vector<Edge> one = ClosedOutlineEdges(c);
        edges.insert(edges.end(), one.begin(), one.end());
    }
    std::sort(edges.begin(), edges.end());
    return edges;
}
} // namespace

TEST(SmoothedOutlines, StepsOfTwoPixelsAreFlattenedWhereTheInkAllows)
{
    struct Case
    {
        const char* name;
        Rows in, out;
    };
    const Case cases[] = {
        {"bump below a block",
         {"........", ".######.", ".######.", "...##...", "........"},
         {"........", ".######.", ".######.", "........", "........"}},
        {"notch in a block's top",
         {"........", ".##..##.", ".######.", ".######.", "........"},
         {"........", ".######.", ".######.", ".######.", "........"}},
        {"bump on a left side",
         {"......", "..###.", ".####.", ".####.", "..###.", "......"},
         {"......", "..###.", "..###.", "..###.", "..###.", "......"}},
        {"bump on the image edge, where the outline starts",
         {"..##..", "######", "######"},
         {"......", "######", "######"}},
        {"ink bump into a hole",
         {"..........", ".########.", ".#..##..#.", ".#......#.", ".########.", ".........."},
         {"..........", ".########.", ".#......#.", ".#......#.", ".########.", ".........."}},
        {"hole reaching into the ink",
         {".########.", ".########.", ".###..###.", ".#......#.", ".#......#.", ".########.", ".........."},
         {".########.", ".########.", ".########.", ".#......#.", ".#......#.", ".########.", ".........."}},
        {"hole reaching into a rim one pixel thick",
         {"..........", ".########.", ".###..###.", ".#......#.", ".#......#.", ".########.", ".........."},
         {"..........", ".########.", ".###..###.", ".#......#.", ".#......#.", ".########.", ".........."}},
        {"two steps on one edge, out and in",
         {"............", ".####..####.", ".##########.", ".##########.", ".....##.....", "............"},
         {"............", ".##########.", ".##########.", ".##########.", "............", "............"}},
        // Kept: the pixels behind the step are background, so the steps on both sides
        // are a piece hanging on by its corners and the gap above it.
        {"piece touching two bars at corners",
         {"..........", ".###..###.", "....##....", ".........."},
         {"..........", ".###..###.", "....##....", ".........."}},
        {"step with one background pixel behind it",
         {"........", ".###.##.", "...##...", "........"},
         {"........", ".###.##.", "...##...", "........"}},
        // Kept: a notch in a bar one pixel thick would thicken it to a block.
        {"notch in a thin bar",
         {"........", ".##..##.", ".######.", "........"},
         {"........", ".##..##.", ".######.", "........"}},
        // Kept: one- and three-pixel steps are not the two-step zigzag.
        {"steps one and three pixels long",
         {"...........", ".#...###...", ".#########.", ".#########.", "..........."},
         {"...........", ".#...###...", ".#########.", ".#########.", "..........."}},
        {"step beside a corner",
         {"......", ".##...", ".####.", ".####.", "......"},
         {"......", ".##...", ".####.", ".####.", "......"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Smoothed(c.in), c.out);
    }
}

TEST(SmoothedOutlines, FlattenedChainsAreTheOutlinesOfTheFilledMatrix)
{
    // On random blobs the flattened chains must be closed edge paths that, taken
    // together, are exactly the outlines traced again from the filled-back matrix; the
    // ink and the holes keep their number.
    std::mt19937 rng(20261212);
    int flattened[2] = {0, 0}, startsMoved[2] = {0, 0};
    for (int round = 0; round < 300; ++round)
    {
        const int w = 4 + round % 13, h = 4 + (round * 7) % 11;
        const Rows rows = Stretch(RandomGrid(rng, w, h, 45 + round % 30), round % 3 == 1 ? 2 : 1, round % 3 == 2 ? 2 : 1);
        SCOPED_TRACE(::testing::PrintToString(rows));
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine e;
        ASSERT_TRUE(e.InitMatrix(image));
        std::vector<CChainCont> chains;
        ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
        std::vector<Edge> expected;
        for (CChainCont& c : chains)
        {
            const CChainCont before = c;
            const int n = e.RemoveOutlineZigzags(c);
            flattened[c.inner != 0] += n;
            startsMoved[c.inner != 0] += n > 0 && c.startCell != before.startCell;
            EXPECT_EQ(c.inner, before.inner);
            EXPECT_EQ(c.codes.size(), before.codes.size() - 2 * static_cast<size_t>(n));
            const std::vector<Edge> one = ClosedOutlineEdges(c);
            expected.insert(expected.end(), one.begin(), one.end());
        }
        std::sort(expected.begin(), expected.end());
        const Rows out = Smoothed(rows);
        EXPECT_EQ(TracedEdges(out), expected);
        const ComponentCount inkBefore = CountComponents(rows, true, true), inkAfter = CountComponents(out, true, true);
        const ComponentCount bgBefore = CountComponents(rows, false, false), bgAfter = CountComponents(out, false, false);
        EXPECT_EQ(inkAfter.total, inkBefore.total);
        EXPECT_EQ(bgAfter.total, bgBefore.total);
    }
    // Steps on outer outlines and around holes, some of them where an outline starts.
    EXPECT_GT(flattened[0], 100);
    EXPECT_GT(flattened[1], 10);
    EXPECT_GT(startsMoved[0], 0);
    EXPECT_GT(startsMoved[1], 0);
}

TEST(SmoothedOutlines, ChainsThatAreNotClosedOutlinesAreLeftAlone)
{
    CxRaster image;
    MakeBw(image, {"........", ".######.", ".######.", "...##...", "........"});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    CChainCont open;
    open.Reset(1, 3, e.PointToIndex(1, 2));
    for (int code : {5, 5, 3, 5, 5, 7, 5, 5})
        open.AddCode(code);
    CChainCont skeleton;
    skeleton.Reset(1, 1, e.PointToIndex(1, 1));
    for (int code : {4, 5, 3, 5, 5, 7, 5, 0, 1})
        skeleton.AddCode(code);
    for (CChainCont* c : {&open, &skeleton})
    {
        const std::vector<BYTE> codes = c->codes;
        EXPECT_EQ(e.RemoveOutlineZigzags(*c), 0);
        EXPECT_EQ(c->codes, codes);
    }
    CVecEngine empty;
    EXPECT_EQ(empty.RemoveOutlineZigzags(open), 0);
}

TEST(SmoothedOutlines, EmptyAndInkFreeImages)
{
    EXPECT_EQ(Smoothed({"....", "...."}), (Rows{"....", "...."}));
    EXPECT_EQ(Smoothed({"####", "####"}), (Rows{"####", "####"}));
}
