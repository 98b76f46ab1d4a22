#include "engine/CollapseShortEdges.h"

#include <algorithm>
#include <cmath>

#include "engine/AdjustVertices.h"
#include "engine/GapSequence.h"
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
namespace
{
// p onto the line through c with normal n when that line runs along an axis.
void OntoAxisLine(const V& n, const V& c, V& p)
{
    if (n.y == 0.0)
        p.x = c.x;
    else if (n.x == 0.0)
        p.y = c.y;
}

// The point that replaces the short edge from a to b, whose neighbours' fitted lines are
// (n1, c1) before it and (n2, c2) after it, between the vertices prevV and nextV; the
// positions pb, pi, pj, pa of the four vertices ascend; inkKept(q) says whether the ink pixels
// where the ink is thin across the two new edges stay inside. False when the edge stays.
template <class InkKept>
bool MeetingPoint(const Staircase& s, const OutlineShapeOptions& options, const V& a, const V& b, const V& n1,
                  const V& c1, const V& n2, const V& c2, const V& prevV, const V& nextV, int pb, int pi, int pj, int pa,
                  const InkKept& inkKept, V& met)
{
    constexpr double kShort = 2.0, kNear = 1.5, kMinSine = 0.34;  // lines at 20 degrees or more
    if (Norm(b - a) >= kShort)
        return false;
    const double det = Cross(n1, n2);
    if (std::fabs(det) < kMinSine)
        return false;
    const double d1 = Dot(n1, c1), d2 = Dot(n2, c2);
    V p((d1 * n2.y - d2 * n1.y) / det, (n1.x * d2 - n2.x * d1) / det);
    // A line along a pixel line (a run of the staircase) holds the point exactly: the
    // division can leave it an ulp off, on which the exact crossing test would pass an
    // outline that runs back along that pixel line, and writing the point (a shift by half
    // a pixel, a scale) would round it onto the line.
    OntoAxisLine(n1, c1, p);
    OntoAxisLine(n2, c2, p);
    if (!(Norm(p - Mid(a, b)) <= kNear))
        return false;
    // The pixels at a corner's tip (of a wedge of ink or of paper) are thin but no
    // thin line: they keep their centres on their sides, without the margin that keeps
    // a line's pixels drawn.
    // A tip pixel whose centre lies past where the lines meet moves the corner out
    // along the corner's bisector, by up to half a pixel.
    V out = p - prevV, back = p - nextV;
    const double lo = Norm(out), lb = Norm(back);
    if (!(lo > 0.0) || !(lb > 0.0))
        return false;
    out = out * (1.0 / lo) + back * (1.0 / lb);
    const double lout = Norm(out);
    if (lout > 0.0)
        out = out * (1.0 / lout);
    // Out along the bisector; failing that (lines that meet far out, at a narrow
    // angle), back toward the middle of the edge that goes.
    const V middle = Mid(a, b);
    for (const double step : {0.0, 0.15, 0.3, 0.5, -0.25, -0.5, -0.75})
    {
        const V q = step >= 0.0 ? p + out * step : p + (middle - p) * -step;
        if (!InsideImage(q, options) || !NearStaircase(s, q, pb, pa))
            continue;
        if (s.KeepsThin(pb, pj, prevV, q, kCornerTipMargin) && s.KeepsThin(pi, pa, q, nextV, kCornerTipMargin) &&
            inkKept(q))
        {
            met = q;
            return true;
        }
    }
    return false;
}
} // namespace

