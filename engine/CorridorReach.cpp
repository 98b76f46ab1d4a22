#include "engine/CorridorReach.h"

#include <algorithm>
#include <limits>

#include "engine/ShareChunks.h"

namespace outline_shape
{

// The first run that ends at position `limit` (< 2n) or beyond it.
int RunEndingFrom(const Staircase& s, int limit)
{
    const int k = s.runOf[static_cast<size_t>(limit)];
    return s.corner[static_cast<size_t>(k)] == limit ? k - 1 : k;
}

// The walk from position i (< n), up to position `limit` at most.
ReachWalk WalkFrom(const Staircase& s, const ReachRuns& runs, double r, int passOver, int i, int limit,
                   std::vector<int>& holes)
{
    ReachWalk w;
    w.best = i + 1;
    w.start = i;
    w.k = s.runOf[static_cast<size_t>(i)];
    const V& o = s.q[static_cast<size_t>(i)];
    // From a run with thin pixels beside it the integer walk takes no step.
    const bool ended = runs.exact && runs.nextThin[static_cast<size_t>(w.k)] != w.k &&
                       ExactWalk(runs, static_cast<int>(o.x - s.q[0].x), static_cast<int>(o.y - s.q[0].y), limit,
                                 RunEndingFrom(s, limit), w);
    if (!ended)
        GeneralWalk(s, runs, r, limit, i, w, holes, passOver);
    return w;
}

// The farthest any walk from position i may go: the polygon closes at i + n.
int WalkLimit(const Staircase& s, int i) { return i + s.n - 2; }

// reach[i] for every position i < n: the last position j such that the segments from q[i]
// to every q[i + 1] .. q[j] stay within the corridor of the staircase's corners between and
// use at most three of the four directions, and the segment to q[j] keeps the thin pixels.
// Segments to positions before it may not (gaps bit 0; stops[i] is the last position before
// the first such); gaps bit 1 when thin pixels, not the corridor, ended the walk. It does not
// depend on where the outline is taken to start.
//
// Where no walk passes over positions, the polygon search reads reach[i] only as the least
// reach of the positions from i on (on round to its start a turn on), and none past its
// start's next turn: a walk from i need not go past the reach of i + 1. The walks then go
// from the last position back, each stopped there (position n - 1 at the reach of position
// 0 a turn on, walked first and in full); a stopped walk finds the lesser of its reach and
// that position, so that a cut reach equals the next one's (capped; FullReach has the
// whole).
//
// Where walks pass over positions, each goes to its end. The polygon search then drops a
// position that reaches less far than the last vertex before it (a step's corner on a
// one-pixel line) when thin pixels ended its walk and the vertex's walk passed over a
// position anywhere: it compares the two whole reaches and reads that bit of the whole walk,
// and past a dropped corner the vertex's own reach is the least of those from it on (a corner
// is taken back where a vertex's walk ends at no other position within its reach). A walk
// stopped at the reach of the positions after it leaves those answers open at nearly every
// step, and taking it on to its end costs more than the stop saved.
void ComputeReach(const Staircase& s, double r, bool integers, int passOver, ReachRuns& runs, Reach& out,
                  int shareFrom, int chunk)
{
    std::vector<int>& reach = out.reach;
    std::vector<unsigned char>& gaps = out.gaps;
    std::vector<int>& stops = out.stops;
    std::vector<int>& holes = out.holes;
    std::vector<int>& holeAt = out.holeAt;
    const int n = s.n;
    ReserveLargeTable(reach, static_cast<size_t>(n));
    reach.assign(static_cast<size_t>(n), 0);
    gaps.clear();
    stops.clear();
    holeAt.clear();
    holes.clear();
    runs.Build(s, r, integers);
    out.capped = passOver == 0;
    // The walks of a long outline are shared out as tasks of `chunk` positions each: threads
    // that have run out of outlines of their own take them.
    chunk = std::clamp(chunk, 1, std::max(1, n));
    const int chunks = n >= shareFrom ? (n + chunk - 1) / chunk : 1;
    if (out.capped)
    {
        reach[0] = WalkFrom(s, runs, r, 0, 0, WalkLimit(s, 0), holes).best;
        if (chunks == 1)
        {
            int cap = reach[0] + n;
            for (int i = n - 1; i > 0; --i)
                cap = reach[static_cast<size_t>(i)] =
                    WalkFrom(s, runs, r, 0, i, std::min(WalkLimit(s, i), cap), holes).best;
            return;
        }
        // Each chunk's last walk goes in full (no reach of a later position to stop at), and
        // those before it stop at the reach of the next: every position then has the least
        // reach of the positions from it to its chunk's end. The lesser of that and the next
        // position's reach is what the walks from the last position back find.
        ShareChunks(chunks, 1, [&](int from, int to) {
            for (int c = from; c < to; ++c)
            {
                std::vector<int> none;
                const int lo = std::max(1, c * chunk), hi = std::min(n, (c + 1) * chunk);
                int cap = hi == n ? reach[0] + n : std::numeric_limits<int>::max();
                for (int i = hi - 1; i >= lo; --i)
                    cap = reach[static_cast<size_t>(i)] =
                        WalkFrom(s, runs, r, 0, i, std::min(WalkLimit(s, i), cap), none).best;
            }
        });
        for (int i = n - 2; i > 0; --i)
            reach[static_cast<size_t>(i)] = std::min(reach[static_cast<size_t>(i)], reach[static_cast<size_t>(i) + 1]);
        return;
    }
    ReserveLargeTable(gaps, static_cast<size_t>(n));
    gaps.resize(static_cast<size_t>(n));
    ReserveLargeTable(stops, static_cast<size_t>(n));
    stops.resize(static_cast<size_t>(n));
    ReserveLargeTable(holeAt, static_cast<size_t>(n) + 1);
    holeAt.resize(static_cast<size_t>(n) + 1);
    // Walk i goes to reach[i], gaps[i] and stops[i], its holes to `to` (holeAt[i]: where they
    // start in it).
    auto walk = [&](int i, std::vector<int>& to) {
        holeAt[static_cast<size_t>(i)] = static_cast<int>(to.size());
        const ReachWalk w = WalkFrom(s, runs, r, passOver, i, WalkLimit(s, i), to);
        reach[static_cast<size_t>(i)] = w.best;
        gaps[static_cast<size_t>(i)] = static_cast<unsigned char>((w.gap ? 1 : 0) | (w.cut ? 2 : 0));
        stops[static_cast<size_t>(i)] = w.clean ? w.best : w.stop;
    };
    if (chunks == 1)
        for (int i = 0; i < n; ++i)
            walk(i, holes);
    else
    {
        // Each chunk gathers its holes apart; they are laid end to end in order after.
        std::vector<std::vector<int>>& chunkHoles = out.chunkHoles;
        if (chunkHoles.size() < static_cast<size_t>(chunks))
            chunkHoles.resize(static_cast<size_t>(chunks));
        for (std::vector<int>& h : chunkHoles)
            h.clear();
        ShareChunks(chunks, 1, [&](int from, int to) {
            for (int c = from; c < to; ++c)
                for (int i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i)
                    walk(i, chunkHoles[static_cast<size_t>(c)]);
        });
        size_t total = 0;
        for (int c = 0; c < chunks; ++c)
            total += chunkHoles[static_cast<size_t>(c)].size();
        holes.reserve(total);
        for (int c = 0; c < chunks; ++c)
        {
            const int base = static_cast<int>(holes.size());
            for (int i = c * chunk; i < std::min(n, (c + 1) * chunk); ++i)
                holeAt[static_cast<size_t>(i)] += base;
            holes.insert(holes.end(), chunkHoles[static_cast<size_t>(c)].begin(), chunkHoles[static_cast<size_t>(c)].end());
        }
    }
    holeAt[static_cast<size_t>(n)] = static_cast<int>(holes.size());
}

// reach[i] as its walk finds it when left to go on past the reach of position i + 1.
int FullReach(const Staircase& s, const ReachRuns& runs, double r, const Reach& walks, int i)
{
    const int got = walks.reach[static_cast<size_t>(i)];
    if (!walks.capped)
        return got;
    const int next = i + 1 < s.n ? walks.reach[static_cast<size_t>(i) + 1] : walks.reach[0] + s.n;
    if (got < next || got >= WalkLimit(s, i))
        return got;
    std::vector<int> none;
    return WalkFrom(s, runs, r, 0, i, WalkLimit(s, i), none).best;
}

} // namespace outline_shape
