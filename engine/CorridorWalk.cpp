// The corridor walk in doubles: the one every staircase can take, and, where the staircase
// is not taken as lying on the lattice (runs.exact false), the reference the integer walk
// (IntegerCorridorWalk.cpp) and this walk's own steps on the lattice are held to.
#include "engine/CorridorReach.h"

#include <algorithm>
#include <cmath>

namespace outline_shape
{

// static_cast<int>(std::ceil(v)) without the library's rounding sequence where v lies well
// within the range of int; outside it, or for a NaN, that expression itself.
inline int CeilToInt(double v)
{
    if (!(v > -2147483647.0 && v < 2147483647.0))
        return static_cast<int>(std::ceil(v));
    const int i = static_cast<int>(v);
    return i + (static_cast<double>(i) < v ? 1 : 0);
}

namespace
{
// The run beside a step of a one-pixel line from which a segment over the step keeps the
// paper pixel at the step's corner out: a slope of 1 in 7 or gentler.
constexpr int kLongRun = 7;

// The directions d that keep every one of some points c on the outside of a ray along d
// (on its side -sideIn or on the ray's line): the half-planes sideIn Cross(d, c) <= 0, each
// bounded by the line through the origin and its point. Their common part is bounded by two
// of those lines: it holds d exactly when Cross(lo, d) >= 0 and Cross(d, hi) >= 0.
struct OutsideOf
{
    bool any = true, empty = false;
    V lo, hi;

