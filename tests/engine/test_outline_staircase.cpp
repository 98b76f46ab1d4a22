// The staircase's tables and penalties. Build must write every table as its definition
// reads (points, directions, corners, runs, thin links and point sums, on both turns). The
// penalty of two candidate edges taken at once must equal the penalty of each taken alone
// to the last bit (the polygon search adds and compares them, and a bit of difference could
// pick another polygon), on both turns of the staircase, for edges of no length too. The
// test of whole offsets that lets the corridor walks go in integers must answer as the
// plain one; the square's corners the walk in doubles narrows to must bound the square, and
// the run where every walk ends must be the first by which it has gone all four ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/OutlineReachRuns.h"
#include "engine/OutlineStaircase.h"
#include "geometry/C2DPointArr.h"
#include "tests/engine/RandomStaircasePath.h"

using namespace outline_shape;

namespace
{
// A closed staircase of unit steps about a random blob: up and right to the far corner, then
// left and down back, starting `offset` pixels from the origin so that the sums about q[0]
// carry large coordinates as a page's outlines do.
C2DPointArr RandomStaircase(std::mt19937& rng, int size, double offset)
{
    const std::vector<V> path = teststairs::RandomStaircasePath(rng, size);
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

// The integer walks need every point at a whole offset of at most 2^24 from the first; the
// packed test of both offsets at once must answer as the plain one, point by point: whole
// points, a fraction on either axis, an offset just at and just past the limit on either
// side, a NaN, and the first point itself off the lattice (offsets whole all the same).
TEST(OutlineStaircase, WholeOffsetsAnswersAsThePlainTest)
{
    constexpr double kMost = 16777216.0;
    const auto plain = [](const Staircase& s, size_t count, double most) {
        for (size_t i = 0; i < count; ++i)
        {
            const double dx = s.q[i].x - s.q[0].x, dy = s.q[i].y - s.q[0].y;
            if (!(std::fabs(dx) <= most && std::fabs(dy) <= most && dx == std::trunc(dx) && dy == std::trunc(dy)))
                return false;
        }
        return true;
    };
    std::mt19937 rng(21);
    for (const double offset : {0.0, 1234.5, -77.25})
    {
        const C2DPointArr stairs = RandomStaircase(rng, 30, offset);
        Staircase base;
        ASSERT_TRUE(base.Build(stairs, nullptr));
        const size_t count = static_cast<size_t>(base.n) + 1;
        EXPECT_TRUE(ReachRuns::WholeOffsets(base, count, kMost)) << offset;
        const V o = base.q[0];
        struct Change
        {
            double dx, dy;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const Change changes[] = {{0.5, 0.0},   {0.0, -0.25},  {kMost, 0.0},   {0.0, -kMost}, {kMost + 1, 0.0},
                                  {0.0, -kMost - 1}, {1e-9, 0.0}, {nan, 0.0}, {3.0e9, 1.0}, {-3.0e9, 0.0}};
        for (const Change& c : changes)
            for (const size_t at : {size_t{1}, count / 2, count - 1})
            {
                Staircase s = base;
                s.q[at] = V(o.x + c.dx, o.y + c.dy);
                EXPECT_EQ(ReachRuns::WholeOffsets(s, count, kMost), plain(s, count, kMost))
                    << offset << " at " << at << " by " << c.dx << ", " << c.dy;
                // Only the first `count` points count.
                EXPECT_EQ(ReachRuns::WholeOffsets(s, at, kMost), plain(s, at, kMost));
            }
    }
}

// Every walk ends at the run by which it has gone in all four directions: allFour[k] is the
// first run from k on such that the runs from k to it take all four, or the run count where
// none does (near the end of the second turn), whether the walks go in integers or not.
TEST(OutlineStaircase, AllFourIsTheFirstRunByWhichEveryDirectionOccurred)
{
    std::mt19937 rng(77);
    for (const int size : {3, 10, 40})
        for (const double offset : {0.0, 0.5})
        {
            Staircase s;
            ASSERT_TRUE(s.Build(RandomStaircase(rng, size, offset), nullptr));
            for (const bool integers : {true, false})
            {
                ReachRuns runs;
                runs.Build(s, 1.0, integers);
                const int count = static_cast<int>(runs.run.size());
                ASSERT_EQ(runs.allFour.size(), runs.run.size());
                int none = 0;
                for (int k = 0; k < count; ++k)
                {
                    unsigned seen = 0;
                    int j = k;
                    for (; j < count; ++j)
                    {
                        seen |= 1u << runs.run[static_cast<size_t>(j)].dir;
                        if (seen == 15u)
                            break;
                    }
                    none += j == count;
                    EXPECT_EQ(runs.allFour[static_cast<size_t>(k)], j)
                        << "size " << size << " offset " << offset << " integers " << integers << " run " << k;
                }
                EXPECT_GT(none, 0);
            }
        }
}

// The corners the general walk narrows its cone to past a run's end p: seen from the walk's
// origin, every corner of the square of half-width r about p lies between them, and they are
// corners of that square. Ends on an axis, with zeros of either sign (a run's end is a
// difference of coordinates, and -0.0 must count as zero), and ends off the lattice; off an
// axis, at least r from both, where the corners picked by the signs are the outermost.
TEST(OutlineStaircase, SquareCornersBoundTheSquareSeenFromTheOrigin)
{
    std::mt19937 rng(5);
    const C2DPointArr stairs = RandomStaircase(rng, 12, 0.0);
    Staircase s;
    ASSERT_TRUE(s.Build(stairs, nullptr));
    const V ends[] = {{0.0, 5.0},  {-0.0, 5.0},  {5.0, -0.0},  {-0.0, -3.5}, {-4.0, 0.0}, {-4.0, -0.0},
                      {2.5, 7.25}, {-3.0, 4.0},  {-6.0, -2.5}, {4.0, -4.0},  {0.0, -2.5}, {3.0, 3.0},
                      {-2.5, 9.0}, {7.0, -2.25}, {3.0, 2.0}};
    for (const double r : {0.5, 1.0, 2.0})
    {
        ReachRuns runs;
        runs.Build(s, r, false);
        for (const V& p : ends)
        {
            if (std::max(std::fabs(p.x), std::fabs(p.y)) <= r)
                continue;
            const int c = ReachRuns::CornerIndex(p);
            ASSERT_TRUE(c >= 0 && c < 9) << p.x << ", " << p.y;
            const V lo = p + runs.cornerLo[c], hi = p + runs.cornerHi[c];
            for (const V& b : {lo, hi})
                EXPECT_TRUE(std::fabs(std::fabs(b.x - p.x) - r) == 0.0 && std::fabs(std::fabs(b.y - p.y) - r) == 0.0)
                    << "not a corner: " << p.x << ", " << p.y << " r " << r;
            EXPECT_GT(Cross(lo, hi), 0.0) << p.x << ", " << p.y << " r " << r;
            for (const double sx : {-1.0, 1.0})
                for (const double sy : {-1.0, 1.0})
                {
                    const V corner(p.x + sx * r, p.y + sy * r);
                    EXPECT_GE(Cross(lo, corner), 0.0) << p.x << ", " << p.y << " r " << r << " corner " << sx << sy;
                    EXPECT_GE(Cross(corner, hi), 0.0) << p.x << ", " << p.y << " r " << r << " corner " << sx << sy;
                }
        }
    }
}

// Every table Build writes against its plain definition, on staircases that start mid-run
// (the first corner is not the caller's first point), with random thin marks, both turns.
TEST(OutlineStaircase, BuildWritesEveryTableAsDefined)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        std::mt19937 rng(seed);
        const C2DPointArr closed = RandomStaircase(rng, 10 + static_cast<int>(seed) * 7, seed * 100.0);
        // Start the caller's loop a few steps into the first run.
        const int count = closed.GetSize() - 1;
        const int shift = static_cast<int>(seed % 3);
        C2DPointArr stairs;
        for (int k = 0; k <= count; ++k)
            stairs.push_back(closed[static_cast<size_t>((k + shift) % count)]);
        std::vector<unsigned char> thin(static_cast<size_t>(count));
        std::uniform_int_distribution<int> mark(0, 9);
        for (unsigned char& t : thin)
        {
            const int r = mark(rng);
            t = r == 0 ? 1 : r == 1 ? 2 : r == 2 ? 3 : 0;
        }
        Staircase s;
        ASSERT_TRUE(s.Build(stairs, &thin)) << seed;
        const int n = s.n;
        ASSERT_EQ(n, count);
        ASSERT_EQ(s.q.size(), 2 * static_cast<size_t>(n) + 1);
        // Points: the caller's from the first corner on, twice round and back to the start.
        for (int i = 0; i <= 2 * n; ++i)
        {
            const C2DPoint& p = stairs[static_cast<size_t>(s.Caller(i % n))];
            ASSERT_TRUE(s.q[static_cast<size_t>(i)] == V(p.x, p.y)) << seed << " " << i;
        }
        // Directions and corners: position 0 is a corner, so are the changes of direction.
        std::vector<int> corners;
        for (int e = 0; e < 2 * n; ++e)
        {
            const V d = s.q[static_cast<size_t>(e) + 1] - s.q[static_cast<size_t>(e)];
            const int dir = d.x > 0.5 ? 0 : d.y > 0.5 ? 1 : d.x < -0.5 ? 2 : 3;
            ASSERT_EQ(s.dirOf[static_cast<size_t>(e)], dir) << seed << " " << e;
            if (e == 0 || s.dirOf[static_cast<size_t>(e)] != s.dirOf[static_cast<size_t>(e) - 1])
                corners.push_back(e);
        }
        ASSERT_NE(s.dirOf[0], s.dirOf[static_cast<size_t>(n) - 1]) << seed;
        corners.push_back(2 * n);
        ASSERT_EQ(s.corner, corners) << seed;
        ASSERT_EQ(s.m * 2 + 1, static_cast<int>(corners.size()));
        // Runs and thin links: the next edge of the run with the bit, the run's last such.
        double area2 = 0.0;
        for (int i = 0; i < n; ++i)
            area2 += Cross(s.q[static_cast<size_t>(i)] - s.q[0], s.q[static_cast<size_t>(i) + 1] - s.q[0]);
        EXPECT_EQ(s.inside, area2 >= 0.0 ? 1.0 : -1.0);
        int thinEdges = 0;
        for (int k = 0; k < 2 * s.m; ++k)
        {
            const int a = s.corner[static_cast<size_t>(k)], b = s.corner[static_cast<size_t>(k) + 1];
            for (const unsigned char bit : {1, 2})
            {
                int last = -1;
                for (int e = a; e < b; ++e)
                    if (s.thinBits[static_cast<size_t>(e)] & bit)
                        last = e;
                EXPECT_EQ(bit == 1 ? s.lastIn[static_cast<size_t>(k)] : s.lastOut[static_cast<size_t>(k)], last)
                    << seed << " run " << k;
                for (int e = a; e < b; ++e)
                {
                    int next = -1;
                    for (int f = e; f < b && next < 0; ++f)
                        if (s.thinBits[static_cast<size_t>(f)] & bit)
                            next = f;
                    ASSERT_EQ(bit == 1 ? s.nextIn[static_cast<size_t>(e)] : s.nextOut[static_cast<size_t>(e)], next)
                        << seed << " edge " << e;
                }
            }
            for (int e = a; e < b; ++e)
            {
                ASSERT_EQ(s.runOf[static_cast<size_t>(e)], k) << seed << " " << e;
                if (e < n)
                {
                    EXPECT_EQ(s.thinBits[static_cast<size_t>(e)], s.thinBits[static_cast<size_t>(e + n)]) << e;
                    thinEdges += (s.thinBits[static_cast<size_t>(e)] & 3) != 0;
                }
            }
        }
        EXPECT_EQ(s.thinEdges, thinEdges);
        EXPECT_EQ(s.anyThin, thinEdges > 0);
        // Point sums about q[0], in order, up to n + 1 points.
        Staircase::PointSums sum;
        for (int p = 0; p <= n + 1; ++p)
        {
            const Staircase::PointSums& t = s.sums[static_cast<size_t>(p)];
            ASSERT_TRUE(SameBits(t.x, sum.x) && SameBits(t.y, sum.y) && SameBits(t.xx, sum.xx) &&
                        SameBits(t.xy, sum.xy) && SameBits(t.yy, sum.yy))
                << seed << " " << p;
            const double x = s.q[static_cast<size_t>(p)].x - s.q[0].x, y = s.q[static_cast<size_t>(p)].y - s.q[0].y;
            sum = Staircase::PointSums{sum.x + x, sum.y + y, sum.xx + x * x, sum.xy + x * y, sum.yy + y * y};
        }
    }
}
