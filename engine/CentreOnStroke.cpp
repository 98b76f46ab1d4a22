#include "engine/CentreOnStroke.h"

#include <cmath>
#include <vector>

#include "engine/CContGraf.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecCont.h"

namespace
{
struct InkCells
{
    CStrokeCheck matrix;

    bool Ink(int x, int y) const { return matrix.IsInk(x, y); }

    // The middle of the run of ink through (x, y) along y (alongY) or along x, or NAN
    // when (x, y) is paper or the run is longer than maxRun.
    double RunMiddle(int x, int y, bool alongY, int maxRun) const
    {
        auto at = [&](int k) { return alongY ? Ink(x, k) : Ink(k, y); };
        const int c = alongY ? y : x;
        if (!at(c))
            return NAN;
        int lo = c, hi = c;
        while (hi - lo < maxRun && at(lo - 1))
            --lo;
        while (hi - lo < maxRun && at(hi + 1))
            ++hi;
        if (hi - lo >= maxRun)
            return NAN;
        return 0.5 * (lo + hi);
    }

    // p moved to the middle of the stroke across direction (dx, dy), at most one pixel;
    // false when it stays.
    bool Centre(C2DPoint& p, double dx, double dy, int maxRun) const
    {
        if (dx == 0.0 && dy == 0.0)
            return false;
        const bool alongY = std::fabs(dx) >= std::fabs(dy);
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        const double middle = RunMiddle(x, y, alongY, maxRun);
        if (std::isnan(middle))
            return false;
        double& v = alongY ? p.y : p.x;
        if (std::fabs(middle - v) > 1.0)
            return false;
        v = middle;
        return true;
    }
};

// The direction a rib's contour takes from its end (0 start, 1 end) into the rib.
bool EndDirection(const CVecCont& c, int end, double& dx, double& dy)
{
    const int n = c.GetSize();
    if (n < 2)
        return false;
    const C2DPoint& a = end ? c[n - 1] : c[0];
    const C2DPoint& b = end ? c[n - 2] : c[1];
    dx = b.x - a.x;
    dy = b.y - a.y;
    return true;
}
} // namespace

namespace
{
void CentreInner(const InkCells& ink, CVecCont& c, int maxRun)
{
    const int n = c.GetSize();
    if (n < 3 || c.spline)
        return;
    const std::vector<C2DPoint> before(c.begin(), c.end());
    for (int i = 1; i + 1 < n; ++i)
    {
        const C2DPoint& prev = before[static_cast<size_t>(i - 1)];
        const C2DPoint& next = before[static_cast<size_t>(i + 1)];
        ink.Centre(c[i], next.x - prev.x, next.y - prev.y, maxRun);
    }
}
} // namespace

void CentreGraphOnStroke(const BYTE* cells, int cols, int rows, CContGraf& graph, int maxRun)
{
    if (!cells || cols < 3 || rows < 3)
        return;
    const InkCells ink{CStrokeCheck(cells, rows, cols)};
    // Tops first, from the ribs' points as traced; then the ribs' inner points.
    for (CTopData& top : graph.Tops())
    {
        if (!top.alive || top.ribCount < 1 || top.ribCount > 2)
            continue;
        double dx = 0.0, dy = 0.0;
        bool usable = true;
        for (int k = 0; k < top.ribCount && usable; ++k)
        {
            const CRibData* rib = top.ribs[k];
            double ex = 0.0, ey = 0.0;
            usable = rib && rib->contour && !rib->contour->spline && EndDirection(*rib->contour, top.ends[k], ex, ey);
            // Two ribs through the top: one leaves it, the other arrives.
            if (k == 1)
            {
                ex = -ex;
                ey = -ey;
            }
            dx += ex;
            dy += ey;
        }
        C2DPoint p(top.x, top.y);
        if (!usable || !ink.Centre(p, dx, dy, maxRun))
            continue;
        for (int k = 0; k < top.ribCount; ++k)
        {
            CVecCont& c = *top.ribs[k]->contour;
            const int n = c.GetSize();
            // Only an end that stands on the top moves with it.
            C2DPoint& end = top.ends[k] ? c[n - 1] : c[0];
            if (end == C2DPoint(top.x, top.y))
                end = p;
        }
        top.x = p.x;
        top.y = p.y;
    }
    for (CRibData& rib : graph.Ribs())
        if (rib.contour)
            CentreInner(ink, *rib.contour, maxRun);
}
