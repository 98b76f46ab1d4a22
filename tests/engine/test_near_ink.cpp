// Whether a point lies within a pixel of the ink's edge: the staircase edges from one position
// to another are searched with edges passed over in strides where the point is far from them.
// The answers must be those of testing every edge in the range, for points on the edges, at
// exactly a pixel and a hair either side of it, a few pixels off and far away.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/NearInk.h"
#include "tests/engine/RandomStaircasePath.h"

using namespace outline_shape;

namespace
{
// A closed walk of unit steps: up and right to the far corner, then left and down back.
Staircase RandomStaircase(std::mt19937& rng, int size)
{
    std::vector<V> path = teststairs::RandomStaircasePath(rng, size);
    path.pop_back();
    Staircase s;
    s.n = static_cast<int>(path.size());
    s.q = path;
    s.q.insert(s.q.end(), path.begin(), path.end());
    s.q.push_back(path.front());
    return s;
}

bool NearLiteral(const Staircase& s, const V& p, int i, int j)
{
    for (int e = i; e < j; ++e)
    {
        const int w = Wrap(e, s.n);
        const double d = SegmentDistance(p, s.q[static_cast<size_t>(w)], s.q[static_cast<size_t>(w) + 1]);
        if (d * d <= kNearInk * kNearInk)
            return true;
    }
    return false;
}
} // namespace

TEST(NearInk, StridesAnswerAsEveryEdgeTested)
{
    std::mt19937 rng(11);
    const Staircase s = RandomStaircase(rng, 30);
    std::uniform_int_distribution<int> position(0, s.n - 1), span(1, s.n);
    std::uniform_int_distribution<int> pick(0, s.n - 1);
    struct Case
    {
        const char* name;
        double off;  // how far the point is set off a staircase point, on one axis
    };
    const double hair = 1e-12;
    const Case cases[] = {{"on a corner", 0.0},       {"within reach", 0.7},      {"at a pixel", 1.0},
                          {"a hair beyond", 1.0 + hair}, {"a hair within", 1.0 - hair}, {"three off", 3.0},
                          {"ten off", 10.0},          {"far away", 1e6}};
    int near = 0, far = 0;
    for (const Case& c : cases)
        for (int round = 0; round < 400; ++round)
        {
            const V corner = s.q[static_cast<size_t>(pick(rng))];
            const V p = corner + (round % 2 ? V(c.off, 0.3 * (round % 3)) : V(-0.5 * (round % 3), -c.off));
            const int i = position(rng), j = i + span(rng);
            const bool expected = NearLiteral(s, p, i, j);
            ASSERT_EQ(NearStaircase(s, p, i, j), expected) << c.name << " round " << round;
            (expected ? near : far)++;
        }
    EXPECT_GT(near, 500);
    EXPECT_GT(far, 500);
    // A point that is not a number is near nothing.
    EXPECT_FALSE(NearStaircase(s, V(std::numeric_limits<double>::quiet_NaN(), 3.0), 0, s.n));
}

// The points of a drawn run that lie beyond reach are exactly those the literal test finds
// beyond reach, whichever way the search from the last point found goes.
TEST(NearInk, FarPointsAreThoseBeyondEveryEdge)
{
    std::mt19937 rng(12);
    const Staircase s = RandomStaircase(rng, 40);
    std::uniform_real_distribution<double> jitter(-2.5, 2.5);
    std::uniform_int_distribution<int> jump(0, 9);
    std::vector<V> points;
    for (int e = 0; e < s.n; e += 3)
    {
        // Mostly along the staircase, now and then a point far off or back along it.
        const V on = s.q[static_cast<size_t>(jump(rng) == 0 ? (e * 7) % s.n : e)];
        points.push_back(jump(rng) == 0 ? on + V(25.0, -25.0) : on + V(jitter(rng), jitter(rng)));
    }
    std::vector<V> far;
    FarFromInk(s, 0, s.n, points, 0, points.size(), far);
    std::vector<V> expected;
    for (const V& p : points)
        if (!NearLiteral(s, p, 0, s.n))
            expected.push_back(p);
    ASSERT_GT(expected.size(), 10u);
    ASSERT_LT(expected.size(), points.size());
    ASSERT_EQ(far.size(), expected.size());
    for (size_t t = 0; t < far.size(); ++t)
        EXPECT_TRUE(far[t] == expected[t]) << "point " << t;
}
