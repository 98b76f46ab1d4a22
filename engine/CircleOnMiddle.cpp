#include "engine/CircleOnMiddle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/StrokeCheck.h"
#include "geometry/CVecArc.h"

namespace
{
// Passes of measuring and fitting: the first moves the circle by a fraction of a pixel,
// the later ones measure again along where it settled.
constexpr int kPasses = 3;
// Circles longer than this many pixels are no line of a drawing.
constexpr double kMaxCircumference = 1.0e6;
// Share of the radii that must cross a run of the usual width.
constexpr double kMinRegularShare = 0.5;

struct CMiddle
{
    C2DPoint p;
    double width;
};

// The angles the middles are measured over: all round a full circle, along the sweep
// of an arc.
double SweepOf(const CVecArc& c) { return c.full ? 2.0 * M_PI : c.GetSweepAngle(); }

// Middles of the runs along the radii, a pixel apart round the circle or along the arc.
// An arc's samples keep half a step from its ends: the stroke may end there in a cap
// that says nothing of the middle.
void MeasureMiddles(const CVecArc& c, const CStrokeCheck& ink, std::vector<CMiddle>& out)
{
    out.clear();
    const double sweep = SweepOf(c);
    const double first = c.full ? 0.0 : c.start;
    const double offset = c.full ? 0.0 : 0.5;
    const int n = std::max(8, static_cast<int>(std::ceil(sweep * c.radius)));
    for (int i = 0; i < n; ++i)
    {
        const double a = first + sweep * (i + offset) / n;
        const C2DPoint d(std::cos(a), std::sin(a));
        const C2DPoint p = c.Centre() + d * c.radius;
        double lo = 0.0, hi = 0.0;
        if (ink.Chord(p, d, 0.5, c.radius, lo, hi))
            out.push_back({p + d * (0.5 * (lo + hi)), hi - lo});
    }
}

// Algebraic least-squares circle through the points (x^2 + y^2 + D x + E y + F = 0),
// which round a whole circle of evenly spread points is as good as the geometric one.
bool FitThrough(const std::vector<C2DPoint>& pts, C2DPoint& centre, double& radius)
{
    if (pts.size() < 3)
        return false;
    C2DPoint mean(0.0, 0.0);
    for (const C2DPoint& p : pts)
        mean += p;
    mean /= static_cast<double>(pts.size());
    // Centred coordinates keep the sums well conditioned far from the origin.
    double suu = 0.0, suv = 0.0, svv = 0.0, suuu = 0.0, svvv = 0.0, suvv = 0.0, svuu = 0.0;
    for (const C2DPoint& q : pts)
    {
        const double u = q.x - mean.x, v = q.y - mean.y;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    if (!(std::fabs(det) > 1e-9))
        return false;
    const double bu = 0.5 * (suuu + suvv), bv = 0.5 * (svvv + svuu);
    const double uc = (bu * svv - bv * suv) / det, vc = (bv * suu - bu * suv) / det;
    const double n = static_cast<double>(pts.size());
    radius = std::sqrt(uc * uc + vc * vc + (suu + svv) / n);
    centre = C2DPoint(mean.x + uc, mean.y + vc);
    return std::isfinite(radius) && std::isfinite(centre.x) && std::isfinite(centre.y);
}
} // namespace

bool FitCircleToMiddle(CVecArc& circle, const CStrokeCheck& ink, double reach)
{
    if (!(circle.radius > 0.0) || !(2.0 * M_PI * circle.radius < kMaxCircumference) || !(SweepOf(circle) > 0.0))
        return false;
    CVecArc c = circle;
    std::vector<CMiddle> middles;
    std::vector<C2DPoint> regular;
    std::vector<double> widths;
    for (int pass = 0; pass < kPasses; ++pass)
    {
        MeasureMiddles(c, ink, middles);
        widths.clear();
        for (const CMiddle& m : middles)
            widths.push_back(m.width);
        if (widths.empty())
            return false;
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        const double limit = CStrokeCheck::RegularChordLimit(widths[widths.size() / 2]);
        regular.clear();
        for (const CMiddle& m : middles)
            if (m.width <= limit)
                regular.push_back(m.p);
        const double asked = SweepOf(c) * c.radius;
        if (static_cast<double>(regular.size()) < kMinRegularShare * asked)
            return false;
        C2DPoint centre;
        double radius = 0.0;
        if (!FitThrough(regular, centre, radius))
            return false;
        if (!(abs(centre - circle.Centre()) <= reach && std::fabs(radius - circle.radius) <= reach))
            return false;
        c.cx = centre.x;
        c.cy = centre.y;
        c.radius = radius;
    }
    circle.cx = c.cx;
    circle.cy = c.cy;
    circle.radius = c.radius;
    return true;
}
