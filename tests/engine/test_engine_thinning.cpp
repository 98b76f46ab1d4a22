/*
 * Checks the thinning stage of CVecEngine on small rasters built by MakeBw. The decision table is
 * compared with a literal table and with a rule recomputed here from g_Directions. Whole drawings
 * go through the helper Thin, which calls InitMatrix, ThinFirstLayer, ThinRestLayers and
 * WidthLimitCleanup in that order; the tests then read each cell's low two bits as its state.
 * Other tests set cells by hand and call the walking primitives (WalkLayer, AdvanceStart,
 * AimStart, StepToInk, IsBackInk) directly. Seeded random grids check that every walk ends and
 * leaves valid states.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/CVecEngine.h"
#include "engine/ChainDirections.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// The published decision table, 16 codes a row.
const int kExpectedTable[256] = {
    3, 3, 3, 2, 3, 3, 2, 2, 3, 3, 2, 2, 2, 3, 2, 2,  //
    3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 3, 2, 2,  //
    3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 3, 2, 2,  //
    2, 3, 3, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 3, 2, 2,  //
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  //
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  //
    2, 3, 3, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 3, 2, 2,  //
    2, 3, 3, 3, 3, 3, 3, 3, 2, 3, 2, 2, 2, 3, 2, 2,  //
    3, 2, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2,  //
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 2, 2,  //
    2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2,  //
    2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  //
    2, 2, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3, 2, 2,  //
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 2, 2,  //
    2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  //
    2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  //
};

// The rule, worked out here independently: keep when at most one neighbour is ink,
// when the ink neighbours are not one touching group, or for the plus shape 170.
int RuleValue(int code)
{
    // Collects the step of each set bit of code, in bit order, and counts them in n; for example
    // code 5 (bits 0 and 2) gives n = 2, with pos[0] = step[0] and pos[1] = step[2].
    int pos[8][2];
    int n = 0;
    for (int k = 0; k < 8; ++k)
        if (code >> k & 1)
        {
            pos[n][0] = g_Directions.step[k][0];
            pos[n][1] = g_Directions.step[k][1];
            ++n;
        }
    // Returns 3 (kept) for no or one ink neighbour, and for 170 as an exception, before any
    // grouping is done.
    if (n <= 1 || code == 170)
        return 3;
    // Groups the neighbours by repeated relaxation: each starts with its own label, and two
    // neighbours whose steps differ by at most one in x and in y take the lower label, until
    // nothing changes. Labels only fall, so a single touching group ends with every label at 0.
    int group[8];
    for (int i = 0; i < n; ++i)
        group[i] = i;
    bool changed = true;
    while (changed)
    {
        changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (std::abs(pos[i][0] - pos[j][0]) <= 1 && std::abs(pos[i][1] - pos[j][1]) <= 1 && group[j] > group[i])
                {
                    group[j] = group[i];
                    changed = true;
                }
    }
    // Any label other than 0 means the ink neighbours form more than one group, so the cell is
    // kept; one group gives 2.
    for (int i = 0; i < n; ++i)
        if (group[i] != 0)
            return 3;
    return 2;
}

// Follows the call order the engine expects: the matrix is built first, and the layer counter is
// set to 1 and the start list cleared before the first pass.
void Thin(CVecEngine& e, const CxRaster& image)
{
    ASSERT_TRUE(e.InitMatrix(image));
    e.m_layer = 1;
    e.m_starts.clear();
    ASSERT_TRUE(e.ThinFirstLayer());
    ASSERT_TRUE(e.ThinRestLayers());
    e.WidthLimitCleanup();
}

// The low two bits are the state: 3 kept, 2 peeled, 1 ink not yet reached and 0 background, going
// by what the tests below expect.
int StateAt(const CVecEngine& e, int x, int y) { return e.Cells()[e.PointToIndex(x, y)] & 3; }

// The grid is 2r+5 cells square with the disk at its centre, so at least two blank cells surround
// it; for r = 7 the size is 19, the centre is 9, and a cell is ink where dx*dx+dy*dy <= 49.
std::vector<std::string> Disk(int radius)
{
    const int size = 2 * radius + 5;
    std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    const int c = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= radius * radius)
                rows[y][x] = '#';
    return rows;
}

// Counts cells whose low bit is set, that is states 1 and 3; peeled cells (2) and background do
// not count.
int CountInk(const CVecEngine& e)
{
    int n = 0;
    for (CellIndex i = 0; i < e.CellCount(); ++i)
        n += e.Cells()[i] & 1;
    return n;
}
} // namespace

TEST(Thinning, TableMatchesItsRuleAndThePublishedTable)
{
    CVecEngine e;
    int keep = 0;
    for (int code = 0; code < 256; ++code)
    {
        EXPECT_EQ(e.ThinningTable()[code], kExpectedTable[code]) << "code " << code;
        EXPECT_EQ(e.ThinningTable()[code], RuleValue(code)) << "code " << code;
        keep += e.ThinningTable()[code] == 3;
    }
    // 133 of the 256 codes are keep codes.
    EXPECT_EQ(keep, 133);
}

TEST(Thinning, OneCellLineIsKeptWhole)
{
    CxRaster image;
    MakeBw(image, {"..........", ".########.", ".........."});
    CVecEngine e;
    Thin(e, image);
    for (int x = 1; x <= 8; ++x)
        EXPECT_EQ(StateAt(e, x, 1), 3) << x;
    // The only further pass removed nothing.
    EXPECT_EQ(e.m_layer, 2);
}

TEST(Thinning, IsolatedCellIsKeptWithLayerOne)
{
    CxRaster image;
    MakeBw(image, {"...", ".#.", "..."});
    CVecEngine e;
    Thin(e, image);
    // CMatrixCell::Layer reads the layer stored beside the state; a lone cell is kept in the very
    // first layer and becomes the only start.
    const BYTE c = e.Cells()[e.PointToIndex(1, 1)];
    EXPECT_EQ(c & 3, 3);
    EXPECT_EQ(CMatrixCell::Layer(c), 1);
    EXPECT_EQ(e.m_starts.size(), 1u);
    EXPECT_EQ(e.m_layer, 2);
}

TEST(Thinning, BarThreeCellsWideKeepsItsCentreRow)
{
    // The bar is 3 rows tall and spans x 2..21. Only x 4..19 must be kept because the ends may be
    // peeled. CountInk equal to kept means no unreached ink is left.
    std::vector<std::string> rows(5, std::string(24, '.'));
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x < 22; ++x)
            rows[y][x] = '#';
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    Thin(e, image);
    int kept = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 24; ++x)
        {
            if (StateAt(e, x, y) != 3)
                continue;
            ++kept;
            EXPECT_EQ(y, 2) << "kept cell off the centre row at " << x;
        }
    for (int x = 4; x < 20; ++x)
        EXPECT_EQ(StateAt(e, x, 2), 3) << x;
    EXPECT_GE(kept, 16);
    EXPECT_EQ(CountInk(e), kept);
}

TEST(Thinning, DiskVanishesUnderAWidthLimitWhileALineSurvives)
{
    CxRaster disk;
    MakeBw(disk, Disk(7));
    CVecEngine e;
    // A radius-7 disk under a limit of 5 stops at layer 3 and loses all its ink; the 3-wide bar
    // below, under the same limit, keeps its centre row.
    e.m_options.IsWidthLimitMode = true;
    e.m_options.WidthLimit = 5;
    Thin(e, disk);
    EXPECT_EQ(e.m_layer, 3);
    EXPECT_EQ(CountInk(e), 0);

    std::vector<std::string> rows(5, std::string(24, '.'));
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x < 22; ++x)
            rows[y][x] = '#';
    CxRaster bar;
    MakeBw(bar, rows);
    CVecEngine f;
    f.m_options.IsWidthLimitMode = true;
    f.m_options.WidthLimit = 5;
    Thin(f, bar);
    for (int x = 4; x < 20; ++x)
        EXPECT_EQ(StateAt(f, x, 2), 3) << x;
}

TEST(Thinning, SmallWidthLimitsRunNoFurtherPass)
{
    // For limits 0, 1 and 2, m_layer stays at 1 after thinning, and the cleanup leaves no cell
    // whose whole byte equals 1.
    for (int limit : {0, 1, 2})
    {
        CxRaster disk;
        MakeBw(disk, Disk(4));
        CVecEngine e;
        e.m_options.IsWidthLimitMode = true;
        e.m_options.WidthLimit = limit;
        Thin(e, disk);
        EXPECT_EQ(e.m_layer, 1) << limit;
        // Only cells reached by the first walk remain: the outer ring's kept cells.
        for (CellIndex i = 0; i < e.CellCount(); ++i)
            EXPECT_NE(e.Cells()[i], 1) << limit;
    }
}

TEST(Thinning, PlusShapeCentreSurvivesTheCleanup)
{
    CxRaster image;
    MakeBw(image, {".....", "..#..", ".###.", "..#..", "....."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    const CellIndex centre = e.PointToIndex(2, 2);
    EXPECT_EQ(e.NeighbourCode(centre), 170);
    EXPECT_EQ(e.ThinningTable()[170], 3);
    // A never-reached cell of code 170 stays through the clean-up; others go.
    BYTE* cells = e.Cells();
    for (int k : {1, 3, 5, 7})
        cells[centre + e.Offset(k)] = 3;
    cells[e.PointToIndex(0, 0)] = 1;
    e.m_options.IsWidthLimitMode = true;
    e.WidthLimitCleanup();
    EXPECT_EQ(cells[centre], 1);
    EXPECT_EQ(cells[e.PointToIndex(0, 0)], 0);
}

TEST(Thinning, LocalWidthOfKeptCells)
{
    CxRaster image;
    MakeBw(image, {"...", "...", "..."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    BYTE* cells = e.Cells();
    const CellIndex centre = e.PointToIndex(1, 1);
    // The layer value sits in the bits from bit 3 up. A kept centre at 3 with one neighbour at 3
    // gives 6; two side neighbours at 2 give 5; a peeled centre at 4 gives 4.
    cells[centre] = 3 | (3 << 3);
    cells[e.PointToIndex(0, 1)] = 2 | (3 << 3);
    EXPECT_DOUBLE_EQ(e.LocalWidth(centre), 6.0);
    cells[e.PointToIndex(0, 1)] = 2 | (2 << 3);
    cells[e.PointToIndex(2, 1)] = 2 | (2 << 3);
    EXPECT_DOUBLE_EQ(e.LocalWidth(centre), 5.0);
    cells[centre] = 2 | (4 << 3);
    EXPECT_DOUBLE_EQ(e.LocalWidth(centre), 4.0);
}

TEST(Thinning, InkDirectionsListsCodesInOrder)
{
    CxRaster image;
    // The centre (1,1) has three ink neighbours, and InkDirections returns their direction codes
    // in ascending order.
    MakeBw(image, {"#..", ".#.", ".##"});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    int dirs[8];
    const int n = e.InkDirections(e.PointToIndex(1, 1), dirs);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(dirs[0], 0);
    EXPECT_EQ(dirs[1], 3);
    EXPECT_EQ(dirs[2], 4);
}

TEST(Thinning, WalkFromACellWithoutInkNeighboursEnds)
{
    // A kept start with two cells beside it that the walk peels: back on the start,
    // the walk finds no ink around it in any direction and must end there.
    CxRaster image;
    MakeBw(image, std::vector<std::string>(5, "....."));
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    e.m_layer = 1;
    const CellIndex s = e.PointToIndex(1, 1);
    e.Cells()[s] = 3;
    e.Cells()[e.PointToIndex(2, 1)] = 1;
    e.Cells()[e.PointToIndex(2, 2)] = 1;
    // Walking from s facing 7 returns 1: both marked cells are peeled to state 2 and the start
    // stays kept.
    EXPECT_EQ(e.WalkLayer(CMatrixPos(s, 7)), 1);
    EXPECT_EQ(e.Cells()[e.PointToIndex(2, 1)] & 3, 2);
    EXPECT_EQ(e.Cells()[e.PointToIndex(2, 2)] & 3, 2);
    EXPECT_EQ(e.Cells()[s] & 3, 3);

    // Starts left without ink around them stay put, with their directions in range.
    CMatrixPos pos(e.PointToIndex(3, 3), -3);
    // Starts with direction -3, outside 0..7. AdvanceStart succeeds without moving, since (3,3)
    // has no ink around it, AimStart brings the direction into range, and a walk from there
    // returns 0.
    EXPECT_TRUE(e.AdvanceStart(pos));
    EXPECT_EQ(pos.index, e.PointToIndex(3, 3));
    e.AimStart(pos);
    EXPECT_GE(pos.direction, 0);
    EXPECT_LT(pos.direction, 8);
    EXPECT_EQ(e.WalkLayer(pos), 0);
}

// Every walk ends on arbitrary blobs (the test's timeout guards it), and the skeleton
// left behind can be cut into chains.
TEST(Thinning, RandomBlobsThinAndEnd)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 60; ++round)
    {
        // All sizes and the third argument are drawn from the seeded generator, so every run sees
        // the same 60 grids.
        const auto rows = RandomGrid(rng, 3 + static_cast<int>(rng() % 30), 3 + static_cast<int>(rng() % 20), 40 + static_cast<int>(rng() % 50));
        CxRaster image;
        MakeBw(image, rows);
        for (bool ortho : {false, true})
        {
            CVecEngine e;
            e.m_options.IsOrtho = ortho;
            Thin(e, image);
            int kept = 0;
            for (CellIndex i = 0; i < e.CellCount(); ++i)
                kept += (e.Cells()[i] & 3) == 3;
            // Each blob, with and without ortho, keeps at least one cell and yields at least one
            // chain.
            ASSERT_GT(kept, 0) << "round " << round;
            ASSERT_TRUE(e.SkeletonToChains());
            ASSERT_FALSE(e.m_chains.empty());
        }
    }
}

TEST(Thinning, CornerRulePeelsStaircaseCornersOnlyWhenOrthoIsOn)
{
    // A triangle under a 45-degree staircase: the first walk steps diagonally along
    // the stairs. Without the corner rule the cells under the stairs stay unreached;
    // with it, stair corners between two peeled cells are peeled as well.
    std::vector<std::string> rows(14, std::string(14, '.'));
    // Ink is x <= y inside a 1-cell border. The checked cells (y 3..10, x 2..y-1) stay unreached
    // without ortho; with ortho, some of them are peeled, at least 3, and all lie on the diagonal
    // x = y-1.
    for (int y = 1; y < 13; ++y)
        for (int x = 1; x < 13; ++x)
            if (x <= y)
                rows[y][x] = '#';
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine off, on;
    on.m_options.IsOrtho = true;
    for (CVecEngine* e : {&off, &on})
    {
        ASSERT_TRUE(e->InitMatrix(image));
        e->m_layer = 1;
        ASSERT_TRUE(e->ThinFirstLayer());
    }
    int extra = 0;
    for (int y = 3; y < 11; ++y)
        for (int x = 2; x < y; ++x)
        {
            EXPECT_EQ(StateAt(off, x, y), 1) << x << "," << y;
            if (StateAt(on, x, y) != 1)
            {
                ++extra;
                EXPECT_EQ(StateAt(on, x, y), 2);
                EXPECT_EQ(x, y - 1) << "only cells right under the stairs";
            }
        }
    EXPECT_GE(extra, 3);
}

TEST(Thinning, ThickLinesRedrawAtTheImageSize)
{
    std::vector<std::string> rows(9, std::string(30, '.'));
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x < 28; ++x)
            rows[y][x] = '#';
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    Thin(e, image);
    CxRaster thick;
    // Widths 0 and 31 are refused and 1 is accepted. The output has the source size of 30x9, and
    // its summed pixel indices lie between 1 and 270.
    EXPECT_FALSE(e.ThickLinesToImage(thick, 0));
    EXPECT_FALSE(e.ThickLinesToImage(thick, 31));
    ASSERT_TRUE(e.ThickLinesToImage(thick, 1));
    EXPECT_EQ(thick.GetWidth(), 30);
    EXPECT_EQ(thick.GetHeight(), 9);
    int black = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 30; ++x)
            black += thick.GetPixelIndex(x, y);
    EXPECT_GT(black, 0);
    EXPECT_LE(black, 30 * 9);
}

TEST(Thinning, EdgeOffsetsAndSteps)
{
    // With index 100, distance 2 and row length 10, directions 1 and 5 move by plus or minus 20,
    // directions 3 and 7 by plus or minus 2, and even direction 2 gives 0. StepByEdge moves one
    // cell for odd directions, with 5 and 7 undoing 1 and 3, and does not move for 0.
    EXPECT_EQ(OffsetByEdge(100, 1, 2, 10), 120);
    EXPECT_EQ(OffsetByEdge(100, 3, 2, 10), 102);
    EXPECT_EQ(OffsetByEdge(100, 5, 2, 10), 80);
    EXPECT_EQ(OffsetByEdge(100, 7, 2, 10), 98);
    EXPECT_EQ(OffsetByEdge(100, 2, 2, 10), 0);
    CIntPoint p(5, 5);
    StepByEdge(p, 1);
    EXPECT_EQ(p, CIntPoint(5, 4));
    StepByEdge(p, 3);
    EXPECT_EQ(p, CIntPoint(4, 4));
    StepByEdge(p, 5);
    StepByEdge(p, 7);
    EXPECT_EQ(p, CIntPoint(5, 5));
    StepByEdge(p, 0);
    EXPECT_EQ(p, CIntPoint(5, 5));
    p.Reset();
    EXPECT_EQ(p, CIntPoint(0, 0));

    CxRaster image;
    MakeBw(image, {"...", ".##", "..."});
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    CMatrixPos pos(e.PointToIndex(1, 1), 1);
    EXPECT_TRUE(e.IsBackInk(pos));   // behind direction 1 lies direction 5: ink
    pos.direction = 6;
    EXPECT_TRUE(e.StepToInk(pos));   // scanning up from 6: 7, 0, ... 5 is the first ink
    EXPECT_EQ(pos.index, e.PointToIndex(2, 1));
    EXPECT_EQ(pos.direction, 5);
}

// A walk started from any ink cell in any direction ends, even when the start is
// peeled on a return from another side and can never be entered again (the test's
// timeout guards it); it leaves every cell in a valid state.
TEST(Thinning, WalksFromArbitraryStartsEnd)
{
    std::mt19937 rng(77);
    int walks = 0;
    for (int round = 0; round < 400; ++round)
    {
        const auto rows = RandomGrid(rng, 2 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 12),
                                     50 + static_cast<int>(rng() % 49));
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine e;
        e.m_options.IsOrtho = (rng() % 2) != 0;
        ASSERT_TRUE(e.InitMatrix(image));
        e.m_layer = 1;
        for (int walk = 0; walk < 6; ++walk)
        {
            // Starts at a random cell within Cols()-2 by Rows()-2, with a direction drawn from
            // -4..11 so that values outside 0..7 occur. Every walk must return 0 or 1, and no
            // layer may exceed 1 afterwards; 400 rounds of 6 walks give 2400.
            const int x = static_cast<int>(rng() % static_cast<unsigned>(e.Cols() - 2));
            const int y = static_cast<int>(rng() % static_cast<unsigned>(e.Rows() - 2));
            const int result = e.WalkLayer(CMatrixPos(e.PointToIndex(x, y), static_cast<int>(rng() % 16) - 4));
            ASSERT_TRUE(result == 0 || result == 1);
            ++walks;
        }
        for (CellIndex i = 0; i < e.CellCount(); ++i)
            ASSERT_LE(CMatrixCell::Layer(e.Cells()[i]), 1);
    }
    EXPECT_EQ(walks, 2400);
}

// The largest width limit a settings file can hold peels as far as no limit at all.
TEST(Thinning, LargestWidthLimitPeelsLikeNoLimit)
{
    // A limit of 2147483647 must give the same m_layer and the same cell bytes as a run with no
    // limit.
    CxRaster image;
    MakeBw(image, Disk(7));
    CVecEngine free;
    Thin(free, image);
    CVecEngine limited;
    limited.m_options.IsWidthLimitMode = true;
    limited.m_options.WidthLimit = 2147483647;
    Thin(limited, image);
    EXPECT_EQ(limited.m_layer, free.m_layer);
    for (CellIndex i = 0; i < free.CellCount(); ++i)
        ASSERT_EQ(limited.Cells()[i], free.Cells()[i]);
}
