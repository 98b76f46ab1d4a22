/*
 * Copies the points once and fills m_len with cumulative lengths, which every query then reads.
 * For example, (0,0), (3,0), (3,4) give lengths 0, 3, 7 and a total of 7.
 */
#include "geometry/C2DParamPolyline.h"

#include "geometry/C2DBox.h"
#include "geometry/CVecCont.h"

#include <cmath>

C2DParamPolyline::C2DParamPolyline(const CVecCont* contour)
{
    // A null contour leaves an empty polyline with a total of 0.
    if (contour)
        m_v = contour->Vector();
    ComputeLengths();
}

C2DParamPolyline::C2DParamPolyline(const C2DPointArr& points)
{
    m_v = points.Vector();
    ComputeLengths();
}

void C2DParamPolyline::ComputeLengths()
{
    m_len.assign(m_v.size(), 0.0);
    for (size_t i = 1; i < m_v.size(); ++i)
        m_len[i] = m_len[i - 1] + abs(m_v[i] - m_v[i - 1]);
    // A single point has a total of 0, not its m_len entry.
    m_total = m_v.size() >= 2 ? m_len.back() : 0.0;
}

C2DPoint C2DParamPolyline::PointAt(double s) const
{
    if (m_v.empty())
        return C2DPoint(0.0, 0.0);
    if (s <= 0.0)
        return m_v.front();
    for (size_t k = 0; k + 1 < m_v.size(); ++k)
    {
        // An exact vertex length gives the vertex; an s past the total falls through to the last
        // point. In the example, PointAt(5) matches segment 1 (3 < 5 < 7) and gives (3,0) +
        // (0,1)·2 = (3,2).
        if (m_len[k] == s)
            return m_v[k];
        if (m_len[k] < s && s < m_len[k + 1])
            return m_v[k] + (m_v[k + 1] - m_v[k]).Normalized() * (s - m_len[k]);
    }
    return m_v.back();
}

bool C2DParamPolyline::ParamOf(const C2DPoint& p, double& s) const
{
    for (size_t i = 1; i < m_v.size(); ++i)
    {
        // Takes the first segment whose bounding box holds p and measures straight from that
        // segment's start, so a point inside the box but off the segment still gets a parameter.
        if (C2DBox(m_v[i - 1], m_v[i]).InRange(p))
        {
            s = m_len[i - 1] + abs(p - m_v[i - 1]);
            return true;
        }
    }
    return false;
}

int C2DParamPolyline::SegmentOf(double s) const
{
    const int n = Size();
    // The very end would miss the half-open test below, so a value within 1e-10 of the total maps
    // to the last index; any s outside gives -1.
    if (std::fabs(s - m_total) < 1e-10)
        return n - 1;
    for (int k = 0; k + 1 < n; ++k)
        if (m_len[static_cast<size_t>(k)] <= s && s < m_len[static_cast<size_t>(k) + 1])
            return k;
    return -1;
}

namespace
{
// Point at arc length s on the segment a -> b spanning [la, lb]; a segment of length zero
// gives its start.
C2DPoint Interpolate(const C2DPoint& a, const C2DPoint& b, double la, double lb, double s)
{
    const double span = lb - la;
    if (span <= 0.0)
        return a;
    return a + (b - a) * ((s - la) / span);
}
} // namespace

void C2DParamPolyline::SubPolyline(double a, double b, C2DPointArr& out) const
{
    out.clear();
    if (m_v.size() < 2 || std::isnan(a) || std::isnan(b))
        return;
    // Both ends are clamped before they are compared: a range lying wholly outside the
    // polyline leaves nothing, instead of a scan that never finds its segments.
    const double ca = std::max(0.0, std::min(a, m_total));
    const double cb = std::max(0.0, std::min(b, m_total));
    // Rejects reversed ranges and ranges that only collapse because of clamping; an in-range a ==
    // b yields a single point twice.
    if (ca > cb || (ca == cb && a != b))
        return;

    int ka = -1, kb = -1;
    for (size_t k = 0; k + 1 < m_v.size(); ++k)
    {
        // At a shared vertex ca matches two segments; ka ends on the later one unless cb's segment
        // stops the scan first.
        if (m_len[k] <= ca && ca <= m_len[k + 1])
            ka = static_cast<int>(k);
        if (m_len[k] <= cb && cb <= m_len[k + 1])
        {
            kb = static_cast<int>(k);
            break;
        }
    }
    if (ka < 0 || kb < 0)
        return;
    const size_t ua = static_cast<size_t>(ka), ub = static_cast<size_t>(kb);
    // In the example, SubPolyline(1, 5) gives ka = 0 and kb = 1, so out is (1,0), (3,0), (3,2).
    out.push_back(Interpolate(m_v[ua], m_v[ua + 1], m_len[ua], m_len[ua + 1], ca));
    for (size_t i = ua + 1; i <= ub; ++i)
        out.push_back(m_v[i]);
    out.push_back(Interpolate(m_v[ub], m_v[ub + 1], m_len[ub], m_len[ub + 1], cb));
}
