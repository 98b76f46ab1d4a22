// The corridor walk in integers: a faster copy of GeneralWalk (CorridorWalk.cpp) for
// staircases on the pixel lattice with a whole corridor, where every product is exact. It
// must find what GeneralWalk finds to the bit; the test
// OutlineShape.IntegerCorridorGivesWhatTheWalkInDoublesGives
// (tests/engine/test_trace_outline_shape.cpp) holds it to that, so a change to either walk
// goes into both.
#include "engine/CorridorReach.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace outline_shape
{

// Whether the cone (lo, hi) has closed.
inline bool ConeEmpty(const IntV& lo, const IntV& hi)
{
    const long long c = Cross(lo, hi);
    return c < 0 || (c == 0 && lo.x * hi.x + lo.y * hi.y < 0);
}

// NarrowCone's steps while the run ends lie in one quadrant about the origin, of signs kSx and
// kSy: the square's bounding corners are then fixed offsets from its centre p, (kSy, -kSx) r
// and (-kSy, kSx) r, and the terms of the narrowing tests, kSx r lo.x + kSy r lo.y and the
// same of hi, change only with the cone (to kSx r p.x + kSy r p.y, for either side), and
// so do the terms of the closing test (ConeEmpty's Cross). Answers
// the first run not taken, with `out` set when its end lies outside the cone (else it lies
// in another quadrant, or is kStop), or -1 - k when the square at run k's end closes the cone.
template <int kSx, int kSy, bool kUnitCorridor>
int QuadrantSteps(const long long* ends, long long r, long long ox, long long oy, int k, int kStop, IntV& lo, IntV& hi,
                  bool& out)
{
    if (kUnitCorridor)
        r = 1;
    long long termLo = r * (kSx * lo.x + kSy * lo.y), termHi = r * (kSx * hi.x + kSy * hi.y);
    // The steps go by the end's address (k is found from it on leaving): the loop then keeps
    // one counter.
    const long long* const stop = ends + 2 * static_cast<std::ptrdiff_t>(kStop);
    const long long* e = ends + 2 * static_cast<std::ptrdiff_t>(k);
    const auto runAt = [ends](const long long* at) { return static_cast<int>((at - ends) / 2); };
    for (; e != stop; e += 2)
    {
        const long long px = e[0] - ox, py = e[1] - oy;
        if (!(kSx * px > 0 && kSy * py > 0))
            return runAt(e);
        const long long a = lo.x * py - lo.y * px, b = px * hi.y - py * hi.x;
        if ((a | b) < 0)
        {
            out = true;
            return runAt(e);
        }
        // Most steps narrow neither side: the test of the corridor waits for those that do.
        const bool narrowLo = a > termLo, narrowHi = b > termHi;
        if (!(narrowLo || narrowHi))
            continue;
        // Within the corridor of o: no square. Both offsets are 1 or more here, so a unit
        // corridor holds only the point (kSx, kSy).
        if (kUnitCorridor ? kSx * px + kSy * py == 2 : kSx * px <= r && kSy * py <= r)
            continue;
        // Cross(lo, hi) of the narrowed cone without a product: with u = (kSy, -kSx) r, the
        // new lo is p + u and the new hi p - u, so that it is Cross(p, hi) + Cross(u, hi) =
        // b + termHi when lo alone moves, Cross(lo, p) - Cross(lo, u) = a + termLo when hi
        // alone does, and 2 Cross(u, p) = 2 term when both do.
        const long long term = r * (kSx * px + kSy * py);
        const long long cross = narrowLo ? (narrowHi ? 2 * term : b + termHi) : a + termLo;
        if (narrowLo)
            lo = IntV{px + kSy * r, py - kSx * r}, termLo = term;
        if (narrowHi)
            hi = IntV{px - kSy * r, py + kSx * r}, termHi = term;
        if (cross < 0 || (cross == 0 && lo.x * hi.x + lo.y * hi.y < 0))
            return -1 - runAt(e);
    }
    return kStop;
}

// The runs from k on (up to kStop) while the cone from o, bounded by squares, holds their ends:
// answers the first run whose end lies outside it (or kStop), or -1 - k when the square at run
// k's end closes it. Each step needs Cross(lo, p) and Cross(p, hi) for the test; the square
// narrows the cone when Cross(lo, p + offLo) or Cross(p + offHi, hi) is positive, which are
// those two plus a term of the offset alone. Off the axes the offsets are the signs of p
// turned by a right angle (QuadrantSteps); on them, ReachRuns' table has them. The corridor
// of a pixel is the common one: its loop has r as a constant.
template <bool kUnitCorridor>
int NarrowCone(const ReachRuns& runs, long long ox, long long oy, int k, int kStop, IntV& coneLo, IntV& coneHi)
{
    const long long r = kUnitCorridor ? 1 : runs.r;
    const long long* ends = runs.ends.data();
    IntV lo = coneLo, hi = coneHi;
    while (k < kStop)
    {
        const long long px = ends[2 * k] - ox, py = ends[2 * k + 1] - oy;
        if (px != 0 && py != 0)
        {
            bool out = false;
            if (px > 0)
                k = py > 0 ? QuadrantSteps<1, 1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out)
                           : QuadrantSteps<1, -1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out);
            else
                k = py > 0 ? QuadrantSteps<-1, 1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out)
                           : QuadrantSteps<-1, -1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out);
            if (k < 0)
                return k;
            if (out)
                break;
            continue;
        }
        const long long a = lo.x * py - lo.y * px, b = px * hi.y - py * hi.x;
        if ((a | b) < 0)
            break;
        // Within the corridor of o: no square.
        if (static_cast<unsigned long long>(px + r) > static_cast<unsigned long long>(2 * r) ||
            static_cast<unsigned long long>(py + r) > static_cast<unsigned long long>(2 * r))
        {
            const int c = 3 * ((px > 0) - (px < 0) + 1) + (py > 0) - (py < 0) + 1;
            const IntV l{px + runs.offLo[c].x, py + runs.offLo[c].y}, h{px + runs.offHi[c].x, py + runs.offHi[c].y};
            const bool narrowLo = Cross(lo, l) > 0, narrowHi = Cross(h, hi) > 0;
            if (narrowLo)
                lo = l;
            if (narrowHi)
                hi = h;
            if ((narrowLo || narrowHi) && ConeEmpty(lo, hi))
                return -1 - k;
        }
        ++k;
    }
    coneLo = lo;
    coneHi = hi;
    return k;
}

