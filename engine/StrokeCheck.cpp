#include "engine/StrokeCheck.h"

#include <algorithm>
#include <cmath>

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

namespace
{
// Steps along a line from pixel to pixel, exactly at the pixel edges (pixel (i, j)
// covers [i - 0.5, i + 0.5) x [j - 0.5, j + 0.5) in engine coordinates).
class CGridRay
{
public:
    CGridRay(const C2DPoint& p, const C2DPoint& d)
    {
        const double x = p.x + 0.5, y = p.y + 0.5;
        const double fx = std::floor(x), fy = std::floor(y);
        ix = static_cast<long long>(fx);
        iy = static_cast<long long>(fy);
        Axis(x - fx, d.x, sx, tx, dtx);
        Axis(y - fy, d.y, sy, ty, dty);
    }
    // Moves into the next pixel along the line; answers the distance at which it
    // entered it.
    double Next()
    {
        if (tx < ty)
        {
            ix += sx;
            const double t = tx;
            tx += dtx;
            return t;
        }
        iy += sy;
        const double t = ty;
        ty += dty;
        return t;
    }
    long long ix = 0, iy = 0;

private:
    static void Axis(double frac, double d, int& step, double& next, double& delta)
    {
        if (d > 0.0)
            step = 1, next = (1.0 - frac) / d, delta = 1.0 / d;
        else if (d < 0.0)
            step = -1, next = frac / -d, delta = -1.0 / d;
        else
            step = 0, next = delta = HUGE_VAL;
    }
    int sx = 0, sy = 0;
    double tx = 0.0, ty = 0.0, dtx = 0.0, dty = 0.0;
};
} // namespace

bool CStrokeCheck::Chord(const C2DPoint& p, const C2DPoint& n, double reach, double maxHalf, double& lo,
                         double& hi) const
{
    if (!m_cells || !(std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9) || !(maxHalf > 0.0))
        return false;
    auto ink = [&](const CGridRay& r) {
        return r.ix >= 0 && r.iy >= 0 && r.ix < m_cols - 2 && r.iy < m_rows - 2 && InkInside(r.ix, r.iy);
    };
    // Distance along the ray to the first pixel that is paper (ink false) or ink
    // (true); HUGE_VAL when none starts within the limit.
    auto until = [&](CGridRay& r, bool wantInk, double limit) {
        for (;;)
        {
            const double t = r.Next();
            if (t > limit)
                return HUGE_VAL;
            if (ink(r) == wantInk)
                return t;
        }
    };
    CGridRay up(p, n), down(p, C2DPoint(-n.x, -n.y));
    if (ink(up))
    {
        hi = until(up, false, maxHalf);
        lo = -until(down, false, maxHalf);
        return hi != HUGE_VAL && lo != -HUGE_VAL;
    }
    // On paper: the nearer run whose edge is within reach.
    const double tu = until(up, true, reach), td = until(down, true, reach);
    if (tu == HUGE_VAL && td == HUGE_VAL)
        return false;
    if (tu <= td)
    {
        lo = tu;
        hi = until(up, false, tu + 2.0 * maxHalf);
        return hi != HUGE_VAL;
    }
    hi = -td;
    lo = -until(down, false, td + 2.0 * maxHalf);
    return lo != -HUGE_VAL;
}

