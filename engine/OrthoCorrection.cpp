/*
 * Straightens the non-spline contours of a list in place, in three passes that OrthoCorrection
 * runs in order. The first pass replaces a short edge between two nearly perpendicular edges with
 * the point where their lines meet. The second groups edges that are close to horizontal or
 * vertical into runs. Each run that stays within one average width across is laid on one line at
 * its length-weighted mean, and the contour is then rebuilt from the junctions of its segments.
 * The third moves loose contour ends, taken from a CContGraf built over the list, along their last
 * edge onto a nearby axis edge of another contour.
 */
#include "engine/OrthoCorrection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/CContGraf.h"
#include "geometry/C2DBox.h"
#include "geometry/CVecCont.h"

namespace
{
// Cosine of 85 degrees: the neighbours of a cut corner must be within 5 degrees of
// perpendicular.
constexpr double kCos85 = 0.0871557427476;
// A short edge is one below this many line widths.
constexpr double kShortEdgeWidths = 5.0;
// Largest slope of an edge that still counts as horizontal or vertical.
constexpr double kAxisSlope = 0.1;
// An edge whose other coordinate changes by no more than this is an axis edge.
constexpr double kAxisEpsilon = 0.01;
// Passed to IsNear to check that an end's intersection falls on the edge that produced it.
constexpr double kOnEdgeTolerance = 1e-6;

enum class EdgeClass
{
    Horizontal,
    Vertical,
    Other
};

struct CSegment
{
    C2DPoint a;
    C2DPoint b;
};

// ---- pass 1 ----

bool RestoreContourCorners(CVecCont& c)
{
    const int n = c.Size();
    // With fewer than four points no edge has an edge on each side, so nothing can change.
    if (n < 4)
        return false;
    const double w = c.GetAverageWidth();
    const double shortLimit = kShortEdgeWidths * w;
    std::vector<double> len(static_cast<size_t>(n - 1));
    for (int k = 0; k + 1 < n; ++k)
        len[static_cast<size_t>(k)] = Distance(c[k], c[k + 1]);

    std::vector<C2DPoint> out;
    out.reserve(static_cast<size_t>(2 * n));
    bool changed = false;
    for (int k = 0; k + 1 < n; ++k)
    {
        const double lk = len[static_cast<size_t>(k)];
        // The bounds k > 0 and k < n - 2 make c[k - 1] and c[k + 2] exist; ties count as minima,
        // so two equal short edges can both qualify.
        const bool localMinimum = k > 0 && k < n - 2 && lk <= len[static_cast<size_t>(k - 1)] &&
                                  lk <= len[static_cast<size_t>(k + 1)];
        if (lk < shortLimit && localMinimum)
        {
            const double lp = len[static_cast<size_t>(k - 1)];
            const double ln = len[static_cast<size_t>(k + 1)];
            // The directions of the two neighbouring edges with the sign dropped; for example,
            // (10,0) and (0.5,10) give 5 / (10 * 10.01), about 0.05, which is within 5 degrees of
            // perpendicular.
            const double cosine = std::fabs(Dot(c[k - 1] - c[k], c[k + 1] - c[k + 2])) / (lp * ln);
            if (cosine <= kCos85)
            {
                int parallel = 0;
                const C2DPoint x = C2DBox(c[k - 1], c[k]).IntersectLines(C2DBox(c[k + 1], c[k + 2]), parallel);
                // The corner is kept only if it lies within one average width of its projection by
                // the short edge's box.
                if (!parallel && Distance(x, C2DBox(c[k], c[k + 1]).Project(x)) <= w)
                {
                    // x is pushed where edge k's two ends would otherwise go.
                    out.push_back(x);
                    changed = true;
                    continue;
                }
            }
        }
        // Every edge that is not replaced by a corner keeps both of its ends, so a
        // notch between two restored corners keeps its shape.
        out.push_back(c[k]);
        out.push_back(c[k + 1]);
    }
    if (!changed)
        return false;
    c.Vector().swap(out);
    // Adjacent edges each push their shared point, so the list holds repeats until this call.
    c.RemoveDuplicatePoints();
    c.UpdateBox();
    return true;
}

// ---- pass 2 ----

EdgeClass ClassifyEdge(const C2DPoint& a, const C2DPoint& b, double w)
{
    const double dx = std::fabs(b.x - a.x);
    const double dy = std::fabs(b.y - a.y);
    // dx = 20, dy = 1.5 with w = 2 gives slope 0.075, so Horizontal; with w = 1 the same edge is
    // Other.
    if (dx > dy)
        return dy / dx <= kAxisSlope && dy <= w ? EdgeClass::Horizontal : EdgeClass::Other;
    if (dx < dy)
        return dx / dy <= kAxisSlope && dx <= w ? EdgeClass::Vertical : EdgeClass::Other;
    // Equal spans, including a zero-length edge, are never given an axis class.
    return EdgeClass::Other;
}

EdgeClass ExactClass(const CSegment& s)
{
    // Only exact equality counts here, which the segments laid at a mean by AddAxisRun meet.
    if (s.a.x == s.b.x)
        return EdgeClass::Vertical;
    if (s.a.y == s.b.y)
        return EdgeClass::Horizontal;
    return EdgeClass::Other;
}

// Adds the segments of the run of edges first..last (one class, an axis class).
void AddAxisRun(const CVecCont& c, int first, int last, EdgeClass cls, double w, std::vector<CSegment>& out)
{
    const bool horizontal = cls == EdgeClass::Horizontal;
    double lo = 1e300, hi = -1e300, weighted = 0.0, total = 0.0;
    for (int k = first; k <= last; ++k)
    {
        const C2DPoint mid = (c[k] + c[k + 1]) * 0.5;
        const double v = horizontal ? mid.y : mid.x;
        const double l = Distance(c[k], c[k + 1]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        weighted += v * l;
        total += l;
    }
    // Edges of length 10 at y = 1 and length 30 at y = 2 spread by 1 and, with w >= 1, become one
    // segment at y = (10 + 60) / 40 = 1.75, spanning from the run's first x to its last.
    if (hi - lo <= w && total > 0.0)
    {
        const double mean = weighted / total;
        const C2DPoint& s = c[first];
        const C2DPoint& e = c[last + 1];
        if (horizontal)
            out.push_back({C2DPoint(s.x, mean), C2DPoint(e.x, mean)});
        else
            out.push_back({C2DPoint(mean, s.y), C2DPoint(mean, e.y)});
        return;
    }
    // A run spread wider than w keeps each edge as its own segment.
    for (int k = first; k <= last; ++k)
        out.push_back({c[k], c[k + 1]});
}

// The point between two consecutive segments, chosen by their exact classes.
C2DPoint Junction(const CSegment& a, const CSegment& b)
{
    const EdgeClass ca = ExactClass(a);
    const EdgeClass cb = ExactClass(b);
    const bool crossing = (ca == EdgeClass::Vertical && cb == EdgeClass::Horizontal) ||
                          (ca == EdgeClass::Horizontal && cb == EdgeClass::Vertical) ||
                          (ca == EdgeClass::Other && cb == EdgeClass::Other);
    // Perpendicular axis segments, or two slanted ones, meet where their lines cross; parallel
    // lines fall back to the second segment's start.
    if (crossing)
    {
        int parallel = 0;
        const C2DPoint x = C2DBox(a.a, a.b).IntersectLines(C2DBox(b.a, b.b), parallel);
        return parallel ? b.a : x;
    }
    // An axis segment followed by a slanted one keeps its own end, so the snapped line is not
    // bent.
    if (ca != EdgeClass::Other && cb == EdgeClass::Other)
        return a.b;
    return b.a;
}

void SnapContourToAxes(CVecCont& c)
{
    const int n = c.Size();
    if (n < 2)
        return;
    const double w = c.GetAverageWidth();
    // Closedness is read before the points are replaced.
    const bool wasClosed = n > 2 && c.IsClosed();
    const int edges = n - 1;
    std::vector<EdgeClass> cls(static_cast<size_t>(edges));
    for (int k = 0; k < edges; ++k)
        cls[static_cast<size_t>(k)] = ClassifyEdge(c[k], c[k + 1], w);
    // A small kink between two edges of one axis takes their class.
    for (int k = 1; k + 1 < edges; ++k)
    {
        if (cls[static_cast<size_t>(k)] != EdgeClass::Other)
            continue;
        const EdgeClass before = cls[static_cast<size_t>(k - 1)];
        if (before == EdgeClass::Other || before != cls[static_cast<size_t>(k + 1)])
            continue;
        const double dx = std::fabs(c[k + 1].x - c[k].x);
        const double dy = std::fabs(c[k + 1].y - c[k].y);
        // The kink may stray off the axis by at most half a width.
        if (before == EdgeClass::Horizontal ? dy <= w / 2.0 : dx <= w / 2.0)
            cls[static_cast<size_t>(k)] = before;
    }

    std::vector<CSegment> segments;
    segments.reserve(static_cast<size_t>(edges));
    for (int k = 0; k < edges;)
    {
        const EdgeClass run = cls[static_cast<size_t>(k)];
        if (run == EdgeClass::Other)
        {
            segments.push_back({c[k], c[k + 1]});
            ++k;
            continue;
        }
        int last = k;
        while (last + 1 < edges && cls[static_cast<size_t>(last + 1)] == run)
            ++last;
        AddAxisRun(c, k, last, run, w, segments);
        k = last + 1;
    }

    std::vector<C2DPoint> out;
    out.reserve(segments.size() + 1);
    // The rebuilt contour has one point more than it has segments, so merged runs shorten it.
    out.push_back(segments.front().a);
    for (size_t j = 1; j < segments.size(); ++j)
        out.push_back(Junction(segments[j - 1], segments[j]));
    out.push_back(segments.back().b);
    if (wasClosed)
    {
        // The closing point is a junction like the others, between the last segment
        // and the first, so the figure stays closed.
        const C2DPoint p = Junction(segments.back(), segments.front());
        out.front() = p;
        out.back() = p;
    }
    c.Vector().swap(out);
    c.UpdateBox();
}

// ---- pass 3 ----

struct CAxisEdge
{
    CVecCont* contour = nullptr;
    int k = 0;           // the edge from point k to point k + 1
    double coord = 0.0;  // its x (vertical) or y (horizontal)
};

bool ByCoordinate(const CAxisEdge& a, const CAxisEdge& b) { return a.coord < b.coord; }

// Tries the edges whose coordinate lies within reach of the end; moves the end onto
// the first edge that the line from the neighbour through the end meets nearby.
bool SnapEndToEdges(const std::vector<CAxisEdge>& edges, double coord, double reach, const CVecCont* own,
                    const C2DPoint& neighbour, C2DPoint& end)
{
    CAxisEdge key;
    key.coord = coord - reach;
    // Edges come sorted by coordinate, so the scan starts at the first one within reach below the
    // end's coordinate.
    auto it = std::lower_bound(edges.begin(), edges.end(), key, ByCoordinate);
    const C2DBox approach(neighbour, end);
    for (; it != edges.end() && it->coord <= coord + reach; ++it)
    {
        // An end is never snapped onto its own contour.
        if (it->contour == own || it->k + 1 >= it->contour->Size())
            continue;
        const C2DBox edge((*it->contour)[it->k], (*it->contour)[it->k + 1]);
        int parallel = 0;
        const C2DPoint x = approach.IntersectLines(edge, parallel);
        // The intersection must lie within that contour's average width of the end and on the edge
        // itself.
        if (parallel || Distance(x, end) > it->contour->GetAverageWidth() || !edge.IsNear(x, kOnEdgeTolerance))
            continue;
        end = x;
        return true;
    }
    return false;
}
} // namespace

void RestoreCorners(std::list<CVecCont>& contours)
{
    for (CVecCont& c : contours)
        if (!c.spline)
            RestoreContourCorners(c);
}

void SnapToAxes(std::list<CVecCont>& contours)
{
    for (CVecCont& c : contours)
        if (!c.spline)
            SnapContourToAxes(c);
}

void SnapEndsToEdges(std::list<CVecCont>& contours)
{
    CContGraf graph;
    graph.BuildFromContours(contours);

    std::vector<CAxisEdge> vertical, horizontal;
    double widest = 0.0;
    // std::list never moves its elements, so the contour pointers in the edge tables stay valid
    // while ends are moved.
    for (CVecCont& c : contours)
    {
        if (c.spline)
            continue;
        widest = std::max(widest, c.GetAverageWidth());
        for (int k = 0; k + 1 < c.Size(); ++k)
        {
            const C2DPoint& a = c[k];
            const C2DPoint& b = c[k + 1];
            // The edge's coordinate is taken from b; an edge within kAxisEpsilon on both axes
            // counts as vertical.
            if (std::fabs(b.x - a.x) <= kAxisEpsilon)
                vertical.push_back({&c, k, b.x});
            else if (std::fabs(b.y - a.y) <= kAxisEpsilon)
                horizontal.push_back({&c, k, b.y});
        }
    }
    // The stable sort keeps contour order among equal coordinates, so the first edge that fits is
    // the same from run to run.
    std::stable_sort(vertical.begin(), vertical.end(), ByCoordinate);
    std::stable_sort(horizontal.begin(), horizontal.end(), ByCoordinate);

    for (const CTopData& top : graph.Tops())
    {
        // Only tops with exactly one rib that carries a contour are tried.
        if (top.RibCount() != 1 || !top.ribs[0] || !top.ribs[0]->contour)
            continue;
        CVecCont& c = *top.ribs[0]->contour;
        const int n = c.Size();
        if (n < 2)
            continue;
        const bool atStart = top.ends[0] == 0;
        // A reference into the contour, so a successful snap writes the new end directly.
        C2DPoint& end = atStart ? c[0] : c[static_cast<size_t>(n - 1)];
        const C2DPoint neighbour = atStart ? c[1] : c[static_cast<size_t>(n - 2)];
        // Vertical edges are tried first; horizontal ones only when no vertical edge takes the
        // end.
        if (!SnapEndToEdges(vertical, end.x, widest, &c, neighbour, end))
            SnapEndToEdges(horizontal, end.y, widest, &c, neighbour, end);
    }
}

void OrthoCorrection(std::list<CVecCont>& contours)
{
    // Corners are restored before classification, and pass 3 finds axis edges within kAxisEpsilon,
    // which the exact coordinates from pass 2 provide.
    RestoreCorners(contours);
    SnapToAxes(contours);
    SnapEndsToEdges(contours);
}
