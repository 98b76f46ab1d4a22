#pragma once
// Run merging: runs of drawn segments that meet at small turns become single cubics.
#include <vector>

#include "engine/OutlineStaircase.h"

namespace outline_shape
{

// A drawn segment of a curved outline: a cubic, or a straight line whose control points are
// its ends.
struct Seg
{
    V a, c1, c2, b;
    bool straight;
};

void MergeSmoothRuns(const Staircase& s, const OutlineShapeOptions& o, std::vector<Seg>& segs);

// Whether every point of `drawn` lies within `tolerance` of some segment of the polyline
// `line` (the two running the same way are searched fastest); false for a line of fewer than
// two points.
bool FollowsPolyline(const std::vector<V>& drawn, const std::vector<V>& line, double tolerance);

} // namespace outline_shape
