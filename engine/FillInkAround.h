#pragma once
// The eight-connected ink round a pixel, filled no farther than a box around it.
#include <utility>
#include <vector>

#include "engine/StrokeCheck.h"

// Hands each pixel of the eight-connected ink round (x0, y0) to take(x, y), once, from
// the start outwards in the order a stack gives; false as soon as take answers false, which
// it does before the pixels taken span more than `limit` either way, so that a stroke is
// never filled far. Neighbours farther than `limit` from the start are not looked at.
template <class Take>
bool FillInkAround(const CStrokeCheck& ink, int x0, int y0, int limit, Take&& take)
{
    const int side = 2 * limit + 1;
    std::vector<unsigned char> seen(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    std::vector<std::pair<int, int>> stack{{x0, y0}};
    seen[static_cast<size_t>(limit) * static_cast<size_t>(side) + static_cast<size_t>(limit)] = 1;
    while (!stack.empty())
    {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (!take(x, y))
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int wx = x + dx - x0 + limit, wy = y + dy - y0 + limit;
                if (wx < 0 || wy < 0 || wx >= side || wy >= side)
                    continue;
                unsigned char& s = seen[static_cast<size_t>(wy) * static_cast<size_t>(side) + static_cast<size_t>(wx)];
                if (s || !ink.IsInk(x + dx, y + dy))
                    continue;
                s = 1;
                stack.emplace_back(x + dx, y + dy);
            }
    }
    return true;
}
