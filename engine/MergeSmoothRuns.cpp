#include "engine/MergeSmoothRuns.h"

#include <algorithm>
#include <cmath>

#include "engine/FitCubicArms.h"
#include "engine/KeepThinPixels.h"
#include "engine/OutlineCubics.h"
#include "engine/OutlinePieces.h"
#include "engine/ShareChunks.h"

namespace outline_shape
{

V UnitOr(const V& d, const V& fallback)
{
    const double len = Norm(d);
    return len > 1e-9 ? d * (1.0 / len) : fallback;
}

// The directions a segment leaves its start along and arrives at its end along.
V LeaveDirection(const Seg& g)
{
    return UnitOr(g.c1 - g.a, UnitOr(g.c2 - g.a, UnitOr(g.b - g.a, V(1, 0))));
}
V ArriveDirection(const Seg& g)
{
    return UnitOr(g.b - g.c2, UnitOr(g.b - g.c1, UnitOr(g.b - g.a, V(1, 0))));
}

// How many points SampleSeg gives the segment.
int SampleCount(const Seg& g)
{
    const double length = Norm(g.c1 - g.a) + Norm(g.c2 - g.c1) + Norm(g.b - g.c2);
    return std::clamp(static_cast<int>(std::ceil(2.0 * length)), 2, 256);
}

// The segment's points from its start (excluded) to its end, about every half pixel.
void SampleSeg(const Seg& g, std::vector<V>& out)
{
    const V p[4] = {g.a, g.c1, g.c2, g.b};
    AppendCubicPoints(p, 1, SampleCount(g), out);
}

// Whether every point of `drawn` lies within `tolerance` of the polyline `line`, the two
// running the same way: each point is looked for first from where the one before it was
// found on, then a little before it, and only then along the whole line. Which segment
// answers for a point changes only where the next is looked for first: the answer is
// whether some segment lies within the tolerance of every point.
bool FollowsPolyline(const std::vector<V>& drawn, const std::vector<V>& line, double tolerance)
{
    if (line.size() < 2)
        return false;
    const double t2 = tolerance * tolerance;
    const size_t last = line.size() - 1;
    size_t at = 0;
    auto within = [&](const V& p, size_t lo, size_t hi) {
        for (size_t j = lo; j < hi; ++j)
            if (SegmentDistance2(p, line[j], line[j + 1]) <= t2)
            {
                at = j;
                return true;
            }
        return false;
    };
    for (const V& p : drawn)
        if (!within(p, at, std::min(last, at + 24)) && !within(p, at > 8 ? at - 8 : 0, at) && !within(p, 0, last))
            return false;
    return true;
}

// Segments that meet at a smaller turn than this may become one cubic (a thin line's
// staircase turns by less at each step).
constexpr double kMergeTurnCos = 0.7071067811865476;  // 45 degrees
// The direction of the outline where two merged runs meet: the chord of its points this far
// along each way, so that both runs leave and arrive along it.
constexpr double kMergeTangentReach = 2.0;
// A run is given up after this many longer tries that found no cubic in a row (a run that
// finds one after more misses than this is rare: the tries past it are nearly all spent in
// vain), or after a try whose points leave the triangle of its ends and end directions (a
// longer run that finds a cubic after that is rarer still), and it spans at most this many
// points of the outline (about every half pixel).
constexpr int kMergeMisses = 3;
constexpr size_t kMergeSpanPoints = 600;
constexpr size_t kMergeFitPoints = 32;

// On outlines of thin lines the pieces follow the pixels' steps wherever a single cubic
// would come near a thin pixel's centre, and between them meet at the small turns of the
// steps: a one-pixel ring is a piece every few steps. Runs of drawn segments that meet at
// small turns become one cubic where one stays within the tolerance of them (and within a
// third of it on average, so that a long side is not moved as a whole), and keeps every
// thin pixel on its side by its margin, judged against the segments it replaces (which
// keep them). Where two such cubics meet, both run along the outline's direction there (a
// segment left alone keeps its own: fitted again to that direction it follows its steps
// less closely).
void MergeSmoothRuns(const Staircase& s, const OutlineShapeOptions& o, std::vector<Seg>& segs)
{
    const size_t n = segs.size();
    if (n < 4)
        return;
    const double tolerance = o.joinTolerance, meanLimit = tolerance / 3.0;
    // The whole outline's points, and where each segment ends among them (room made at once:
    // a long outline's points would otherwise be moved to fresh memory several times). The
    // points and their lengths along are mapped in one call each: page by page, the faults of
    // a long outline's fresh lists cost more than sampling it.
    size_t samples = 0;
    for (const Seg& g : segs)
        samples += static_cast<size_t>(SampleCount(g));
    std::vector<V> all;
    ReserveLargeTable(all, samples + 1);
    all.push_back(segs[0].a);
    std::vector<size_t> endAt(n);
    for (size_t j = 0; j < n; ++j)
    {
        SampleSeg(segs[j], all);
        endAt[j] = all.size() - 1;
    }
    const size_t m = all.size() - 1;  // all[m] == all[0]
    std::vector<double> along;
    ReserveLargeTable(along, m + 1);
    along.assign(m + 1, 0.0);
    for (size_t j = 1; j <= m; ++j)
        along[j] = along[j - 1] + Norm(all[j] - all[j - 1]);
    const double total = along[m];
    if (!(total > 0.0))
        return;
    // Runs may go round past the last segment: on a second turn of the points, point m + j is
    // point j, and segment n + j ends where segment j does, m points on. The second turn is
    // only read, never made (on a long outline, fresh pages cost more than the copy).
    auto endOf = [&](size_t j) { return j < n ? endAt[j] : endAt[j - n] + m; };
    auto pointAt = [&](double d) {
        d = std::fmod(d, total);
        if (d < 0.0)
            d += total;
        const size_t k = static_cast<size_t>(std::upper_bound(along.begin(), along.end(), d) - along.begin());
        const size_t hi = std::clamp<size_t>(k, 1, m), lo = hi - 1;
        const double span = along[hi] - along[lo], t = span > 0.0 ? (d - along[lo]) / span : 0.0;
        return all[lo] + (all[hi] - all[lo]) * t;
    };
    // soft[j]: segments j and j + 1 meet at a small turn; tangent[j]: the direction there.
    std::vector<char> soft(n);
    std::vector<V> tangent(n);
    bool anyHard = false;
    for (size_t j = 0; j < n; ++j)
    {
        const V in = ArriveDirection(segs[j]);
        soft[j] = Dot(in, LeaveDirection(segs[(j + 1) % n])) >= kMergeTurnCos;
        anyHard = anyHard || !soft[j];
        const double d = along[endAt[j]];
        tangent[j] = soft[j] ? UnitOr(pointAt(d + kMergeTangentReach) - pointAt(d - kMergeTangentReach), in) : in;
    }
    // Runs start after a sharp turn, where there is one.
    size_t start = 0;
    if (anyHard)
        while (soft[(start + n - 1) % n])
            ++start;
    // A run starts after a sharp turn and never reaches past the next one: the runs between
    // two sharp turns are found from those turns alone, and the stretches between them (taken
    // from `start`, in order) are merged apart, those of a long outline shared out in chunks
    // of stretches. An outline of small turns only is one stretch.
    std::vector<size_t> cuts{0};
    constexpr size_t kSegmentsAChunk = 64;
    if (anyHard && static_cast<int>(n) >= o.shareChecksFrom && OthersMayHelp())
        for (size_t done = 0, from = 0; done + 1 < n; ++done)
            if (!soft[(start + done) % n] && done + 1 - from >= kSegmentsAChunk)
            {
                from = done + 1;
                cuts.push_back(from);
            }
    cuts.push_back(n);
    // The segments start + lo .. start + hi - 1 merged into runs, onto `out`.
    auto mergeStretch = [&](size_t lo, size_t hi, std::vector<Seg>& out) {
        std::vector<V> old, pts, drawn;
        std::vector<size_t> ends;  // where each segment of the run ends among `old`
        std::vector<double> u;
        // Points of segment j (from its start, excluded, to its end) onto the run's.
        auto append = [&](size_t j, size_t from) {
            const auto at = [&](size_t p) { return all.begin() + static_cast<std::ptrdiff_t>(p); };
            size_t lo = from + 1;
            const size_t hi = endOf(j);
            if (lo <= m && hi > m)
            {
                old.insert(old.end(), at(lo), at(m + 1));
                lo = m + 1;
            }
            if (lo > m)
                old.insert(old.end(), at(lo - m), at(hi - m + 1));
            else
                old.insert(old.end(), at(lo), at(hi + 1));
            ends.push_back(old.size() - 1);
        };
        // Fits are given up early once their points lie far from the cubic on average, and
        // tell when the run's points left its triangle.
        FitLimits limits;
        limits.meanLimit = meanLimit;
        // One cubic for the segments i .. i + more, whose points are `old`.
        auto fit = [&](size_t i, size_t more, Seg& result) {
            limits.offTriangle = false;
            const size_t before = (i + n - 1) % n, lastIdx = (i + more) % n;
            const Seg& last = segs[lastIdx];
            const V u0 = soft[before] ? tangent[before] : LeaveDirection(segs[i]);
            const V u1 = (soft[lastIdx] ? tangent[lastIdx] : ArriveDirection(last)) * -1.0;
            V c[4] = {segs[i].a, V(), V(), last.b};
            // A run whose end directions have no meeting point ahead of both ends has no cubic
            // (FitCubicTo's first test), whatever its points: most tries end here.
            double reach0 = 0.0, reach1 = 0.0;
            if (!(Norm(c[3] - c[0]) > 0.0) || !TangentReach(c[0], c[3], u0, u1, reach0, reach1))
                return false;
            // The ends of the segments and a few dozen points between them are fitted (the
            // drawn cubic is then checked against them all). Both lists are ascending and are
            // walked together, so that a run of hundreds of points costs only those it gives.
            pts.clear();
            const size_t stride = std::max<size_t>(1, old.size() / kMergeFitPoints);
            const size_t noEnd = old.size();
            for (size_t e = 0, nextStride = stride;;)
            {
                const size_t nextEnd = e < ends.size() ? ends[e] : noEnd;
                const size_t j = std::min(nextStride, nextEnd);
                if (j + 1 >= old.size())
                    break;
                pts.push_back(old[j]);
                if (j == nextStride)
                    nextStride += stride;
                if (j == nextEnd)
                    ++e;
            }
            double sum = 0.0;
            if (pts.size() < 2 || !FitCubicTo(pts, u0, u1, tolerance, c, u, &sum, limits) || !CubicDrawable(c, o) ||
                sum > meanLimit * static_cast<double>(pts.size()))
                return false;
            const double length = Norm(c[1] - c[0]) + Norm(c[2] - c[1]) + Norm(c[3] - c[2]);
            const int steps = std::clamp(static_cast<int>(std::ceil(2.0 * length)), 16, 1024);
            drawn.clear();
            AppendCubicPoints(c, 0, steps, drawn);
            // Both must hold; the thin pixels, which fail far more often, are judged first.
            if (!KeepsAllThin(s, drawn, old, 0.0, nullptr) || !FollowsPolyline(drawn, old, tolerance))
                return false;
            result = Seg{c[0], c[1], c[2], c[3], false};
            return true;
        };
        for (size_t done = lo; done < hi;)
        {
            const size_t i = (start + done) % n;
            Seg best = segs[i];
            size_t taken = 1;
            // The run's points start where segment i - 1 ends.
            const size_t first = i == 0 ? 0 : endAt[i - 1];
            old.assign(1, segs[i].a);
            ends.clear();
            append(i, first);
            Seg g;
            int misses = 0;
            for (size_t more = 1;
                 done + more < hi && soft[(i + more - 1) % n] && misses < kMergeMisses && old.size() < kMergeSpanPoints;
                 ++more)
            {
                append(i + more, endOf(i + more - 1));
                if (fit(i, more, g))
                    best = g, taken = more + 1, misses = 0;
                else if (limits.offTriangle)
                    break;
                else
                    ++misses;
            }
            out.push_back(best);
            done += taken;
        }
    };
    std::vector<Seg> out;
    out.reserve(n);
    const size_t chunks = cuts.size() - 1;
    if (chunks == 1)
        mergeStretch(0, n, out);
    else
    {
        std::vector<std::vector<Seg>> parts(chunks);
        ShareChunks(static_cast<int>(chunks), 1, [&](int lo, int hi) {
            for (size_t c = static_cast<size_t>(lo); c < static_cast<size_t>(hi); ++c)
                mergeStretch(cuts[c], cuts[c + 1], parts[c]);
        });
        for (const std::vector<Seg>& part : parts)
            out.insert(out.end(), part.begin(), part.end());
    }
    // A closed outline keeps three segments at least: a contour's area, by which empty ones
    // are dropped, is its vertices' polygon's, and two vertices have none.
    if (out.size() >= 3)
        segs.swap(out);
}

} // namespace outline_shape
