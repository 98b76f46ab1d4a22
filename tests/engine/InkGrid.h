#pragma once
// A bordered engine matrix of w x h pixels, for the tests of the checks that keep
// centre lines on their ink, with brute-force distances to compare them against.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/StrokeCheck.h"
#include "geometry/C2DPoint.h"

struct CInkGrid
{
    int w, h;
    std::vector<BYTE> cells;

    // Ink where the predicate holds for pixel (x, y).
    template <class F>
    CInkGrid(int width, int height, F ink)
        : w(width), h(height), cells(static_cast<size_t>((width + 2) * (height + 2)), 0)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                cells[static_cast<size_t>((y + 1) * (w + 2) + x + 1)] = ink(x, y) ? 1 : 0;
    }
    // Drawn from rows of '#' (ink) and '.' (paper); row 0 is y = 0.
    explicit CInkGrid(const std::vector<std::string>& rows)
        : CInkGrid(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                   [&](int x, int y) { return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#'; })
    {
    }

    CStrokeCheck Check() const { return CStrokeCheck(cells.data(), h + 2, w + 2); }
    bool At(int x, int y) const { return cells[static_cast<size_t>((y + 1) * (w + 2) + x + 1)] != 0; }

    // Plain distance from p to the nearest ink pixel centre.
    double Distance(const C2DPoint& p) const
    {
        double best = 1e100;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y))
                    best = std::min(best, std::hypot(x - p.x, y - p.y));
        return best;
    }
    // Distance from p to the nearest ink pixel's square.
    double Off(const C2DPoint& p) const
    {
        double best = 1e100;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y))
                    best = std::min(best, std::hypot(std::max(0.0, std::fabs(p.x - x) - 0.5),
                                                     std::max(0.0, std::fabs(p.y - y) - 0.5)));
        return best;
    }
};