    void Add(const V& c, int sideIn)
    {
        // The half-plane Cross(b, d) >= 0.
        const V b = sideIn > 0 ? c : V(-c.x, -c.y);
        if (empty)
            return;
        if (any)
        {
            any = false;
            lo = b;
            hi = V(-b.x, -b.y);
            return;
        }
        const bool loIn = Cross(b, lo) >= 0.0, hiIn = Cross(b, hi) >= 0.0;
        if (loIn && hiIn)
        {
            // A half-plane so far and the opposite one: their common line.
            if (Cross(lo, hi) == 0.0 && Dot(lo, hi) < 0.0 && Dot(lo, b) < 0.0)
                lo = b;
            return;
        }
        if (loIn)
            hi = V(-b.x, -b.y);
        else if (hiIn)
            lo = b;
        else
            empty = true;
    }
};
} // namespace

// The walk from o = q[i] on to its end, run by run: the points of each run must lie in the
// cone, and a run taken whole narrows the cone to its end corner's square.
void GeneralWalk(const Staircase& s, const ReachRuns& runs, double r, int limit, int origin, ReachWalk& w,
                 std::vector<int>& holes, int passOver)
{
    const V* q = s.q.data();
    const V& o = q[origin];
    Cone& cone = w.cone;
    // The thin pixels' directions, and (once the walk has passed a position of no vertex, see
    // below) the ink pixels'.
    KeptCone keptThin, keptInk;
    Cone& thin = keptThin.cone;
    Cone& ink = keptInk.cone;
    bool inked = false;
    // Ink pixels beside the edges from position `from` to `to` (within one run) keep their
    // side of every later segment: the first and the last do (a thin one already keeps it
    // by more).
    const int sideIn = s.inside > 0.0 ? 1 : -1;
    // A segment that passes over a corner where two thin ink pixels touch (a step of a
    // one-pixel line) keeps the paper pixel both the corner's edges border on its outside, or
    // on its line, where a run of kLongRun edges or more is beside the step: a segment from
    // one such step's outer corner to the next one's would take in the paper beside the
    // whole run between them, and the vertex adjustment cannot pull such corners in, so the
    // line would be drawn half again as thick as its ink. A gentler slope keeps its one edge
    // a side, which the adjustment brings onto the line's middle.
    OutsideOf notches;
    // This and keepThin serve the runs from a step's corner, which are few: kept out of the
    // loop, they leave its registers to the common runs, which then spill and reload less.
    auto addNotch = [&](int p) __attribute__((noinline)) {
        // The step: the run of one edge that starts or ends at p.
        const int k = s.runOf[static_cast<size_t>(p)];
        const int step = s.corner[static_cast<size_t>(k + 1)] - p == 1 ? k : k - 1;
        auto length = [&](int run) {
            return s.corner[static_cast<size_t>(run + 1)] - s.corner[static_cast<size_t>(run)];
        };
        if (step < 1 || step + 1 >= 2 * s.m || length(step) != 1 ||
            std::max(length(step - 1), length(step + 1)) < kLongRun)
            return;
        const V a = q[p - 1], b = q[p], c = q[p + 1];
        const V notch = b + ((c - b) - (b - a)) * 0.5;
        const V out = s.PixelBeside(p - 1, -1.0);
        if (notch.x == out.x && notch.y == out.y)
            notches.Add(notch - o, sideIn);
    };
    // The thin pixel beside edge e (kind 0 inside, 1 outside) keeps its side of every later
    // segment by its margin.
    auto keepThin = [&](int e, int kind) __attribute__((noinline)) {
        keptThin.KeepSide(s.PixelBeside(e, kind == 0 ? 1.0 : -1.0), o, kind == 0 ? sideIn : -sideIn, s.MarginAt(e));
    };
    auto addInk = [&](int from, int to) {
        for (const int e : {from, to - 1})
            if (!ink.empty && !(s.thinBits[static_cast<size_t>(e)] & 1))
                keptInk.KeepSide(s.PixelBeside(e, 1.0), o, sideIn, kCornerTipMargin);
    };
    // The walk ends at the run by which it has gone in all four directions.
    const int dirStop = runs.allFour[static_cast<size_t>(s.runOf[static_cast<size_t>(origin)])];
    while (w.start < limit)
    {
        const ReachRuns::Run& run = runs.run[static_cast<size_t>(w.k)];
        const int start = w.start;
        const int end = std::min(run.end, limit);
        const unsigned char d = run.dir;
        if (w.k == dirStop)
            break;
        // Whether the run starts at a corner where two thin ink pixels touch (thinBits holds
        // both turns).
        const bool pinch = run.thin && (s.thinBits[static_cast<size_t>(start)] & kPinchBit);
        if (pinch && start > origin)
            addNotch(start);
        // The run's thin pixels of each kind (inside, outside): the first from `start` on
        // bounds every point of the run, the last every point past it. A segment to a point
        // before the last passes only the pixels up to the one beside its own last edge,
        // which stands at a fixed offset from its end. Past a step of a one-pixel line (a run
        // from such a corner with thin pixels from its first edge to its last), that one
        // bounds the points of the run instead ("moving"), and the last joins the cone once
        // the run is taken whole: bounded by the run's last pixel, which their segments do
        // not pass, the points past the step would be vertices when the line is traced one
        // way and not the other, while the pixels before the origin, which the segments do
        // not pass either, are never read. Elsewhere the run's last pixel bounds them all,
        // which keeps an edge off the paper pixel in the corner of a step of a stroke.
        int lastThin[2] = {-1, -1};
        bool moving[2] = {false, false};
        if (run.thin && !pinch)
        {
            bool ok = true;
            s.RunThin(w.k, start, [&](const V& centre, int side, double need) {
                if (!ok)
                    return;
                keptThin.KeepSide(centre, o, side, need);
                ok = !thin.empty;
            });
            if (!ok)
            {
                w.cut = true;
                break;
            }
        }
        else if (run.thin)
        {
            const int firstOf[2] = {s.nextIn[static_cast<size_t>(start)], s.nextOut[static_cast<size_t>(start)]};
            const int lastOf[2] = {s.lastIn[static_cast<size_t>(w.k)], s.lastOut[static_cast<size_t>(w.k)]};
            for (int kind = 0; kind < 2 && !thin.empty; ++kind)
            {
                const int fe = firstOf[kind];
                if (fe < 0)
                    continue;
                keepThin(fe, kind);
                if (lastOf[kind] != fe)
                {
                    lastThin[kind] = lastOf[kind];
                    moving[kind] = fe == start && lastOf[kind] == run.end - 1;
                }
            }
            for (int kind = 0; kind < 2 && !thin.empty; ++kind)
                if (lastThin[kind] >= 0 && !moving[kind])
                    keepThin(lastThin[kind], kind);
            if (thin.empty)
            {
                w.cut = true;
                break;
            }
        }
        // The points of this run: D(t) = d0 + t u for t = 1 .. end - start.
        const V d0 = q[start] - o, u = kUnit[d];
        const int len = end - start;
        // Within the corridor up to tmax; keeping the thin pixels from tlo to thi.
        double tmax = len, tlo = 1.0, thi = len;
        auto bound = [&](const Cone& c, double& lo, double& hi) {
            // cross(lo, D(t)) >= 0 and cross(D(t), hi) >= 0, each linear in t: a0 + a1 t >= 0.
            auto one = [&](double a0, double a1) {
                if (a1 < 0.0)
                    hi = std::min(hi, a0 / -a1);
                else if (a1 > 0.0)
                    lo = std::max(lo, -a0 / a1);
                else if (a0 < 0.0)
                    hi = -1.0;
            };
            one(Cross(c.lo, d0), Cross(c.lo, u));
            one(Cross(d0, c.hi), Cross(u, c.hi));
        };
        // The two half-planes of a cone narrowed to a single ray hold its opposite ray too.
        // The corridor's cone always faces the points ahead, but the thin pixels' and the ink
        // pixels' cones, kept apart from it, can close onto a ray that points back (two pixels
        // on either side of one line through the origin, each at its margin): its opposite is
        // then the one line that has every such pixel on its wrong side. A cone of less than a
        // quarter turn lies wholly on the side of its bound, so that side bounds it as well.
        auto facing = [&](const Cone& c, double& lo, double& hi) {
            bound(c, lo, hi);
            if (Dot(c.lo, c.hi) > 0.0)
            {
                const double a0 = Dot(c.lo, d0), a1 = Dot(c.lo, u);
                if (a1 < 0.0)
                    hi = std::min(hi, a0 / -a1);
                else if (a1 > 0.0)
                    lo = std::max(lo, -a0 / a1);
                else if (a0 <= 0.0)
                    hi = -1.0;
            }
        };
        // The run's last point.
        const V p = q[end] - o;
        // On the lattice with a whole corridor (runs.exact) every product here is exact, and
        // the run's first corner lies in the cone (see ExactWalk): the run is in the
        // corridor whole, and the bounds below would find so, exactly when its last point
        // lies in the cone.
        const bool inCone = runs.exact && !cone.any && Cross(cone.lo, p) >= 0.0 && Cross(p, cone.hi) >= 0.0;
        if (!cone.any && !inCone)
        {
            double lo = 1.0;
            bound(cone, lo, tmax);
            // The corridor holds the run's first points (see ExactWalk); one that leaves
            // it ends the walk.
            if (lo > 1.0 + 1e-12)
                break;
        }
        const int t = std::min(len, static_cast<int>(tmax + 1e-12));
        if (t < 1)
            break;
        w.cut = false;
        if (!thin.any)
            facing(thin, tlo, thi);
        for (int kind = 0; kind < 2 && (moving[0] || moving[1]); ++kind)
            if (moving[kind])
            {
                // The pixel beside the edge into D(t), at D(t) + off, on its side of the
                // segment to D(t) by its margin.
                const double toward = kind == 0 ? 1.0 : -1.0;
                const V off = s.PixelBeside(start, toward) - q[start + 1];
                Cone last;
                last.KeepSide(off, kind == 0 ? sideIn : -sideIn, s.MarginAt(lastThin[kind]));
                if (last.empty)
                    thi = -1.0;
                else
                    facing(last, tlo, thi);
            }
        if (notches.empty)
            thi = -1.0;
        else if (!notches.any)
            bound(Cone{false, false, notches.lo, notches.hi}, tlo, thi);
        // A point whose segment would cross a thin pixel is no vertex, but a later one may
        // be: the chord into a step of a one-pixel line cuts the step's pixel, the chord
        // past it does not. A segment past such a point has left the staircase's own
        // bounds, which keep the wider pixels inside where the walk stops there: from the
        // first such segment on every ink pixel beside the walk's edges is kept too.
        // Bounds left as they were (the common case) need no rounding: 1 and t.
        int last = thi == len ? t : std::min(t, static_cast<int>(thi + 1e-12));
        int first = tlo == 1.0 ? 1 : CeilToInt(tlo - 1e-12);
        if (w.clean && !(first == 1 && last == t))
        {
            w.clean = false;
            w.stop = first == 1 && first <= last ? start + last : w.best;
        }
        // Positions of no vertex before this run's first: a longer run of them than the walk
        // may pass over ends it there.
        const bool past = first <= last && start + first > w.best + 1;
        if (past && start + first - 1 - w.best > passOver)
        {
            w.cut = true;
            break;
        }
        if (inked || past)
        {
            if (!inked)
                for (int k = s.runOf[static_cast<size_t>(origin)]; k < w.k; ++k)
                    addInk(std::max(origin, s.corner[static_cast<size_t>(k)]), s.corner[static_cast<size_t>(k + 1)]);
            inked = true;
            addInk(start, end);
            if (ink.empty)
            {
                w.cut = true;
                break;
            }
            if (!ink.any)
            {
                facing(ink, tlo, thi);
                last = std::min(t, static_cast<int>(thi + 1e-12));
                first = CeilToInt(tlo - 1e-12);
                if (first <= last && start + first - 1 - w.best > passOver)
                {
                    w.cut = true;
                    break;
                }
            }
        }
        if (first <= last)
        {
            if (start + first > w.best + 1)
            {
                w.gap = true;
                holes.push_back(w.best + 1);
                holes.push_back(start + first - 1);
            }
            w.best = start + last;
        }
        if (w.best < start + t)
        {
            w.cut = true;
            // Those points are a step's few: a longer run of them ends the walk.
            if (start + t - w.best > passOver)
                break;
        }
        if (t < len || end == limit)
            break;
        // The whole run is in: its end corner's square bounds every later segment. Seen
        // from the origin, the square's outline runs between two of its corners.
        if (std::max(std::fabs(p.x), std::fabs(p.y)) > r)
        {
            // The most clockwise and the most counter-clockwise corner of the square as
            // seen from the origin (ReachRuns::cornerLo, cornerHi).
            const int c = ReachRuns::CornerIndex(p);
            const V l = p + runs.cornerLo[c], h = p + runs.cornerHi[c];
            if (inCone)
            {
                // The square's corners lie on either side of p, which lies in the cone:
                // each narrows its side or leaves it, and Add's tests that the cones meet
                // at all hold (ExactWalk's narrowing).
                const bool narrowLo = Cross(cone.lo, l) > 0.0, narrowHi = Cross(h, cone.hi) > 0.0;
                if (narrowLo)
                    cone.lo = l;
                if (narrowHi)
                    cone.hi = h;
                if ((narrowLo || narrowHi) && (Cross(cone.lo, cone.hi) < 0.0 ||
                                               (Cross(cone.lo, cone.hi) == 0.0 && Dot(cone.lo, cone.hi) < 0.0)))
                {
                    cone.empty = true;
                    break;
                }
            }
            else
            {
                cone.Add(l, h);
                if (cone.empty)
                    break;
            }
        }
        if (moving[0] || moving[1])
        {
            for (int kind = 0; kind < 2 && !thin.empty; ++kind)
                if (moving[kind])
                    keepThin(lastThin[kind], kind);
            if (thin.empty)
            {
                w.cut = true;
                break;
            }
        }
        w.start = end;
        ++w.k;
    }
}

} // namespace outline_shape
