// C2DBox: four doubles x0, y0, x1, y1, read either as an axis-aligned box or as the
// directed segment / infinite line from (x0, y0) to (x1, y1). Every member is inline:
// the engine calls these in its innermost loops.
#pragma once

#include "geometry/C2DPoint.h"

#include <algorithm>
#include <cmath>

struct C2DBox
{
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    C2DBox() = default;
    constexpr C2DBox(double ax0, double ay0, double ax1, double ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}
    constexpr C2DBox(const C2DPoint& p0, const C2DPoint& p1) : x0(p0.x), y0(p0.y), x1(p1.x), y1(p1.y) {}

    bool operator==(const C2DBox& b) const { return x0 == b.x0 && y0 == b.y0 && x1 == b.x1 && y1 == b.y1; }
    bool operator!=(const C2DBox& b) const { return !(*this == b); }

    C2DPoint P0() const { return C2DPoint(x0, y0); }
    C2DPoint P1() const { return C2DPoint(x1, y1); }

    // ---- box reading ----

    void Normalize()
    {
        if (x1 < x0)
            std::swap(x0, x1);
        if (y1 < y0)
            std::swap(y0, y1);
    }

    // Edges included; expects a normalised box.
    bool Contains(const C2DPoint& p) const { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; }

    // Grows a normalised box so that it holds p.
    void Extend(const C2DPoint& p)
    {
        if (p.x < x0) x0 = p.x;
        if (p.x > x1) x1 = p.x;
        if (p.y < y0) y0 = p.y;
        if (p.y > y1) y1 = p.y;
    }

    double Width() const { return x1 - x0; }
    double Height() const { return y1 - y0; }

    // ---- segment reading ----

    C2DPoint Direction() const { return C2DPoint(x1 - x0, y1 - y0); }
    C2DPoint UnitDirection() const { return Direction().Normalized(); }
    double Length() const { return abs(Direction()); }

    // Intersection of the two infinite lines; parallel = 1 and (0, 0) when they do not meet.
    C2DPoint IntersectLines(const C2DBox& o, int& parallel) const
    {
        const double dx = x1 - x0, dy = y1 - y0;
        const double ox = o.x1 - o.x0, oy = o.y1 - o.y0;
        const double det = dx * oy - dy * ox;
        if (det == 0.0)
        {
            parallel = 1;
            return C2DPoint(0.0, 0.0);
        }
        parallel = 0;
        const double t = ((o.x0 - x0) * oy - (o.y0 - y0) * ox) / det;
        return C2DPoint(x0 + dx * t, y0 + dy * t);
    }

    // True when p and q lie strictly on the same side of the infinite line.
    bool SameSide(const C2DPoint& p, const C2DPoint& q) const
    {
        if (x1 == x0)
        {
            const double sp = p.x - x0, sq = q.x - x0;
            return (sp > 0.0 && sq > 0.0) || (sp < 0.0 && sq < 0.0);
        }
        const double k = (y0 - y1) / (x1 - x0);
        const double sp = k * (p.x - x0) + (p.y - y0);
        const double sq = k * (q.x - x0) + (q.y - y0);
        return sp * sq > 0.0;
    }

    // The point lies in the segment's axis-aligned box, edges included.
    bool InRange(const C2DPoint& p) const
    {
        return std::min(x0, x1) <= p.x && p.x <= std::max(x0, x1) && std::min(y0, y1) <= p.y &&
               p.y <= std::max(y0, y1);
    }

    // Foot of the perpendicular from p on the infinite line.
    C2DPoint Project(const C2DPoint& p) const
    {
        const C2DPoint u = UnitDirection();
        const double t = (p.x - x0) * u.x + (p.y - y0) * u.y;
        return C2DPoint(x0 + u.x * t, y0 + u.y * t);
    }

    double DistanceTo(const C2DPoint& p) const
    {
        const C2DPoint f = Project(p);
        if (InRange(f))
            return abs(p - f);
        return std::min(abs(p - P0()), abs(p - P1()));
    }

    bool IsNear(const C2DPoint& p, double t) const
    {
        const double t2 = t * t;
        const C2DPoint f = Project(p);
        if (InRange(f))
            return DistanceSq(p, f) <= t2;
        return DistanceSq(p, P0()) <= t2 || DistanceSq(p, P1()) <= t2;
    }

    // Line a x + b y + c = 0 through the segment; false (outputs untouched) for a point.
    bool GetLine(double& a, double& b, double& c) const
    {
        if (x0 == x1 && y0 == y1)
            return false;
        a = y1 - y0;
        b = x0 - x1;
        c = -(a * x0) - b * y0;
        return true;
    }

    // Liang-Barsky clipping of p -> q against this (normalised) box.
    inline bool ClipToBox(C2DPoint& p, C2DPoint& q) const;
};

namespace qf_geometry_detail
{
// One Liang-Barsky boundary test; false when the segment is rejected.
inline bool ClipEdge(double den, double num, double& tEnter, double& tLeave)
{
    // den * t <= num must hold inside; den == 0 is a segment parallel to this boundary.
    if (den == 0.0)
        return num >= 0.0;
    const double t = num / den;
    if (den < 0.0)
    {
        if (t > tLeave)
            return false;
        if (t > tEnter)
            tEnter = t;
    }
    else
    {
        if (t < tEnter)
            return false;
        if (t < tLeave)
            tLeave = t;
    }
    return true;
}
} // namespace qf_geometry_detail

inline bool C2DBox::ClipToBox(C2DPoint& p, C2DPoint& q) const
{
    using qf_geometry_detail::ClipEdge;
    const double dx = q.x - p.x, dy = q.y - p.y;
    double tEnter = 0.0, tLeave = 1.0;
    // Entering where the direction points into the slab, leaving where it points out.
    if (!ClipEdge(-dx, p.x - x0, tEnter, tLeave) || !ClipEdge(dx, x1 - p.x, tEnter, tLeave))
        return false;
    if (!ClipEdge(-dy, p.y - y0, tEnter, tLeave) || !ClipEdge(dy, y1 - p.y, tEnter, tLeave))
        return false;
    const C2DPoint start = p;
    if (tLeave < 1.0)
        q = C2DPoint(start.x + dx * tLeave, start.y + dy * tLeave);
    if (tEnter > 0.0)
        p = C2DPoint(start.x + dx * tEnter, start.y + dy * tEnter);
    return true;
}

inline bool ClipToBox(const C2DBox& box, C2DPoint& p, C2DPoint& q) { return box.ClipToBox(p, q); }
