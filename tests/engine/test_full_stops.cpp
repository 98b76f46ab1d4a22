// Full stops of the centreline route: a compact blob of ink is judged by its extent
// whether it thins to one skeleton cell or to a short line, and written as a line of no
// length at its middle; specks narrower than the least isolated length go, and short
// dashes stay lines judged by their length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "geometry/CGeoTransform.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/DrawingPresetOptions.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
using Rows = std::vector<std::string>;


// One blob of the table: an n x n square at (x, y) with a bump of `bump` pixels (none,
// one or two, in the middle of the side) on one side.
struct Blob
{
    int x, y, n, bump;
    char side;  // 't', 'b', 'l', 'r'

    // The route cleans a one-pixel bump off every edge before thinning, as a blemish
    // that would grow a spur; two pixels are ink it keeps.
    int Extent() const { return n + (bump >= 2 ? 1 : 0); }
    C2DPoint Centre() const { return C2DPoint(x + 0.5 * (n - 1), y + 0.5 * (n - 1)); }
    bool Ink(int px, int py) const
    {
        if (px >= x && px < x + n && py >= y && py < y + n)
            return true;
        const int from = (n - bump) / 2;
        const int along = side == 't' || side == 'b' ? px - x : py - y;
        if (along < from || along >= from + bump)
            return false;
        switch (side)
        {
        case 't': return py == y - 1;
        case 'b': return py == y + n;
        case 'l': return px == x - 1;
        default: return px == x + n;
        }
    }
    std::string Name() const
    {
        return std::to_string(n) + " px, bump " + std::to_string(bump) + (bump ? std::string(" ") + side : "");
    }
};

constexpr int kCell = 16;

// Squares 3 to 9 px across, bare and with a bump of one or two pixels on each side,
// one to a cell of the grid.
std::vector<Blob> BlobTable()
{
    std::vector<Blob> blobs;
    int row = 0;
    for (int n = 3; n <= 9; ++n, ++row)
    {
        int col = 0;
        auto add = [&](int bump, char side) {
            blobs.push_back({col * kCell + (kCell - n) / 2, row * kCell + (kCell - n) / 2, n, bump, side});
            ++col;
        };
        add(0, 't');
        for (int bump = 1; bump <= 2; ++bump)
            for (char side : {'t', 'b', 'l', 'r'})
                add(bump, side);
    }
    return blobs;
}

// The contours of a run within the cell of the blob.
std::vector<const CVecCont*> InCell(const CVecEngine& engine, const Blob& b)
{
    const int cx = b.x / kCell * kCell, cy = b.y / kCell * kCell;
    std::vector<const CVecCont*> found;
    for (const CVecCont& c : engine.m_contours)
        if (c.Size() > 0 && c[0].x >= cx - 0.5 && c[0].x < cx + kCell - 0.5 && c[0].y >= cy - 0.5 &&
            c[0].y < cy + kCell - 0.5)
            found.push_back(&c);
    return found;
}
} // namespace

// Each blob of the table thins to one cell or to a line of a cell or two, as its bump
// falls; either way it is kept as one line of no length within a pixel of its middle
// while MinIsoContLen is no longer than its ink's extent (a two-pixel bump's row
// included), and dropped once it is longer, with and without smart trace and the grid
// snap.
TEST(FullStops, BlobsWithBumpsAreJudgedByTheirExtentWhateverTheirSkeleton)
{
    const std::vector<Blob> blobs = BlobTable();
    const int w = 9 * kCell, h = 7 * kCell;
    CxRaster image;
    DrawBw(image, w, h, [&](int x, int y) {
        for (const Blob& b : blobs)
            if (b.Ink(x, y))
                return true;
        return false;
    });
    for (const bool smart : {false, true})
        for (const bool snap : {false, true})
            for (const double minLength : {0.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0})
            {
                SCOPED_TRACE(std::string(smart ? "smart trace" : "plain") + (snap ? ", snapped" : "") +
                             ", MinIsoContLen " + std::to_string(minLength));
                CVecEngine engine;
                engine.m_options = DrawingOptions();
                engine.m_options.IsSmartTrace = smart;
                engine.m_options.IsSnapToGrid = snap;
                engine.m_options.GridStep = 1.0;
                engine.m_options.MinIsoContLen = minLength;
                engine.m_transform.SetImage(w, h, 96.0, 96.0, 4);
                VectorizeCenterline(engine, image, {}, nullptr);
                size_t expected = 0;
                for (const Blob& b : blobs)
                {
                    SCOPED_TRACE(b.Name());
                    const bool kept = b.Extent() >= minLength;
                    expected += kept;
                    const std::vector<const CVecCont*> found = InCell(engine, b);
                    ASSERT_EQ(found.size(), kept ? 1u : 0u);
                    if (!kept)
                        continue;
                    EXPECT_TRUE(found[0]->IsDot());
                    EXPECT_LE(abs((*found[0])[0] - b.Centre()), 1.0);
                }
                EXPECT_EQ(engine.m_contours.size(), expected);
            }
}

