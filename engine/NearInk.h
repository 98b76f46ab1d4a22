#pragma once
// Where a vertex or a drawn point may lie: near the ink's edge and on the image.
#include <vector>

#include "engine/OutlineStaircase.h"

namespace outline_shape
{

// How far a vertex may lie from the ink's edge (the staircase).
constexpr double kNearInk = 1.0;

inline bool InsideImage(const V& p, const OutlineShapeOptions& o)
{
    return p.x >= o.left && p.x <= o.right && p.y >= o.top && p.y <= o.bottom;
}

// Whether p lies within kNearInk of the staircase's edges from position i to position j.
bool NearStaircase(const Staircase& s, const V& p, int i, int j);

// The points of a drawn run, in order along the staircase from position i to position j,
// that lie farther than kNearInk from it go to `far`; `from` and `to` pick the points.
void FarFromInk(const Staircase& s, int i, int j, const std::vector<V>& points, size_t from, size_t to,
                std::vector<V>& far);

} // namespace outline_shape
