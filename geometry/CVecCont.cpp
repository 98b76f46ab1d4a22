/*
 * Holds the per-contour edits and queries of a traced contour. When a spline holds 2 (n - 1)
 * controls, vertex edits keep the control array in step with that layout, so each segment's cubic
 * stays attached to its vertices. MoveNode and DeleteNode then refresh the box. Distance queries
 * work on the straight segments, except DistanceToContour, which follows the cubics when the
 * controls are complete.
 */
#include "geometry/CVecCont.h"

#include "geometry/CubicBezier.h"

#include <algorithm>
#include <cmath>

CVecCont& CVecCont::operator=(const CVecCont& o)
{
    // Self-assignment returns early; the copy constructor builds on this operator.
    if (this == &o)
        return *this;
    id = o.id;
    box = o.box;
    color = o.color;
    closed = o.closed;
    filled = o.filled;
    widthCount = o.widthCount;
    widthSum = o.widthSum;
    height = o.height;
    userData = o.userData;
    m_v = o.m_v;
    spline = o.spline;
    ctrl = o.ctrl;
    return *this;
}

void CVecCont::Reset()
{
    m_v.clear();
    if (!ctrl.empty())
        ctrl.FreeVectorStorage();
    id = 0;
    box = C2DBox();
    color = 0;
    closed = false;
    filled = false;
    widthCount = 0;
    widthSum = 0;
    height = NoHeight;
    spline = false;
}

bool CVecCont::IsDot() const
{
    // Fewer than two points is no dot; points compare exactly, so any offset at all breaks it.
    if (m_v.size() < 2)
        return false;
    const C2DPoint& p = m_v.front();
    auto here = [&p](const C2DPoint& q) { return q == p; };
    return std::all_of(m_v.begin(), m_v.end(), here) && (!spline || std::all_of(ctrl.begin(), ctrl.end(), here));
}

void CVecCont::UpdateBox()
{
    // An empty contour keeps its old box. A spline's controls widen the box to the control
    // polygon, which contains every cubic segment.
    if (m_v.empty())
        return;
    C2DBox b(m_v[0], m_v[0]);
    for (const C2DPoint& p : m_v)
        b.Extend(p);
    if (spline)
        for (const C2DPoint& p : ctrl)
            b.Extend(p);
    box = b;
}

void CVecCont::FlipY(int imageHeight)
{
    const double h = imageHeight;
    for (C2DPoint& p : m_v)
        p.y = h - p.y;
    if (spline)
        for (C2DPoint& p : ctrl)
            p.y = h - p.y;
}

void CVecCont::MoveNode(int i, const C2DPoint& p)
{
    const int n = Size();
    if (i < 0 || i >= n)
        return;
    const size_t ui = static_cast<size_t>(i);
    // Adjacent controls move by the same delta so the curve keeps its shape near the vertex:
    // moving vertex 2 shifts ctrl[3] and ctrl[4]. An end vertex has only one control.
    if (spline && static_cast<int>(ctrl.size()) == 2 * (n - 1))
    {
        const C2DPoint d = p - m_v[ui];
        if (i > 0)
            ctrl[static_cast<size_t>(ControlIndexIn(i))] += d;
        if (i < n - 1)
            ctrl[static_cast<size_t>(ControlIndexOut(i))] += d;
    }
    m_v[ui] = p;
    UpdateBox();
}

void CVecCont::DeleteNode(int i)
{
    const int n = Size();
    if (i < 0 || i >= n)
        return;
    if (spline && ctrl.size() >= 2)
    {
        // The joined segment keeps the outgoing control of vertex i - 1 and the incoming
        // control of vertex i + 1.
        const int nc = ctrl.GetSize();
        // Example: with 4 vertices and 6 controls, deleting vertex 2 removes ctrl[3] and ctrl[4]
        // and keeps 0, 1, 2 and 5. An end vertex takes its segment's pair.
        if (i == 0)
            ctrl.RemoveAt(0, 2);
        else if (i == n - 1)
            ctrl.RemoveAt(nc - 2, 2);
        else if (2 * i < nc)
            ctrl.RemoveAt(2 * i - 1, 2);
    }
    RemoveAt(i);
    UpdateBox();
}

void CVecCont::RemoveEndSegment(int k)
{
    const int n = Size();
    // k is a segment index: only the first (0) or the last (n - 2) is cut, which opens the
    // contour. Requiring three points ensures that two remain.
    if (n < 3)
        return;
    if (k == 0)
    {
        RemoveAt(0);
        if (spline && ctrl.size() >= 2)
            ctrl.RemoveAt(0, 2);
        closed = false;
    }
    else if (k == n - 2)
    {
        RemoveAt(n - 1);
        if (spline && ctrl.size() >= 2)
            ctrl.RemoveAt(ctrl.GetSize() - 2, 2);
        closed = false;
    }
}

