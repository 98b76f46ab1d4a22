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

// KeptCone knows a pixel kept again by the bits of its centre, so the same centre with a
// zero of the other sign (0.0 and -0.0 compare equal) is kept a second time: that too must
// leave the cone as it is, to the bit.
TEST(OutlineCone, KeepingThePixelAgainWithZerosOfTheOtherSignChangesNothing)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double margins[] = {0.05, 0.1, 0.3, 0.5};
    int narrowed = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const Cone start = round % 10 == 0 ? Cone() : NarrowedCone(rng, 2.0 + 40.0 * std::fabs(u(rng)));
        if (start.empty)
            continue;
        const double margin = margins[rng() % 4];
        const int side = rng() % 2 ? 1 : -1;
        // A centre on an axis, at least half a diagonal from the origin, its zero positive.
        const double along = (1.0 + std::floor(40.0 * std::fabs(u(rng)))) * (u(rng) < 0.0 ? -1.0 : 1.0);
        const bool onY = round % 2 == 0;
        const V c = onY ? V(0.0, along) : V(along, 0.0);
        const V flipped = onY ? V(-0.0, along) : V(along, -0.0);
        Cone once = start;
        once.KeepSide(c, side, margin);
        if (once.empty)
            continue;
        narrowed += !start.any && !SameCone(once, start);
        for (const V& o : {V(0.0, 0.0), V(-0.0, -0.0)})
        {
            outline_shape::KeptCone kept;
            kept.cone = start;
            kept.KeepSide(c, o, side, margin);
            kept.KeepSide(flipped, o, side, margin);
            ASSERT_TRUE(SameCone(kept.cone, once))
                << "round " << round << " c " << c.x << " " << c.y << " side " << side << " margin " << margin;
        }
    }
    EXPECT_GT(narrowed, 1000);
}

namespace
{
// Two cones of less than a half turn meet in the cone whose bounds are the bounds of the pair
// that lie in the other cone, each containment tested in full on both of its bounds; none
// when a bound lies in neither. The reference Add is held to.
Cone MeetInFull(Cone c, const V& l, const V& h)
{
    auto in = [](const V& lo, const V& hi, const V& d) { return Cross(lo, d) >= 0.0 && Cross(d, hi) >= 0.0; };
    if (c.any)
    {
        c.lo = l, c.hi = h, c.any = false;
    }
    else if (!c.empty)
    {
        const bool lIn = Cross(c.lo, l) > 0.0, hIn = Cross(h, c.hi) > 0.0;
        if ((lIn && !in(c.lo, c.hi, l)) || (!lIn && !in(l, h, c.lo)) || (hIn && !in(c.lo, c.hi, h)) ||
            (!hIn && !in(l, h, c.hi)))
        {
            c.empty = true;
            return c;
        }
        if (lIn)
            c.lo = l;
        if (hIn)
            c.hi = h;
    }
    if (Cross(c.lo, c.hi) < 0.0 || (Cross(c.lo, c.hi) == 0.0 && Dot(c.lo, c.hi) < 0.0))
        c.empty = true;
    return c;
}
} // namespace

// Add tests each bound once where the containment in full tests it twice (one of the two
// products is the other's negative): it must meet cones as the full tests do, to the bit,
// for cones apart, overlapping, nested, sharing a bound or its opposite, far off and near,
// and with a NaN bound.
TEST(OutlineCone, AddMeetsConesAsTheContainmentTestsInFull)
{
    std::mt19937 rng(5150);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double scales[] = {1.0, 40.0, 3000.0, 4.0e6};
    const double nan = std::nan("");
    int met = 0, closed = 0;
    for (int round = 0; round < 60000; ++round)
    {
        const double scale = scales[round % 4];
        const Cone cone = round % 50 == 0 ? Cone() : NarrowedCone(rng, scale);
        auto turned = [&](double a) { return V(std::cos(a), std::sin(a)) * (scale * (0.5 + std::fabs(u(rng)))); };
        const double a = 3.14159265 * u(rng), width = 3.14159265 * std::fabs(u(rng));
        V l = turned(a), h = turned(a + width);
        switch (round % 7)
        {
        case 0:  // on the lattice
            l = V(std::round(l.x), std::round(l.y)), h = V(std::round(h.x), std::round(h.y));
            break;
        case 1:  // a bound shared with the cone
            if (!cone.any)
                (rng() % 2 ? l : h) = rng() % 2 ? cone.lo : cone.hi;
            break;
        case 2:  // a bound opposite one of the cone's
            if (!cone.any)
                (rng() % 2 ? l : h) = (rng() % 2 ? cone.lo : cone.hi) * -1.0;
            break;
        case 3:  // a NaN
            if (rng() % 4 == 0)
                (rng() % 2 ? l.x : h.y) = nan;
            break;
        default:
            break;
        }
        Cone added = cone;
        added.Add(l, h);
        const Cone full = MeetInFull(cone, l, h);
        ASSERT_TRUE(SameCone(added, full)) << "round " << round << " l " << l.x << " " << l.y << " h " << h.x << " "
                                           << h.y;
        (added.empty ? closed : met) += 1;
    }
    EXPECT_GT(met, 5000);
    EXPECT_GT(closed, 5000);
}
