/*
 * Tests for the engine's outline route, skeleton-to-chain tracing, matrix pre-cleaning, outline
 * simplification and outline curve fitting. Small helpers build ink grids as strings, poke raw
 * matrix cells, flatten splines into fine polygons and test pixel centres against them. Most tests
 * run CVecEngine through VectorizeOutline and check the contours it leaves: their ids, closure,
 * colour, area, point counts and control-point counts. Others call InitMatrix or InitCleanMatrix
 * and then the later steps in their order, or call the free fitting and simplifying functions
 * directly on hand-made polylines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <omp.h>

#include "engine/CVecEngine.h"
#include "engine/FitOutlineCurve.h"
#include "engine/SimplifyOutline.h"
#include "geometry/C2DPolyline.h"
#include "geometry/CubicBezier.h"
#include "geometry/FitLineTotalLeastSquares.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// Pads a w x h ink rectangle with `margin` paper on every side; Block(3, 3) gives five rows of
// five characters with ink at columns and rows 1 to 3.
std::vector<std::string> Block(int w, int h, int margin = 1)
{
    std::vector<std::string> rows(static_cast<size_t>(h + 2 * margin), std::string(static_cast<size_t>(w + 2 * margin), '.'));
    for (int y = margin; y < margin + h; ++y)
        for (int x = margin; x < margin + w; ++x)
            rows[y][x] = '#';
    return rows;
}

// Writes a raw cell byte at pixel (x, y). The skeleton tests below write 3 on every cell plus a
// value shifted up by three bits, and their widthSum expectations add up those shifted values.
void SetCell(CVecEngine& e, int x, int y, BYTE value) { e.Cells()[e.PointToIndex(x, y)] = value; }

C2DPolyline Poly(std::initializer_list<C2DPoint> pts) { return C2DPolyline(pts); }

// Copies the points into a polyline so its GetArea can be used; the ring test compares an outer
// curve's area with its hole's this way.
double PolygonArea(const std::vector<C2DPoint>& p)
{
    C2DPolyline poly;
    poly.Vector() = p;
    return poly.GetArea();
}

// A spline contour as a fine polygon (64 chords per cubic).
std::vector<C2DPoint> Flattened(const CVecCont& c)
{
    // GetBezierPoints lays a spline out as its first point followed by three points per span (two
    // controls and the end), which is why the loop below steps by 3 and reads four points from i.
    C2DPointArr bezier;
    c.GetBezierPoints(bezier);
    std::vector<C2DPoint> flat;
    // An empty contour flattens to an empty polygon rather than reading bezier[0].
    if (bezier.GetSize() == 0)
        return flat;
    flat.push_back(bezier[0]);
    // Each span adds 64 points for t = 1/64 to 1; the span's start is already there, so n spans
    // give 1 + 64n points.
    for (int i = 0; i + 3 < bezier.GetSize(); i += 3)
        for (int step = 1; step <= 64; ++step)
            flat.push_back(BezierPointAt(&bezier[static_cast<size_t>(i)], step / 64.0));
    return flat;
}

// Pixel (x, y) is tested at its centre, integer coordinates, since outlines run along pixel edges
// at half-integer coordinates; a point exactly on the curve counts as outside.
bool InsideCurve(const std::vector<C2DPoint>& flat, int x, int y)
{
    // PointInPolygon answers 0 inside, 1 outside, 2 on the curve.
    return PointInPolygon(C2DPoint(x, y), flat.data(), static_cast<int>(flat.size())) == 0;
}
} // namespace

// ---- outline route ----

TEST(OutlineRoute, CornerPolygonsWithoutSmoothing)
{
    CxRaster image;
    MakeBw(image, {"......", ".#..#.", "......", "..##..", "..##.."});
    CVecEngine e;
    e.m_options.IsSmooth = false;
    e.VectorizeOutline(image, {}, nullptr);
    // Two one-pixel specks on row 1 and the 2 x 2 block below give three contours, numbered from 1
    // in the order they come out.
    ASSERT_EQ(e.m_contours.size(), 3u);
    int id = 1;
    for (const CVecCont& c : e.m_contours)
    {
        EXPECT_EQ(c.id, id++);
        EXPECT_TRUE(c.closed);
        EXPECT_TRUE(c.filled);
        EXPECT_EQ(c.color, 0u);
        EXPECT_EQ(c.front(), c.back());
    }
    // The block covers pixels x 2 to 3, y 3 to 4, so its corners lie half a pixel beyond those
    // centres: box 1.5 to 3.5 by 2.5 to 4.5, area 2 x 2 = 4, and five points with the start
    // repeated at the end.
    const CVecCont& square = e.m_contours.back();
    EXPECT_EQ(square.size(), 5u);
    EXPECT_DOUBLE_EQ(square.GetArea(), 4.0);
    EXPECT_EQ(square.box, C2DBox(1.5, 2.5, 3.5, 4.5));
    // The run stops its progress timer and reports each step under a numbered name.
    EXPECT_TRUE(e.m_progress.IsStopped());
    const std::string report = e.m_progress.Report();
    EXPECT_NE(report.find("1. Init matrix = "), std::string::npos);
    EXPECT_NE(report.find("3. Convert outlines to contours = "), std::string::npos);
}

TEST(OutlineRoute, HolesBecomeWhiteContours)
{
    CxRaster image;
    MakeBw(image, {"#####", "#...#", "#####"});
    CVecEngine e;
    e.m_options.IsSmooth = false;
    e.VectorizeOutline(image, {}, nullptr);
    ASSERT_EQ(e.m_contours.size(), 2u);
    // The hole is a second contour in white, whose area is that of its three paper pixels.
    EXPECT_EQ(e.m_contours.back().color, 0xFFFFFFu);
    EXPECT_DOUBLE_EQ(e.m_contours.back().GetArea(), 3.0);
}

TEST(OutlineRoute, TwentyFourBitImageYieldsNothingEvenAfterAnEarlierRun)
{
    CxRaster bw;
    MakeBw(bw, Block(3, 3));
    CVecEngine e;
    e.VectorizeOutline(bw, {}, nullptr);
    EXPECT_FALSE(e.m_contours.empty());
    CxRaster colour;
    colour.Create(4, 4, 24, 0);
    // A 24-bit raster gives no contours, and the earlier run's contours and chains are gone too,
    // not left behind.
    e.VectorizeOutline(colour, {}, nullptr);
    EXPECT_TRUE(e.m_contours.empty());
    EXPECT_TRUE(e.m_chains.empty());
    EXPECT_TRUE(e.m_progress.IsStopped());
}

TEST(OutlineRoute, SmallOutlinesDropByBoxSizeWithoutGapsInIds)
{
    // A 2 x 5 block, a 1 x 1 speck and a 6 x 2 block.
    std::vector<std::string> rows = {"..........", ".##.......", ".##...#...", ".##.......", ".##.......",
                                     ".##.......", "..........", ".######...", ".######...", ".........."};
    CxRaster image;
    MakeBw(image, rows);
    // The speck's box is 1 px, the blocks' longer sides 5 and 6: at 5.0 both blocks stay, at 6.0
    // only the 6 x 2. Either way the ids that remain still run 1, 2 and so on without a gap.
    for (double minLen : {5.0, 6.0})
    {
        CVecEngine e;
        e.m_options.IsSmooth = false;
        e.m_options.MinIsoContLen = minLen;
        e.VectorizeOutline(image, {}, nullptr);
        ASSERT_EQ(e.m_contours.size(), minLen == 5.0 ? 2u : 1u) << minLen;
        int id = 1;
        for (const CVecCont& c : e.m_contours)
            EXPECT_EQ(c.id, id++);
    }
}

TEST(OutlineRoute, ToleranceAtTheLimitUsesTheCornerPolygon)
{
    CxRaster image;
    MakeBw(image, Block(6, 3));
    CVecEngine e;
    e.m_options.IsSmooth = true;
    // At this tolerance smoothing gives exactly the corner polygon: four corners plus the repeated
    // start, the first being the top-left corner (0.5, 0.5) of pixel (1, 1).
    e.m_options.SmoothTolerance = 0.707;
    e.VectorizeOutline(image, {}, nullptr);
    ASSERT_EQ(e.m_contours.size(), 1u);
    EXPECT_EQ(e.m_contours.front().size(), 5u);
    EXPECT_EQ(e.m_contours.front().front(), C2DPoint(0.5, 0.5));
}

TEST(OutlineRoute, DefaultOptionsSimplifyADiagonalEdge)
{
    // A right-angled staircase triangle: row y holds ink from column 1 to y, so rows 1 to 20 hold
    // 1 + 2 + ... + 20 = 210 pixels, the area checked below.
    std::vector<std::string> rows(22, std::string(22, '.'));
    for (int y = 1; y < 21; ++y)
        for (int x = 1; x <= y; ++x)
            rows[y][x] = '#';
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    e.VectorizeOutline(image, {}, nullptr);
    ASSERT_EQ(e.m_contours.size(), 1u);
    const CVecCont& c = e.m_contours.front();
    EXPECT_LT(c.size(), 12u);  // the staircase became a few straight edges
    EXPECT_TRUE(c.closed);
    EXPECT_NEAR(c.GetArea(), 210.0, 15.0);
}

TEST(OutlineRoute, BezierOutlinesAreSplines)
{
    CxRaster image;
    MakeBw(image, Block(12, 12));
    CVecEngine e;
    e.m_options.IsBezier = true;
    e.VectorizeOutline(image, {}, nullptr);
    ASSERT_EQ(e.m_contours.size(), 1u);
    const CVecCont& c = e.m_contours.front();
    EXPECT_TRUE(c.spline);
    // A square keeps its four sharp corners, and the halves of each side on either side of
    // its middle are one straight segment: four segments from corner to corner.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c.ctrl.size(), 2 * (c.size() - 1));
    EXPECT_EQ(c.front(), c.back());
    EXPECT_EQ(c[0], C2DPoint(0.5, 0.5));
    EXPECT_EQ(c[1], C2DPoint(0.5, 12.5));
    EXPECT_EQ(c[2], C2DPoint(12.5, 12.5));
    EXPECT_EQ(c[3], C2DPoint(12.5, 0.5));
    for (size_t k = 0; k + 1 < c.size(); ++k)
    {
        // Every segment is straight: its control points lie on its chord.
        const C2DPoint d = c[k + 1] - c[k];
        // Exactly zero cross product means each control point lies on the line through its span's
        // ends, not merely close to it.
        EXPECT_EQ(Cross(d, c.ctrl[2 * k] - c[k]), 0.0) << k;
        EXPECT_EQ(Cross(d, c.ctrl[2 * k + 1] - c[k]), 0.0) << k;
    }
}

// One-pixel rings traced with Bezier output at a wide tolerance: the outer curve and the
// hole's curve both survive, every ring pixel lies inside the one and outside the other,
// and the hole's inner pixels stay inside the hole.
TEST(OutlineRoute, BezierKeepsOnePixelRingsAndTheirHoles)
{
    // A rectangular one-pixel ring and a diamond one; a tolerance of 2.0 is wide next to their
    // one-pixel width.
    const std::vector<std::vector<std::string>> figures = {
        {"..........", ".########.", ".#......#.", ".#......#.", ".#......#.", ".########.", ".........."},
        {"...........", ".....#.....", "....#.#....", "...#...#...", "..#.....#..", ".#.......#.",
         "..#.....#..", "...#...#...", "....#.#....", ".....#.....", "..........."},
    };
    for (const auto& rows : figures)
    {
        SCOPED_TRACE(rows[1]);
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine e;
        e.m_options.IsBezier = true;
        e.m_options.SmoothTolerance = 2.0;
        e.VectorizeOutline(image, {}, nullptr);
        ASSERT_EQ(e.m_contours.size(), 2u);
        const std::vector<C2DPoint> outer = Flattened(e.m_contours.front());
        const std::vector<C2DPoint> hole = Flattened(e.m_contours.back());
        // The hole's curve must enclose less than the outer curve; a hole fitted over the whole
        // figure would fail here.
        ASSERT_LT(PolygonArea(hole), PolygonArea(outer));
        const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
        int holePixels = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (rows[y][x] == '#')
                {
                    // Every ring pixel's centre lies between the two curves.
                    EXPECT_TRUE(InsideCurve(outer, x, y) && !InsideCurve(hole, x, y)) << x << "," << y;
                    continue;
                }
                // A paper pixel with ring on both sides, left and right, lies in the hole;
                // those away from the ring must stay there.
                const size_t first = rows[y].find('#'), last = rows[y].rfind('#');
                // Paper outside the span from a row's first to its last ink is outside the figure;
                // rows with no ink, including the border rows, are skipped.
                if (first == std::string::npos || first > static_cast<size_t>(x) || last < static_cast<size_t>(x))
                    continue;
                bool nearRing = false;
                for (int v = y - 1; v <= y + 1; ++v)
                    for (int u = x - 1; u <= x + 1; ++u)
                        nearRing = nearRing || rows[v][u] == '#';
                // Paper next to the ring may fall on either side of a curve fitted this loosely,
                // so only pixels with no ink among their eight neighbours are checked. In the
                // rectangle that leaves row 3, columns 3 to 6: four pixels.
                if (nearRing)
                    continue;
                ++holePixels;
                EXPECT_TRUE(InsideCurve(hole, x, y)) << x << "," << y;
            }
        // Keeps the test from passing with nothing checked.
        EXPECT_GT(holePixels, 0);
    }
}

TEST(OutlineRoute, ColourLayersGetTheirColourAndSortedStarts)
{
    CxRaster image;
    image.Create(4, 3, 8, 0);
    image.SetGrayPalette();
    // Palette index 5 is red (200, 10, 20) and index 6 is (1, 2, 3); the rest is the grey ramp
    // with index 0 as paper.
    image.SetPaletteColor(5, static_cast<BYTE>(200), static_cast<BYTE>(10), static_cast<BYTE>(20));
    image.SetPaletteColor(6, static_cast<BYTE>(1), static_cast<BYTE>(2), static_cast<BYTE>(3));
    const char* pattern[3] = {"5.6.", "..5.", "6..."};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(pattern[y][x] == '.' ? 0 : pattern[y][x] - '0'));
    // RGBQUAD lists blue, green, red, so these are the two palette colours, passed with dark
    // first.
    RGBQUAD red = {20, 10, 200, 0};
    RGBQUAD dark = {3, 2, 1, 0};
    CVecEngine e;
    e.m_options.IsSmooth = false;
    e.VectorizeOutline(image, {dark, red}, nullptr);
    ASSERT_EQ(e.m_contours.size(), 4u);
    std::vector<COLORREF> colours;
    for (const CVecCont& c : e.m_contours)
        colours.push_back(c.color);
    // COLORREF packs red in the low byte, then green, then blue.
    const COLORREF redRef = 200 | (10 << 8) | (20 << 16);
    const COLORREF darkRef = 1 | (2 << 8) | (3 << 16);
    // Each colour has two lone pixels: red at (0,0) and (2,1), dark at (2,0) and (0,2). The
    // contours come out in that reading order, colours interleaved, not grouped by layer or by the
    // order the colours were given.
    EXPECT_EQ(colours, (std::vector<COLORREF>{redRef, darkRef, redRef, darkRef}));
    CVecEngine empty;
    // With no colours to trace the colour route yields nothing.
    empty.VectorizeOutline(image, {}, nullptr);
    EXPECT_TRUE(empty.m_contours.empty());
}

TEST(OutlineRoute, ProgressReachesOneHundred)
{
    // Static so the captureless lambda can reach it; it is reset because a static keeps its value
    // between test runs.
    static int last = -1;
    last = -1;
    CxRaster image;
    MakeBw(image, Block(5, 5));
    CVecEngine e;
    e.VectorizeOutline(image, {}, [](int p) {
        last = p;
        return true;
    });
    // The last progress value reported is 100.
    EXPECT_EQ(last, 100);
}

// ---- skeleton chains ----

TEST(SkeletonChains, LoneCellStraightLineAndRing)
{
    CxRaster image;
    // A blank image only sets the matrix up; the skeleton cells are then written by hand.
    MakeBw(image, std::vector<std::string>(9, std::string(12, '.')));
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    // A lone cell at (1,1), a row of seven cells from (3,2) to (9,2), and a closed ring of eight
    // cells round (5,6).
    SetCell(e, 1, 1, 3 | (2 << 3));
    for (int x = 3; x < 10; ++x)
        SetCell(e, x, 2, 3 | (1 << 3));
    const int ring[8][2] = {{4, 5}, {5, 5}, {6, 5}, {6, 6}, {6, 7}, {5, 7}, {4, 7}, {4, 6}};
    for (const auto& p : ring)
        SetCell(e, p[0], p[1], 3 | (1 << 3));
    ASSERT_TRUE(e.SkeletonToChains());
    ASSERT_EQ(e.m_chains.size(), 3u);
    const CChainCont& lone = e.m_chains[0];
    // A lone cell is a chain with no steps, and its widthSum is the width value written into it,
    // 2.
    EXPECT_TRUE(lone.codes.empty());
    EXPECT_DOUBLE_EQ(lone.widthSum, 2.0);
    const CChainCont& line = e.m_chains[1];
    // Seven cells give six steps, from (3,2) to (9,2), and widths of 1 each sum to 7.
    EXPECT_EQ(line.codes.size(), 6u);
    EXPECT_EQ(line.startX, 3);
    EXPECT_EQ(line.startY, 2);
    EXPECT_EQ(line.curX, 9);
    EXPECT_DOUBLE_EQ(line.widthSum, 7.0);
    const CChainCont& loop = e.m_chains[2];
    // The ring is eight steps that end back at the start cell.
    EXPECT_EQ(loop.codes.size(), 8u);
    EXPECT_EQ(loop.curX, loop.startX);
    EXPECT_EQ(loop.curY, loop.startY);
}

TEST(SkeletonChains, BranchesMeetAtAJunction)
{
    CxRaster image;
    MakeBw(image, std::vector<std::string>(9, std::string(9, '.')));
    CVecEngine e;
    ASSERT_TRUE(e.InitMatrix(image));
    // A row from (1,4) to (7,4) and a column from (4,1) down to (4,3), meeting the row at (4,4).
    for (int x = 1; x < 8; ++x)
        SetCell(e, x, 4, 3 | (1 << 3));
    for (int y = 1; y < 4; ++y)
        SetCell(e, 4, y, 3 | (1 << 3));
    ASSERT_TRUE(e.SkeletonToChains());
    size_t codes = 0;
    for (const CChainCont& c : e.m_chains)
        codes += c.codes.size();
    // The junction splits the figure into three branches: left arm, right arm, and the column.
    EXPECT_EQ(e.m_chains.size(), 3u);
    EXPECT_EQ(codes, 9u);  // 6 + 3 steps, every step traced once
}

// ---- pre-cleaning ----

TEST(CleanMatrix, SpecksPinholesBumpsAndDents)
{
    // A frame of paper keeps the speck, pinhole, dent and bump away from the image edge.
    std::vector<std::string> rows = {
        "..................",
        "..#...............",  // speck
        "..................",
        "....############..",
        "....############..",
        "....#####.######..",  // pinhole
        "....############..",
        "....############..",
        "....#######.####..",  // dent in the bottom edge, one cell
        "..........#.......",  // bump under the bottom edge, one cell
        "..................",
    };
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    ASSERT_TRUE(e.InitCleanMatrix(image));
    // Bit 0 of a cell is the ink bit.
    auto ink = [&](int x, int y) { return e.Cells()[e.PointToIndex(x, y)] & 1; };
    EXPECT_EQ(ink(2, 1), 0);    // speck erased
    EXPECT_EQ(ink(9, 5), 1);    // pinhole filled
    EXPECT_EQ(ink(10, 9), 0);   // bump removed
    EXPECT_EQ(ink(11, 8), 1);   // dent filled
    EXPECT_EQ(ink(4, 3), 1);
    // Cleaning traces no chains of its own into m_chains.
    EXPECT_TRUE(e.m_chains.empty());
    for (CellIndex i = 0; i < e.CellCount(); ++i)
        ASSERT_LE(e.Cells()[i], 1);
}

// The edge marks of the cleaning's own tracing are taken off a word at a time where there are
// any: at every width around the word size, with ink next to the frame, no mark stays.
TEST(CleanMatrix, OnlyTheInkBitStaysAtEveryWidth)
{
    std::mt19937 rng(17);
    // Widths 1 to 70 cover rows shorter than, equal to, and longer than a 64-bit word, and rows
    // ending part-way into one.
    for (int w = 1; w <= 70; ++w)
    {
        auto rows = RandomGrid(rng, w, 5, 40);
        // Ink in the top-right and bottom-left cells puts marks against the frame at both ends of
        // the matrix.
        rows[0][static_cast<size_t>(w - 1)] = '#';
        rows[4][0] = '#';
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine e;
        ASSERT_TRUE(e.InitCleanMatrix(image));
        for (CellIndex i = 0; i < e.CellCount(); ++i)
            ASSERT_LE(e.Cells()[i], 1) << "width " << w << " cell " << i;
    }
}

// ---- outline simplification ----

TEST(SimplifyOutline, TwoPointsComeOutUnchanged)
{
    const C2DPolyline in = Poly({{0, 0}, {3, 1}});
    CVecCont out;
    std::vector<int> kept;
    SimplifyOutline(in, 1.0, out, &kept);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], C2DPoint(0, 0));
    EXPECT_EQ(out[1], C2DPoint(3, 1));
    // With two points there is nothing to drop: both come out, and kept lists their input indices
    // 0 and 1.
    EXPECT_EQ(kept, (std::vector<int>{0, 1}));
}

TEST(SimplifyOutline, DistanceEqualToTheToleranceDoesNotSplit)
{
    // The middle point lies exactly 1 from the chord (0,0)-(2,0).
    const C2DPolyline in = Poly({{0, 0}, {1, 1}, {2, 0}});
    CVecCont out;
    SimplifyOutline(in, 1.0, out, nullptr);
    // A point at exactly the tolerance is dropped; only a distance beyond it splits the line, as
    // at 0.999.
    EXPECT_EQ(out.size(), 2u);
    SimplifyOutline(in, 0.999, out, nullptr);
    EXPECT_EQ(out.size(), 3u);
}

TEST(SimplifyOutline, CornerMovesTowardTheFittedLinesMeetingPoint)
{
    // Two straight runs whose kept corner sits off their true meeting point.
    for (double off : {0.3, 2.0})
    {
        // Indices 0 to 10 run along y = 0, index 11 is the kept corner pushed off by `off`, and
        // indices 12 to 22 run down x = 10.
        C2DPolyline in;
        for (int i = 0; i <= 10; ++i)
            in.push_back(C2DPoint(i, 0));
        in.push_back(C2DPoint(10 + off, 1 + off * 0.5));
        for (int j = 2; j <= 12; ++j)
            in.push_back(C2DPoint(10, j));
        std::vector<bool> marks(in.size(), false);
        // The kept points are the ends and the off corner, and `out` holds them in the same order
        // for RefineCorners to move.
        marks[0] = marks[11] = marks[in.size() - 1] = true;
        CVecCont out;
        out.push_back(in[0]);
        out.push_back(in[11]);
        out.push_back(in.back());
        RefineCorners(in, marks, 0.5, out, nullptr);
        C2DBox a, b;
        double s = 0;
        // Each side is fitted over its own range including the shared corner; the lines come back
        // in C2DBox values, whose meeting point is the reference.
        FitLineToRange(in, 0, 11, a, s);
        FitLineToRange(in, 11, static_cast<int>(in.size()) - 1, b, s);
        int parallel = 0;
        const C2DPoint x = a.IntersectLines(b, parallel);
        ASSERT_EQ(parallel, 0);
        const double dx = x.x - in[11].x, dy = x.y - in[11].y;
        // When the fitted meeting point is within the 0.5 limit of the kept corner on both axes,
        // the corner moves exactly there.
        if (std::fabs(dx) <= 0.5 && std::fabs(dy) <= 0.5)
            EXPECT_EQ(out[1], x);
        else
        {
            // Otherwise it moves as far as the limit allows, its larger offset exactly 0.5, and
            // toward the meeting point, as the positive dot product shows.
            EXPECT_NEAR(std::max(std::fabs(out[1].x - in[11].x), std::fabs(out[1].y - in[11].y)), 0.5, 1e-12);
            EXPECT_GT((out[1] - in[11]).Dot(x - in[11]), 0.0);
        }
        // Only the marked middle corner moves; the ends stay put.
        EXPECT_EQ(out[0], in[0]);
        EXPECT_EQ(out[2], in.back());
    }
}

TEST(SimplifyOutline, ClosedOutlineRefinesItsStartAndTheClosingPointFollows)
{
    C2DPolyline in;
    // A square with a rounded start corner.
    const C2DPoint pts[] = {{0.3, 0.3}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0.3, 0.3}};
    for (const auto& p : pts)
        in.push_back(p);
    CVecCont out;
    // The start (0.3, 0.3) sits off the square's true corner at (0,0).
    SimplifyOutline(in, 0.5, out, nullptr);
    ASSERT_GE(out.size(), 4u);
    // The closing point is moved with the start, so the outline stays closed after its start is
    // refined.
    EXPECT_EQ(out.front(), out.back());
    EXPECT_NE(out.front(), C2DPoint(0.3, 0.3));
}

// ---- outline curve fitting ----

TEST(CurveFit, HelpersOnSimpleFigures)
{
    // A zero vector gives a zero normal; otherwise the direction is scaled to length 1 and turned
    // a quarter turn, (3,4)/5 becoming (-0.8, 0.6).
    EXPECT_EQ(UnitNormal(0, 0), C2DPoint(0, 0));
    EXPECT_EQ(UnitNormal(3, 4), C2DPoint(-0.8, 0.6));
    EXPECT_TRUE(SameSideOfChord({0, 0}, {10, 0}, {1, 1}, {5, 2}));
    EXPECT_FALSE(SameSideOfChord({0, 0}, {10, 0}, {1, 1}, {5, -2}));
    // A point on the chord's line counts as on the same side as any other point.
    EXPECT_TRUE(SameSideOfChord({0, 0}, {10, 0}, {1, 0}, {5, -2}));
    EXPECT_TRUE(SameSideOfChord({0, 0}, {0, 10}, {1, 1}, {2, 5}));
    C2DPoint p, q;
    // Three points in a line have no corner to cut.
    EXPECT_FALSE(CutCorner({0, 0}, {1, 0}, {2, 0}, p, q));
    ASSERT_TRUE(CutCorner({0, 0}, {1, 0.5}, {2, 0}, p, q));
    // For this shallow corner both cut points come back at the corner itself.
    EXPECT_EQ(p, C2DPoint(1, 0.5));
    EXPECT_EQ(q, C2DPoint(1, 0.5));
    // A right angle between long edges stays sharp; between short ones it is cut.
    EXPECT_FALSE(CutCorner({0, 5}, {0, 0}, {5, 0}, p, q));
    EXPECT_TRUE(CutCorner({0, 1.5}, {0, 0}, {1.5, 0}, p, q));
}

TEST(CurveFit, TwoPointPolygonIsOneStraightSegment)
{
    CVecCont s;
    s.push_back(C2DPoint(0, 0));
    s.push_back(C2DPoint(4, 0));
    // The polygon holds just the two ends; its controls are placed on those ends, making one
    // straight span.
    std::vector<int> k = {0, 4};
    BuildMidpointSpline(s, k);
    EXPECT_TRUE(s.spline);
    ASSERT_EQ(s.ctrl.size(), 2u);
    EXPECT_EQ(s.ctrl[0], C2DPoint(0, 0));
    EXPECT_EQ(s.ctrl[1], C2DPoint(4, 0));
}

TEST(CurveFit, StraightSegmentsNeverMerge)
{
    const C2DPolyline h = Poly({{0, 0}, {1, 0}, {2, 0}});
    C2DPoint c1(0, 0), c2(2, 0);
    // 1e100 is the deviation returned when the run is not merged into one segment.
    EXPECT_EQ(FitMergedSegment({2, 0}, c2, h, 0, 2, {0, 0}, c1), 1e100);
}

TEST(CurveFit, NearlyParallelTangentsFinishQuickly)
{
    C2DPolyline h;
    // A parabola rising to y = 1 at i = 10 and back to 0 at i = 20.
    for (int i = 0; i <= 20; ++i)
        h.push_back(C2DPoint(i, 0.01 * i * (20 - i)));
    // Tangents that meet extremely far from the chord.
    C2DPoint c1(1, 1e-9), c2(19, 1e-9 * (1 + 1e-9));
    const auto t0 = std::chrono::steady_clock::now();
    const double dev = FitMergedSegment({20, 0}, c2, h, 0, 20, {0, 0}, c1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Only the running time is checked; the deviation itself is not.
    EXPECT_LT(seconds, 30.0);
    (void)dev;
}

TEST(CurveFit, ArcMergesIntoOneCubicWithinTolerance)
{
    C2DPolyline h;
    for (int i = 0; i <= 40; ++i)
    {
        // Forty-one points on a quarter circle of radius 10 from (10,0) to (0,10).
        const double a = 3.141592653589793 / 2 * i / 40;
        h.push_back(C2DPoint(10 * std::cos(a), 10 * std::sin(a)));
    }
    // Each control starts on its end's tangent: c1 on x = 10 at (10,0), c2 on y = 10 at (0,10).
    C2DPoint c1(10, 5), c2(5, 10);
    const double dev = FitMergedSegment({0, 10}, c2, h, 0, 40, {10, 0}, c1);
    EXPECT_LT(dev, 0.5);
    // The controls may slide only along their tangents, so c1 keeps x = 10 and c2 keeps y = 10.
    EXPECT_EQ(c1.x, 10.0);
    EXPECT_EQ(c2.y, 10.0);
}

TEST(CurveFit, SmallSquareGetsEveryCornerCut)
{
    const std::vector<CChainCont> chains = TraceOutlines(Block(6, 6));
    ASSERT_EQ(chains.size(), 1u);
    CVecCont out;
    // Block(6,6) covers pixels 1 to 6, so its pixel-square corners lie at 0.5 and 6.5.
    FitOutlineCurve(chains[0], 1.2, out);
    EXPECT_TRUE(out.spline);
    EXPECT_EQ(out.ctrl.size(), 2 * (out.size() - 1));
    // No vertex of the spline is a pixel-square corner any more.
    for (const C2DPoint& p : out)
        EXPECT_FALSE((p.x == 0.5 || p.x == 6.5) && (p.y == 0.5 || p.y == 6.5));
}

// Every ink pixel's centre lies inside the fitted spline (flattened finely), the paper
// farther than a pixel from the ink stays outside, and the curve encloses about the
// ink's area, whatever the tolerance: thin figures fitted without the ink matrix.
TEST(CurveFit, ThinFiguresKeepTheirPixels)
{
    // A single pixel, a row of nine, a column of six, a diagonal of six, and a staircase of eight
    // pixels.
    const std::vector<std::vector<std::string>> figures = {
        {"...", ".#.", "..."},
        {"...........", ".#########.", "..........."},
        {"...", ".#.", ".#.", ".#.", ".#.", ".#.", ".#.", "..."},
        {"........", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", "........"},
        {"..........", ".###......", "....###...", ".......##.", ".........."},
    };
    for (const double tolerance : {0.5, 1.2, 3.0})
    {
        for (const auto& rows : figures)
        {
            SCOPED_TRACE(rows[1] + " tolerance " + std::to_string(tolerance));
            const std::vector<CChainCont> chains = TraceOutlines(rows);
            ASSERT_EQ(chains.size(), 1u);
            CVecCont out;
            FitOutlineCurve(chains[0], tolerance, out);
            ASSERT_TRUE(out.spline);
            ASSERT_EQ(out.ctrl.size(), 2 * (out.size() - 1));
            EXPECT_GE(out.GetArea(), 0.001);
            const std::vector<C2DPoint> flat = Flattened(out);
            const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
            // Anything outside the grid counts as paper.
            auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && rows[y][x] == '#'; };
            int inkCount = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    bool nearInk = false;
                    for (int v = y - 1; v <= y + 1; ++v)
                        for (int u = x - 1; u <= x + 1; ++u)
                            nearInk = nearInk || ink(u, v);
                    inkCount += ink(x, y);
                    // Ink pixels must be inside and paper with no ink among its eight neighbours
                    // outside; paper next to the ink may go either way.
                    if (ink(x, y) || !nearInk)
                    {
                        EXPECT_EQ(InsideCurve(flat, x, y), ink(x, y)) << x << "," << y;
                    }
                }
            C2DPolyline curve;
            curve.Vector() = flat;
            // The enclosed area stays within half to one and a half times the ink pixel count; for
            // the single pixel that is between 0.5 and 1.5.
            EXPECT_GT(curve.GetArea(), 0.5 * inkCount);
            EXPECT_LT(curve.GetArea(), 1.5 * inkCount);
        }
    }
}

TEST(OutlineRoute, EverySmoothingChoiceGivesWellFormedContours)
{
    std::mt19937 rng(777);
    struct Choice
    {
        bool smooth, bezier;
        double tolerance;
    };
    // Unsmoothed, smoothed at two tolerances, and Bezier at two tolerances.
    const Choice choices[] = {{false, false, 1.2}, {true, false, 1.2}, {true, false, 3.0}, {true, true, 1.2}, {true, true, 0.5}};
    for (int round = 0; round < 12; ++round)
    {
        // Each round draws a grid 40 to 69 wide and 30 to 59 high.
        const auto rows = RandomGrid(rng, 40 + static_cast<int>(rng() % 30), 30 + static_cast<int>(rng() % 30), 35 + static_cast<int>(rng() % 30));
        CxRaster image;
        MakeBw(image, rows);
        for (const Choice& ch : choices)
        {
            CVecEngine e;
            e.m_options.IsSmooth = ch.smooth;
            e.m_options.IsBezier = ch.bezier;
            e.m_options.SmoothTolerance = ch.tolerance;
            e.VectorizeOutline(image, {}, nullptr);
            int id = 1;
            for (const CVecCont& c : e.m_contours)
            {
                ASSERT_EQ(c.id, id++);
                ASSERT_TRUE(c.closed && c.filled);
                ASSERT_GE(c.size(), 2u);
                ASSERT_EQ(c.front(), c.back());
                if (c.spline)
                {
                    ASSERT_EQ(c.ctrl.size(), 2 * (c.size() - 1));
                }
                // No contour may collapse to zero area.
                ASSERT_GE(c.GetArea(), 0.001);
            }
            if (!ch.smooth)
            {
                // Without smoothing every traced chain becomes exactly one contour.
                ASSERT_EQ(e.m_contours.size(), e.m_chains.size());
            }
        }
    }
}

TEST(OutlineRoute, ColourRouteWithNothingToTraceLeavesNoEarlierResults)
{
    CxRaster bw;
    MakeBw(bw, {"##", "#."});
    CVecEngine e;
    e.m_options.IsSmooth = false;
    e.VectorizeOutline(bw, {}, nullptr);
    ASSERT_FALSE(e.m_contours.empty());
    CxRaster grey;
    grey.Create(2, 2, 8, 0);
    grey.SetGrayPalette();
    // A grey raster with no colours clears earlier contours and chains; an invalid raster does the
    // same even when a colour is given.
    e.ColorOutlineRoute(grey, {}, nullptr);
    EXPECT_TRUE(e.m_contours.empty());
    EXPECT_TRUE(e.m_chains.empty());
    e.VectorizeOutline(bw, {}, nullptr);
    ASSERT_FALSE(e.m_contours.empty());
    CxRaster invalid;
    e.ColorOutlineRoute(invalid, {RGBQUAD{0, 0, 0, 0}}, nullptr);
    EXPECT_TRUE(e.m_contours.empty());
}

// Rasters of one row, one column, all ink and no ink through the outline route and
// the thinning chain: the frame must keep every neighbour read inside the matrix.
TEST(OutlineRoute, DegenerateRastersThroughBothMatrixUses)
{
    struct Case
    {
        std::vector<std::string> rows;
        size_t outlines;
    };
    // Expected outline counts: a lone pixel, one ink row, one ink column, a full block and a blank
    // one, five specks in a row, and two specks in a column.
    const Case cases[] = {
        {{"#"}, 1},
        {{"."}, 0},
        {{"#################"}, 1},
        {std::vector<std::string>(17, "#"), 1},
        {std::vector<std::string>(9, "#########"), 1},
        {std::vector<std::string>(9, "........."), 0},
        {{"#.#.#.#.#"}, 5},
        {{"#", ".", "#"}, 2},
    };
    for (const Case& c : cases)
    {
        CxRaster image;
        MakeBw(image, c.rows);
        CVecEngine e;
        e.m_options.IsSmooth = false;
        e.VectorizeOutline(image, {}, nullptr);
        EXPECT_EQ(e.m_contours.size(), c.outlines) << c.rows.size() << "x" << c.rows[0].size();
        // With smoothing on, with and without Bezier output, contours may be dropped but never
        // outnumber the unsmoothed count.
        for (bool smooth : {true, false})
        {
            CVecEngine b;
            b.m_options.IsSmooth = true;
            b.m_options.IsBezier = smooth;
            b.VectorizeOutline(image, {}, nullptr);
            EXPECT_LE(b.m_contours.size(), c.outlines);
        }

        CVecEngine t;
        ASSERT_TRUE(t.InitCleanMatrix(image));
        // The thinning steps run in this order after cleaning, starting from layer 1 with no
        // starts kept.
        t.m_layer = 1;
        t.m_starts.clear();
        ASSERT_TRUE(t.ThinFirstLayer());
        ASSERT_TRUE(t.ThinRestLayers());
        t.WidthLimitCleanup();
        ASSERT_TRUE(t.SkeletonToChains());
        // Every chain's bounds lie inside the image, even where ink touches its edge.
        for (const CChainCont& chain : t.m_chains)
        {
            EXPECT_GE(chain.minX, 0);
            EXPECT_GE(chain.minY, 0);
            EXPECT_LT(chain.maxX, static_cast<int>(c.rows[0].size()));
            EXPECT_LT(chain.maxY, static_cast<int>(c.rows.size()));
        }
        CxRaster thick;
        EXPECT_TRUE(t.ThickLinesToImage(thick, 2));
        // The drawn thick lines come back at the image's size.
        EXPECT_EQ(thick.GetWidth(), static_cast<LONG>(c.rows[0].size()));
        EXPECT_EQ(thick.GetHeight(), static_cast<LONG>(c.rows.size()));
    }
}

// Lone cells are found eight at a time where whole stretches are uniform: a speck or a
// pinhole at every column offset, and lone cells in touching pairs (which are not lone),
// come out as the cell-by-cell rule says.
TEST(CleanMatrix, LoneCellsAtEveryColumnOffset)
{
    for (int x = 0; x < 24; ++x)
    {
        std::vector<std::string> ink(5, std::string(24, '#'));
        // For each column: solid ink with one pinhole, blank with one speck, and the speck with a
        // second cell touching it diagonally on the next row, moved left at the last column.
        ink[2][static_cast<size_t>(x)] = '.';
        std::vector<std::string> blank(5, std::string(24, '.'));
        blank[2][static_cast<size_t>(x)] = '#';
        std::vector<std::string> pair = blank;
        pair[3][static_cast<size_t>(x == 23 ? 22 : x + 1)] = '#';
        for (const auto* rows : {&ink, &blank, &pair})
        {
            CxRaster image;
            MakeBw(image, *rows);
            CVecEngine e;
            ASSERT_TRUE(e.InitCleanMatrix(image));
            // A pinhole is filled and a lone speck erased, so every cell ends as the grid's
            // background; the touching pair is kept.
            const int want = rows == &ink ? 1 : 0;
            for (int y = 0; y < 5; ++y)
                for (int c = 0; c < 24; ++c)
                {
                    const bool pairCell = rows == &pair && (*rows)[static_cast<size_t>(y)][static_cast<size_t>(c)] == '#';
                    ASSERT_EQ(e.Cells()[e.PointToIndex(c, y)], pairCell ? 1 : want) << "x " << x << " cell " << c << "," << y;
                }
        }
    }
}

// The lone-cell pass judges rows in parallel on large matrices; the outcome must not
// depend on the number of threads.
TEST(CleanMatrix, SameMatrixWithAnyNumberOfThreads)
{
    std::mt19937 rng(31);
    // A 1100 x 1000 grid is large enough for the rows to be judged in parallel.
    const auto rows = RandomGrid(rng, 1100, 1000, 50);
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine many;
    ASSERT_TRUE(many.InitCleanMatrix(image));
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    CVecEngine one;
    const bool ok = one.InitCleanMatrix(image);
    // The thread count is restored before the assert, so a failure cannot leave later tests on one
    // thread.
    omp_set_num_threads(threads);
    ASSERT_TRUE(ok);
    ASSERT_EQ(one.CellCount(), many.CellCount());
    // Both matrices must match byte for byte.
    EXPECT_EQ(std::memcmp(one.Cells(), many.Cells(), static_cast<size_t>(one.CellCount())), 0);
}