bool CStrokeCheck::MeasureSamples(const std::vector<CSample>& samples, bool stopOffInk, std::vector<double>& widths,
                                  std::vector<double>& offsets, double& usual) const
{
    // No sample may lie farther than this off the ink.
    constexpr double kOffInk = 0.5;
    widths.assign(samples.size(), -1.0);
    offsets.assign(samples.size(), 0.0);
    usual = -1.0;
    bool onInk = true;
    for (size_t i = 0; i < samples.size() && (onInk || !stopOffInk); ++i)
    {
        const C2DPoint t = samples[i].tangent;
        const double len = abs(t);
        double lo = 0.0, hi = 0.0;
        if (!(len > 0.0))
        {
            // No direction to look across: the sample must at least stand on ink.
            onInk = onInk && IsInkAt(samples[i].p);
            continue;
        }
        const C2DPoint n(-t.y / len, t.x / len);
        if (!Chord(samples[i].p, n, kOffInk, 1.0e4, lo, hi))
        {
            // Beyond maxHalf the sample may still be on ink, in a blot of it.
            onInk = onInk && IsInkAt(samples[i].p);
            continue;
        }
        widths[i] = hi - lo;
        offsets[i] = std::fabs(0.5 * (lo + hi));
    }
    if (!onInk && stopOffInk)
        return false;
    std::vector<double> measured;
    measured.reserve(widths.size());
    for (double w : widths)
        if (w >= 0.0)
            measured.push_back(w);
    if (!measured.empty())
    {
        std::nth_element(measured.begin(), measured.begin() + measured.size() / 2, measured.end());
        usual = measured[measured.size() / 2];
    }
    return onInk;
}

bool CStrokeCheck::SamplesOnMiddle(const std::vector<CSample>& samples, double tolerance, double meanOffset) const
{
    std::vector<double> widths, offsets;
    double usual = -1.0;
    if (!MeasureSamples(samples, true, widths, offsets, usual))
        return false;
    if (usual < 0.0)
        return true;
    // The same bound as the centre-line stage simplifies its polylines to, and on
    // average no farther off than the pixel steps of a drawn middle: an arc that only
    // just fits would put the line farther from the middle than the polyline it
    // replaces.
    const double bound = MiddleBound(tolerance, usual);
    const double regular = RegularChordLimit(usual);
    double sq = 0.0;
    int count = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (widths[i] >= 0.0 && widths[i] <= regular)
        {
            if (offsets[i] > bound)
                return false;
            sq += offsets[i] * offsets[i];
            ++count;
        }
    return count == 0 || std::sqrt(sq / count) <= meanOffset;
}

double CStrokeCheck::PolylineMeanOffset(const C2DPoint* points, int count) const
{
    std::vector<CSample> samples;
    for (int k = 0; k + 1 < count; ++k)
    {
        const C2DPoint d = points[k + 1] - points[k];
        const double length = abs(d);
        if (!(length > 0.0))
            continue;
        if (!(static_cast<double>(samples.size()) + length < kMaxSamples))
            return 0.0;
        const int steps = std::max(1, static_cast<int>(std::ceil(length)));
        for (int i = 0; i < steps; ++i)
            samples.push_back({points[k] + d * (static_cast<double>(i) / steps), d});
    }
    std::vector<double> widths, offsets;
    double usual = -1.0;
    // A sample off the ink has no middle to measure; the others still do.
    MeasureSamples(samples, false, widths, offsets, usual);
    if (usual < 0.0)
        return 0.0;
    const double regular = RegularChordLimit(usual);
    double sq = 0.0;
    int n = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (widths[i] >= 0.0 && widths[i] <= regular)
        {
            sq += offsets[i] * offsets[i];
            ++n;
        }
    return n > 0 ? std::sqrt(sq / n) : 0.0;
}

bool CStrokeCheck::ArcOnStroke(const CVecArc& arc, double tolerance) const
{
    return ArcOnStroke(arc, tolerance, kMeanOffset);
}

bool CStrokeCheck::ArcOnStroke(const CVecArc& arc, double tolerance, double meanOffset) const
{
    const double sweep = arc.GetSweepAngle();
    const double length = sweep * arc.radius;
    if (!std::isfinite(length) || length > kMaxSamples)
        return false;
    const int steps = std::max(1, static_cast<int>(std::ceil(length)));
    std::vector<CSample> samples(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i)
    {
        const double a = arc.start + sweep * i / steps;
        samples[static_cast<size_t>(i)] = {arc.PointAtAngle(a), C2DPoint(-std::sin(a), std::cos(a))};
    }
    return SamplesOnMiddle(samples, tolerance, meanOffset);
}
