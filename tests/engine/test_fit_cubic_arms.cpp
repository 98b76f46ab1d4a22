









#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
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
// at the third round, the arms by ArmLengths, the one leap along the rounds' creeping moves
// (tried from the fourth round on, kept where the points lie nearer after three steps each),
// and the distances at the end. The fit's own loops are arranged for speed; they must give
// the same cubic to the last bit.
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
    // The squared distances from the points to the cubic at their parameters.
    auto misses = [&](const V* cubic, const std::vector<double>& at) {
        double total = 0.0;
        for (size_t j = 0; j < pts.size(); ++j)
        {
            const Pair e = CubicPairs(cubic).At(at[j]) - PairOf(pts[j]);
            total += PairDot(e, e);
        }
        return total;
    };
    auto steps = [&](const V* cubic, std::vector<double>& at, int count) {
        for (size_t j = 0; j < pts.size(); ++j)
            for (int k = 0; k < count && CubicPairs(cubic).Step(PairOf(pts[j]), at[j]); ++k)
            {
            }
    };
    double x1 = -1.0, x2 = -1.0, move1 = 0.0, move2 = 0.0;
    bool leapt = false;
    for (int round = 0; round < 6; ++round)
    {
        const double miss = misses(c, u);
        steps(c, u, round == 0 ? 2 : 1);
        if (round == 2)
            for (size_t j = 0; j < pts.size(); ++j)
            {
                const Pair e = CubicPairs(c).At(u[j]) - PairOf(pts[j]);
                if (PairDot(e, e) > 4.0 * tolerance * tolerance)
                    return false;
            }
        double n1 = 0.0, n2 = 0.0;
        if (!ArmLengths(pts, u, c[0], c[3], u0, u1, n1, n2))
            return false;
        n1 = std::min(std::max(n1, shortest), reach0);
        n2 = std::min(std::max(n2, shortest), reach1);
        const double d1 = n1 - x1, d2 = n2 - x2;
        const bool settled = std::fabs(d1) + std::fabs(d2) < 1e-3;
        const double before = move1 * move1 + move2 * move2, along = d1 * move1 + d2 * move2;
        const double share = before > 0.0 ? along / before : 0.0;
        if (!leapt && round >= 3 && round <= 4 && !settled && share > 0.5 && share < 1.0 &&
            along > 0.99 * std::sqrt(before * (d1 * d1 + d2 * d2)))
        {
            leapt = true;
            const double reach = std::min(share / (1.0 - share), 100.0);
            const double l1 = std::min(std::max(n1 + d1 * reach, shortest), reach0);
            const double l2 = std::min(std::max(n2 + d2 * reach, shortest), reach1);
            const V leap[4] = {c[0], c[0] + u0 * l1, c[3] + u1 * l2, c[3]};
            std::vector<double> leapU = u;
            steps(leap, leapU, 2);
            if (misses(leap, leapU) < miss)
            {
                steps(leap, leapU, 1);
                n1 = l1;
                n2 = l2;
                u = leapU;
            }
        }
        move1 = d1;
        move2 = d2;
        c[1] = c[0] + u0 * n1;
        c[2] = c[3] + u1 * n2;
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
        for (int k = 0; k < 4; ++k)
        {
            const double before = t;
            if (!cubic.Step(at, t) || std::fabs(t - before) < 1e-6)
                break;
        }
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

namespace
{
// The mean squared distance from the points to the cubic drawn as 200 chords.
double MeanSquareFrom(const V* c, const std::vector<V>& pts)
{
    std::vector<V> drawn;
    for (int j = 0; j <= 200; ++j)
        drawn.push_back(Bezier(c, j / 200.0));
    double total = 0.0;
    for (const V& p : pts)
    {
        double near = HUGE_VAL;
        for (size_t j = 0; j + 1 < drawn.size(); ++j)
            near = std::min(near, SegmentDistance2(p, drawn[j], drawn[j + 1]));
        total += near;
    }
    return total / static_cast<double>(pts.size());
}

// The arms by `rounds` rounds of plain alternation (a Newton step for every point's
// parameter, then the arms by least squares), from the fit's start, with no leap.
bool Alternation(const std::vector<V>& pts, const V& u0, const V& u1, int rounds, V* c)
{
    double reach0 = 0.0, reach1 = 0.0;
    std::vector<double> u;
    if (!TangentReach(c[0], c[3], u0, u1, reach0, reach1) || !ChordParameters(pts, u))
        return false;
    const double shortest = 0.02 * Norm(c[3] - c[0]);
    c[1] = c[0] + u0 * (reach0 * 2.0 / 3.0);
    c[2] = c[3] + u1 * (reach1 * 2.0 / 3.0);
    for (int round = 0; round < rounds; ++round)
    {
        for (size_t j = 0; j < pts.size(); ++j)
            CubicPairs(c).Step(PairOf(pts[j]), u[j]);
        double n1 = 0.0, n2 = 0.0;
        if (!ArmLengths(pts, u, c[0], c[3], u0, u1, n1, n2))
            return false;
        c[1] = c[0] + u0 * std::min(std::max(n1, shortest), reach0);
        c[2] = c[3] + u1 * std::min(std::max(n2, shortest), reach1);
    }
    return true;
}
} // namespace

// The alternation between parameters and arms creeps along a valley where the cubic barely
// changes while its arms do, as on runs that are straight for much of their length: the
// fit's one leap along its moves lands nearer the least squares than as many rounds of
// creeping, and nearer than twice as many. Runs as the half edges' take-over gives them (a
// cubic's points, then a straight edge on along its end direction every half pixel, with
// a little noise): the cubics it fits lie nearer their points (mean squared distance,
// measured on the drawn cubic) than six or twelve plain rounds' in most runs and on the
// whole.
TEST(FitCubicArms, LeapLandsNearerTheLeastSquares)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = 0.3;
    int fitted = 0, both = 0, nearer = 0, nearer12 = 0;
    double sumFit = 0.0, sum6 = 0.0, sum12 = 0.0, sum200 = 0.0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const double length = 3.0 + 15.0 * unit(rng), bend = 0.1 + 0.8 * unit(rng);
        const V end(std::cos(bend), std::sin(bend));
        const V piece[4] = {V(0.0, 0.0), V((0.2 + 0.5 * unit(rng)) * length, 0.0),
                            V(length, 0.45 * length * std::tan(bend / 2.0)) - end * ((0.2 + 0.5 * unit(rng)) * length),
                            V(length, 0.45 * length * std::tan(bend / 2.0))};
        std::vector<V> pts;
        for (int j = 0; j < 8; ++j)
            pts.push_back(Bezier(piece, j / 8.0));
        const double edge = 4.0 + 20.0 * unit(rng);
        const int steps = static_cast<int>(std::ceil(2.0 * edge));
        for (int j = 0; j <= steps; ++j)
            pts.push_back(piece[3] + end * (edge * j / steps));
        for (V& p : pts)
            p = p + V(0.05 * (unit(rng) - 0.5), 0.05 * (unit(rng) - 0.5));
        const V u0(1.0, 0.0), u1 = end * -1.0;
        const std::vector<V>& inner = pts;
        V c[4] = {pts.front(), V(), V(), pts.back()};
        std::vector<double> u;
        if (!FitCubicTo(inner, u0, u1, tolerance, c, u))
            continue;
        ++fitted;
        V c6[4] = {pts.front(), V(), V(), pts.back()}, c12[4] = {pts.front(), V(), V(), pts.back()},
          c200[4] = {pts.front(), V(), V(), pts.back()};
        if (!Alternation(inner, u0, u1, 6, c6) || !Alternation(inner, u0, u1, 12, c12) ||
            !Alternation(inner, u0, u1, 200, c200))
            continue;
        ++both;
        const double fit = MeanSquareFrom(c, inner), six = MeanSquareFrom(c6, inner);
        const double twelve = MeanSquareFrom(c12, inner);
        nearer += fit <= six * (1.0 + 1e-9);
        nearer12 += fit <= twelve * (1.0 + 1e-9);
        sumFit += fit;
        sum6 += six;
        sum12 += twelve;
        sum200 += MeanSquareFrom(c200, inner);
    }
    std::printf("fitted %d, both %d, nearer than 6 rounds %d, than 12 %d; mean squares %.6g, plain 6 %.6g, 12 %.6g, "
                "200 %.6g\n",
                fitted, both, nearer, nearer12, sumFit, sum6, sum12, sum200);
    EXPECT_GT(both, 60);
    EXPECT_GT(nearer, both * 9 / 10);
    EXPECT_GT(nearer12, both * 3 / 4);
    EXPECT_LT(sumFit, 0.8 * sum12);
}