// The fixture: four full stops of 5 x 6 to 6 x 7 px, differing by a pixel or two on one
// side; with the Drawing preset's options (MinIsoContLen 3) every one is kept, a line of
// no length within a pixel of its square's middle.
TEST(FullStops, FullStopsWithBumpsAreAllKeptUnderTheDrawingPreset)
{
    CxRaster image;
    MakeBw(image, ReadPlainPbm("centre-full-stops-5-to-7px-with-bumps.pbm"));
    ASSERT_TRUE(image.IsValid());
    // The squares without their bumps: 5 x 6, 6 x 7, 5 x 6 and 6 x 7 px.
    const std::vector<C2DPoint> middles = {{16.0, 17.5}, {35.5, 18.0}, {56.0, 17.5}, {75.5, 18.0}};
    for (const bool bezier : {false, true})
    {
        SCOPED_TRACE(bezier ? "Bezier" : "polylines");
        CVecEngine engine;
        engine.m_options = DrawingOptions();
        engine.m_options.IsBezier = bezier;
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_EQ(engine.m_contours.size(), middles.size());
        for (const C2DPoint& m : middles)
        {
            int near = 0;
            for (const CVecCont& c : engine.m_contours)
                near += c.IsDot() && abs(c[0] - m) <= 1.0;
            EXPECT_EQ(near, 1) << m.x << "," << m.y;
        }
    }
}

// Full stops of 4 x 3 to 4 x 5 px, drawn from round dots by pixel centre. The Drawing
// preset straightens right angles, and its thinning then leaves some of them a skeleton
// of a knight's move, whose contour keeps only its two end cells: judged at one of
// those, on the blob's rim, the blob passed for a line two pixels long and went as
// shorter than MinIsoContLen. Each is one line of no length within a pixel of its
// ink's centroid, with or without the right-angle rule.
TEST(FullStops, RoundDotsAreKeptWhateverTheRightAngleRule)
{
    const std::vector<Rows> dots = {
        {".##.", "####", "###."},         {".##", "###", "###", ".#."},         {".##.", "####", "####", "..#."},
        {".##.", "####", "###.", ".#.."}, {".###", "####", "####", "..#."},
    };
    for (const Rows& dot : dots)
        for (const bool ortho : {false, true})
        {
            SCOPED_TRACE(dot[0] + "/" + dot[1] + "/" + dot[2] + (ortho ? ", right angles" : ""));
            Rows rows(12, std::string(12, '.'));
            C2DPoint centroid(0.0, 0.0);
            int count = 0;
            // The first row of the picture on top, as a page is read: the raster's rows
            // count up from the bottom.
            for (size_t y = 0; y < dot.size(); ++y)
                for (size_t x = 0; x < dot[y].size(); ++x)
                    if (dot[y][x] == '#')
                    {
                        const size_t row = 4 + dot.size() - 1 - y;
                        rows[row][4 + x] = '#';
                        centroid = centroid + C2DPoint(4.0 + x, static_cast<double>(row));
                        ++count;
                    }
            centroid = centroid * (1.0 / count);
            CxRaster image;
            MakeBw(image, rows);
            CVecEngine engine;
            engine.m_options = DrawingOptions();
            engine.m_options.IsOrtho = ortho;
            VectorizeCenterline(engine, image, {}, nullptr);
            ASSERT_EQ(engine.m_contours.size(), 1u);
            EXPECT_TRUE(engine.m_contours.front().IsDot());
            EXPECT_LE(abs(engine.m_contours.front()[0] - centroid), 1.0);
        }
}

// Isolated lines keep being judged by their length: a short dash, a bold hyphen or a
// short thick bar is no blob (its line is longer than its inscribed radius, or its box
// half again as long as it is wide); it stays a line while MinIsoContLen
// is short, and goes at the dash's own length, which its ink reaches but its line,
// shorter by about the width, does not.
TEST(FullStops, ShortDashesStayLinesJudgedByTheirLength)
{
    struct Case
    {
        int length, width;
    };
    for (const Case& c : {Case{8, 2}, Case{8, 4}, Case{9, 5}, Case{12, 3}, Case{12, 8}, Case{6, 1}, Case{5, 2}})
    {
        SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.width));
        CxRaster image;
        DrawBw(image, 20, 16, [&](int x, int y) { return x >= 4 && x < 4 + c.length && y >= 4 && y < 4 + c.width; });
        for (const double minLength : {0.0, 2.0, static_cast<double>(c.length), c.length + 1.0})
        {
            SCOPED_TRACE("MinIsoContLen " + std::to_string(minLength));
            CVecEngine engine;
            engine.m_options = DrawingOptions();
            engine.m_options.MinIsoContLen = minLength;
            VectorizeCenterline(engine, image, {}, nullptr);
            if (minLength >= c.length)
            {
                EXPECT_TRUE(engine.m_contours.empty());
                continue;
            }
            ASSERT_EQ(engine.m_contours.size(), 1u);
            const CVecCont& line = engine.m_contours.front();
            EXPECT_FALSE(line.IsDot());
            EXPECT_GE(line.GetLength(), c.length - c.width - 1.0);
        }
    }
}

