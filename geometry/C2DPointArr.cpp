/*
 * Computes the whole-array queries of C2DPointArr over its vector m_v. Consecutive pairs m_v[i-1],
 * m_v[i] are read as the segments, so a closing edge counts only where a method adds it itself, as
 * GetArea does. Segment geometry is handed to a C2DBox built from the two end points. The free
 * pointer form of PointInPolygon is the one the other forms forward to.
 */
#include "geometry/C2DPointArr.h"

#include <algorithm>
#include <cmath>

C2DBox C2DPointArr::GetBox() const
{
    if (m_v.empty())
        return C2DBox();
    // Seeding with the first point keeps an unrelated origin such as (0, 0) out of the box.
    C2DBox box(m_v[0], m_v[0]);
    for (const C2DPoint& p : m_v)
        box.Extend(p);
    return box;
}

double C2DPointArr::GetLength() const
{
    double sum = 0.0;
    for (size_type i = 1; i < m_v.size(); ++i)
        sum += abs(m_v[i] - m_v[i - 1]);
    return sum;
}

double C2DPointArr::GetArea() const
{
    const size_type n = m_v.size();
    if (n < 2)
        return 0.0;
    double s = 0.0;
    // Trapezoid form of the shoelace sum. Open unit square (0,0),(1,0),(1,1),(0,1): the terms are
    // 0, -2, 0 and the closing term is 0, so s = -2 and the area is 1. fabs makes the winding
    // direction irrelevant.
    for (size_type i = 1; i < n; ++i)
        s += (m_v[i - 1].y - m_v[i].y) * (m_v[i - 1].x + m_v[i].x);
    if (m_v[n - 1] != m_v[0])
        s += (m_v[n - 1].y - m_v[0].y) * (m_v[n - 1].x + m_v[0].x);
    return std::fabs(s) / 2.0;
}

void C2DPointArr::Reverse() { std::reverse(m_v.begin(), m_v.end()); }

void C2DPointArr::Translate(const C2DPoint& d)
{
    for (C2DPoint& p : m_v)
        p += d;
}

int PointInPolygon(const C2DPoint& p, const C2DPoint* pts, int n)
{
    if (!pts || n < 2)
        return 1;
    bool inside = false;
    for (int i = 0; i + 1 < n; ++i)
    {
        // Only stored consecutive pairs are tested. Touching ends the scan at once with 2, and
        // each Crossing flips the parity.
        switch (EdgeCrossingType(p, pts[i], pts[i + 1]))
        {
        case C2DEdgeCrossing::Touching:
            return 2;
        case C2DEdgeCrossing::Crossing:
            inside = !inside;
            break;
        case C2DEdgeCrossing::Inessential:
            break;
        }
    }
    return inside ? 0 : 1;
}

int PointInPolygon(const C2DPoint& p, const C2DPointArr& poly)
{
    return PointInPolygon(p, poly.data(), poly.Size());
}

// The :: picks the free pointer form, because an unqualified call here would find this member.
int C2DPointArr::PointInPolygon(const C2DPoint& p) const { return ::PointInPolygon(p, m_v.data(), Size()); }

bool C2DPointArr::IsShorterThan(double len) const
{
    double sum = 0.0;
    for (size_type i = 1; i < m_v.size(); ++i)
    {
        sum += abs(m_v[i] - m_v[i - 1]);
        // Stops once the running sum reaches len, so a length exactly equal to len is not shorter;
        // fewer than two points always count as shorter.
        if (sum >= len)
            return false;
    }
    return true;
}

bool C2DPointArr::IsLongerThan(double len) const
{
    if (m_v.size() < 2)
        return false;
    double sum = 0.0;
    for (size_type i = 1; i < m_v.size(); ++i)
    {
        sum += abs(m_v[i] - m_v[i - 1]);
        // The comparison is strict: segments 3 and 3 against len 5 give true at the second
        // segment, against len 6 false.
        if (sum > len)
            return true;
    }
    return false;
}

bool C2DPointArr::ContainsSorted(const C2DPoint& p) const
{
    // Requires ascending order by C2DPoint::operator<; a match means neither point is less than
    // the other.
    return std::binary_search(m_v.begin(), m_v.end(), p);
}

double C2DPointArr::DistanceToNearerEnd(const C2DPoint& p, int& index) const
{
    if (m_v.empty())
    {
        index = -1;
        return 1e100;
    }
    const double d0 = abs(p - m_v.front());
    const double d1 = abs(p - m_v.back());
    // Ties go to the last point.
    if (d0 < d1)
    {
        index = 0;
        return d0;
    }
    index = Size() - 1;
    return d1;
}

C2DPoint C2DPointArr::NearestPointOnPolyline(const C2DPoint& p, bool& found, int& index) const
{
    found = false;
    index = -1;
    if (m_v.empty())
        return C2DPoint(0.0, 0.0);
    if (m_v[0] == p)
    {
        found = true;
        index = 0;
        return m_v[0];
    }
    double best = abs(p - m_v[0]);
    C2DPoint bestFoot(0.0, 0.0);
    for (size_type k = 0; k + 1 < m_v.size(); ++k)
    {
        const C2DPoint& a = m_v[k];
        const C2DPoint& b = m_v[k + 1];
        // A vertex equal to p returns at once with its vertex index k + 1, whereas a foot reports
        // the index k of its segment's start.
        if (b == p)
        {
            found = true;
            index = static_cast<int>(k + 1);
            return b;
        }
        if (a == b)
            continue;
        const C2DBox seg(a, b);
        const C2DPoint foot = seg.Project(p);
        const double d = abs(p - foot);
        // best starts at the distance to the first point, so a foot is kept only when it is
        // strictly nearer than that point and InRange accepts it.
        if (d < best && seg.InRange(foot))
        {
            best = d;
            found = true;
            index = static_cast<int>(k);
            bestFoot = foot;
        }
    }
    if (!found)
        return C2DPoint(0.0, 0.0);
    return bestFoot;
}

double C2DPointArr::DistanceToPolyline(const C2DPoint& p) const
{
    if (m_v.empty())
        return 1e100;
    if (m_v.size() == 1)
        return abs(p - m_v[0]);
    double best = 1e100;
    for (size_type k = 0; k + 1 < m_v.size(); ++k)
        best = std::min(best, C2DBox(m_v[k], m_v[k + 1]).DistanceTo(p));
    return best;
}

bool C2DPointArr::AllPointsNear(const C2DBox& segment, double t) const
{
    for (const C2DPoint& p : m_v)
        if (!segment.IsNear(p, t))
            return false;
    return true;
}

bool C2DPointArr::IntersectsBox(const C2DBox& box) const
{
    if (m_v.empty())
        return false;
    if (m_v.size() == 1)
        return box.Contains(m_v[0]);
    for (size_type k = 0; k + 1 < m_v.size(); ++k)
    {
        // Local copies leave the stored points untouched whatever ClipToBox does with its
        // arguments.
        C2DPoint a = m_v[k], b = m_v[k + 1];
        if (box.ClipToBox(a, b))
            return true;
    }
    return false;
}
