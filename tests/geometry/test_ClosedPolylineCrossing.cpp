#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/ClosedPolylineCrossing.h"

namespace
{
struct Case
{
    std::string name;
    std::vector<C2DPoint> points;
    bool crosses;
};

// A zigzag of n teeth along x, then back along a straight base: a long simple outline.
std::vector<C2DPoint> Comb(int n)
{
    std::vector<C2DPoint> p;
    for (int i = 0; i <= 2 * n; ++i)
        p.emplace_back(i * 0.5, (i % 2) ? 3.0 : 1.0);
    p.emplace_back(n, 0.0);
    p.emplace_back(0.0, 0.0);
    return p;
}
} // namespace

// Simple outlines, outlines that touch themselves without crossing (the outline of two pixels
// that meet at a corner passes the corner twice) and outlines that cross, overlap or turn
// back on themselves, among them touches a hair's breadth from a crossing (decided exactly).
TEST(ClosedPolylineCrossing, TellsCrossingFromTouching)
{
    std::vector<Case> cases = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
        {"square closed by a repeated first point", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false},
        {"repeated points", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
        {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, true},
        // Two unit squares meeting at (1, 1), traced as one outline through the corner twice.
        {"two pixels touching at a corner", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, false},
        // The same corner with the second passage turned through the first.
        {"passages crossing at a shared corner", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {2, 0.5}, {2, -1}, {0, -1}}, true},
        // A vertex on the inside of another edge, the passage staying on one side.
        {"vertex touching an edge from inside", {{0, 0}, {4, 0}, {4, 3}, {2, 0}, {1, 3}, {0, 3}}, false},
        {"vertex poking through an edge", {{0, 0}, {4, 0}, {4, 3}, {2, -0.5}, {1, 3}, {0, 3}}, true},
        {"vertex a hair short of an edge", {{0, 0}, {4, 0}, {4, 3}, {2, 1e-15}, {1, 3}, {0, 3}}, false},
        {"vertex a hair past an edge", {{0, 0}, {4, 0}, {4, 3}, {2, -1e-15}, {1, 3}, {0, 3}}, true},
        // Running back along an edge it has drawn.
        {"overlap along a length", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 0}, {2.5, 0}, {2.5, -1}, {0, -1}}, true},
        {"spike turning straight back", {{0, 0}, {2, 0}, {3, 0}, {2.5, 0}, {2, 1}, {0, 1}}, true},
        {"long comb", Comb(500), false},
        {"not a number", {{0, 0}, {1, 0}, {NAN, 1}, {0, 1}}, true},
        {"infinite", {{0, 0}, {1, 0}, {1, INFINITY}, {0, 1}}, true},
        {"beyond exact turning tests", {{0, 0}, {1e101, 0}, {1e101, 1e101}, {0, 1e101}}, true},
    };
    std::vector<C2DPoint> crossedComb = Comb(500);
    crossedComb[700].y = -0.5;  // one tooth's tip pulled through the base
    cases.push_back({"long comb with a tooth through its base", crossedComb, true});
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClosedPolylineCrossesItself(c.points), c.crosses) << c.name;
        // Its checks run in pieces of three, last piece first: the same answer.
        int checks = 0;
        const bool shared = ClosedPolylineCrossesItself(c.points, [&](int count, const std::function<void(int, int)>& run) {
            checks = count;
            for (int hi = count; hi > 0; hi -= 3)
                run(std::max(0, hi - 3), hi);
        });
        EXPECT_EQ(shared, c.crosses) << c.name << " shared";
        if (c.name.rfind("long comb", 0) == 0)
            EXPECT_GT(checks, 50) << c.name;
    }
}

// Long outlines with a crossing placed anywhere along them, or none: a wobbling ring with one
// vertex pulled across the ring's far side, or two neighbours swapped (a small twist, or
// none where the wobble folds them back). The checks run in
// any order and split anyhow give the answer the whole test gives.
TEST(ClosedPolylineCrossing, SharedChecksGiveTheWholeAnswer)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> wobble(-0.3, 0.3);
    for (int trial = 0; trial < 60; ++trial)
    {
        const int n = 200 + trial * 37;
        std::vector<C2DPoint> ring;
        for (int i = 0; i < n; ++i)
        {
            const double a = 2.0 * M_PI * i / n, r = 100.0 + wobble(rng);
            ring.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        const int at = static_cast<int>(rng() % static_cast<unsigned>(n));
        if (trial % 3 == 1)
            ring[static_cast<size_t>(at)] = C2DPoint(-1.2 * ring[static_cast<size_t>(at)].x, -1.2 * ring[static_cast<size_t>(at)].y);
        else if (trial % 3 == 2)
            std::swap(ring[static_cast<size_t>(at)], ring[static_cast<size_t>((at + 1) % n)]);
        const bool whole = ClosedPolylineCrossesItself(ring);
        if (trial % 3 == 1)
            EXPECT_TRUE(whole) << "trial " << trial;
        for (const int piece : {1, 5, 64})
        {
            std::vector<int> order;
            const bool shared = ClosedPolylineCrossesItself(ring, [&](int count, const std::function<void(int, int)>& run) {
                order.clear();
                for (int lo = 0; lo < count; lo += piece)
                    order.push_back(lo);
                std::shuffle(order.begin(), order.end(), rng);
                for (const int lo : order)
                    run(lo, std::min(count, lo + piece));
            });
            EXPECT_EQ(shared, whole) << "trial " << trial << " piece " << piece;
        }
    }
}

