#include <gtest/gtest.h>

#include <cmath>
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
    };
    std::vector<C2DPoint> crossedComb = Comb(500);
    crossedComb[700].y = -0.5;  // one tooth's tip pulled through the base
    cases.push_back({"long comb with a tooth through its base", crossedComb, true});
    for (const Case& c : cases)
        EXPECT_EQ(ClosedPolylineCrossesItself(c.points), c.crosses) << c.name;
}