// The limits a caller gives a fit only give fits up, never change one: a fit that is given
// up early by its mean limit or reported off its triangle would fail or be refused by that
// caller anyway or is the same fit, cubic and sum, as without limits; with no mean limit to
// speak of the two agree on every run. Runs as in PointsOffTheTriangleHaveNoCubic, some of
// them far from any cubic.
TEST(FitCubicArms, LimitsOnlyGiveFitsUp)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = 0.5, meanLimit = tolerance / 3.0;
    int off = 0, givenUp = 0, same = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const double bend = 0.2 + 2.5 * unit(rng), radius = 5.0 + 40.0 * unit(rng);
        const double bump = (trial % 4) * 0.5 * (trial % 8 < 4 ? 1.0 : -1.0);
        std::vector<V> pts;
        for (int j = 0; j <= 24; ++j)
        {
            const double a = bend * j / 24.0;
            const double r = radius + 0.6 * (unit(rng) - 0.5) + bump * std::sin(3.14159 * j / 24.0);
            pts.emplace_back(100.0 + r * std::sin(a), 200.0 + radius - r * std::cos(a));
        }
        const V u0 = V(1.0, 0.0), u1 = V(-std::cos(bend), -std::sin(bend));
        const std::vector<V> inner(pts.begin() + 1, pts.end() - 1);
        V plain[4] = {pts.front(), V(), V(), pts.back()};
        V limited[4] = {pts.front(), V(), V(), pts.back()};
        V loose[4] = {pts.front(), V(), V(), pts.back()};
        std::vector<double> u;
        double plainSum = -1.0, limitedSum = -1.0, looseSum = -1.0;
        const bool plainOk = FitCubicTo(inner, u0, u1, tolerance, plain, u, &plainSum);
        FitLimits limits;
        limits.meanLimit = meanLimit;
        limits.offTriangle = true;  // the fit says afresh
        const bool limitedOk = FitCubicTo(inner, u0, u1, tolerance, limited, u, &limitedSum, limits);
        FitLimits none;
        none.meanLimit = 1e9;
        const bool looseOk = FitCubicTo(inner, u0, u1, tolerance, loose, u, &looseSum, none);
        ASSERT_EQ(looseOk, plainOk) << trial;
        EXPECT_FALSE(none.offTriangle && plainOk) << trial;
        if (limits.offTriangle)
        {
            ++off;
            EXPECT_FALSE(limitedOk) << trial;
            EXPECT_FALSE(plainOk) << trial;
            double reach0 = 0.0, reach1 = 0.0;
            ASSERT_TRUE(TangentReach(plain[0], plain[3], u0, u1, reach0, reach1)) << trial;
            EXPECT_TRUE(PointOffTriangle(inner, plain[0], plain[0] + u0 * reach0, plain[3], tolerance)) << trial;
            continue;
        }
        if (limitedOk)
        {
            ASSERT_TRUE(plainOk) << trial;
            // A fit kept under a mean limit is within it: the caller takes what it is given.
            EXPECT_LE(limitedSum, meanLimit * static_cast<double>(inner.size())) << trial;
            ++same;
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(limited[i].x, plain[i].x) << trial << " " << i;
                EXPECT_EQ(limited[i].y, plain[i].y) << trial << " " << i;
            }
            EXPECT_EQ(limitedSum, plainSum) << trial;
        }
        else if (plainOk)
            ++givenUp;
        if (plainOk)
        {
            EXPECT_EQ(looseSum, plainSum) << trial;
            EXPECT_EQ(loose[1].x, plain[1].x) << trial;
            EXPECT_EQ(loose[2].y, plain[2].y) << trial;
        }
    }
    std::printf("off %d, given up by the mean %d, fitted alike %d\n", off, givenUp, same);
    EXPECT_GT(off, 20);
    EXPECT_GT(givenUp, 5);
    EXPECT_GT(same, 20);
}

