#pragma once
// Small rasters drawn as text for the engine tests: '#' is ink, anything else
// background; text row i is stored raster row i (the engine's y).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CVecEngine.h"
#include "imagecore/CxRaster.h"

// A 1-bit raster with palette entry 0 white and entry 1 black (ink = bit 1), or the
// swapped palette (ink = bit 0) when inkBit is 0.
inline void MakeBw(CxRaster& image, const std::vector<std::string>& rows, int inkBit = 1)
{
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0);
    const BYTE white = 255, black = 0;
    image.SetPaletteColor(inkBit == 1 ? 0 : 1, white, white, white);
    image.SetPaletteColor(inkBit == 1 ? 1 : 0, black, black, black);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool ink = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
            image.SetPixelIndexUnchecked(x, y, static_cast<BYTE>(ink ? inkBit : 1 - inkBit));
        }
}

// A w x h 1-bit raster, palette entry 0 white and entry 1 black, inked where ink(x, y) holds.
template <class Ink>
inline void DrawBw(CxRaster& image, int w, int h, Ink ink)
{
    image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0);
    image.SetPaletteColor(0, 255, 255, 255);
    image.SetPaletteColor(1, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelIndex(x, y, static_cast<BYTE>(ink(x, y) ? 1 : 0));
}

// A random ink grid with the given ink probability in percent.
inline std::vector<std::string> RandomGrid(std::mt19937& rng, int w, int h, int percent)
{
    std::uniform_int_distribution<int> d(0, 99);
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    for (auto& r : rows)
        for (auto& c : r)
            c = d(rng) < percent ? '#' : '.';
    return rows;
}

// Connected components of the cells equal to `ink` in a grid padded with one ring of
// background, by plain breadth-first search. With eight set, diagonal neighbours
// connect. Components touching the padding ring are counted in `touchingBorder`.
struct ComponentCount
{
    int total = 0;
    int touchingBorder = 0;
};

inline ComponentCount CountComponents(const std::vector<std::string>& rows, bool ink, bool eight)
{
    const int h = static_cast<int>(rows.size()) + 2;
    const int w = static_cast<int>(rows[0].size()) + 2;
    std::vector<int> grid(static_cast<size_t>(w * h), 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            grid[static_cast<size_t>(y * w + x)] = rows[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)] == '#';
    std::vector<int> seen(grid.size(), 0);
    ComponentCount out;
    std::vector<int> queue;
    for (int start = 0; start < w * h; ++start)
    {
        if (seen[static_cast<size_t>(start)] || (grid[static_cast<size_t>(start)] != 0) != ink)
            continue;
        ++out.total;
        bool border = false;
        queue.assign(1, start);
        seen[static_cast<size_t>(start)] = 1;
        for (size_t q = 0; q < queue.size(); ++q)
        {
            const int p = queue[q];
            const int px = p % w, py = p / w;
            if (px == 0 || py == 0 || px == w - 1 || py == h - 1)
                border = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0))
                        continue;
                    const int nx = px + dx, ny = py + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int n = ny * w + nx;
                    if (seen[static_cast<size_t>(n)] || (grid[static_cast<size_t>(n)] != 0) != ink)
                        continue;
                    seen[static_cast<size_t>(n)] = 1;
                    queue.push_back(n);
                }
        }
        if (border)
            ++out.touchingBorder;
    }
    return out;
}

// The outlines of the rows' ink as the outline route traces them (holes kept).
inline std::vector<CChainCont> TraceOutlines(const std::vector<std::string>& rows)
{
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine e;
    EXPECT_TRUE(e.InitMatrix(image));
    std::vector<CChainCont> chains;
    EXPECT_TRUE(e.DetectOutlines(chains, 0xFFFFFF, 0, false, 1));
    return chains;
}

// The centre-line options of the engine fuzz target's cases that the route's tests replay:
// smoothing at `tolerance`, the cleaning lengths of the Drawing preset and its azimuth.
inline void SetFuzzCentrelineOptions(CVecOptions& o, double tolerance)
{
    o.VecMode = 0;
    o.IsSmooth = true;
    o.SmoothTolerance = tolerance;
    o.MinAngle = 1.3089969754219055;
    o.BridgeContLen = 3.0;
    o.DeadEndContLen = 3.0;
    o.AzimutBase = 15.0;
    o.MaxGapLen = 10.0;
}

// A plain PBM (P1) fixture of tests/engine/data as rows of '#' (ink) and '.'.
inline std::vector<std::string> ReadPlainPbm(const std::string& name)
{
    std::ifstream in(std::string(QF_SOURCE_DIR) + "/tests/engine/data/" + name);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    EXPECT_EQ(magic, "P1") << name;
    std::vector<std::string> rows(static_cast<size_t>(std::max(h, 0)),
                                  std::string(static_cast<size_t>(std::max(w, 0)), '.'));
    for (std::string& r : rows)
        for (char& c : r)
        {
            int v = 0;
            in >> v;
            c = v ? '#' : '.';
        }
    EXPECT_TRUE(in) << name;
    return rows;
}
