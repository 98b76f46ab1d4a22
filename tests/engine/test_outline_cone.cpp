#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/OutlineCone.h"

namespace
{
using outline_shape::Cone;
using outline_shape::V;

// The cones are the same to the bit.
bool SameCone(const Cone& a, const Cone& b)
{
    return a.any == b.any && a.empty == b.empty && std::memcmp(&a.lo, &b.lo, sizeof(V)) == 0 &&
           std::memcmp(&a.hi, &b.hi, sizeof(V)) == 0;
}

// A cone narrowed by a few pixels about a direction, as a corridor walk narrows it.
Cone NarrowedCone(std::mt19937& rng, double scale)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Cone cone;
    const double a = 3.14159265 * u(rng);
    const V along(std::cos(a), std::sin(a));
    const int pixels = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < pixels && !cone.empty; ++k)
    {
        const double t = scale * (0.5 + std::fabs(u(rng)));
        const double off = 0.6 + 2.0 * std::fabs(u(rng));
        const int side = rng() % 2 ? 1 : -1;
        // A pixel beside the direction on its side.
        const V c = along * t + V(-along.y, along.x) * (side * off);
        cone.NarrowBy(V(std::round(2.0 * c.x) / 2.0, std::round(2.0 * c.y) / 2.0), side, 0.3);
    }
    return cone;
}
} // namespace

// KeepSide spares the pixels whose cone holds the cone so far the computation of their own
// cone: what it leaves must be what the full computation leaves, to the bit, also for
// pixels whose cone has one of the bounds just inside or on its edge, far off, or just
// outside the margin of the point.
TEST(OutlineCone, KeepSideGivesWhatTheFullNarrowingGives)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double margins[] = {0.05, 0.25, 0.3, 0.5};
    const double scales[] = {2.0, 40.0, 3000.0, 4.0e6};
    int spared = 0, full = 0;
    for (int round = 0; round < 40000; ++round)
    {
        const double scale = scales[round % 4];
        Cone cone = NarrowedCone(rng, scale);
        if (cone.empty || cone.any)
            continue;
        const double margin = margins[rng() % 4];
        const int side = rng() % 2 ? 1 : -1;
        V c;
        switch (round % 5)
        {
        case 0:
        case 1:
        {
            // A pixel near the cone, on the lattice of pixel centres.
            const V mid = (cone.lo + cone.hi) * (scale / std::max(1e-300, Norm(cone.lo + cone.hi)));
            const V p = mid * (0.2 + 2.0 * std::fabs(u(rng))) + V(u(rng), u(rng)) * (0.2 * scale);
            c = V(std::floor(p.x) + 0.5, std::floor(p.y) + 0.5);
            break;
        }
        case 2:
        case 3:
        {
            // A pixel whose cone has an edge at or within a hair of a bound.
            const V d = rng() % 2 ? cone.lo : cone.hi;
            const V unit = d * (1.0 / Norm(d));
            const V normal(-unit.y, unit.x);
            const double hair = std::ldexp(u(rng), -static_cast<int>(20 + rng() % 30));
            c = normal * (side * margin * (1.0 + hair)) + unit * (scale * std::fabs(u(rng)));
            break;
        }
        default:
            // A pixel just outside the margin of the point.
            const double a = 3.14159265 * u(rng);
            c = V(std::cos(a), std::sin(a)) * (margin * (1.0 + std::ldexp(std::fabs(u(rng)), -30)));
            break;
        }
        Cone kept = cone, narrowed = cone;
        (cone.BoundsWellInside(c, side, margin) ? spared : full) += 1;
        kept.KeepSide(c, side, margin);
        narrowed.NarrowBy(c, side, margin);
        ASSERT_TRUE(SameCone(kept, narrowed)) << "round " << round << " c " << c.x << " " << c.y << " side " << side
                                              << " margin " << margin;
    }
    // Both ways were taken often.
    EXPECT_GT(spared, 2000);
    EXPECT_GT(full, 2000);
}

// The first pixel opens the cone, and an empty cone stays empty, as in the full narrowing.
TEST(OutlineCone, KeepSideOpensAndKeepsEmptyConesAsTheFullNarrowing)
{
    Cone open, openFull;
    open.KeepSide(V(3.5, 0.5), 1, 0.3);
    openFull.NarrowBy(V(3.5, 0.5), 1, 0.3);
    EXPECT_TRUE(SameCone(open, openFull));
    EXPECT_FALSE(open.any);

    Cone closed = open, closedFull = open;
    closed.KeepSide(V(0.1, 0.1), 1, 0.3);
    closedFull.NarrowBy(V(0.1, 0.1), 1, 0.3);
    EXPECT_TRUE(closed.empty);
    EXPECT_TRUE(SameCone(closed, closedFull));
    closed.KeepSide(V(40.5, 0.5), 1, 0.3);
    closedFull.NarrowBy(V(40.5, 0.5), 1, 0.3);
    EXPECT_TRUE(closed.empty);
    EXPECT_TRUE(SameCone(closed, closedFull));
}

// A walk meets the pixel in the corner of a turn twice in a row, as the last of one run and
// the first of the next, and KeptCone keeps it once: keeping a pixel centre (at least half
// a diagonal from the origin, a lattice point) again right after itself must leave the cone
// as it is, to the bit, whether the first time narrowed it, opened it or left it alone.
TEST(OutlineCone, KeepingThePixelKeptLastAgainChangesNothing)
{
    std::mt19937 rng(977);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double margins[] = {0.05, 0.1, 0.3, 0.5};
    const double scales[] = {2.0, 40.0, 3000.0, 4.0e6};
    int narrowed = 0, opened = 0;
    for (int round = 0; round < 40000; ++round)
    {
        const double scale = scales[round % 4];
        const Cone start = round % 10 == 0 ? Cone() : NarrowedCone(rng, scale);
        if (start.empty)
            continue;
        const double margin = margins[rng() % 4];
        const int side = rng() % 2 ? 1 : -1;
        // A pixel centre near the cone (or anywhere near the origin for an open cone).
        const V mid = start.any ? V(u(rng), u(rng)) * scale
                                : (start.lo + start.hi) * (scale / std::max(1e-300, Norm(start.lo + start.hi)));
        const V p = mid * (0.1 + 2.0 * std::fabs(u(rng))) + V(u(rng), u(rng)) * (0.2 * scale + 2.0);
        const V c(std::floor(p.x) + 0.5, std::floor(p.y) + 0.5);
        Cone once = start;
        once.KeepSide(c, side, margin);
        if (once.empty)
            continue;
        narrowed += !start.any && !SameCone(once, start);
        opened += start.any;
        Cone twice = once;
        twice.KeepSide(c, side, margin);
        ASSERT_TRUE(SameCone(once, twice)) << "round " << round << " c " << c.x << " " << c.y << " side " << side
                                           << " margin " << margin;

        outline_shape::KeptCone kept;
        kept.cone = start;
        kept.KeepSide(c, V(0.0, 0.0), side, margin);
        kept.KeepSide(c, V(0.0, 0.0), side, margin);
        ASSERT_TRUE(SameCone(kept.cone, once));
    }
    // The first keeping narrowed the cone, or opened it, often.
    EXPECT_GT(narrowed, 3000);
    EXPECT_GT(opened, 1000);
}