void CVecCont::ReverseWithControls()
{
    std::reverse(m_v.begin(), m_v.end());
    // Reversing the flat list also swaps each pair: ctrl[2k] lands at 2 (n - 2 - k) + 1, the
    // second control of the mirrored segment.
    if (spline)
        std::reverse(ctrl.begin(), ctrl.end());
}

bool CVecCont::NearestSegment(const C2DPoint& p, int& index, double& distance) const
{
    const int n = Size();
    if (n < 2)
        return false;
    double best = 1e100;
    int bestIndex = 0;
    // The distance is to the perpendicular foot when it lies on the segment, else to the nearer
    // end; the strict < keeps the first of equal segments.
    for (int k = 0; k + 1 < n; ++k)
    {
        const C2DBox seg(m_v[static_cast<size_t>(k)], m_v[static_cast<size_t>(k) + 1]);
        const C2DPoint foot = seg.Project(p);
        double d;
        if (seg.InRange(foot))
            d = abs(p - foot);
        else
        {
            const double d0 = abs(p - seg.P0()), d1 = abs(p - seg.P1());
            d = d0 < d1 ? d0 : d1;
        }
        if (d < best)
        {
            best = d;
            bestIndex = k;
        }
    }
    index = bestIndex;
    distance = best;
    return true;
}

double CVecCont::NearestVertexOrSegment(const C2DPoint& p, int& kind, int& index) const
{
    const int n = Size();
    double vertexDist = 1e100;
    int vertex = -1;
    for (int i = 0; i < n; ++i)
    {
        const double d = abs(p - m_v[static_cast<size_t>(i)]);
        if (d < vertexDist)
        {
            vertexDist = d;
            vertex = i;
        }
    }
    double segDist = 1e100;
    int segment = -1;
    for (int k = 0; k + 1 < n; ++k)
    {
        const C2DBox seg(m_v[static_cast<size_t>(k)], m_v[static_cast<size_t>(k) + 1]);
        const C2DPoint foot = seg.Project(p);
        if (!seg.InRange(foot))
            continue;
        const double d = abs(p - foot);
        if (d < segDist)
        {
            segDist = d;
            segment = k;
        }
    }
    // A segment whose foot lies in range wins when it is no farther than the nearest vertex. kind
    // is 0 for an end vertex, else 1. The vertex distance is returned either way.
    if (segDist > vertexDist)
    {
        index = vertex;
        kind = (vertex == 0 || vertex == n - 1) ? 0 : 1;
    }
    else
    {
        index = segment;
        kind = 1;
    }
    return vertexDist;
}

double CVecCont::DistanceToContour(const C2DPoint& p) const
{
    const int n = Size();
    if (n < 2)
        return 1e100;
    if (!spline || static_cast<int>(ctrl.size()) < 2 * (n - 1))
        return DistanceToPolyline(p);
    double best = 1e100;
    for (int k = 0; k + 1 < n; ++k)
    {
        const size_t uk = static_cast<size_t>(k);
        const C2DPoint poly[4] = {m_v[uk], ctrl[2 * uk], ctrl[2 * uk + 1], m_v[uk + 1]};
        best = std::min(best, BezierNearestPoint(poly, p, 0.1).distance);
    }
    return best;
}

void CVecCont::StraightenEnds(double t)
{
    const int n = Size();
    if (n < 3)
        return;
    // Replaces end point e by its foot on the line of (a, b) when it lies within t of
    // that line and the segment a-b is more than twice as long as e's own segment.
    const auto straighten = [t](C2DPoint& e, const C2DPoint& a, const C2DPoint& b) {
        const C2DBox line(a, b);
        const C2DPoint foot = line.Project(e);
        if (abs(e - foot) <= t && abs(b - a) > 2.0 * abs(a - e))
            e = foot;
    };
    const size_t un = static_cast<size_t>(n);
    // With three points, only the end of the shorter segment is tried, against the longer one's
    // line. Example with t 0.5: (0, 0.3), (1, 0), (10, 0) lies 0.3 off that line, and 9 exceeds
    // twice 1.04, so the start becomes (0, 0).
    if (n == 3)
    {
        if (abs(m_v[1] - m_v[0]) < abs(m_v[2] - m_v[1]))
            straighten(m_v[0], m_v[1], m_v[2]);
        else
            straighten(m_v[2], m_v[1], m_v[0]);
        return;
    }
    straighten(m_v[0], m_v[1], m_v[2]);
    straighten(m_v[un - 1], m_v[un - 2], m_v[un - 3]);
}
