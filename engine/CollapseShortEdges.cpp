#include "engine/CollapseShortEdges.h"

#include <algorithm>
#include <cmath>

#include "engine/AdjustVertices.h"
#include "engine/NearInk.h"

namespace outline_shape
{

// A corner that falls between two points of the staircase can take two vertices a pixel
// apart, the optimal polygon's vertices being staircase points: an edge shorter than two
// pixels whose neighbours' fitted lines meet within a pixel and a half of its middle is
// replaced by that meeting point (or, where that lies too far out, a point between it and
// the edge's middle), when the thin pixels keep their sides, the ink pixels where the ink is
// thin across the new edges (a stroke's end, a small dot) stay inside, and the point stays
// on the image and within kNearInk of the ink's edge (lines that meet at a narrow angle meet
// far out, beyond the ink).
void CollapseShortEdges(const Staircase& s, const OutlineShapeOptions& options, std::vector<int>& poly,
                        std::vector<V>& centre, std::vector<V>& normal, std::vector<V>& x)
{
    constexpr double kShort = 2.0, kNear = 1.5, kMinSine = 0.34;  // lines at 20 degrees or more
    for (bool merged = true; merged;)
    {
        merged = false;
        int k = static_cast<int>(x.size());
        for (int i = 0; i < k && k > 3; ++i)
        {
            const int j = (i + 1) % k;
            const V a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(j)];
            if (Norm(b - a) >= kShort)
                continue;
            const size_t before = static_cast<size_t>((i + k - 1) % k), after = static_cast<size_t>(j);
            const V n1 = normal[before], n2 = normal[after];
            const double det = Cross(n1, n2);
            if (std::fabs(det) < kMinSine)
                continue;
            const double d1 = Dot(n1, centre[before]), d2 = Dot(n2, centre[after]);
            V p((d1 * n2.y - d2 * n1.y) / det, (n1.x * d2 - n2.x * d1) / det);
            if (!(Norm(p - Mid(a, b)) <= kNear))
                continue;
            const int ib = (i + k - 1) % k;
            // Positions of the vertices from the one before i to the one after j, unrolled
            // so that they ascend.
            const int pb = poly[static_cast<size_t>(ib)] - (ib > i ? s.n : 0);
            const int pi = poly[static_cast<size_t>(i)];
            const int pj = poly[static_cast<size_t>(j)] + (j < i ? s.n : 0);
            const int pa = poly[static_cast<size_t>((j + 1) % k)] + ((j + 1) % k <= i ? s.n : 0);
            // The pixels at a corner's tip (of a wedge of ink or of paper) are thin but no
            // thin line: they keep their centres on their sides, without the margin that keeps
            // a line's pixels drawn.
            // A tip pixel whose centre lies past where the lines meet moves the corner out
            // along the corner's bisector, by up to half a pixel.
            const V prevV = x[static_cast<size_t>(ib)], nextV = x[static_cast<size_t>((j + 1) % k)];
            V out = p - prevV, back = p - nextV;
            const double lo = Norm(out), lb = Norm(back);
            if (!(lo > 0.0) || !(lb > 0.0))
                continue;
            out = out * (1.0 / lo) + back * (1.0 / lb);
            const double lout = Norm(out);
            if (lout > 0.0)
                out = out * (1.0 / lout);
            bool kept = false;
            V q = p;
            // Out along the bisector; failing that (lines that meet far out, at a narrow
            // angle), back toward the middle of the edge that goes.
            const V middle = Mid(a, b);
            for (const double step : {0.0, 0.15, 0.3, 0.5, -0.25, -0.5, -0.75})
            {
                q = step >= 0.0 ? p + out * step : p + (middle - p) * -step;
                if (!InsideImage(q, options) || !NearStaircase(s, q, pb, pa))
                    continue;
                if (s.KeepsThin(pb, pj, prevV, q, kCornerTipMargin) && s.KeepsThin(pi, pa, q, nextV, kCornerTipMargin) &&
                    InkOutside(s, x, ib, pb, pj, prevV, q, true) < 0 && InkOutside(s, x, j, pi, pa, q, nextV, true) < 0)
                {
                    kept = true;
                    break;
                }
            }
            if (!kept)
                continue;
            p = q;
            if (j == 0)
            {
                // The meeting point takes vertex 0's place; vertex i and its edge go.
                x[0] = p;
                x.erase(x.begin() + i);
                poly.erase(poly.begin() + i);
                centre.erase(centre.begin() + i);
                normal.erase(normal.begin() + i);
            }
            else
            {
                x[static_cast<size_t>(i)] = p;
                x.erase(x.begin() + j);
                poly.erase(poly.begin() + j);
                centre.erase(centre.begin() + i);
                normal.erase(normal.begin() + i);
            }
            --k;
            merged = true;
        }
    }
}

// An edge whose middle lies farther than kNearInk from the ink's edge (a long edge across a
// bump the corridor lets it cut off, its ends moved out) is split at the staircase's corner
// nearest its middle, when the thin pixels keep their sides: the middles of edges are where
// curves meet, and the points a polygon's chords run through.
void SplitFarEdges(const Staircase& s, std::vector<int>& poly, std::vector<V>& x)
{
    for (size_t i = 0; i + 1 < poly.size();)
    {
        const size_t k = x.size(), j = (i + 1) % k;
        const int a = poly[i], b = poly[i + 1];
        const V mid = Mid(x[i], x[j]);
        if (b - a < 2 || NearStaircase(s, mid, a, b))
        {
            ++i;
            continue;
        }
        int best = -1;
        double nearest = std::numeric_limits<double>::max();
        for (int m = a + 1; m < b; ++m)
        {
            const V& c = s.q[static_cast<size_t>(m % s.n)];
            const double d = Norm(c - mid);
            if (d < nearest && s.KeepsThin(a, m, x[i], c) && s.KeepsThin(m, b, c, x[j]))
                nearest = d, best = m;
        }
        if (best < 0)
        {
            ++i;
            continue;
        }
        poly.insert(poly.begin() + static_cast<std::ptrdiff_t>(i) + 1, best);
        x.insert(x.begin() + static_cast<std::ptrdiff_t>(i) + 1, s.q[static_cast<size_t>(best % s.n)]);
    }
}

} // namespace outline_shape
