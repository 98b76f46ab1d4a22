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

} // namespace outline_shape
