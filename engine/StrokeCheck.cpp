#include "engine/StrokeCheck.h"

#include <algorithm>
#include <cmath>

#include "engine/FitBezier.h"
#include "geometry/CVecArc.h"

namespace
{
// A curve longer than this many samples is not checked sample by sample: its length
// comes from corrupt coordinates, and no such curve lies on a stroke anyway.
constexpr double kMaxSamples = 1.0e7;
} // namespace

bool CStrokeCheck::NearInk(const C2DPoint& p, double reach) const
{
    if (!m_cells || !std::isfinite(p.x) || !std::isfinite(p.y) || !(reach >= 0.0))
        return false;
    const double r2 = reach * reach;
    // Most samples of a curve that fits lie on the ink: try the nearest pixel first.
    const double nx = std::floor(p.x + 0.5), ny = std::floor(p.y + 0.5);
    if ((nx - p.x) * (nx - p.x) + (ny - p.y) * (ny - p.y) <= r2 && std::fabs(nx) < 1e9 && std::fabs(ny) < 1e9 &&
        IsInk(static_cast<int>(nx), static_cast<int>(ny)))
        return true;
    const double lx = std::max(-1.0, std::ceil(p.x - reach)), hx = std::min(double(m_cols), std::floor(p.x + reach));
    const double ly = std::max(-1.0, std::ceil(p.y - reach)), hy = std::min(double(m_rows), std::floor(p.y + reach));
    // A point whose reach misses the matrix has nothing to look at; its bounds may lie
    // beyond what an int holds, so they are compared before they become indices.
    if (!(lx <= hx && ly <= hy))
        return false;
    for (int y = static_cast<int>(ly); y <= static_cast<int>(hy); ++y)
    {
        const double dy = y - p.y;
        for (int x = static_cast<int>(lx); x <= static_cast<int>(hx); ++x)
        {
            const double dx = x - p.x;
            if (dx * dx + dy * dy <= r2 && IsInk(x, y))
                return true;
        }
    }
    return false;
}

bool CStrokeCheck::ArcOnStroke(const CVecArc& arc, double reach) const
{
    const double sweep = arc.GetSweepAngle();
    const double length = sweep * arc.radius;
    if (!std::isfinite(length) || length > kMaxSamples)
        return false;
    const int steps = std::max(1, static_cast<int>(std::ceil(length)));
    for (int i = 0; i <= steps; ++i)
        if (!NearInk(arc.PointAtAngle(arc.start + sweep * i / steps), reach))
            return false;
    return true;
}

bool CStrokeCheck::SegmentOnStroke(const CBezierSegment& s, double reach) const
{
    const C2DPoint curve[4] = {s.p0, s.c1, s.c2, s.p3};
    const double length = abs(s.c1 - s.p0) + abs(s.c2 - s.c1) + abs(s.p3 - s.c2);
    if (!std::isfinite(length) || length > kMaxSamples)
        return false;
    // The curve's speed never exceeds three times its longest control leg, so three
    // samples per unit of control polygon are no more than a pixel apart.
    const int steps = std::max(1, static_cast<int>(std::ceil(3.0 * length)));
    for (int i = 0; i <= steps; ++i)
    {
        const double t = static_cast<double>(i) / steps, u = 1.0 - t;
        const C2DPoint p = curve[0] * (u * u * u) + curve[1] * (3.0 * u * u * t) + curve[2] * (3.0 * u * t * t) +
                           curve[3] * (t * t * t);
        if (!NearInk(p, reach))
            return false;
    }
    return true;
}
