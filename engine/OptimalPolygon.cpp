#include "engine/OptimalPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace outline_shape
{

void FirstReaching(const std::vector<int>& reach, int n, std::vector<int>& first)
{
    // The reach does not fall along the staircase: the positions that j's predecessors
    // cannot reach come one after another, each written once as the reach grows past it.
    first.resize(static_cast<size_t>(n) + 1);
    int j = 1;
    for (int i = 0; i < n; ++i)
        for (const int r = std::min(reach[static_cast<size_t>(i)], n); j <= r; ++j)
            first[static_cast<size_t>(j)] = i;
    for (; j <= n; ++j)
        first[static_cast<size_t>(j)] = n;
    first[0] = 0;
}

// Positions (ascending from `from`, the last one from + n standing for it again) of the
// polygon through q[from] with the fewest edges, and of those the smallest total penalty
// (written to *total): the levels of the fewest edges are found greedily from both ends,
// and the search for the penalty runs between them. `skipping`: the walks passed over
// positions of no vertex (their holes), which the polygon then avoids.
std::vector<int> BestPolygon(const Staircase& s, const Reach& walks, bool skipping, int from, double* total,
                             PolygonTables& tables)
{
    const std::vector<int>& raw = walks.reach;
    const std::vector<unsigned char>& gaps = walks.gaps;
    const int n = s.n;
    // The reach of the positions from `from` on, counted from `from`, made non-decreasing (a
    // segment valid from i is then valid from every point between i and its end).
    std::vector<int>& reach = tables.reach;
    if (from == 0)
    {
        const size_t size = static_cast<size_t>(n) + 1;
        ReserveLargeTable(reach, size);
        ReserveLargeTable(tables.clip1, size);
        ReserveLargeTable(tables.pen, size);
        ReserveLargeTable(tables.prev, size);
    }
    reach.resize(static_cast<size_t>(n));
    auto rawAt = [&](int t) {
        const int p = from + t, base = p >= n ? n : 0;
        return raw[static_cast<size_t>(p - base)] + base - from;
    };
    // rawAt of every position, in the two stretches before and after the end of the turn
    // (no test of the wrap per position). Where every position is a vertex it is made
    // non-decreasing as it is read, in one pass from the end; else it is read whole first
    // and made so below.
    const int split = n - from;
    if (!skipping)
    {
        int low = n;
        for (int t = n - 1; t >= split; --t)
            reach[static_cast<size_t>(t)] = low = std::min(low, raw[static_cast<size_t>(t - split)] + n - from);
        for (int t = split - 1; t >= 0; --t)
            reach[static_cast<size_t>(t)] = low = std::min(low, raw[static_cast<size_t>(from + t)] - from);
    }
    else
    {
        for (int t = 0; t < split; ++t)
            reach[static_cast<size_t>(t)] = raw[static_cast<size_t>(from + t)] - from;
        for (int t = split; t < n; ++t)
            reach[static_cast<size_t>(t)] = raw[static_cast<size_t>(t - split)] + n - from;
    }
    // Thin pixels break that: the chord from the corner of a one-pixel line's step cuts the
    // pixel ahead of it, so a step's corners reach a run where the points before them reach
    // the whole line. A position that reaches less far than the last vertex before it is no
    // vertex, so that it does not cut short the reach of those before it (unless the search
    // below finds no other way on). (The position that such a vertex reaches is one: the last
    // vertex before it reaches no farther.)
    std::vector<unsigned char>& keep = tables.keep;
    bool careful = false;
    if (skipping)
    {
        keep.assign(static_cast<size_t>(n) + 1, 1);
        auto gapsAt = [&](int t) { return gaps[static_cast<size_t>(from + t < n ? from + t : from + t - n)]; };
        careful = (gapsAt(0) & 1) != 0;
        for (int t = 1, last = reach[0], lastGaps = gapsAt(0); t < n; ++t)
        {
            const int r = reach[static_cast<size_t>(t)];
            const unsigned char g = gapsAt(t);
            careful = careful || (g & 1);
            if (r < last && (g & 2) && (lastGaps & 1))
                keep[static_cast<size_t>(t)] = 0, careful = true;
            else
                last = r, lastGaps = g;
        }
    }
    if (skipping)
    {
        int low = n;
        for (int t = n - 1; t >= 0; --t)
        {
            if (keep[static_cast<size_t>(t)])
                low = std::min(low, reach[static_cast<size_t>(t)]);
            reach[static_cast<size_t>(t)] = low;
        }
    }
    // Whether the segment from i to j, within i's reach, ends at a vertex: not so at a
    // position that i's walk passed over.
    auto valid = [&](int i, int j) {
        const int p = from + i < n ? from + i : from + i - n;
        return !skipping || walks.Ends(p, p + j - i);
    };
    // The fewest edges, greedily: each level's last position, the farthest vertex its
    // predecessor reaches. A position whose walk passed over every vertex within its reach
    // (a step's corners dropped above, the rest its holes) is a stuck spot: there the
    // farthest position its walk ends at becomes a vertex again. Its own reach then bounds
    // those before it, which can move the levels before it, so the levels are found again
    // until no spot is stuck; a spot costs only the edges of its own stretch.
    std::vector<int>& seg0 = tables.seg0;
    for (bool mended = true; mended;)
    {
        mended = false;
        seg0.assign(1, 0);
        while (seg0.back() < n)
        {
            const int at = seg0.back();
            int next = std::min(reach[static_cast<size_t>(at)], n);
            while (next > at && !((!skipping || keep[static_cast<size_t>(next)]) && valid(at, next)))
                --next;
            if (next <= at)
            {
                if (!skipping)
                    return {};
                next = std::min(reach[static_cast<size_t>(at)], n);
                while (next > at && !valid(at, next))
                    --next;
                if (next <= at)
                    return {};
                keep[static_cast<size_t>(next)] = 1;
                const int bound = rawAt(next);
                for (int p = next; p >= 0 && reach[static_cast<size_t>(p)] > bound; --p)
                    reach[static_cast<size_t>(p)] = bound;
                mended = true;
            }
            seg0.push_back(next);
        }
    }
    std::vector<int>& clip1 = tables.clip1;
    FirstReaching(reach, n, clip1);
    const int levels = static_cast<int>(seg0.size()) - 1;
    std::vector<int>& seg1 = tables.seg1;
    seg1.resize(static_cast<size_t>(levels) + 1);
    seg1[static_cast<size_t>(levels)] = n;
    for (int l = levels - 1; l >= 0; --l)
        seg1[static_cast<size_t>(l)] = clip1[static_cast<size_t>(seg1[static_cast<size_t>(l + 1)])];
    seg1[0] = 0;
    std::vector<double>& pen = tables.pen;
    pen.assign(static_cast<size_t>(n) + 1, std::numeric_limits<double>::max());
    std::vector<int>& prev = tables.prev;
    prev.assign(static_cast<size_t>(n) + 1, -1);
    pen[0] = 0.0;
    // The level at which each position was reached: where positions that are no vertices
    // widen the windows of two levels until they overlap, a path of more edges (along the
    // staircase, of no penalty) must not take the place of one of fewer.
    // Where every position is a vertex and every walk stopped at its first position of none,
    // the search is the plain one.
    std::vector<int>& level = tables.level;
    auto search = [&](auto careful) {
        constexpr bool kCareful = decltype(careful)::value;
        // The first and the last position reached at the level before: the only ones a
        // careful search takes an edge from (the windows of the levels are far wider there).
        int lastLo = 0, lastHi = 0;
        if (kCareful)
        {
            level.assign(static_cast<size_t>(n) + 1, std::numeric_limits<int>::max());
            level[0] = 0;
        }
        for (int l = 1; l <= levels; ++l)
        {
            int jlo = seg1[static_cast<size_t>(l)];
            const int jhi = seg0[static_cast<size_t>(l)];
            if (kCareful)
                jlo = std::max(jlo, lastLo + 1);
            int lo = std::numeric_limits<int>::max(), hi = -1;
            for (int j = jlo; j <= jhi; ++j)
            {
                if (kCareful && (!keep[static_cast<size_t>(j)] || level[static_cast<size_t>(j)] < l))
                    continue;
                const Staircase::PointSums upToJ = s.SumsTo(from + j + 1);
                int ilo = std::max(seg1[static_cast<size_t>(l - 1)], clip1[static_cast<size_t>(j)]);
                int ihi = std::min(seg0[static_cast<size_t>(l - 1)], j - 1);
                if (kCareful)
                    ilo = std::max(ilo, lastLo), ihi = std::min(ihi, lastHi);
                // j's entries, kept in registers over the loop (every i lies before j).
                double best = pen[static_cast<size_t>(j)];
                int bestFrom = -1;
                // Whether an edge from i may end at j and do better than the best so far.
                // A penalty is never negative: from i, no better than pen[i] (or unreachable).
                auto open = [&](int i) {
                    return pen[static_cast<size_t>(i)] < best &&
                           (!kCareful ||
                            (keep[static_cast<size_t>(i)] && level[static_cast<size_t>(i)] == l - 1 && valid(i, j)));
                };
                auto take = [&](int i, double penalty) {
                    const double p = pen[static_cast<size_t>(i)] + penalty;
                    if (p < best)
                        best = p, bestFrom = i;
                };
                // Two candidates at a time, i before i - 1 as one at a time would go (the
                // first of equal totals wins); the best only falls, so a pair that neither
                // improves now is passed over whole.
                int i = ihi;
                for (; i > ilo; i -= 2)
                {
                    const bool open0 = open(i), open1 = open(i - 1);
                    if (!open0 && !open1)
                        continue;
                    double p0, p1;
                    s.Penalties(from + i, from + i - 1, from + j, upToJ, p0, p1);
                    if (open0)
                        take(i, p0);
                    if (open1)
                        take(i - 1, p1);
                }
                if (i == ilo && open(i))
                    take(i, s.Penalty(from + i, from + j, upToJ));
                if (bestFrom < 0)
                    continue;
                pen[static_cast<size_t>(j)] = best;
                prev[static_cast<size_t>(j)] = bestFrom;
                if (kCareful)
                {
                    level[static_cast<size_t>(j)] = l;
                    lo = std::min(lo, j);
                    hi = j;
                }
            }
            if (kCareful)
            {
                if (hi < 0)
                    break;
                lastLo = lo, lastHi = hi;
            }
        }
    };
    if (careful)
        search(std::true_type());
    else
        search(std::false_type());
    std::vector<int> v;
    if (prev[static_cast<size_t>(n)] < 0 || levels < 3)
        return v;
    for (int j = n; j > 0; j = prev[static_cast<size_t>(j)])
    {
        v.push_back(from + j);
        if (prev[static_cast<size_t>(j)] < 0)
            return {};
    }
    v.push_back(from);
    std::reverse(v.begin(), v.end());
    if (total)
        *total = pen[static_cast<size_t>(n)];
    return v;
}

// The best polygon through the staircase's first corner, and through the sharpest corner of
// that polygon when it is another one: the first corner is only where tracing began, and a
// vertex forced there can cost an edge.
std::vector<int> BestCyclicPolygon(const Staircase& s, const Reach& walks, bool skipping, PolygonTables& tables)
{
    double first = 0.0;
    std::vector<int> v = BestPolygon(s, walks, skipping, 0, &first, tables);
    const int k = static_cast<int>(v.size()) - 1;
    if (k < 3)
        return v;
    int sharpest = 0;
    double best = 2.0;
    for (int i = 0; i < k; ++i)
    {
        const V a = s.q[static_cast<size_t>(v[static_cast<size_t>((i + k - 1) % k)])];
        const V b = s.q[static_cast<size_t>(v[static_cast<size_t>(i)])];
        const V c = s.q[static_cast<size_t>(v[static_cast<size_t>(i + 1)])];
        const V ab = b - a, bc = c - b;
        const double cosine = Dot(ab, bc) / (Norm(ab) * Norm(bc));
        if (cosine < best)
            best = cosine, sharpest = i;
    }
    if (sharpest == 0)
        return v;
    double second = 0.0;
    std::vector<int> w = BestPolygon(s, walks, skipping, v[static_cast<size_t>(sharpest)], &second, tables);
    if (w.size() < 4 || w.size() > v.size() || (w.size() == v.size() && second >= first))
        return v;
    return w;
}

std::vector<int> OptimalPolygon(const Staircase& s, const OutlineShapeOptions& options, bool passOver, ReachRuns& runs,
                                Reach& walks, PolygonTables& polygon)
{
    ComputeReach(s, options.corridor, options.integerCorridor, passOver ? kPassOver : 0, runs, walks,
                 options.shareWalksFrom, options.walkChunk);
    std::vector<int> poly = BestCyclicPolygon(s, walks, passOver, polygon);
    if (poly.empty() && passOver)
    {
        // The reach of walks that stop at the first position of no vertex.
        walks.reach.swap(walks.stops);
        for (unsigned char& g : walks.gaps)
            g &= static_cast<unsigned char>(~1u);
        poly = BestCyclicPolygon(s, walks, false, polygon);
    }
    // No polygon of three edges or more (a feature of a few pixels): its corners.
    if (poly.empty())
        poly.assign(s.corner.begin(), s.corner.begin() + s.m + 1);
    return poly;
}

} // namespace outline_shape
