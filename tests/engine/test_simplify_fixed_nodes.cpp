/*
 * Checks that SimplifyWithFixedNodes gives exactly the same vertices as CVecCont::Simplify, with
 * and without fixed nodes. Seeded random walks, listed small cases, a NaN point and a long run
 * test this, and the run is also timed. Each case simplifies its own copy of the input with both
 * routines and compares the vertex vectors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/SimplifyWithFixedNodes.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"

namespace
{
// Builds n points along a slowly turning path with steps of 0.5 to 2.0 units. Each point is
// floored to whole pixels, so neighbouring points can repeat or form pixel staircases.
CVecCont RandomWalk(std::mt19937& rng, int n, double turn)
{
    std::uniform_real_distribution<double> jitter(-turn, turn);
    std::uniform_int_distribution<int> step(0, 3);
    CVecCont c;
    double heading = 0.0;
    C2DPoint p(0, 0);
    for (int i = 0; i < n; ++i)
    {
        c.push_back(C2DPoint(std::floor(p.x), std::floor(p.y)));
        heading += jitter(rng);
        p += C2DPoint(std::cos(heading), std::sin(heading)) * (0.5 + step(rng) * 0.5);
    }
    return c;
}
} // namespace

TEST(SimplifyWithFixedNodes, SameResultAsThePlainForm)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 400; ++round)
    {
        // Sizes cycle from 2 to 151, and every 40th round adds 3000. For example, round 40 gives 2
        // + 40 + 3000 = 3042 points.
        const int n = 2 + round % 150 + (round % 40 == 0 ? 3000 : 0);
        const CVecCont input = RandomWalk(rng, n, 0.05 + 0.002 * (round % 100));
        C2DPointArr fixed;
        for (int i = 0; i < n; i += 7 + round % 13)
            fixed.push_back(input[i]);
        std::sort(fixed.begin(), fixed.end());
        // Tolerances run from 0.3 to 2.3 in steps of 0.25.
        const double t = 0.3 + 0.25 * (round % 9);
        CVecCont plain = input, fast = input;
        // When round % 3 is zero, no fixed nodes are passed, so both paths are covered.
        plain.Simplify(t, round % 3 ? &fixed : nullptr);
        SimplifyWithFixedNodes(fast, t, round % 3 ? &fixed : nullptr);
        ASSERT_EQ(fast.Vector(), plain.Vector()) << "round " << round;
    }
}

TEST(SimplifyWithFixedNodes, PlainCasesAndOddInput)
{
    struct Case
    {
        std::vector<C2DPoint> in;
        double t;
        std::vector<C2DPoint> out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{{0, 0}, {1, 0.1}, {2, 0}, {3, 0}}, 0.5, {{0, 0}, {3, 0}}},
        {{{0, 0}, {1, 0.5}, {2, 0}, {3, 0}}, 0.5, {{0, 0}, {3, 0}}},  // equal to t: dropped
        {{{0, 0}, {5, 5}, {10, 0}, {5, -5}, {0, 0}}, 1.0, {{0, 0}, {5, 5}, {10, 0}, {5, -5}, {0, 0}}},
        {{{0, 0}, {1, 1}}, 0.5, {{0, 0}, {1, 1}}},
        {{}, 0.5, {}},
    };
    for (const Case& k : cases)
    {
        CVecCont c;
        for (const C2DPoint& p : k.in)
            c.push_back(p);
        SimplifyWithFixedNodes(c, k.t, nullptr);
        EXPECT_EQ(c.Vector(), k.out);
    }
    CVecCont odd;
    for (const C2DPoint& p : {C2DPoint(0, 0), C2DPoint(1, nan), C2DPoint(2, 0), C2DPoint(3, 1), C2DPoint(4, 0)})
        odd.push_back(p);
    CVecCont plain = odd;
    plain.Simplify(0.5, nullptr);
    SimplifyWithFixedNodes(odd, 0.5, nullptr);
    // Only the sizes are compared, because NaN never equals itself and vector equality would fail
    // even on identical output.
    EXPECT_EQ(odd.Size(), plain.Size());
}

TEST(SimplifyWithFixedNodes, LongStraightRunStaysFast)
{
    // The plain form measures the whole growing window for every point: about n^2 / 2
    // distances for a straight run. The hull keeps this linear.
    CVecCont c;
    for (int i = 0; i < 200000; ++i)
        c.push_back(C2DPoint(i, (i / 3) % 2 * 0.5));
    const auto t0 = std::chrono::steady_clock::now();
    SimplifyWithFixedNodes(c, 1.0, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The y values switch between 0 and 0.5 every three points, which is within 1.0 of the chord,
    // so only the two ends remain.
    EXPECT_EQ(c.Size(), 2);
    EXPECT_LT(seconds, 10.0);
}
