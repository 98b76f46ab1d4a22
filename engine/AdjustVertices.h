#pragma once
// Vertex adjustment: the optimal polygon's vertices moved onto the lines fitted to their
// edges' points.
#include <vector>

#include "engine/CorridorReach.h"

namespace outline_shape
{

// The vertices x of the polygon at positions poly (the last repeating the first) adjusted,
// and kept off the pixels across a pinched corner and on the thin pixels' sides; centre and
// normal: the line fitted to each edge's points.
void AdjustVertices(const Staircase& s, const OutlineShapeOptions& options, const ReachRuns& runs, const Reach& walks,
                    std::vector<int>& poly, std::vector<V>& x, std::vector<V>& centre, std::vector<V>& normal);

} // namespace outline_shape