// Small dots a scan flattens (5 x 3, 6 x 4, 8 x 6 px) are full stops all the same: one
// line of no length at the middle while MinIsoContLen reaches no farther than the
// longer side, none beyond it.
TEST(FullStops, FlattenedDotsAreFullStops)
{
    struct Case
    {
        int length, width;
    };
    for (const Case& c : {Case{5, 3}, Case{6, 4}, Case{8, 6}})
    {
        SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.width));
        CxRaster image;
        DrawBw(image, 20, 16, [&](int x, int y) { return x >= 4 && x < 4 + c.length && y >= 4 && y < 4 + c.width; });
        const C2DPoint middle(4 + 0.5 * (c.length - 1), 4 + 0.5 * (c.width - 1));
        for (const double minLength : {0.0, 3.0, static_cast<double>(c.length), c.length + 1.0})
        {
            SCOPED_TRACE("MinIsoContLen " + std::to_string(minLength));
            CVecEngine engine;
            engine.m_options = DrawingOptions();
            engine.m_options.MinIsoContLen = minLength;
            VectorizeCenterline(engine, image, {}, nullptr);
            if (minLength > c.length)
            {
                EXPECT_TRUE(engine.m_contours.empty());
                continue;
            }
            ASSERT_EQ(engine.m_contours.size(), 1u);
            EXPECT_TRUE(engine.m_contours.front().IsDot());
            EXPECT_LE(abs(engine.m_contours.front()[0] - middle), 0.5);
        }
    }
}

// The dot of an i (5 x 6 px, two pixels above its 3-px stem) thins to a short line;
// smart trace joined that line to the stem across the gap, and the i lost its dot. As a
// full stop it leaves the graph before tracing: it stays a dot, and the stem's line
// ends on the stem.
TEST(FullStops, TheDotOfAnIStaysApartFromItsStem)
{
    CxRaster image;
    DrawBw(image, 30, 40, [](int x, int y) {
        const bool stem = x >= 12 && x < 15 && y >= 14 && y < 34;
        const bool dot = x >= 12 && x < 17 && y >= 6 && y < 12;
        return stem || dot;
    });
    CVecEngine engine;
    engine.m_options = DrawingOptions();
    VectorizeCenterline(engine, image, {}, nullptr);
    ASSERT_EQ(engine.m_contours.size(), 2u);
    int dots = 0;
    for (const CVecCont& c : engine.m_contours)
    {
        if (c.IsDot())
        {
            ++dots;
            EXPECT_LE(abs(c[0] - C2DPoint(14.0, 8.5)), 1.0);
            continue;
        }
        for (const C2DPoint& p : c.Vector())
            EXPECT_GE(p.y, 13.5) << p.x << "," << p.y;
    }
    EXPECT_EQ(dots, 1);
}

// A speckled page (found by the engine's fuzz target): the blob at the top right is judged
// on the cleaned matrix, which fills its dent at (18, 1) and (19, 1). Its middle fell on
// that paper, 0.58 px from the image's ink; no dot may lie on a paper pixel.
TEST(FullStops, NoDotOnPaperTheCleaningFilled)
{
    const Rows rows = {
        "...#.#............###", ".#...#......###.##..#", "#....#.##.##...###.#.", "#.##..#.#..#......##.",
        "#..#.###..##..#......", "##.###..##.####.###.#", "....#......##..#...##", "..#.#.##..##..##.#..#",
        ".##.###..##..#.#.##..", "#....................", ".................###.", ".........###.#.#####.",
        ".........############", "##...........########", "##.............###...", "...............###...",
        "#####..#.......###...", "...............###...", "...............###...", "........#############",
        "####....#############",
    };
    CxRaster image;
    MakeBw(image, rows);
    ASSERT_TRUE(image.IsValid());
    CVecEngine engine;
    SetFuzzCentrelineOptions(engine.m_options, 1.1875);
    VectorizeCenterline(engine, image, {}, nullptr);
    int dots = 0;
    for (const CVecCont& c : engine.m_contours)
    {
        if (!c.IsDot())
            continue;
        ++dots;
        // Within half a pixel of an ink pixel's square.
        bool near = false;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x)
            {
                const double dx = std::max(0.0, std::fabs(c[0].x - x) - 0.5), dy = std::max(0.0, std::fabs(c[0].y - y) - 0.5);
                near = near || (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' && dx * dx + dy * dy <= 0.25 + 1e-9);
            }
        EXPECT_TRUE(near) << c[0].x << "," << c[0].y;
    }
    EXPECT_GE(dots, 1) << "the page's one dot on ink went too";
}
