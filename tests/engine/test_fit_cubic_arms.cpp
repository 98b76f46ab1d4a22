#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/FitCubicArms.h"
#include "engine/OutlineCubics.h"

using namespace outline_shape;

namespace
{
// The largest distance from the points to the cubic drawn as 100 chords.
double FarthestFrom(const V* c, const std::vector<V>& pts)
{
    std::vector<V> drawn;
    for (int j = 0; j <= 100; ++j)
        drawn.push_back(Bezier(c, j / 100.0));
    double far = 0.0;
    for (const V& p : pts)
    {
        double near = HUGE_VAL;
        for (size_t j = 0; j + 1 < drawn.size(); ++j)
            near = std::min(near, SegmentDistance2(p, drawn[j], drawn[j + 1]));
        far = std::max(far, std::sqrt(near));
    }
    return far;
}
} // namespace

// Runs of points the curve fit is tried on: noisy arcs of random bend, bare or with a bump out
// or in.
// The fit gives up at once when a point lies off the triangle of the ends and the tangents'
// meeting point; then no cubic with its arms on the tangents inside the triangle (a grid of
// arm lengths) comes within the tolerance of every point, and every cubic the fit finds keeps
// its arms there and its points within the tolerance.
TEST(FitCubicArms, PointsOffTheTriangleHaveNoCubic)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = 0.5;
    int off = 0, fitted = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        const double bend = 0.2 + 2.5 * unit(rng), radius = 5.0 + 40.0 * unit(rng);
        const double bump = trial % 3 == 0 ? 1.5 : trial % 3 == 1 ? -1.5 : 0.0;
        std::vector<V> pts;
        for (int j = 0; j <= 24; ++j)
        {
            const double a = bend * j / 24.0;
            const double r = radius + 0.4 * (unit(rng) - 0.5) + bump * std::sin(3.14159 * j / 24.0);
            pts.emplace_back(100.0 + r * std::sin(a), 200.0 + radius - r * std::cos(a));
        }
        const V u0 = V(1.0, 0.0), u1 = V(-std::cos(bend), -std::sin(bend));
        V c[4] = {pts.front(), V(), V(), pts.back()};
        double reach0 = 0.0, reach1 = 0.0;
        if (!TangentReach(c[0], c[3], u0, u1, reach0, reach1))
            continue;
        const V m = c[0] + u0 * reach0;
        std::vector<double> u;
        const std::vector<V> inner(pts.begin() + 1, pts.end() - 1);
        if (PointOffTriangle(inner, c[0], m, c[3], tolerance))
        {
            ++off;
            EXPECT_FALSE(FitCubicTo(inner, u0, u1, tolerance, c, u)) << trial;
            for (int i = 1; i < 10; ++i)
                for (int j = 1; j < 10; ++j)
                {
                    const V g[4] = {c[0], c[0] + u0 * (reach0 * i / 10.0), c[3] + u1 * (reach1 * j / 10.0), c[3]};
                    ASSERT_GT(FarthestFrom(g, inner), tolerance) << trial;
                }
            continue;
        }
        if (!FitCubicTo(inner, u0, u1, tolerance, c, u))
            continue;
        ++fitted;
        EXPECT_LE(Norm(c[1] - c[0]), reach0 * (1 + 1e-9)) << trial;
        EXPECT_LE(Norm(c[2] - c[3]), reach1 * (1 + 1e-9)) << trial;
        EXPECT_LE(FarthestFrom(c, inner), tolerance + 1e-6) << trial;
    }
    EXPECT_GT(off, 40) << fitted;
    EXPECT_GT(fitted, 40) << off;
}
