// Short slanted dashes that the thinning wears down to one skeleton cell or to a line
// shorter than their twins along an axis: each is written as a line along its own axis,
// as the same dash along an image axis is, not dropped as a lone cell that is no full
// stop or as a line shorter than MinIsoContLen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/DrawingPresetOptions.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
// A bar of the given width and length centred on (cx, cy) at `degrees` from the x axis
// (y down), drawn by pixel centre: pixel (x, y), centred on (x, y), is ink when its
// centre lies in the bar.
struct Dash
{
    double width, length, degrees, cx, cy;

    C2DPoint Along() const
    {
        const double r = degrees * std::acos(-1.0) / 180.0;
        return C2DPoint(std::cos(r), std::sin(r));
    }
    // Distances of p from the middle along the bar and across it.
    double AlongOf(const C2DPoint& p) const { return std::fabs((p.x - cx) * Along().x + (p.y - cy) * Along().y); }
    double AcrossOf(const C2DPoint& p) const { return std::fabs(-(p.x - cx) * Along().y + (p.y - cy) * Along().x); }
    bool Ink(int x, int y) const
    {
        const C2DPoint p(x, y);
        return AlongOf(p) <= 0.5 * length && AcrossOf(p) <= 0.5 * width;
    }
    std::string Name() const
    {
        return std::to_string(width) + " x " + std::to_string(length) + " at " + std::to_string(degrees) + " deg";
    }
};

constexpr int kSide = 24;

void Trace(const Dash& d, double minLength, CVecEngine& engine)
{
    CxRaster image;
    DrawBw(image, kSide, kSide, [&](int x, int y) { return d.Ink(x, y); });
    engine.m_options.VecMode = 0;
    engine.m_options.MinIsoContLen = minLength;
    VectorizeCenterline(engine, image, {}, nullptr);
}

// Within half a pixel of an ink pixel's square: no farther than a pixel from the centre
// of a '#' of the rows along either axis.
bool NearInk(const std::vector<std::string>& rows, const C2DPoint& p)
{
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#' && std::fabs(p.x - static_cast<double>(x)) <= 1.0 &&
                std::fabs(p.y - static_cast<double>(y)) <= 1.0)
                return true;
    return false;
}
} // namespace

// Slanted dashes of 1 to 5 px across and 4 to 8 px long that thin to one cell, beside
// twins along the axes that thin to a line: every one comes out as one line, not a dot,
// on its ink's axis and within its length; with MinIsoContLen longer than the dash,
// none does.
TEST(LoneCellDashes, SlantedShortDashesComeOutAsLinesOnTheirAxis)
{
    const Dash dashes[] = {
        {1, 6, 117, 11.0, 12.0}, {2, 4, 135, 11.0, 12.0}, {3, 6, 150, 11.0, 12.0}, {3, 7, 54, 11.0, 12.0},
        {5, 8, 156, 11.0, 12.0}, {5, 8, 51, 11.7, 11.8},  {2, 4, 45, 11.7, 11.8},   {4, 8, 39, 11.1, 11.55},
        {2, 4, 0, 11.0, 11.5},   {3, 6, 90, 11.5, 11.0},  {5, 8, 0, 11.5, 11.0},
    };
    for (const Dash& d : dashes)
    {
        SCOPED_TRACE(d.Name());
        CVecEngine engine;
        Trace(d, 0.0, engine);
        EXPECT_EQ(engine.m_contours.size(), 1u);
        if (engine.m_contours.size() != 1)
            continue;
        const CVecCont& line = engine.m_contours.front();
        EXPECT_FALSE(line.IsDot());
        for (int i = 0; i < line.Size(); ++i)
        {
            EXPECT_LE(d.AcrossOf(line[i]), 0.5 * d.width + 0.5) << i;
            EXPECT_LE(d.AlongOf(line[i]), 0.5 * d.length + 0.5) << i;
        }
        EXPECT_LE(abs(line.front() + line.back() - C2DPoint(2.0 * d.cx, 2.0 * d.cy)), 2.0);

        CVecEngine strict;
        Trace(d, d.length + 1.0, strict);
        EXPECT_TRUE(strict.m_contours.empty());
    }
}

// With the grid snap on, such a dash's line keeps to the grid as the traced lines do.
TEST(LoneCellDashes, SnappedDashLinesLieOnTheGrid)
{
    for (const Dash& d : {Dash{5, 8, 156, 11.0, 12.0}, Dash{4, 8, 39, 11.1, 11.55}})
    {
        SCOPED_TRACE(d.Name());
        CVecEngine engine;
        engine.m_options.IsSnapToGrid = true;
        engine.m_options.GridStep = 1.0;
        engine.m_transform.SetImage(kSide, kSide, 96.0, 96.0, 4);
        Trace(d, 0.0, engine);
        ASSERT_EQ(engine.m_contours.size(), 1u);
        const CVecCont& line = engine.m_contours.front();
        for (int i = 0; i < line.Size(); ++i)
        {
            const C2DPoint world = engine.m_transform.EngineToWorld(line[i]);
            EXPECT_NEAR(std::remainder(world.x, 1.0), 0.0, 1e-9) << i;
            EXPECT_NEAR(std::remainder(world.y, 1.0), 0.0, 1e-9) << i;
            EXPECT_LE(d.AcrossOf(line[i]), 0.5 * d.width + 1.0) << i;
        }
    }
}

