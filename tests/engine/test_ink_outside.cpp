// Whether an edge standing for a stretch of the staircase leaves out a thin-ink pixel: the
// scan that stops at the first pixel found must answer as the full search for the farthest
// one, for edges whose ends sit on the staircase's points, moved by up to half a pixel (as
// adjusted vertices are) or cut across the ink, on polygons of a few vertices and of many,
// over ranges within the first turn and past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/AdjustVertices.h"
#include "geometry/C2DPointArr.h"
#include "tests/engine/RandomStaircasePath.h"

using namespace outline_shape;

namespace
{
// A closed staircase of unit steps about a random blob, of width and height `size`.
C2DPointArr RandomBlob(std::mt19937& rng, int size)
{
    const std::vector<V> path = teststairs::RandomStaircasePath(rng, size);
    C2DPointArr out;
    for (const V& p : path)
        out.push_back(C2DPoint(p.x, p.y));
    return out;
}
} // namespace

TEST(InkOutside, FirstThinPixelAnswersAsTheFarthest)
{
    struct Case
    {
        const char* name;
        int size;      // of the blob
        int vertices;  // of the polygon over its staircase
        double move;   // how far a vertex may stand off its staircase point, per axis
    };
    const Case cases[] = {{"small dot, vertices on its corners", 4, 4, 0.0},
                          {"small dot, vertices moved", 5, 4, 0.5},
                          {"stroke end, few vertices cut across", 8, 3, 1.5},
                          {"blob, many vertices moved", 20, 12, 0.5}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> off(-1.0, 1.0);
    int outside = 0, kept = 0;
    for (const Case& c : cases)
        for (int round = 0; round < 150; ++round)
        {
            Staircase s;
            ASSERT_TRUE(s.Build(RandomBlob(rng, c.size), nullptr)) << c.name;
            const int n = s.n, k = std::min(c.vertices, n);
            // Vertices at ascending positions from a random start, some past the first turn.
            std::vector<int> poly;
            const int start = static_cast<int>(rng() % static_cast<unsigned>(n));
            for (int v = 0; v < k; ++v)
                poly.push_back(start + v * n / k);
            poly.push_back(poly.front() + n);
            std::vector<V> x;
            for (int v = 0; v < k; ++v)
                x.push_back(s.q[static_cast<size_t>(poly[static_cast<size_t>(v)] % n)] +
                            V(off(rng), off(rng)) * c.move);
            for (int i = 0; i < k; ++i)
            {
                const V& a = x[static_cast<size_t>(i)];
                const V& b = x[static_cast<size_t>((i + 1) % k)];
                const int from = poly[static_cast<size_t>(i)], to = poly[static_cast<size_t>(i + 1)];
                const bool expected = InkOutside(s, x, i, from, to, a, b, true) >= 0;
                ASSERT_EQ(ThinInkOutside(s, x, i, from, to, a, b), expected)
                    << c.name << " round " << round << " edge " << i;
                (expected ? outside : kept)++;
            }
        }
    // Both answers come up: the comparison is not of one answer only.
    EXPECT_GT(outside, 200);
    EXPECT_GT(kept, 200);
}
