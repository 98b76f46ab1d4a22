#include "engine/FullStops.h"

#include <algorithm>
#include <cmath>

#include "engine/StrokeCheck.h"
#include "geometry/CVecCont.h"

namespace
{
// Ink runs longer than this either way are blots, not dots.
constexpr double kMaxHalf = 200.0;
} // namespace

bool CentreFullStop(C2DPoint& at, const CStrokeCheck& ink, double minExtent)
{
    const double s = std::sqrt(0.5);
    const C2DPoint ways[4] = {{1.0, 0.0}, {0.0, 1.0}, {s, s}, {s, -s}};
    double runs[4], middle[2] = {0.0, 0.0};
    for (int k = 0; k < 4; ++k)
    {
        double lo = 0.0, hi = 0.0;
        if (!ink.Chord(at, ways[k], 0.0, kMaxHalf, lo, hi))
            return false;
        runs[k] = hi - lo;
        if (k < 2)
            middle[k] = 0.5 * (lo + hi);
    }
    const double shortest = *std::min_element(runs, runs + 4), longest = *std::max_element(runs, runs + 4);
    if (longest > 1.5 * shortest + 2.0 || std::max(runs[0], runs[1]) < minExtent)
        return false;
    const C2DPoint p(at.x + middle[0], at.y + middle[1]);
    if (!ink.IsInkAt(p))
        return false;
    at = p;
    return true;
}

void KeepFullStops(std::vector<C2DPoint>& dots, const CStrokeCheck* ink, double minExtent)
{
    if (!ink)
    {
        dots.clear();
        return;
    }
    size_t kept = 0;
    for (C2DPoint p : dots)
        if (CentreFullStop(p, *ink, minExtent))
            dots[kept++] = p;
    dots.resize(kept);
}

void AppendFullStops(const std::vector<C2DPoint>& dots, std::list<CVecCont>& contours)
{
    for (const C2DPoint& p : dots)
    {
        CVecCont dot;
        dot.push_back(p);
        dot.push_back(p);
        dot.UpdateBox();
        contours.push_back(std::move(dot));
    }
}