namespace
{
// Whether two doubles are the same to the bit (NaN included).
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// The fits step two points at once, one in each lane: each lane must give what the paired
// steps give for its point alone, bit for bit: the point at t, the step's new parameter
// (kept where the step is undefined), the squared distance before it and whether it was
// defined. Cubics of every kind (bent, an S, straight, a point, a loop, far off the origin)
// against points on them, beside them and past their ends (steps clamped to 0 or 1), from
// parameters at the ends, inside and just outside [0, 1].
TEST(FitCubicArms, LanesStepAsThePairsDo)
{
    const std::vector<std::vector<V>> cubics = {
        {V(0, 0), V(3, 5), V(8, 5), V(10, 0)},       {V(0, 0), V(6, 4), V(4, -4), V(10, 0)},
        {V(1, 1), V(4, 4), V(7, 7), V(10, 10)},      {V(5, 5), V(5, 5), V(5, 5), V(5, 5)},
        {V(0, 0), V(12, 8), V(-2, 8), V(10, 0)},     {V(1e5, 3e4), V(1e5 + 0.3, 3e4 + 7.1), V(1e5 + 9.5, 3e4 + 2.2), V(1e5 + 4, 3e4 - 1)},
        {V(0, 0), V(0, 0), V(10, 0), V(10, 0)}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double starts[] = {0.0, 1.0, 0.5, -0.25, 1.25, 1e-9};
    int steps = 0, undefined = 0, clamped = 0;
    for (const std::vector<V>& cubic : cubics)
    {
        const CubicPairs pairs(cubic.data());
        const CubicLanes lanes(cubic.data());
        for (int trial = 0; trial < 200; ++trial)
        {
            V p[2];
            double t[2];
            for (int k = 0; k < 2; ++k)
            {
                const double at = 1.6 * unit(rng) - 0.3, off = (trial % 4) * 2.0 * (unit(rng) - 0.5);
                const Pair on = pairs.At(std::clamp(at, 0.0, 1.0));
                p[k] = V(on[0] + off, on[1] - off * 0.5);
                t[k] = trial % 3 == 0 ? starts[(trial / 3 + k) % 6] : unit(rng);
            }
            const Lanes px = {p[0].x, p[1].x}, py = {p[0].y, p[1].y};
            Lanes lt = {t[0], t[1]}, miss, ax, ay;
            lanes.At(lt, ax, ay);
            const LaneMask ok = lanes.Step(px, py, lt, miss);
            for (int k = 0; k < 2; ++k)
            {
                const Pair at = pairs.At(t[k]);
                EXPECT_TRUE(SameBits(ax[k], at[0]) && SameBits(ay[k], at[1])) << trial << " " << k;
                double pt = t[k], pm = -1.0;
                const bool defined = pairs.Step(PairOf(p[k]), pt, pm);
                EXPECT_EQ(ok[k] != 0, defined) << trial << " " << k;
                EXPECT_TRUE(SameBits(lt[k], pt)) << trial << " " << k << " " << lt[k] << " " << pt;
                EXPECT_TRUE(SameBits(miss[k], pm)) << trial << " " << k;
                ++steps;
                undefined += defined ? 0 : 1;
                clamped += defined && (pt == 0.0 || pt == 1.0) ? 1 : 0;
            }
        }
    }
    // The table reaches the undefined steps (the cubic of one point) and the clamped ones.
    EXPECT_GE(undefined, 400);
    EXPECT_GT(clamped, 100);
    EXPECT_EQ(steps, 7 * 200 * 2);
}

// The lane maximum and minimum are the selections a > b ? a : b and a < b ? a : b to the
// bit, lane by lane, on the values where an instruction's own rule could differ from them:
// NaN on either side, zeros of both signs, infinities and the smallest numbers.
TEST(FitCubicArms, LaneMaxAndMinAreTheirSelections)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double values[] = {nan, -nan, 0.0, -0.0, 1.0, -1.0, 0.5, inf, -inf, 4.9e-324, -4.9e-324, 1.0 + 1e-15};
    for (double a : values)
        for (double b : values)
        {
            // Each pair in the first lane, swapped in the second.
            const Lanes la = {a, b}, lb = {b, a};
            const Lanes most = LaneMax(la, lb), least = LaneMin(la, lb);
            for (int k = 0; k < 2; ++k)
            {
                EXPECT_TRUE(SameBits(most[k], la[k] > lb[k] ? la[k] : lb[k])) << a << " " << b << " " << k;
                EXPECT_TRUE(SameBits(least[k], la[k] < lb[k] ? la[k] : lb[k])) << a << " " << b << " " << k;
            }
        }
}

// Flatten and AppendCubicPoints draw a cubic two points at a time: every point must be
// Bezier's at j / steps to the bit, for odd and even counts of points from either first
// parameter, into a list that held a longer drawing before (Flatten) or onto the points a
// list holds, which stay (AppendCubicPoints); a corner is its two half edges.
TEST(FitCubicArms, CubicPointsAreBeziersToTheBit)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    std::vector<V> out(100, V(7.0, 7.0));
    const std::vector<V> held = {V(1.5, -2.5), V(3.0, 4.0), V(-8.0, 0.25)};
    auto sameAsBezier = [](const V* c, int steps, const V* got, int from) {
        for (int j = from; j <= steps; ++j)
        {
            const V at = Bezier(c, static_cast<double>(j) / steps);
            if (!SameBits(got[j - from].x, at.x) || !SameBits(got[j - from].y, at.y))
                return false;
        }
        return true;
    };
    for (int trial = 0; trial < 60; ++trial)
    {
        Piece p;
        const double far = trial % 3 == 0 ? 3e4 : 0.0;
        for (int c = 0; c < 4; ++c)
            p.p[c] = V(far + coord(rng), coord(rng) - far);
        for (int steps : {1, 2, 3, 16, 17, 32})
        {
            Flatten(p, steps, out);
            ASSERT_EQ(out.size(), static_cast<size_t>(steps) + 1) << trial;
            EXPECT_TRUE(sameAsBezier(p.p, steps, out.data(), 0)) << trial << " " << steps;
            for (int from : {0, 1})
            {
                std::vector<V> list = held;
                AppendCubicPoints(p.p, from, steps, list);
                ASSERT_EQ(list.size(), held.size() + static_cast<size_t>(steps - from) + 1) << trial;
                EXPECT_TRUE(std::equal(held.begin(), held.end(), list.begin())) << trial << " " << steps;
                EXPECT_TRUE(sameAsBezier(p.p, steps, list.data() + held.size(), from)) << trial << " " << steps;
            }
        }
    }
    std::vector<V> list = held;
    AppendCubicPoints(held.data(), 2, 1, list);
    EXPECT_EQ(list.size(), held.size());
    Piece corner;
    corner.corner = true;
    corner.p[0] = V(1, 2);
    corner.p[1] = V(3, 4);
    corner.p[3] = V(5, 6);
    Flatten(corner, 16, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[0] == corner.p[0] && out[1] == corner.p[1] && out[2] == corner.p[3]);
}

