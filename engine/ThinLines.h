#pragma once
// The lines of a list of pixel centres sorted by y, then x: each distinct y and where its
// pixels start, so that a check walking a band of them line by line finds each line's end
// at once rather than by a search.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/OutlineVector.h"

namespace outline_shape
{

struct ThinLines
{
    std::vector<double> y;        // each line's y, rising
    std::vector<uint32_t> start;  // each line's first index, then the list's size

    void Clear()
    {
        y.clear();
        start.clear();
    }

    // Lines of exactly equal y: those the checks take for one line.
    void Build(const std::vector<V>& sorted)
    {
        Clear();
        for (size_t i = 0; i < sorted.size(); ++i)
            if (i == 0 || !(sorted[i].y == sorted[i - 1].y))
            {
                y.push_back(sorted[i].y);
                start.push_back(static_cast<uint32_t>(i));
            }
        start.push_back(static_cast<uint32_t>(sorted.size()));
    }

    // Whether these are the lines of `list` as it now stands (built from it, which has not
    // grown or shrunk since).
    bool Of(const std::vector<V>& list) const { return !start.empty() && start.back() == list.size(); }

    // The first line whose y is at least v, and the first whose y is above v.
    size_t LowerLine(double v) const { return static_cast<size_t>(std::lower_bound(y.begin(), y.end(), v) - y.begin()); }
    size_t UpperLine(double v) const { return static_cast<size_t>(std::upper_bound(y.begin(), y.end(), v) - y.begin()); }
};

} // namespace outline_shape
