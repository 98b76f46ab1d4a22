#pragma once
// The staircase's runs laid out flat for the corridor walks.
#include <array>
#include <vector>

#include "engine/OutlineStaircase.h"

namespace outline_shape
{

struct IntV
{
    long long x = 0, y = 0;
};
inline long long Cross(const IntV& a, const IntV& b) { return a.x * b.y - a.y * b.x; }

// The staircase's runs laid out flat for the walks of ComputeReach: where each ends, its
// direction and whether a thin pixel is beside it; and, when the walks can be taken in
// integers (see ExactWalk), each run's end as whole offsets from q[0].
struct ReachRuns
{
    struct Run
    {
        int end = 0, endX = 0, endY = 0;
        unsigned char dir = 0, thin = 0;
    };
    std::vector<Run> run;
    // Each run's end as whole offsets from q[0], x and y side by side (the cone's steps read
    // nothing else), as wide as the products they enter: no widening per step.
    std::vector<long long> ends;
    // Per run k: the first run from k on by which all four directions have occurred (where
    // every walk entering at k ends), and, on the lattice, the first from k on with thin
    // pixels beside it; the run count where there is none.
    std::vector<int> allFour, nextThin;
    bool exact = false;
    long long r = 0;
    // The corners of the square about a run's end that bound the cone, as offsets from the
    // end by the signs of its offset from the walk's origin (index 3 (sx + 1) + sy + 1):
    // the most clockwise and the most counter-clockwise corner as seen from the origin.
    IntV offLo[9], offHi[9];
    // The same corners for any corridor, in doubles, read by the general walk: of two
    // equally far round, the nearer one.
    V cornerLo[9], cornerHi[9];

    // The index of cornerLo and cornerHi for the offset p of a run's end from the origin.
    // Each sign plus one as (v > 0) + (v >= 0): one comparison gives both, where the
    // difference (v > 0) - (v < 0) takes two. A zero of either sign counts as zero.
    static int CornerIndex(const V& p)
    {
        return 3 * ((p.x > 0.0) + (p.x >= 0.0)) + (p.y > 0.0) + (p.y >= 0.0);
    }

    void Build(const Staircase& s, double corridor, bool integers)
    {
        const int runs = 2 * s.m;
        ReserveLargeTable(run, static_cast<size_t>(runs));
        run.resize(static_cast<size_t>(runs));
        for (int k = 0; k < runs; ++k)
        {
            Run& u = run[static_cast<size_t>(k)];
            u.end = s.corner[static_cast<size_t>(k + 1)];
            u.dir = s.dirOf[static_cast<size_t>(s.corner[static_cast<size_t>(k)])];
            u.thin = s.lastIn[static_cast<size_t>(k)] >= 0 || s.lastOut[static_cast<size_t>(k)] >= 0;
        }
        // Every walk, in integers or not, ends by allFour: one pass from the last run.
        ReserveLargeTable(allFour, static_cast<size_t>(runs));
        allFour.resize(static_cast<size_t>(runs));
        {
            std::array<int, 4> next = {runs, runs, runs, runs};
            for (int k = runs - 1; k >= 0; --k)
            {
                next[run[static_cast<size_t>(k)].dir] = k;
                allFour[static_cast<size_t>(k)] = std::max(std::max(next[0], next[1]), std::max(next[2], next[3]));
            }
        }
        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = -1; sy <= 1; ++sy)
            {
                const double x = sx, y = sy, r = corridor;
                const int c = 3 * (sx + 1) + sy + 1;
                cornerLo[c] = V(y != 0.0 ? r * y : -r * x, x != 0.0 ? -r * x : -r * y);
                cornerHi[c] = V(y != 0.0 ? -r * y : -r * x, x != 0.0 ? r * x : -r * y);
            }
        // Whole offsets of at most 2^24 and a whole corridor keep every product of the walk
        // below 2^53, so that the doubles of the general walk are exact and the integers
        // reproduce them.
        constexpr double kMaxOffset = 16777216.0;
        exact = integers && corridor >= 0.0 && corridor <= kMaxOffset && corridor == std::floor(corridor);
        // The second turn repeats the first point for point.
        const size_t turn = std::min(s.q.size(), static_cast<size_t>(s.n) + 1);
        if (exact)
            exact = WholeOffsets(s, turn, kMaxOffset);
        if (!exact)
            return;
        r = static_cast<long long>(corridor);
        ReserveLargeTable(nextThin, static_cast<size_t>(runs));
        ReserveLargeTable(ends, 2 * static_cast<size_t>(runs));
        nextThin.resize(static_cast<size_t>(runs));
        ends.resize(2 * run.size());
        // The tables of what comes after each run, and each run's end, in one pass from the
        // last run.
        int thinRun = runs;
        const V o = s.q[0];
        for (int k = runs - 1; k >= 0; --k)
        {
            Run& u = run[static_cast<size_t>(k)];
            if (u.thin)
                thinRun = k;
            nextThin[static_cast<size_t>(k)] = thinRun;
            const V& p = s.q[static_cast<size_t>(u.end)];
            u.endX = static_cast<int>(p.x - o.x);
            u.endY = static_cast<int>(p.y - o.y);
            ends[2 * static_cast<size_t>(k)] = u.endX;
            ends[2 * static_cast<size_t>(k) + 1] = u.endY;
        }
        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = -1; sy <= 1; ++sy)
            {
                const int c = 3 * (sx + 1) + sy + 1;
                offLo[c] = IntV{sy != 0 ? r * sy : -r * sx, sx != 0 ? -r * sx : -r * sy};
                offHi[c] = IntV{sy != 0 ? -r * sy : -r * sx, sx != 0 ? r * sx : -r * sy};
            }
    }

    // Whether the first `count` points lie at whole offsets of at most `most` from q[0]
    // (most < 2^31). Both offsets of a point are tested at once in packed doubles: the
    // truncation of each to an int32 and back gives it again exactly when it is whole.
    static bool WholeOffsets(const Staircase& s, size_t count, double most)
    {
#if defined(__SSE2__)
        static_assert(sizeof(V) == 2 * sizeof(double), "a point is its x and y side by side");
        const __m128d o = _mm_loadu_pd(&s.q[0].x), limit = _mm_set1_pd(most);
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
        for (size_t i = 0; i < count; ++i)
        {
            const __m128d d = _mm_sub_pd(_mm_loadu_pd(&s.q[i].x), o);
            const __m128d near = _mm_cmple_pd(_mm_and_pd(d, magnitude), limit);
            const __m128d whole = _mm_cmpeq_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(d)), d);
            all = _mm_and_pd(all, _mm_and_pd(near, whole));
        }
        return _mm_movemask_pd(all) == 3;
#else
        for (size_t i = 0; i < count; ++i)
        {
            const double dx = s.q[i].x - s.q[0].x, dy = s.q[i].y - s.q[0].y;
            if (!(std::fabs(dx) <= most && std::fabs(dy) <= most && dx == static_cast<double>(static_cast<int>(dx)) &&
                  dy == static_cast<double>(static_cast<int>(dy))))
                return false;
        }
        return true;
#endif
    }
};

} // namespace outline_shape