namespace
{
// PointOffTriangle read literally: a point is off when the sides' signs disagree and it lies
// farther than the limit from all three sides.
bool LiteralOffTriangle(const std::vector<V>& pts, const V& a, const V& m, const V& b, double tolerance)
{
    const double scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), std::fabs(m.x),
                                   std::fabs(m.y)});
    const double limit = tolerance * (1.0 + 1e-6) + 1e-9 * (1.0 + scale), limit2 = limit * limit;
    for (const V& p : pts)
    {
        const double s0 = Cross(m - a, p - a), s1 = Cross(b - m, p - m), s2 = Cross(a - b, p - b);
        const bool inside = (s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0) || (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0);
        if (!inside && std::min({SegmentDistance2(p, a, m), SegmentDistance2(p, m, b), SegmentDistance2(p, b, a)}) > limit2)
            return true;
    }
    return false;
}
} // namespace

// PointOffTriangle judges two points at a time and measures the side a point lies beyond
// first: it answers as the literal reading on every run, odd and even in length, of points
// inside, on and just beyond each side (within the limit and past it by a hair), beyond a
// corner, and far off, for triangles of either turn.
TEST(FitCubicArms, PointOffTriangleAnswersAsTheLiteralReading)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = 0.5;
    int off = 0, on = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        const V a(10.0 * unit(rng), 10.0 * unit(rng)), b(a.x + 5.0 + 30.0 * unit(rng), a.y + 10.0 * (unit(rng) - 0.5));
        const double side = trial % 2 == 0 ? 1.0 : -1.0;
        const V m = (a + b) * 0.5 + V(-(b.y - a.y), b.x - a.x) * (side * (0.05 + 0.5 * unit(rng)));
        const V corners[3] = {a, m, b};
        std::vector<V> pts;
        const int count = 1 + trial % 7;
        for (int j = 0; j < count; ++j)
        {
            const int e = static_cast<int>(3.0 * unit(rng)) % 3;
            const V& p = corners[e];
            const V& q = corners[(e + 1) % 3];
            const V along = p + (q - p) * (1.2 * unit(rng) - 0.1);
            const V normal = V(-(q.y - p.y), q.x - p.x) * (1.0 / Norm(q - p));
            // Beyond the side by up to twice the tolerance, by the limit within a part in a
            // thousand or in a billion, inside, or (rarely) far off.
            const double limit = tolerance * (1.0 + 1e-6) + 1e-9 * (1.0 + std::max({a.x, a.y, b.x, b.y, m.x, m.y}));
            const double kinds[] = {tolerance * 2.0 * unit(rng), limit * (1.0 + 1e-3 * (unit(rng) - 0.5)),
                                    limit * (1.0 + 1e-9 * (unit(rng) - 0.5)), -3.0 * unit(rng), 20.0 * unit(rng)};
            const int kind = j + 1 == count && trial % 5 == 0 ? 4 : static_cast<int>(4.0 * unit(rng)) % 4;
            pts.push_back(along + normal * (side * -kinds[kind]));
        }
        const bool literal = LiteralOffTriangle(pts, a, m, b, tolerance);
        ASSERT_EQ(PointOffTriangle(pts, a, m, b, tolerance), literal) << trial;
        (literal ? off : on) += 1;
    }
    EXPECT_GT(off, 500);
    EXPECT_GT(on, 500);
}
