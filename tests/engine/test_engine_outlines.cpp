/*
 * Exercises outline tracing on the engine's framed ink matrix and on label matrices, and the
 * conversions a traced chain offers. MakeBw builds a raster and InitMatrix loads it.
 * DetectOutlines then walks the matrix, appending one CChainCont per outer outline or hole and
 * marking traced edges in the cells as it goes. Each chain holds direction codes, start and end
 * positions, a box, a hole flag and a colour. Results are checked against hand-worked expectations
 * and against independent counts: ink and background components, a cell-by-cell rescan, and box
 * and signed area rebuilt from the codes. Region outlines of label matrices are checked the same
 * way, with components of equal labels as the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <omp.h>

#include "engine/CVecEngine.h"
#include "engine/ChainDirections.h"
#include "engine/SimplifyOutline.h"
#include "geometry/C2DPolyline.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// Returns the chains of one raster from a fresh engine, so no edge marks from an earlier trace are
// in its cells. Holes take colour 0xFFFFFF and outer outlines 0; LonePixel shows the third
// argument is the outer colour. The checks are EXPECT rather than ASSERT because gtest's ASSERT
// macros only work in functions returning void.
std::vector<CChainCont> Outlines(const std::vector<std::string>& rows, int connectivity, bool skipHoles = false)
{
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    EXPECT_TRUE(e.InitMatrix(image));
    std::vector<CChainCont> chains;
    EXPECT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, skipHoles, connectivity));
    return chains;
}

// Copies the codes into ints so they compare with int lists and print as numbers in failure
// messages.
std::vector<int> Codes(const CChainCont& c) { return std::vector<int>(c.codes.begin(), c.codes.end()); }

// The outlines of a plain scan of every cell in turn: an outer outline at each run's first
// cell whose left edge is not yet traced, then a hole at each run's last cell whose right
// edge is not.
std::vector<CChainCont> PlainScan(CVecEngine& e, int connectivity)
{
    std::vector<CChainCont> out;
    const BYTE* cells = e.Cells();
    // Rows and columns less two give the pixel extent, since the matrix has a one-cell frame all
    // round and PointToIndex takes pixel coordinates.
    for (int y = 0; y < e.Rows() - 2; ++y)
        for (int x = 0; x < e.Cols() - 2; ++x)
        {
            const CellIndex p = e.PointToIndex(x, y);
            if (!(cells[p] & 1))
                continue;
            // Paper to the left and bit 0x10 clear means this run's left edge lies on no outline
            // traced so far. Tracing sets that mark, so the same outline is never started twice.
            if (!(cells[p - 1] & 1) && !(cells[p] & 0x10))
            {
                out.emplace_back();
                e.TraceOutline(p, out.back(), false, connectivity);
                out.back().color = 0;
            }
            // This is checked after the outer case in the same cell, which fixes the order the
            // scan comparison relies on. Bit 0x40 is the right-edge mark. A hole is traced from
            // the run's last cell, its start is moved by NormalizeHoleStart given the pixel width,
            // and it is coloured white as DetectOutlines colours holes here.
            if (!(cells[p + 1] & 1) && !(cells[p] & 0x40))
            {
                out.emplace_back();
                e.TraceOutline(p, out.back(), true, connectivity);
                out.back().NormalizeHoleStart(e.Cols() - 2);
                out.back().color = 0xFFFFFF;
            }
        }
    return out;
}
} // namespace

TEST(ChainOutlines, LonePixel)
{
    CxRaster image;
    MakeBw(image, {"...", ".#.", "..."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    std::vector<CChainCont> chains;
    // The third argument, 7 here, is the colour given to outer outlines. Connectivity 1 joins
    // diagonal ink, as DiagonalPairUnderBothConnectivities shows.
    ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 7, false, 1));
    ASSERT_EQ(chains.size(), 1u);
    const CChainCont& c = chains[0];
    // The codes follow the offsets of OffsetsFollowTheDirectionCodes: 3 down, 5 right, 7 up, 1
    // left. The pixel's boundary is walked down its left side first and ends where it began.
    EXPECT_EQ(Codes(c), (std::vector<int>{3, 5, 7, 1}));
    EXPECT_EQ(c.inner, 0);
    EXPECT_EQ(c.color, 7);
    EXPECT_EQ(c.startCell, e.PointToIndex(1, 1));
    EXPECT_EQ(c.startX, 1);
    EXPECT_EQ(c.startY, 1);
    EXPECT_EQ(c.curX, 1);
    EXPECT_EQ(c.curY, 1);
    // Positions are pixel corners: the lone pixel (1, 1) spans corners 1 to 2 on both axes, an
    // area of one pixel.
    EXPECT_EQ(c.minX, 1);
    EXPECT_EQ(c.maxX, 2);
    EXPECT_EQ(c.minY, 1);
    EXPECT_EQ(c.maxY, 2);
    EXPECT_EQ(c.Area(), 1);

    CVecCont corners;
    // Outline points sit half a unit up and left of the corner positions, so pixel (1, 1) covers
    // 0.5 to 1.5. The first point repeats at the end to close the square.
    c.ToOutlinePoints(corners, 1);
    const std::vector<C2DPoint> expected = {{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}, {0.5, 0.5}};
    ASSERT_EQ(corners.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;

    // Filling with 0 clears the ink bit of the enclosed pixel.
    e.FillChain(c, 0);
    EXPECT_EQ(e.Cells()[e.PointToIndex(1, 1)] & 1, 0);
}

TEST(ChainOutlines, RingAroundAOnePixelHole)
{
    const std::vector<std::string> ring = {"###", "#.#", "###"};
    const auto chains = Outlines(ring, 1);
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].inner, 0);
    // The outer outline takes 3 moves along each side of the 3 by 3 block. The hole follows it as
    // the second chain, coloured 0xFFFFFF and opening with an upward move.
    EXPECT_EQ(Codes(chains[0]), (std::vector<int>{3, 3, 3, 5, 5, 5, 7, 7, 7, 1, 1, 1}));
    EXPECT_EQ(chains[1].inner, 1);
    EXPECT_EQ(chains[1].codes.size(), 4u);
    EXPECT_EQ(chains[1].codes[0], 7);
    EXPECT_EQ(chains[1].color, 0xFFFFFF);
    // Area is the enclosed pixel count for holes as well as for outer outlines, positive for both;
    // the random-raster check does the subtracting itself.
    EXPECT_EQ(chains[0].Area(), 9);
    EXPECT_EQ(chains[1].Area(), 1);

    // The hole's outline runs along the hole pixel's own corners.
    CVecCont hole;
    chains[1].ToOutlinePoints(hole, 1);
    C2DBox box = hole.GetBox();
    EXPECT_EQ(box, C2DBox(0.5, 0.5, 1.5, 1.5));

    // With holes skipped, only the outer outline comes back.
    const auto outerOnly = Outlines(ring, 1, true);
    ASSERT_EQ(outerOnly.size(), 1u);
    EXPECT_EQ(outerOnly[0].inner, 0);
}

TEST(ChainOutlines, DiagonalPairUnderBothConnectivities)
{
    const std::vector<std::string> pair = {"#.", ".#"};
    // Connectivity 1 joins the diagonal pair into one outline of 8 moves that touches itself at
    // the shared corner. Connectivity 0 keeps the pixels apart as two squares of 4 moves each.
    const auto eight = Outlines(pair, 1);
    ASSERT_EQ(eight.size(), 1u);
    EXPECT_EQ(Codes(eight[0]), (std::vector<int>{3, 5, 3, 5, 7, 1, 7, 1}));
    const auto four = Outlines(pair, 0);
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four[0].codes.size(), 4u);
    EXPECT_EQ(four[1].codes.size(), 4u);
}

TEST(ChainOutlines, AreasOfBlockAndHole)
{
    const auto block = Outlines({"###", "###"}, 1);
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].Area(), 6);
    const auto holed = Outlines({"###", "#.#", "#.#", "###"}, 1);
    ASSERT_EQ(holed.size(), 2u);
    EXPECT_EQ(holed[1].inner, 1);
    EXPECT_EQ(holed[1].Area(), 2);
}

TEST(ChainOutlines, HoleStartMovesToTheRunOfUpwardMoves)
{
    // The hole's outline is traced from the cell left of its top-left pixel and comes
    // back up along the same column: that closing upward run is moved to the front.
    const auto chains = Outlines({"####", "#..#", "#..#", "####"}, 1);
    ASSERT_EQ(chains.size(), 2u);
    const CChainCont& hole = chains[1];
    ASSERT_EQ(hole.inner, 1);
    // After the move, the codes open with the two upward moves and then go right, down and left
    // round the 2 by 2 hole.
    EXPECT_EQ(Codes(hole), (std::vector<int>{7, 7, 5, 5, 3, 3, 1, 1}));
    EXPECT_EQ(hole.startY, 2);
    // The matrix has 6 columns (width 4 plus the frame), so cell 3 * 6 + 1 is pixel (0, 2), the
    // ink pixel left of the hole's bottom row.
    EXPECT_EQ(hole.startCell, 3 * 6 + 1);
    // Moving the start keeps the chain closed: it still ends where it starts.
    EXPECT_EQ(hole.curX, hole.startX);
    EXPECT_EQ(hole.curY, hole.startY);
    EXPECT_EQ(hole.Area(), 4);
    CVecCont pts;
    hole.ToOutlinePoints(pts, 0);
    ASSERT_EQ(pts.size(), 5u);
    // Mode 0 gives the four corners plus the closing repeat. The first point is the hole's
    // bottom-left corner (0.5, 2.5), and the upward run reaches the top-left corner (0.5, 0.5).
    EXPECT_EQ(pts[0], C2DPoint(0.5, 2.5));
    EXPECT_EQ(pts[1], C2DPoint(0.5, 0.5));
    EXPECT_EQ(pts[4], C2DPoint(0.5, 2.5));
}

TEST(ChainOutlines, ReverseTwiceGivesTheChainBack)
{
    const auto chains = Outlines({"##.", ".##", "..#"}, 1);
    ASSERT_EQ(chains.size(), 1u);
    CChainCont c = chains[0];
    c.codes.pop_back();  // an open chain, so start and end differ
    CChainCont twice = c;
    twice.Reverse();
    // Reversal changes the code list, and a second reversal restores it along with the start and
    // end positions.
    EXPECT_NE(Codes(twice), Codes(c));
    twice.Reverse();
    EXPECT_EQ(Codes(twice), Codes(c));
    EXPECT_EQ(twice.startX, c.startX);
    EXPECT_EQ(twice.curY, c.curY);
}

TEST(ChainOutlines, TrimmedCornersOfAStraightChain)
{
    CChainCont c;
    // Reset's first two values are the start position; 30 moves right then make a straight run
    // from x 0 to 30.
    c.Reset(0, 0, 0);
    for (int i = 0; i < 30; ++i)
        c.AddCode(5);
    c.widthSum = 93;
    C2DPointArr pts;
    // With widthSum 93 over 30 moves, both ends are pulled in by 3. Only the two end points
    // remain, because the run has no corner between them.
    c.ToTrimmedCorners(pts, true, true);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], C2DPoint(3, 0));
    EXPECT_EQ(pts[1], C2DPoint(27, 0));
}

TEST(ChainOutlines, PointsCornersAndCellLists)
{
    const auto chains = Outlines({"##", "##"}, 1);
    ASSERT_EQ(chains.size(), 1u);
    const CChainCont& c = chains[0];
    C2DPointArr all, corners;
    c.ToPoints(all);
    c.ToCornerPoints(corners);
    EXPECT_EQ(all.size(), c.codes.size() + 1);
    ASSERT_EQ(corners.size(), 5u);
    // Corner points are the plain positions, without the half-unit shift of ToOutlinePoints. They
    // start at the top-left corner and go down first.
    EXPECT_EQ(corners[0], C2DPoint(0, 0));
    EXPECT_EQ(corners[1], C2DPoint(0, 2));
    EXPECT_EQ(corners[2], C2DPoint(2, 2));
    std::vector<CellIndex> inside, outside;
    // CellList takes the matrix column count, 4 here (width 2 plus the frame), and gives one cell
    // per move, so the block's 8 moves give 8 cells. Side 0 lists the ink cell beside each edge,
    // side -1 the cell across it.
    c.CellList(4, inside, 0);
    c.CellList(4, outside, -1);
    ASSERT_EQ(inside.size(), 8u);
    // Matrix of 4 columns: pixel (x, y) is cell (y + 1) * 4 + x + 1.
    EXPECT_EQ(inside[0], 5);
    EXPECT_EQ(outside[0], 4);  // left of the first left edge
    EXPECT_EQ(CellBesideEdge(4, 9, 5, 1), 0);
}

TEST(ChainOutlines, EndDirectionStaysInsideShortChains)
{
    // Wide strokes ask for an offset beyond a short chain's ends; the search stays in it.
    CChainCont c;
    c.Reset(0, 0, 0);
    c.AddCode(5);
    c.widthSum = 1000.0;
    C2DPoint p1, p2;
    c.EndDirection(false, p1, p2, 0.5);
    // From the start the direction runs to the far end, and from the end back to the start: the
    // search is held to the chain's two points.
    EXPECT_EQ(p1, C2DPoint(0, 0));
    EXPECT_EQ(p2, C2DPoint(1, 0));
    c.EndDirection(true, p1, p2, 0.5);
    EXPECT_EQ(p1, C2DPoint(1, 0));
    EXPECT_EQ(p2, C2DPoint(0, 0));
    CChainCont empty;
    empty.Reset(4, 5, 0);
    // An empty chain has only its start, so both points are that position.
    empty.EndDirection(true, p1, p2, 0.5);
    EXPECT_EQ(p1, C2DPoint(4, 5));
    EXPECT_EQ(p2, C2DPoint(4, 5));
}

TEST(ChainOutlines, EndDirectionPushesAlongAStraightRun)
{
    CChainCont c;
    c.Reset(0, 0, 0);
    for (int i = 0; i < 5; ++i)
        c.AddCode(5);
    for (int i = 0; i < 5; ++i)
        c.AddCode(3);
    C2DPoint p1, p2;
    // Five moves right then five down. From the start, the direction reaches along the whole
    // straight run to the corner (5, 0) where it turns.
    c.EndDirection(false, p1, p2, 0.1);
    EXPECT_EQ(p1, C2DPoint(0, 0));
    EXPECT_EQ(p2, C2DPoint(5, 0));
}

TEST(ChainOutlines, StopFlagEndsDetectionAndClearsTheEngine)
{
    CxRaster image;
    MakeBw(image, {"#.#"});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    // With the stop flag set before the scan, DetectOutlines returns false, leaves no chains and
    // clears the engine, whose row count drops to 0.
    e.m_progress.SetStop(true);
    std::vector<CChainCont> chains;
    EXPECT_FALSE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
    EXPECT_EQ(e.Rows(), 0);
    EXPECT_TRUE(chains.empty());
}

// Independent check on random rasters: every outer outline is one ink component and
// every inner outline one enclosed background component, with the connectivities
// swapping between ink and background.
TEST(ChainOutlines, CountsMatchComponentSearchOnRandomRasters)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round)
    {
        // Sizes run up to 23 by 17, with 20 to 79 percent ink.
        const int w = 1 + static_cast<int>(rng() % 23), h = 1 + static_cast<int>(rng() % 17);
        const int percent = 20 + static_cast<int>(rng() % 60);
        const auto rows = RandomGrid(rng, w, h, percent);
        // Total ink is the expected sum of outer areas less hole areas.
        long long ink = 0;
        for (const auto& r : rows)
            for (char ch : r)
                ink += ch == '#';
        for (int connectivity : {1, 0})
        {
            const auto chains = Outlines(rows, connectivity);
            int outer = 0, inner = 0;
            long long area = 0;
            for (const auto& c : chains)
            {
                (c.inner ? inner : outer) += 1;
                // Holes subtract; the 3 by 3 ring, for example, gives 9 - 1 = 8 ink pixels.
                area += c.inner ? -c.Area() : c.Area();
                ASSERT_EQ(c.curX, c.startX);
                ASSERT_EQ(c.curY, c.startY);
            }
            const bool eight = connectivity == 1;
            // Ink is counted with the tracing connectivity and background with the other one.
            // Holes are the background components that do not touch the raster's border.
            const ComponentCount inkParts = CountComponents(rows, true, eight);
            const ComponentCount background = CountComponents(rows, false, !eight);
            ASSERT_EQ(outer, inkParts.total) << "round " << round << " connectivity " << connectivity;
            ASSERT_EQ(inner, background.total - background.touchingBorder) << "round " << round;
            ASSERT_EQ(area, ink) << "round " << round << " connectivity " << connectivity;
        }
    }
}

// The conversion of outlines takes a chain's box and hole flag for what its codes give: the box
// of the positions it walks, and a staircase turning the outer way (negative signed area, y
// down) exactly when it is no hole. Random rasters with ink on their borders, in both
// connectivities, on one thread and in bands.
TEST(ChainOutlines, BoxAndHoleFlagAgreeWithTheCodes)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 200; ++round)
    {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 70);
        const auto rows = RandomGrid(rng, w, h, 15 + static_cast<int>(rng() % 70));
        for (int connectivity : {1, 0})
            for (bool banded : {false, true})
            {
                CxRaster image;
                MakeBw(image, rows);
                CVecEngine e;
                ASSERT_TRUE(e.InitMatrix(image));
                // Bands need several threads and at least two bands' rows (the taller rasters).
                e.m_bandedOutlinesFrom = banded ? 0 : e.CellCount() + 1;
                const int before = omp_get_max_threads();
                omp_set_num_threads(banded ? 3 : 1);
                std::vector<CChainCont> chains;
                const bool done = e.DetectOutlines(chains, 0xFFFFFF, 0, false, connectivity);
                omp_set_num_threads(before);
                ASSERT_TRUE(done);
                for (const CChainCont& c : chains)
                {
                    int x = c.startX, y = c.startY;
                    int box[4] = {x, x, y, y};
                    for (BYTE code : c.codes)
                    {
                        // Replays the codes from the start position with the step table,
                        // rebuilding the box the chain should report.
                        x += g_Directions.step[code][0];
                        y += g_Directions.step[code][1];
                        box[0] = std::min(box[0], x);
                        box[1] = std::max(box[1], x);
                        box[2] = std::min(box[2], y);
                        box[3] = std::max(box[3], y);
                    }
                    ASSERT_EQ(std::vector<int>(box, box + 4), std::vector<int>({c.minX, c.maxX, c.minY, c.maxY}))
                        << "round " << round << " connectivity " << connectivity << " banded " << banded;
                    std::vector<C2DPoint> staircase;
                    c.OutlinePointsTo(staircase, 1);
                    // Twice the signed area of the staircase: nonzero for every chain and, with y
                    // pointing down, positive exactly for holes.
                    const double area = TwiceSignedArea(staircase.data(), static_cast<int>(staircase.size()));
                    ASSERT_NE(area, 0.0);
                    ASSERT_EQ(area > 0.0, c.inner != 0) << "round " << round << " connectivity " << connectivity;
                }
            }
    }
}

// The scan passes blank paper over several words at a time: sparse ink, ink in the first and
// last column, a lone pixel at the very end, and widths on either side of the word sizes give
// the outlines a plain cell-by-cell scan gives, in the same order.
TEST(ChainOutlines, ScanFindsWhatAPlainCellByCellScanFinds)
{
    std::mt19937 rng(2024);
    for (int w : {1, 2, 6, 7, 8, 9, 23, 30, 31, 32, 33, 38, 39, 40, 63, 64, 65, 97, 130})
        for (int percent : {0, 1, 3, 10, 50})
        {
            const int h = 1 + static_cast<int>(rng() % 7);
            auto rows = RandomGrid(rng, w, h, percent);
            // At 1 percent a pixel is forced into the first and last corners, and at 3 percent the
            // whole last column is inked, so runs end at each row's last pixel.
            if (percent == 1)
            {
                rows[0][0] = '#';
                rows[static_cast<size_t>(h - 1)][static_cast<size_t>(w - 1)] = '#';
            }
            if (percent == 3)
                for (auto& r : rows)
                    r[static_cast<size_t>(w - 1)] = '#';
            for (int connectivity : {1, 0})
            {
                CxRaster image;
                MakeBw(image, rows);
                // Two engines load the same raster, one scanned by DetectOutlines and one by
                // PlainScan, so neither sees the other's edge marks.
                CVecEngine scanned, plain;
                ASSERT_TRUE(scanned.InitMatrix(image));
                ASSERT_TRUE(plain.InitMatrix(image));
                std::vector<CChainCont> found;
                ASSERT_TRUE(scanned.DetectOutlines(found, 0xFFFFFF, 0, false, connectivity));
                const std::vector<CChainCont> expected = PlainScan(plain, connectivity);
                ASSERT_EQ(found.size(), expected.size()) << "width " << w << " ink " << percent;
                for (size_t i = 0; i < found.size(); ++i)
                {
                    ASSERT_EQ(Codes(found[i]), Codes(expected[i])) << "width " << w << " outline " << i;
                    EXPECT_EQ(found[i].startCell, expected[i].startCell);
                    EXPECT_EQ(found[i].inner, expected[i].inner);
                    EXPECT_EQ(found[i].color, expected[i].color);
                }
                // The edge marks each scan leaves in its matrix must also match byte for byte, not
                // only the chains.
                for (CellIndex c = 0; c < scanned.CellCount(); ++c)
                    ASSERT_EQ(scanned.Cells()[c], plain.Cells()[c]) << "edge marks, width " << w;
            }
        }
}

TEST(ChainOutlines, FillingEveryOuterOutlineClearsAllInk)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 50; ++round)
    {
        const auto rows = RandomGrid(rng, 19, 13, 45);
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine e;
        ASSERT_TRUE(e.InitMatrix(image));
        std::vector<CChainCont> chains;
        // Only outer outlines are taken, 4-connected. Filling each one with 0 clears all ink,
        // including islands inside holes, since those have outer outlines of their own.
        ASSERT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, true, 0));
        for (const auto& c : chains)
            e.FillChain(c, 0);
        for (CellIndex i = 0; i < e.CellCount(); ++i)
            ASSERT_EQ(e.Cells()[i] & 1, 0) << round;
    }
}

TEST(ChainOutlines, ChainLengthRasterKeepsTheLongestChain)
{
    CVecEngine e;
    CxRaster image;
    MakeBw(image, {"....", "....", "...."});
    ASSERT_TRUE(e.InitMatrix(image));
    CChainCont a;
    a.Reset(0, 0, 0);
    a.AddCode(5);
    a.AddCode(5);
    CChainCont b;
    b.Reset(1, 0, 0);
    b.AddCode(3);
    // The chains are set directly: a walks from (0, 0) two moves right, and b walks from (1, 0)
    // one move down.
    e.m_chains = {a, b};
    CArray2D<BYTE> lengths;
    e.ChainLengthRaster(lengths);
    ASSERT_EQ(lengths.GetRows(), 3);
    // Each position a chain passes gets that chain's point count, codes plus one, and the largest
    // value wins. (1, 0) lies on both a (3 points) and b (2 points) and keeps 3; (1, 1) lies only
    // on b; (2, 2) lies on neither.
    EXPECT_EQ(lengths(0, 0), 3);
    EXPECT_EQ(lengths(0, 1), 3);
    EXPECT_EQ(lengths(1, 1), 2);
    EXPECT_EQ(lengths(2, 2), 0);
}

TEST(ChainOutlines, AppendAndPointAt)
{
    CChainCont a;
    a.Reset(2, 3, 0);
    a.AddCode(5);
    a.AddCode(4);
    a.widthSum = 1.5;
    CChainCont b;
    b.Reset(4, 4, 0);
    b.AddCode(3);
    b.widthSum = 2.0;
    // Append adds b's codes and widthSum to a, so 1.5 + 2.0 = 3.5. Since a ends at (4, 4), where b
    // starts, the joined walk goes (2, 3), (3, 3), (4, 4), (4, 5), and the end and box grow with
    // it.
    a.Append(b);
    EXPECT_EQ(Codes(a), (std::vector<int>{5, 4, 3}));
    EXPECT_DOUBLE_EQ(a.widthSum, 3.5);
    EXPECT_EQ(a.curX, 4);
    EXPECT_EQ(a.curY, 5);
    EXPECT_EQ(a.maxY, 5);
    // PointAt counts moves from the start when true and from the end when false, held within the
    // chain: 99 from the start and -4 from the end both give the end (4, 5).
    EXPECT_EQ(a.PointAt(1, true), CIntPoint(3, 3));
    EXPECT_EQ(a.PointAt(1, false), CIntPoint(4, 4));
    EXPECT_EQ(a.PointAt(99, true), CIntPoint(4, 5));
    EXPECT_EQ(a.PointAt(-4, false), CIntPoint(4, 5));
    std::vector<CIntPoint> pts;
    a.ToIntPoints(pts);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[2], CIntPoint(4, 4));
    std::vector<bool> bits = {false, true, true, false, true};
    std::vector<int> idx;
    // IndicesOfSetBits lists the positions of the true entries, in order.
    IndicesOfSetBits(bits, idx);
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 4}));
}

TEST(ChainOutlines, StatisticsTextsAndChainDump)
{
    CxRaster image;
    MakeBw(image, {"#..", "..."});
    CVecEngine e;
    // OutlineRoute loads and traces the image in one call; the stats texts and the dump read what
    // it left in the engine.
    e.OutlineRoute(image, nullptr);
    const std::string raster = e.RasterStatsText();
    EXPECT_EQ(raster.rfind("Raster size = 3 x 2 (W x H)\nPixels amount = 6\n", 0), 0u) << raster;
    const std::string chains = e.ChainStatsText();
    EXPECT_NE(chains.find("Chain contours number = 1"), std::string::npos) << chains;
    const std::string path = ::testing::TempDir() + "engine_chain_dump.txt";
    e.DumpChains(path.c_str());
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    // Code 3 on the left edge of pixel (0, 0): inside cell 6 (ink), outside cell 5.
    EXPECT_EQ(std::string(line).rfind(" [3:6:1-5:0]", 0), 0u) << line;
    CxRaster lengths;
    ASSERT_TRUE(e.DrawChainLengths(lengths));
    // The lone pixel's chain has 4 codes, so its length value is 5, the same codes-plus-one count
    // ChainLengthRaster uses.
    EXPECT_EQ(lengths.GetPixelIndex(0, 0), 5);
}

TEST(ChainOutlines, DiagonalPointsCutCornersThroughEdgeMidpoints)
{
    const auto chains = Outlines({"##", "##"}, 1);
    ASSERT_EQ(chains.size(), 1u);
    CVecCont pts;
    chains[0].ToDiagonalPoints(pts, 0);
    // From the start corner down the left edge, then 45-degree cuts at each corner.
    const std::vector<C2DPoint> expected = {{-0.5, -0.5}, {-0.5, 1.0}, {0.0, 1.5}, {1.0, 1.5},
                                            {1.5, 1.0},   {1.5, 0.0},  {1.0, -0.5}, {-0.5, -0.5}};
    // Every corner except the start is cut by a 45-degree segment between the midpoints of the two
    // unit edges meeting there, half a unit from the corner; the start corner stays sharp.
    ASSERT_EQ(pts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pts[i], expected[i]) << i;
    CVecCont every;
    chains[0].ToDiagonalPoints(every, 1);
    EXPECT_EQ(every.size(), 14u);  // 16 half moves, three corners merged: 13 moves + start
    EXPECT_EQ(every.back(), every.front());
}

namespace
{
CArray2D<int> LabelGrid(const std::vector<std::vector<int>>& rows)
{
    CArray2D<int> a;
    // The size comes from the first row, so rows must be non-empty and all of the same length.
    a.Resize(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            a(static_cast<int>(y), static_cast<int>(x)) = rows[y][x];
    return a;
}

// 4-connected components of equal labels, by breadth-first search.
int CountLabelComponents(const CArray2D<int>& a)
{
    const int h = a.GetRows(), w = a.GetCols();
    std::vector<char> seen(static_cast<size_t>(w * h), 0);
    int count = 0;
    std::vector<int> queue;
    // A fill is seeded at each cell not yet reached, and each seed counts one component.
    // Neighbours are the four sides inside the grid, joined when their labels are equal. Cells are
    // taken from the back of the list, and the visiting order does not change the count.
    for (int s = 0; s < w * h; ++s)
    {
        if (seen[static_cast<size_t>(s)])
            continue;
        ++count;
        queue.assign(1, s);
        seen[static_cast<size_t>(s)] = 1;
        const int label = a(s / w, s % w);
        while (!queue.empty())
        {
            const int c = queue.back();
            queue.pop_back();
            const int cx = c % w, cy = c / w;
            const int nx[4] = {cx - 1, cx + 1, cx, cx}, ny[4] = {cy, cy, cy - 1, cy + 1};
            for (int k = 0; k < 4; ++k)
            {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                    continue;
                const int n = ny[k] * w + nx[k];
                if (!seen[static_cast<size_t>(n)] && a(ny[k], nx[k]) == label)
                {
                    seen[static_cast<size_t>(n)] = 1;
                    queue.push_back(n);
                }
            }
        }
    }
    return count;
}
} // namespace

TEST(RegionOutlines, IslandInsideARegion)
{
    CVecEngine e;
    // Label 0 surrounds a single cell of label 1, which gives three loops.
    ASSERT_TRUE(e.InitLabelMatrixFromArray(LabelGrid({{0, 0, 0}, {0, 1, 0}, {0, 0, 0}})));
    std::vector<CChainCont> chains;
    ASSERT_TRUE(e.DetectRegionOutlines(chains));
    ASSERT_EQ(chains.size(), 3u);
    // Scan order: the outer boundary of label 0, then its hole, then the island.
    EXPECT_EQ(chains[0].color, 0);
    EXPECT_EQ(chains[0].inner, 0);
    // Label 0's outer loop runs round the whole 3 by 3 grid in 12 moves, over x 0 to 3. Its hole
    // is the single cell of label 1, 4 moves.
    EXPECT_EQ(chains[0].codes.size(), 12u);
    EXPECT_EQ(chains[0].minX, 0);
    EXPECT_EQ(chains[0].maxX, 3);
    EXPECT_EQ(chains[1].color, 0);
    EXPECT_EQ(chains[1].inner, 1);
    EXPECT_EQ(chains[1].codes.size(), 4u);
    EXPECT_EQ(chains[2].color, 1);
    EXPECT_EQ(chains[2].inner, 0);
    EXPECT_EQ(Codes(chains[2]), (std::vector<int>{3, 5, 7, 1}));
    EXPECT_EQ(chains[2].startX, 1);
    EXPECT_EQ(chains[2].startY, 1);
    for (const CChainCont& c : chains)
    {
        EXPECT_EQ(c.curX, c.startX);
        EXPECT_EQ(c.curY, c.startY);
    }
}

TEST(RegionOutlines, EveryEdgeOnceFromEachSideOnRandomLabels)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round)
    {
        const int w = 1 + static_cast<int>(rng() % 17), h = 1 + static_cast<int>(rng() % 13);
        const int classes = 1 + static_cast<int>(rng() % 4);
        CArray2D<int> a;
        a.Resize(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a(y, x) = static_cast<int>(rng() % static_cast<unsigned>(classes));
        // Each cell side facing another label or the frame is one move of one loop.
        size_t sides = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int v = a(y, x);
                // A side is counted once from each cell that has it. A side between two labels
                // therefore counts twice, matching the two loops, one per label, that run along
                // it; a frame side counts once.
                sides += (x == 0 || a(y, x - 1) != v) + (x == w - 1 || a(y, x + 1) != v) +
                         (y == 0 || a(y - 1, x) != v) + (y == h - 1 || a(y + 1, x) != v);
            }
        CVecEngine e;
        ASSERT_TRUE(e.InitLabelMatrixFromArray(a));
        std::vector<CChainCont> chains;
        ASSERT_TRUE(e.DetectRegionOutlines(chains));
        size_t moves = 0;
        int outer = 0;
        for (const CChainCont& c : chains)
        {
            moves += c.codes.size();
            outer += c.inner == 0;
            ASSERT_EQ(c.curX, c.startX);
            ASSERT_EQ(c.curY, c.startY);
            ASSERT_GE(c.minX, 0);
            ASSERT_LE(c.maxX, w);
        }
        EXPECT_EQ(moves, sides) << "round " << round;
        // The outer loops must match the 4-connected components of equal labels.
        EXPECT_EQ(outer, CountLabelComponents(a)) << "round " << round;
    }
}

TEST(RegionOutlines, NegativeLabelsBoundRegionsAndTheStopEndsTheScan)
{
    CVecEngine e;
    // Cells with negative labels get no loop of their own. The column of 2s alone, 1 by 2 cells,
    // gives one loop of 6 moves.
    ASSERT_TRUE(e.InitLabelMatrixFromArray(LabelGrid({{-1, 2}, {-5, 2}})));
    std::vector<CChainCont> chains;
    ASSERT_TRUE(e.DetectRegionOutlines(chains));
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].color, 2);
    EXPECT_EQ(chains[0].codes.size(), 6u);

    // A progress object asked for a percentage before it had steps stops the scan.
    CVecEngine s;
    ASSERT_TRUE(s.InitLabelMatrixFromArray(LabelGrid({{0, 1}})));
    s.m_progress.GetPercent();
    ASSERT_TRUE(s.m_progress.HasNoSteps());
    chains.clear();
    EXPECT_FALSE(s.DetectRegionOutlines(chains));
    EXPECT_TRUE(chains.empty());

    // Without a label map there is nothing to trace.
    CVecEngine none;
    EXPECT_TRUE(none.DetectRegionOutlines(chains));
    EXPECT_TRUE(chains.empty());
}

TEST(RegionOutlines, EightBitImageByPaletteIndex)
{
    CxRaster image;
    ASSERT_TRUE(image.Create(3, 1, 8, 0));
    image.SetGrayPalette();
    image.SetPixelIndex(0, 0, 7);
    image.SetPixelIndex(1, 0, 7);
    image.SetPixelIndex(2, 0, 9);
    CVecEngine e;
    std::vector<CChainCont> chains;
    // Labels are the palette indices. The two 7s form one 2 by 1 loop of 6 moves and the 9 a
    // square of 4 moves, in scan order.
    ASSERT_TRUE(e.DetectRegionOutlines(image, chains));
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].color, 7);
    EXPECT_EQ(chains[0].codes.size(), 6u);
    EXPECT_EQ(chains[1].color, 9);
    EXPECT_EQ(chains[1].codes.size(), 4u);

    // A raster that is not 8-bit gives an empty label matrix and no loops.
    CxRaster bw;
    MakeBw(bw, {"#"});
    chains.clear();
    CVecEngine other;
    EXPECT_TRUE(other.DetectRegionOutlines(bw, chains));
    EXPECT_TRUE(chains.empty());
}

TEST(ChainOutlines, ContoursOfChainsWithoutAMatrixAreTheImagesOwn)
{
    // A disc well inside its image has no thin pixel and comes near no edge of the image, so
    // an engine that never held the matrix (its extent unknown) shapes it as the engine that
    // traced it does.
    CxRaster image;
    MakeBw(image, {"............", "............", "............", ".....##.....", "....####....", "...######...",
                   "...######...", "....####....", ".....##.....", "............", "............"});
    CVecEngine traced;
    ASSERT_TRUE(traced.InitMatrix(image));
    std::vector<CChainCont> chains;
    ASSERT_TRUE(traced.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
    ASSERT_EQ(chains.size(), 1u);
    std::list<CVecCont> own, bare;
    // The engine that traced passes its cells, while the fresh engine, which holds no matrix,
    // passes none; for this disc both give the same points.
    traced.OutlinesToContours(chains, own, traced.Cells());
    CVecEngine fresh;
    fresh.OutlinesToContours(chains, bare);
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(bare.size(), 1u);
    ASSERT_EQ(bare.front().Size(), own.front().Size());
    for (int i = 0; i < own.front().Size(); ++i)
    {
        EXPECT_NEAR(bare.front()[i].x, own.front()[i].x, 1e-9) << i;
        EXPECT_NEAR(bare.front()[i].y, own.front()[i].y, 1e-9) << i;
    }
}
