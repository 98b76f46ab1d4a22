#pragma once
// The optimal polygon: the fewest edges within the corridor, of those the least penalty.
#include <vector>

#include "engine/CorridorReach.h"

namespace outline_shape
{

// The tables of BestPolygon, kept from one call to the next.
struct PolygonTables
{
    std::vector<int> reach, clip1, seg0, seg1, prev, level;
    std::vector<unsigned char> keep;
    std::vector<double> pen;
};

// first[j], 0 < j <= n: the first position i < n whose reach[i] is j or more (n where
// none is); first[0] = 0. `reach` must not fall from one position to the next.
void FirstReaching(const std::vector<int>& reach, int n, std::vector<int>& first);

// The optimal polygon through the best of the staircase's positions.
std::vector<int> BestCyclicPolygon(const Staircase& s, const Reach& walks, bool skipping, PolygonTables& tables);

// The walks and the optimal polygon of the staircase: positions of its vertices, the last
// the first again one turn on. `passOver`: walks may pass over the corners of the steps.
std::vector<int> OptimalPolygon(const Staircase& s, const OutlineShapeOptions& options, bool passOver, ReachRuns& runs,
                                Reach& walks, PolygonTables& polygon);

} // namespace outline_shape
