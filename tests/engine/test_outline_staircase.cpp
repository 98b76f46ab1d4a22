// The staircase's sums and penalties: the penalty of two candidate edges taken at once must
// equal the penalty of each taken alone to the last bit (the polygon search adds and compares
// them, and a bit of difference could pick another polygon), on both turns of the staircase,
// for edges of no length too.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/OutlineStaircase.h"
#include "geometry/C2DPointArr.h"

using namespace outline_shape;

namespace
{
// A closed staircase of unit steps about a random blob: up and right to the far corner, then
// left and down back, starting `offset` pixels from the origin so that the sums about q[0]
// carry large coordinates as a page's outlines do.
C2DPointArr RandomStaircase(std::mt19937& rng, int size, double offset)
{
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
    C2DPointArr out;
    for (const V& p : path)
        out.push_back(C2DPoint(p.x + offset, p.y + offset * 0.5));
    return out;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

TEST(OutlineStaircase, PenaltiesInPairsAreEachPenaltyToTheBit)
{
    struct Case
    {
        int size;
        double offset;
        unsigned seed;
    };
    const Case cases[] = {{6, 0.0, 1}, {25, 0.0, 2}, {60, 3999.0, 3}, {120, 1234.5, 4}, {200, 7777.0, 5}};
    for (const Case& c : cases)
    {
        std::mt19937 rng(c.seed);
        const C2DPointArr stairs = RandomStaircase(rng, c.size, c.offset);
        Staircase s;
        ASSERT_TRUE(s.Build(stairs, nullptr)) << c.size;
        const int n = s.n;
        // Every end on both turns (as the search from a later corner takes them) and every
        // start within a turn before it, the second start one or more positions before.
        std::uniform_int_distribution<int> gap(1, 9);
        int compared = 0;
        for (int j = 1; j <= 2 * n; j += 1 + static_cast<int>(rng() % 3))
        {
            const Staircase::PointSums upToJ = s.SumsTo(j + 1);
            for (int i0 = j - 1; i0 >= 0 && i0 >= j - n; --i0)
            {
                const int i1 = std::max(0, std::max(j - n, i0 - gap(rng)));
                double p0 = -1.0, p1 = -1.0;
                s.Penalties(i0, i1, j, upToJ, p0, p1);
                const double e0 = s.Penalty(i0, j, upToJ), e1 = s.Penalty(i1, j, upToJ);
                ASSERT_TRUE(SameBits(p0, e0)) << c.size << " " << i0 << "-" << j << ": " << p0 << " vs " << e0;
                ASSERT_TRUE(SameBits(p1, e1)) << c.size << " " << i1 << "-" << j << ": " << p1 << " vs " << e1;
                ++compared;
            }
        }
        EXPECT_GT(compared, n);
        // A whole turn ends where it starts: no length, no penalty, in either lane.
        double p0 = -1.0, p1 = -1.0;
        s.Penalties(0, 1, n, s.SumsTo(n + 1), p0, p1);
        EXPECT_TRUE(SameBits(p0, 0.0)) << p0;
        EXPECT_TRUE(SameBits(p1, s.Penalty(1, n, s.SumsTo(n + 1))));
    }
}