// How many of the points d0 + t u, t = 1 .. len, from the first on lie in the cone (lo, hi)
// (0 when the first does not): where a walk ends within a run that starts at d0 from its
// origin and goes along u. GeneralWalk's bounds in integers: each is a whole quotient or
// lies at least 1 / |Cross| off one, far more than the doubles' rounding within the offsets'
// limit.
int PointsInCone(const IntV& d0, const IntV& u, int len, const IntV& lo, const IntV& hi)
{
    long long t = len;
    // Each bound c0 + c1 t >= 0.
    const long long c[2][2] = {{Cross(lo, d0), Cross(lo, u)}, {Cross(d0, hi), Cross(u, hi)}};
    for (const auto& b : c)
    {
        if (b[1] > 0 ? -b[0] > b[1] : b[1] == 0 && b[0] < 0)
            return 0;
        if (b[1] < 0)
            t = b[0] < 0 ? 0 : std::min(t, b[0] / -b[1]);
    }
    return static_cast<int>(t);
}

// The walk from o (whole offsets ox, oy from q[0]) over the runs that it takes whole, in
// integers, while the cone is bounded by squares alone. A run is taken whole exactly when its
// last point lies in the cone, which is what the general walk's division finds when all its
// numbers are exact: both bounds are linear along the run, and its first corner is always in
// the cone (it passed the test of the run before, and a square's bounding corners lie on
// either side of its centre). The runs that end every walk from w.k on (the fourth
// direction), that need the general walk (thin pixels beside them) or that reach `kLimit`
// (the first run ending at the walk's limit) are known beforehand, so the loop tests none of
// that. The run where the walk ends, when no thin pixels are beside it, is the general walk's
// last and needs none of its cones: it is walked here too. Answers true when the walk has
// ended; false when it must go on in GeneralWalk from w.
bool ExactWalk(const ReachRuns& runs, int ox, int oy, int limit, int kLimit, ReachWalk& w)
{
    const long long r = runs.r;
    const IntV* offLo = runs.offLo;
    const IntV* offHi = runs.offHi;
    const ReachRuns::Run* run = runs.run.data();
    const int k0 = w.k;
    const int dirStop = runs.allFour[static_cast<size_t>(k0)];
    const int kStop = std::min({dirStop, runs.nextThin[static_cast<size_t>(k0)], kLimit});
    // Outside the corridor's square about o: an offset of more than r either way, each
    // tested as one unsigned compare (-r .. r moved to 0 .. 2r).
    const unsigned long long width = static_cast<unsigned long long>(2 * r);
    auto far = [r, width](const IntV& p) {
        return static_cast<unsigned long long>(p.x + r) > width || static_cast<unsigned long long>(p.y + r) > width;
    };
    auto signs = [](const IntV& p) { return 3 * ((p.x > 0) - (p.x < 0) + 1) + (p.y > 0) - (p.y < 0) + 1; };
    IntV lo, hi;
    int k = k0;
    // Open to every direction until the first corner beyond the corridor.
    bool any = true;
    for (; k < kStop && any; ++k)
    {
        const IntV p{run[k].endX - ox, run[k].endY - oy};
        if (!far(p))
            continue;
        const int c = signs(p);
        lo = IntV{p.x + offLo[c].x, p.y + offLo[c].y};
        hi = IntV{p.x + offHi[c].x, p.y + offHi[c].y};
        any = false;
        if (ConeEmpty(lo, hi))
        {
            w.best = run[k].end;
            return true;
        }
    }
    if (!any && k < kStop)
    {
        k = r == 1 ? NarrowCone<true>(runs, ox, oy, k, kStop, lo, hi) : NarrowCone<false>(runs, ox, oy, k, kStop, lo, hi);
        if (k < 0)
        {
            w.best = run[-1 - k].end;
            return true;
        }
    }
    if (k > k0)
        w.best = w.start = run[k - 1].end;
    if (k == dirStop)
        return true;
    // Run k reaches the limit or leaves the cone: the walk ends within it.
    if (k < runs.nextThin[static_cast<size_t>(k0)])
    {
        static constexpr int kStepX[4] = {1, 0, -1, 0}, kStepY[4] = {0, 1, 0, -1};
        const int len = std::min(run[k].end, limit) - w.start;
        const IntV d0 = k > k0 ? IntV{run[k - 1].endX - ox, run[k - 1].endY - oy} : IntV{};
        const int t = any ? len : PointsInCone(d0, IntV{kStepX[run[k].dir], kStepY[run[k].dir]}, len, lo, hi);
        if (t >= 1)
            w.best = w.start + t;
        return true;
    }
    // The general walk goes on at run k.
    w.k = k;
    if (!any)
    {
        w.cone.any = false;
        w.cone.lo = V(static_cast<double>(lo.x), static_cast<double>(lo.y));
        w.cone.hi = V(static_cast<double>(hi.x), static_cast<double>(hi.y));
    }
    return false;
}

} // namespace outline_shape
