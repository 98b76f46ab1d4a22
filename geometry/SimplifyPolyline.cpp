#include "geometry/SimplifyPolyline.h"

#include <algorithm>
#include <cmath>

#include "geometry/C2DBox.h"
#include "geometry/C2DConvexHull.h"
#include "geometry/C2DPointArr.h"
#include "geometry/ExactOrientation.h"

// Why the hull answer is safe. Let S bound every coordinate. C2DBox::DistanceTo is a
// rounded evaluation of the distance from a segment, and its result lies within about
// 150 units of 2^-52 times S of the exact distance (the unit direction, the foot of the
// perpendicular and the in-range switch each err by a few units of S). The exact
// distance from a segment is a convex function, and the exact hull holds every window
// point, so the exact distance of any window point is at most the largest exact
// distance of a hull corner. Hence every rounded distance of the window is at most the
// largest rounded distance of a corner plus twice that error. The window is accepted
// without a scan only when the corners' largest rounded distance plus a margin far
// above twice the error (1e-12 S, about 4500 units) is still within the tolerance; then
// no point of the window can exceed it and the plain scan would accept it too. In every
// other case the plain scan runs and decides.

namespace
{
bool IsFixed(const C2DPointArr* fixed, const C2DPoint& p) { return fixed && fixed->ContainsSorted(p); }

// Largest coordinate magnitude, or a negative value when some point is outside the
// range where the hull's turning tests are exact.
double CoordinateBound(const std::vector<C2DPoint>& v)
{
    double s = 0.0;
    for (const C2DPoint& p : v)
    {
        if (!IsExactOrientationSafe(p))
            return -1.0;
        s = std::max(s, std::max(std::fabs(p.x), std::fabs(p.y)));
    }
    return s;
}

double LargestDistance(const std::vector<C2DPoint>& corners, const C2DBox& chord)
{
    double worst = -1.0;
    for (const C2DPoint& p : corners)
        worst = std::max(worst, chord.DistanceTo(p));
    return worst;
}
} // namespace

std::vector<C2DPoint> SimplifyPolyline(const std::vector<C2DPoint>& v, double tolerance, const C2DPointArr* fixed)
{
    const size_t n = v.size();
    if (n < 4)
        return v;
    const double bound = CoordinateBound(v);
    const bool useHull = bound >= 0.0;
    const double margin = 1e-12 * bound;

    std::vector<C2DPoint> kept;
    kept.reserve(n);
    kept.push_back(v[0]);
    C2DConvexHull hull;
    size_t anchor = 0;
    for (size_t j = 2; j < n; ++j)
    {
        if (IsFixed(fixed, v[j - 1]))
        {
            kept.push_back(v[j - 1]);
            anchor = j - 1;
            hull.Clear();
            continue;
        }
        const C2DBox chord(v[anchor], v[j]);
        if (useHull)
        {
            hull.Add(v[j - 1]);
            if (LargestDistance(hull.Corners(), chord) + margin <= tolerance)
                continue;
        }
        // The plain scan: the point that stays is the farthest one (the later one on
        // equal distances).
        double worst = -1.0;
        size_t worstIndex = anchor + 1;
        for (size_t i = anchor + 1; i < j; ++i)
        {
            const double d = chord.DistanceTo(v[i]);
            if (d >= worst)
            {
                worst = d;
                worstIndex = i;
            }
        }
        if (worst > tolerance)
        {
            kept.push_back(v[worstIndex]);
            anchor = worstIndex;
            if (useHull)
                hull.Reset(v.data() + anchor + 1, v.data() + j);
        }
    }
    kept.push_back(v[n - 1]);
    return kept;
}
