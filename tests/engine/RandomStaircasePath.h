#pragma once
// A random closed staircase for the tests of the outline stage: unit steps up and right to the
// far corner of a square, then left and down back to the origin, each step across or along at
// random.
#include <random>
#include <vector>

#include "engine/OutlineVector.h"

namespace teststairs
{

// The walk's corners from (0, 0) round to (0, 0) again: the last point repeats the first.
inline std::vector<outline_shape::V> RandomStaircasePath(std::mt19937& rng, int size)
{
    using outline_shape::V;
    std::bernoulli_distribution across(0.5);
    std::vector<V> path{V(0, 0)};
    auto walk = [&](int dx, int dy, int tx, int ty) {
        V at = path.back();
        while (!(at.x == tx && at.y == ty))
        {
            const bool stepX = at.y == ty || (at.x != tx && across(rng));
            at = stepX ? V(at.x + dx, at.y) : V(at.x, at.y + dy);
            path.push_back(at);
        }
    };
    walk(1, 1, size, size);
    walk(-1, -1, 0, 0);
    return path;
}

} // namespace teststairs
