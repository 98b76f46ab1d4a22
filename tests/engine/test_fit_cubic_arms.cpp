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

namespace
{
// FitCubicTo as its steps read, one loop each: every point's Newton steps toward its nearest
// parameter (two in the first round, one later, fewer where a step is undefined), the check
// at the third round, the arms by ArmLengths, and the distances at the end. The fit's own
// loops are arranged for speed; they must give the same cubic to the last bit.
bool PlainFit(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
              double& sum)
{
    const double chord = Norm(c[3] - c[0]);
    double reach0 = 0.0, reach1 = 0.0;
    if (!(chord > 0.0) || !TangentReach(c[0], c[3], u0, u1, reach0, reach1))
        return false;
    const double shortest = 0.02 * chord;
    if (shortest <= reach0 && shortest <= reach1 && PointOffTriangle(pts, c[0], c[0] + u0 * reach0, c[3], tolerance))
        return false;
    if (!ChordParameters(pts, u))
        return false;
    c[1] = c[0] + u0 * (reach0 * 2.0 / 3.0);
    c[2] = c[3] + u1 * (reach1 * 2.0 / 3.0);
    double x1 = -1.0, x2 = -1.0;
    for (int round = 0; round < 12; ++round)
    {
        const CubicPairs cubic(c);
        for (size_t j = 0; j < pts.size(); ++j)
            for (int steps = round == 0 ? 0 : 1; steps < 2;)
                steps = cubic.Step(PairOf(pts[j]), u[j]) ? steps + 1 : 2;
        if (round == 2)
            for (size_t j = 0; j < pts.size(); ++j)
            {
                const Pair e = cubic.At(u[j]) - PairOf(pts[j]);
                if (PairDot(e, e) > 4.0 * tolerance * tolerance)
                    return false;
            }
        double n1 = 0.0, n2 = 0.0;
        if (!ArmLengths(pts, u, c[0], c[3], u0, u1, n1, n2))
            return false;
        n1 = std::min(std::max(n1, shortest), reach0);
        n2 = std::min(std::max(n2, shortest), reach1);
        c[1] = c[0] + u0 * n1;
        c[2] = c[3] + u1 * n2;
        const bool settled = std::fabs(n1 - x1) + std::fabs(n2 - x2) < 1e-3;
        x1 = n1;
        x2 = n2;
        if (settled)
            break;
    }
    sum = 0.0;
    const CubicPairs cubic(c);
    for (size_t j = 0; j < pts.size(); ++j)
    {
        double t = u[j];
        const Pair at = PairOf(pts[j]);
        for (int steps = 0; steps < 4;)
            steps = cubic.Step(at, t) ? steps + 1 : 4;
        const Pair e = cubic.At(t) - at, e0 = cubic.p0 - at, e3 = cubic.p3 - at;
        const double d = std::sqrt(std::min({PairDot(e, e), PairDot(e0, e0), PairDot(e3, e3)}));
        if (d > tolerance)
            return false;
        sum += d;
    }
    return true;
}
} // namespace

// Noisy runs of every bend and of 2 to 45 points, bare, bumped, or with a point doubled (two
// points at one parameter), against tolerances from 0.2 to 1.2 pixels: the fit gives what its
// plain steps give (about half are refused), its answer, control points, parameters and sum
// of distances, bit for bit.
TEST(FitCubicArms, FitGivesWhatItsPlainStepsGive)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int fitted = 0, refused = 0;
    for (int trial = 0; trial < 600; ++trial)
    {
        const double bend = 0.1 + 3.0 * unit(rng), radius = 2.0 + 40.0 * unit(rng);
        const double bump = trial % 4 == 0 ? 1.0 : trial % 4 == 1 ? -0.6 : 0.0;
        const double tolerance = trial % 3 == 0 ? 0.5 : 0.2 + unit(rng);
        const int count = trial % 50 == 0 ? 3 : 6 + static_cast<int>(40.0 * unit(rng));
        std::vector<V> pts;
        for (int j = 0; j <= count; ++j)
        {
            const double a = bend * j / count;
            const double r = radius + 0.5 * (unit(rng) - 0.5) + bump * std::sin(3.14159 * j / count);
            pts.emplace_back(50.0 + r * std::sin(a), 80.0 + radius - r * std::cos(a));
            if (trial % 5 == 3 && j == count / 2)
                pts.push_back(pts.back());
        }
        const double turn = 0.3 * (unit(rng) - 0.5);
        const V u0 = V(std::cos(turn), std::sin(turn)), u1 = V(-std::cos(bend + turn), -std::sin(bend + turn));
        const std::vector<V> inner(pts.begin() + 1, pts.end() - 1);
        V c[4] = {pts.front(), V(), V(), pts.back()};
        V plain[4] = {pts.front(), V(), V(), pts.back()};
        std::vector<double> u, plainU;
        double sum = -1.0, plainSum = -1.0;
        const bool ok = FitCubicTo(inner, u0, u1, tolerance, c, u, &sum);
        const bool plainOk = PlainFit(inner, u0, u1, tolerance, plain, plainU, plainSum);
        ASSERT_EQ(ok, plainOk) << trial;
        (ok ? fitted : refused) += 1;
        if (!ok)
            continue;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(c[i].x, plain[i].x) << trial << " " << i;
            EXPECT_EQ(c[i].y, plain[i].y) << trial << " " << i;
        }
        EXPECT_EQ(u, plainU) << trial;
        EXPECT_EQ(sum, plainSum) << trial;
    }
    EXPECT_GT(fitted, 100) << refused;
    EXPECT_GT(refused, 100) << fitted;
}
