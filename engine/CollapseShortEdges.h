#pragma once
// Corner merging: two vertices of one corner a pixel apart become one, and an edge far
// from the ink is split at its middle.
#include <vector>

#include "engine/OutlineStaircase.h"

namespace outline_shape
{

// Corner merging: an edge shorter than two pixels between the two vertices of one corner
// becomes one vertex where the lines of the edges beside it meet.
void CollapseShortEdges(const Staircase& s, const OutlineShapeOptions& options, std::vector<int>& poly,
                        std::vector<V>& centre, std::vector<V>& normal, std::vector<V>& x);

// An edge whose middle lies farther than kNearInk from the staircase gains a vertex at the
// staircase point nearest its middle.
void SplitFarEdges(const Staircase& s, std::vector<int>& poly, std::vector<V>& x);

} // namespace outline_shape