// Under the Drawing preset (MinIsoContLen 3), slanted strokes 7 to 9 px long that the
// cleaning and the thinning wear down to a line of 1.4 to 2.3 px are kept, as their
// twin along an axis is, as one line along their ink at least 3 px long.
TEST(LoneCellDashes, WornSlantedDashesAreJudgedByTheirInk)
{
    const std::vector<std::vector<std::string>> strokes = {
        // A text stroke 3 px across and 8 rows tall.
        {".........", ".........", "...#.....", "..###....", "..###....", "...###...", "...###...", "...####..",
         "....###..", ".....#...", ".........", "........."},
        // A one-pixel line 8 px long at 48 degrees.
        {"...........", "...........", "...........", ".......#...", "......##...", ".....##....", "....##.....",
         "....#......", "...#.......", "...........", "..........."},
        // The text stroke's twin along an axis.
        {".......", ".......", "..###..", "..###..", "..###..", "..###..", "..###..", "..###..", "..###..", "..###..",
         ".......", "......."},
    };
    for (size_t k = 0; k < strokes.size(); ++k)
    {
        SCOPED_TRACE("stroke " + std::to_string(k));
        const std::vector<std::string>& rows = strokes[k];
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine engine;
        engine.m_options = DrawingOptions();
        VectorizeCenterline(engine, image, {}, nullptr);
        EXPECT_EQ(engine.m_contours.size(), 1u);
        if (engine.m_contours.size() != 1)
            continue;
        const CVecCont& line = engine.m_contours.front();
        EXPECT_GE(line.GetLength(), 3.0);
        for (int i = 0; i < line.Size(); ++i)
        {
            EXPECT_TRUE(NearInk(rows, line[i])) << line[i].x << "," << line[i].y;
        }
    }
}

// The same judgement with the grid snap on (Drawing preset, a grid of one pixel): slanted
// dashes 6 px long and 1.5 to 2 px across thin to a line shorter than MinIsoContLen; the
// snap used to skip the judgement, and they were lost. Each is one line at least 3 px
// long, on the grid and along its ink.
TEST(LoneCellDashes, WornSlantedDashesAreKeptOnTheGrid)
{
    const std::vector<std::vector<std::string>> strokes = {
        {"........", "..##....", "..##....", "...#....", "...##...", "...##...", "....#...", "........"},
        {".........", ".....##..", "....###..", "...###...", "..###....", "..##.....", "........."},
    };
    for (size_t k = 0; k < strokes.size(); ++k)
    {
        SCOPED_TRACE("stroke " + std::to_string(k));
        const std::vector<std::string>& rows = strokes[k];
        CxRaster image;
        MakeBw(image, rows);
        CVecEngine engine;
        engine.m_options = DrawingOptions();
        engine.m_options.IsSnapToGrid = true;
        engine.m_options.GridStep = 1.0;
        engine.m_transform.SetImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 96.0, 96.0, 4);
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_EQ(engine.m_contours.size(), 1u);
        const CVecCont& line = engine.m_contours.front();
        EXPECT_GE(line.GetLength(), 3.0);
        for (int i = 0; i < line.Size(); ++i)
        {
            const C2DPoint world = engine.m_transform.EngineToWorld(line[i]);
            EXPECT_NEAR(std::remainder(world.x, 1.0), 0.0, 1e-9) << i;
            EXPECT_NEAR(std::remainder(world.y, 1.0), 0.0, 1e-9) << i;
            EXPECT_TRUE(NearInk(rows, line[i])) << line[i].x << "," << line[i].y;
        }
    }
}

// Blocks 6 px wide and 9 tall (the dots of a colon or an i in a monospaced face at a
// cap height of 40 px) thin to a line of 2 px; their ink's middle line is 3 px, exactly
// the Drawing preset's MinIsoContLen. Measured from the image's corner, the spreads lost
// their last bits a few rows down the page, and the block was kept in one place and lost
// in the next. Each block, whatever its row, is one line of at least 3 px on it.
TEST(LoneCellDashes, DashesJustLongEnoughAreKeptOnEveryRow)
{
    const int w = 16, h = 330, pitch = 30, count = 11;
    CxRaster image;
    DrawBw(image, w, h, [&](int x, int y) { return x >= 5 && x < 11 && y % pitch >= 5 && y % pitch < 14 && y / pitch < count; });
    CVecEngine engine;
    engine.m_options = DrawingOptions();
    VectorizeCenterline(engine, image, {}, nullptr);
    std::vector<int> lines(count, 0);
    for (const CVecCont& c : engine.m_contours)
    {
        ASSERT_GE(c.Size(), 2);
        EXPECT_GE(c.GetLength(), 3.0 - 1e-9);
        const int block = static_cast<int>(std::floor(c[0].y / pitch));
        ASSERT_GE(block, 0);
        ASSERT_LT(block, count);
        ++lines[static_cast<size_t>(block)];
        for (int i = 0; i < c.Size(); ++i)
        {
            EXPECT_NEAR(c[i].x, 7.5, 1.0) << "block " << block;
            EXPECT_GE(c[i].y, block * pitch + 5 - 0.5) << "block " << block;
            EXPECT_LE(c[i].y, block * pitch + 13 + 0.5) << "block " << block;
        }
    }
    for (int b = 0; b < count; ++b)
        EXPECT_EQ(lines[static_cast<size_t>(b)], 1) << "block " << b;
}