namespace
{
// A polygon through n points at random angles around the origin, in angle order, at integer
// radii from 1 to rMax and rounded to the integer grid: mostly simple, with collinear
// edges, edges through vertices and repeated points where the rounding brings them together.
std::vector<C2DPoint> Star(std::mt19937& rng, int n, int rMax)
{
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    std::uniform_int_distribution<int> radius(1, rMax);
    std::vector<double> angles(static_cast<size_t>(n));
    for (double& a : angles)
        a = angle(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<C2DPoint> p;
    for (const double a : angles)
    {
        const double r = radius(rng);
        p.emplace_back(std::round(r * std::cos(a)), std::round(r * std::sin(a)));
    }
    return p;
}
} // namespace

// Random polylines, small ones on a 4 x 4 grid (crossings, overlaps along a length, touches
// at shared vertices and on edges, turns straight back) and star polygons of up to 1300
// points with one vertex moved onto another (a touch or a crossing): the boxes that spare
// the exact test of far edges miss no pair, shared or not.
TEST(ClosedPolylineCrossing, AgreesWithTheTestOfAllPairs)
{
    std::mt19937 rng(11);
    int crossing = 0, simple = 0;
    const auto check = [&](const std::vector<C2DPoint>& p, const std::string& what) {
        const bool all = ClosedPolylineCrossesItselfByAllPairs(p);
        ++(all ? crossing : simple);
        ASSERT_EQ(ClosedPolylineCrossesItself(p), all) << what << " of " << p.size();
        const bool shared = ClosedPolylineCrossesItself(p, [&](int count, const std::function<void(int, int)>& run) {
            for (int lo = count - 1; lo >= 0; --lo)
                run(lo, lo + 1);
        });
        ASSERT_EQ(shared, all) << what << " shared, of " << p.size();
    };
    std::uniform_int_distribution<int> cell(0, 3);
    for (int trial = 0; trial < 4000; ++trial)
    {
        std::vector<C2DPoint> p(static_cast<size_t>(3 + trial % 10));
        for (C2DPoint& q : p)
            q = C2DPoint(cell(rng), cell(rng));
        check(p, "grid points");
    }
    for (int trial = 0; trial < 540; ++trial)
    {
        const int n = trial < 500 ? 4 + trial % 40 : 100 + 29 * (trial - 500);
        std::vector<C2DPoint> p = Star(rng, n, trial < 500 ? 6 : 3 * n);
        check(p, "star");
        const size_t from = rng() % p.size(), to = rng() % p.size();
        p[to] = p[from];
        check(p, "star with a vertex moved onto another");
    }
    EXPECT_GT(crossing, 1000);
    EXPECT_GT(simple, 300);
}

// A runner that does other checks on its own thread between the pieces it runs (as a thread
// that helps with a long outline's checks takes up outlines of its own): each check keeps its
// own answer, the outer one's points and boxes untouched by the inner ones.
TEST(ClosedPolylineCrossing, ChecksRunInsideARunnerKeepTheirAnswers)
{
    std::vector<C2DPoint> crossed = Comb(300);
    crossed[500].y = -0.5;
    const std::vector<C2DPoint> simple = Comb(40);
    const std::vector<C2DPoint> bowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (const bool outerCrosses : {false, true})
    {
        const std::vector<C2DPoint> outer = outerCrosses ? crossed : Comb(300);
        int inner = 0;
        const bool shared = ClosedPolylineCrossesItself(outer, [&](int count, const std::function<void(int, int)>& run) {
            for (int lo = 0; lo < count; ++lo)
            {
                EXPECT_FALSE(ClosedPolylineCrossesItself(simple));
                EXPECT_TRUE(ClosedPolylineCrossesItself(bowTie));
                inner += 2;
                run(lo, lo + 1);
            }
        });
        EXPECT_EQ(shared, outerCrosses);
        EXPECT_GT(inner, 50);
    }
}
