// The tables of the optimal polygon search. FirstReaching writes each position once as the
// reach grows past it; it must give what its definition gives (the first position whose
// reach is j or more), where reaches repeat, jump, stop short of the turn's end or run past
// it, and where no position reaches a j at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/OptimalPolygon.h"

using namespace outline_shape;

namespace
{
// The definition, position by position.
std::vector<int> FirstReachingPlain(const std::vector<int>& reach, int n)
{
    std::vector<int> first(static_cast<size_t>(n) + 1, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 0; i < n; ++i)
            if (reach[static_cast<size_t>(i)] >= j)
            {
                first[static_cast<size_t>(j)] = i;
                break;
            }
    first[0] = 0;
    return first;
}
} // namespace

TEST(OptimalPolygon, FirstReachingIsTheFirstPositionThatReachesEachOne)
{
    // Small fixtures: a reach past the turn's end, one that stops short of it (no position
    // reaches the last ones), repeats and a jump over several positions, reaches of nothing.
    const std::vector<std::vector<int>> fixtures = {
        {2, 3, 4, 5, 6, 7}, {1, 1, 2, 2, 3, 3}, {4, 4, 4, 9, 9, 9}, {0, 0, 1, 5, 5, 5}, {6, 6, 6, 6, 6, 6},
        {1, 2, 3, 4, 5, 6}, {-1, 0, 2, 2, 3, 12},
    };
    std::vector<int> first;
    for (const std::vector<int>& reach : fixtures)
    {
        const int n = static_cast<int>(reach.size());
        FirstReaching(reach, n, first);
        EXPECT_EQ(first, FirstReachingPlain(reach, n)) << ::testing::PrintToString(reach);
    }
    // Random reaches that never fall, each a few positions on from where it starts, into a
    // table that held a longer turn before (the search keeps its tables between outlines).
    std::mt19937 rng(11);
    first.assign(500, -7);
    for (int round = 0; round < 200; ++round)
    {
        const int n = 1 + static_cast<int>(rng() % 60);
        std::vector<int> reach(static_cast<size_t>(n));
        for (int i = 0, low = 0; i < n; ++i)
            reach[static_cast<size_t>(i)] = low = std::max(low, i + static_cast<int>(rng() % 9) - 1);
        FirstReaching(reach, n, first);
        ASSERT_EQ(first, FirstReachingPlain(reach, n)) << "round " << round;
    }
}