void CollapseShortEdges(const Staircase& s, const OutlineShapeOptions& options, std::vector<int>& poly,
                        std::vector<V>& centre, std::vector<V>& normal, std::vector<V>& x)
{
    // The vertices as a ring: a merge takes one out without moving the rest. Vertex v has its
    // point x[v], its position poly[v], and the fitted line of its edge to the next
    // (centre[v], normal[v]); the first vertex stays first.
    const int count = static_cast<int>(x.size());
    if (count <= 3)
        return;
    std::vector<int> next(static_cast<size_t>(count)), prev(static_cast<size_t>(count));
    for (int v = 0; v < count; ++v)
    {
        next[static_cast<size_t>(v)] = v + 1 == count ? 0 : v + 1;
        prev[static_cast<size_t>(v)] = v == 0 ? count - 1 : v - 1;
    }
    auto X = [&](int v) -> V& { return x[static_cast<size_t>(v)]; };
    auto P = [&](int v) { return poly[static_cast<size_t>(v)]; };
    int k = count;
    bool any = false;
    // The points of the ring round vertex c as a polygon of their own, for ThinAcross, which
    // looks at the few edges on either side of one: the whole ring from c where it is short,
    // else the points from three before c to four after it; c's index in it.
    std::vector<V> window;
    const auto Window = [&](int c, std::vector<V>& w) {
        w.clear();
        const bool whole = k <= 8;
        int v = c;
        for (int t = 0; t < 3 && !whole; ++t)
            v = prev[static_cast<size_t>(v)];
        for (int t = 0, n = whole ? k : 8; t < n; ++t, v = next[static_cast<size_t>(v)])
            w.push_back(X(v));
        return whole ? 0 : 3;
    };
    // An edge that stays keeps staying in the passes after until a merge comes near: its
    // test reads the vertices from four before it to five after it (the windows above) and
    // the lines of the edges beside it. A merge marks the edges within kReach of its new
    // vertex to be looked at again; on a ring of kWhole or fewer vertices (whose windows
    // take in the whole ring) every edge is.
    constexpr int kWhole = 16, kReach = 7;
    std::vector<char> settled(static_cast<size_t>(count), 0);
    const auto unsettle = [&](int w) {
        if (k <= kWhole)
        {
            std::fill(settled.begin(), settled.end(), 0);
            return;
        }
        for (int t = 0, u = w; t <= kReach; ++t, u = prev[static_cast<size_t>(u)])
            settled[static_cast<size_t>(u)] = 0;
        for (int t = 0, u = w; t <= kReach; ++t, u = next[static_cast<size_t>(u)])
            settled[static_cast<size_t>(u)] = 0;
    };
    // Passes round the ring from the first vertex, each edge after a merge's new vertex
    // looked at in the next pass, until one merges nothing.
    for (bool merged = true; merged;)
    {
        merged = false;
        int i = 0;
        for (int v = 0; i < k && k > 3; ++i)
        {
            const int j = next[static_cast<size_t>(v)], before = prev[static_cast<size_t>(v)], after = next[static_cast<size_t>(j)];
            if (settled[static_cast<size_t>(v)])
            {
                v = j;
                continue;
            }
            // Positions of the vertices from the one before v to the one after j, unrolled so
            // that they ascend (the ring's first vertex is where they turn).
            const int pb = P(before) - (v == 0 ? s.n : 0);
            const int pi = P(v);
            const int pj = P(j) + (j == 0 ? s.n : 0);
            const int pa = P(after) + (j == 0 || after == 0 ? s.n : 0);
            const auto inkKept = [&](const V& q) {
                int at = Window(before, window);
                if (ThinInkOutside(s, window, at, pb, pj, X(before), q))
                    return false;
                at = Window(j, window);
                return !ThinInkOutside(s, window, at, pi, pa, q, X(after));
            };
            // Beside a pinch (a pixel corner the outline passes twice) the meeting point may
            // land on the other passage, and every check of the merge sees this passage only:
            // the edge stays.
            const auto pinch = [&s](int q) { return s.Pinch(((q % s.n) + s.n) % s.n); };
            const bool besidePinch = pinch(pb) || pinch(pi) || pinch(pj) || pinch(pa);
            V met;
            if (besidePinch || !MeetingPoint(s, options, X(v), X(j), normal[static_cast<size_t>(before)], centre[static_cast<size_t>(before)],
                              normal[static_cast<size_t>(j)], centre[static_cast<size_t>(j)], X(before), X(after), pb, pi, pj,
                              pa, inkKept, met))
            {
                settled[static_cast<size_t>(v)] = k > kWhole;
                v = j;
                continue;
            }
            merged = any = true;
            --k;
            if (j == 0)
            {
                // The meeting point takes the first vertex's place; v and its edge go (the
                // last vertex: the pass ends).
                X(0) = met;
                next[static_cast<size_t>(before)] = 0;
                prev[0] = before;
                unsettle(0);
                continue;
            }
            // v takes the meeting point, j's edge (its line), and j goes.
            X(v) = met;
            centre[static_cast<size_t>(v)] = centre[static_cast<size_t>(j)];
            normal[static_cast<size_t>(v)] = normal[static_cast<size_t>(j)];
            next[static_cast<size_t>(v)] = after;
            prev[static_cast<size_t>(after)] = v;
            unsettle(v);
            v = after;
        }
    }
    if (!any)
        return;
    // The ring back into the vectors, in order from the first vertex; poly keeps its closing
    // entry (the first position a turn on).
    std::vector<V> xs, centres, normals;
    std::vector<int> positions;
    xs.reserve(static_cast<size_t>(k));
    centres.reserve(static_cast<size_t>(k));
    normals.reserve(static_cast<size_t>(k));
    positions.reserve(static_cast<size_t>(k) + 1);
    int v = 0;
    for (int t = 0; t < k; ++t, v = next[static_cast<size_t>(v)])
    {
        xs.push_back(x[static_cast<size_t>(v)]);
        positions.push_back(poly[static_cast<size_t>(v)]);
        centres.push_back(centre[static_cast<size_t>(v)]);
        normals.push_back(normal[static_cast<size_t>(v)]);
    }
    positions.insert(positions.end(), poly.begin() + count, poly.end());
    centres.insert(centres.end(), centre.begin() + count, centre.end());
    normals.insert(normals.end(), normal.begin() + count, normal.end());
    x.swap(xs);
    poly.swap(positions);
    centre.swap(centres);
    normal.swap(normals);
}

// An edge whose middle lies farther than kNearInk from the ink's edge (a long edge across a
// bump the corridor lets it cut off, its ends moved out) is split at the staircase's corner
// nearest its middle, when the thin pixels keep their sides: the middles of edges are where
// curves meet, and the points a polygon's chords run through.
void SplitFarEdges(const Staircase& s, std::vector<int>& poly, std::vector<V>& x)
{
    // The pass splits behind its cursor only: through gaps that follow it, the vertices after
    // a split are not moved up one by one.
    GapSequence<int> positions(poly);
    GapSequence<V> vertices(x);
    for (size_t i = 0; i + 1 < positions.size();)
    {
        const size_t k = vertices.size(), j = (i + 1) % k;
        const int a = positions[i], b = positions[i + 1];
        const V mid = Mid(vertices[i], vertices[j]);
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
            if (d < nearest && s.KeepsThin(a, m, vertices[i], c) && s.KeepsThin(m, b, c, vertices[j]))
                nearest = d, best = m;
        }
        if (best < 0)
        {
            ++i;
            continue;
        }
        positions.Insert(i + 1, best);
        vertices.Insert(i + 1, s.q[static_cast<size_t>(best % s.n)]);
    }
}

} // namespace outline_shape
