#include "engine/NearInk.h"

#include <algorithm>
#include <cmath>

namespace outline_shape
{

// A position e from i to j - 1 whose staircase edge (q[e] to q[e + 1]) lies within kNearInk
// of p, or -1.
int EdgeNear(const Staircase& s, const V& p, int i, int j)
{
    const double reach2 = kNearInk * kNearInk;
    // The edge's position on the first turn, stepped along without a division each time.
    int w = Wrap(i, s.n);
    for (int e = i; e < j;)
    {
        const V& a = s.q[static_cast<size_t>(w)];
        const V& b = s.q[static_cast<size_t>(w) + 1];
        // Each edge is a step of one pixel, so the points of edge e + t lie within t + 1 of
        // a on either axis: while t + 1 stays below p's distance from a on an axis less
        // kNearInk (by a slack far above the rounding of the steps and of the distance),
        // edge e + t lies beyond reach and is passed over unlooked-at.
        const double beyond = std::max(std::fabs(p.x - a.x), std::fabs(p.y - a.y)) - kNearInk - 1.0 - 1e-3;
        if (beyond >= 1.0)
        {
            e += beyond < static_cast<double>(j - e) ? static_cast<int>(beyond) : j - e;
            w = Wrap(e, s.n);
            continue;
        }
        // Unit edges: the box test rejects most of them without the distance.
        if (!(std::min(std::fabs(p.x - a.x), std::fabs(p.x - b.x)) > kNearInk ||
              std::min(std::fabs(p.y - a.y), std::fabs(p.y - b.y)) > kNearInk))
        {
            const double d = SegmentDistance(p, a, b);
            if (d * d <= reach2)
                return e;
        }
        ++e;
        w = w + 1 == s.n ? 0 : w + 1;
    }
    return -1;
}

// Whether p lies within kNearInk of the staircase's edges from position i to position j.
bool NearStaircase(const Staircase& s, const V& p, int i, int j) { return EdgeNear(s, p, i, j) >= 0; }

// The points of a drawn run, in order along the staircase from position i to position j,
// that lie farther than kNearInk from it go to `far`; `from` and `to` pick the points.
void FarFromInk(const Staircase& s, int i, int j, const std::vector<V>& points, size_t from, size_t to,
                std::vector<V>& far)
{
    // Each point is looked for a little way on from where the one before it was found, then
    // a little way back.
    int hint = i;
    for (size_t t = from; t < to; ++t)
    {
        const V& p = points[t];
        int at = EdgeNear(s, p, hint, std::min(j, hint + 64));
        if (at < 0)
            at = EdgeNear(s, p, std::max(i, hint - 8), hint);
        if (at < 0)
            at = EdgeNear(s, p, i, j);
        if (at < 0)
            far.push_back(p);
        else
            hint = at;
    }
}

} // namespace outline_shape
