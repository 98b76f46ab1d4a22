#include "engine/CentreOnStroke.h"

#include <cmath>
#include <vector>

#include "geometry/CVecCont.h"

namespace
{
struct InkCells
{
    const BYTE* cells;
    int cols, rows;

    bool Ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x > cols - 3 || y > rows - 3)
            return false;
        return (cells[(static_cast<long long>(y) + 1) * cols + x + 1] & 3) != 0;
    }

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
};
} // namespace

void CentreOnStroke(const BYTE* cells, int cols, int rows, std::list<CVecCont>& contours, int maxRun)
{
    if (!cells || cols < 3 || rows < 3)
        return;
    const InkCells ink{cells, cols, rows};
    std::vector<C2DPoint> before;
    for (CVecCont& c : contours)
    {
        const int n = c.GetSize();
        if (n < 3 || c.spline)
            continue;
        before.assign(c.begin(), c.end());
        for (int i = 1; i + 1 < n; ++i)
        {
            const C2DPoint& p = before[static_cast<size_t>(i)];
            const double dx = before[static_cast<size_t>(i + 1)].x - before[static_cast<size_t>(i - 1)].x;
            const double dy = before[static_cast<size_t>(i + 1)].y - before[static_cast<size_t>(i - 1)].y;
            // Cut across the line: along y where the line runs mostly along x.
            const bool alongY = std::fabs(dx) >= std::fabs(dy);
            const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
            const double middle = ink.RunMiddle(x, y, alongY, maxRun);
            if (std::isnan(middle))
                continue;
            C2DPoint& q = c[i];
            double& v = alongY ? q.y : q.x;
            if (std::fabs(middle - v) <= 1.0)
                v = middle;
        }
    }
}
