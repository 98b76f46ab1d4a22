#pragma once
// The loops a centre line makes where it crosses itself, found by brute force for the tests
// of the route (every pair of drawn segments, every pixel of a loop's box): a loop that holds
// no paper pixel's centre, inside it or within 1e-3 of its edge, is one the ink does not make.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/C2DPoint.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"

namespace testloops
{

// The line as drawn: its points, or `chords` chords a span for a spline.
inline std::vector<C2DPoint> Drawn(const CVecCont& c, int chords = 32)
{
    const int n = c.Size();
    if (!c.IsSpline() || n < 2 || c.Ctrl().size() != static_cast<size_t>(2 * (n - 1)))
        return std::vector<C2DPoint>(c.begin(), c.end());
    std::vector<C2DPoint> out(1, c[0]);
    for (int k = 0; k + 1 < n; ++k)
    {
        const C2DPoint q[4] = {c[k], c.Ctrl()[2 * k], c.Ctrl()[2 * k + 1], c[k + 1]};
        for (int i = 1; i <= chords; ++i)
            out.push_back(i == chords ? q[3] : BernsteinPointAt(q, static_cast<double>(i) / chords));
    }
    return out;
}

inline double Length(const CVecCont& c)
{
    const std::vector<C2DPoint> d = Drawn(c);
    double sum = 0.0;
    for (size_t k = 0; k + 1 < d.size(); ++k)
        sum += abs(d[k + 1] - d[k]);
    return sum;
}

// Ink of rows of '#' (ink) and anything else (paper); beyond them lies paper.
inline bool IsPaper(const std::vector<std::string>& rows, long x, long y)
{
    if (y < 0 || y >= static_cast<long>(rows.size()) || x < 0 || x >= static_cast<long>(rows[0].size()))
        return true;
    return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] != '#';
}

// Even-odd: p inside the polygon closed from its last point back to its first.
inline bool Inside(const std::vector<C2DPoint>& poly, const C2DPoint& p)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const C2DPoint& a = poly[j];
        const C2DPoint& b = poly[i];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

inline bool HoldsPaper(const std::vector<C2DPoint>& loop, const std::vector<std::string>& rows)
{
    double x0 = loop[0].x, x1 = x0, y0 = loop[0].y, y1 = y0;
    for (const C2DPoint& p : loop)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    for (long y = static_cast<long>(std::floor(y0)) - 1; y <= static_cast<long>(std::ceil(y1)) + 1; ++y)
        for (long x = static_cast<long>(std::floor(x0)) - 1; x <= static_cast<long>(std::ceil(x1)) + 1; ++x)
        {
            if (!IsPaper(rows, x, y))
                continue;
            const C2DPoint p(static_cast<double>(x), static_cast<double>(y));
            if (Inside(loop, p))
                return true;
            for (size_t i = 0; i < loop.size(); ++i)
                if (SegmentDistance(p, loop[i], loop[(i + 1) % loop.size()]) <= 1e-3)
                    return true;
        }
    return false;
}

// The loops of the line (drawn in `chords` a span) that hold no paper: for every two drawn segments that are not
// neighbours (nor the first and last of a closed line) and cross at a point inside both,
// the polygon from the crossing along the line back to it.
inline std::vector<std::vector<C2DPoint>> LoopsOverInk(const CVecCont& c, const std::vector<std::string>& rows,
                                                        int chords = 32)
{
    const std::vector<C2DPoint> line = Drawn(c, chords);
    const size_t n = line.size();
    const bool closed = n > 3 && line.front() == line.back();
    const auto side = [](const C2DPoint& o, const C2DPoint& a, const C2DPoint& b) { return (a - o).Cross(b - o); };
    std::vector<std::vector<C2DPoint>> loops;
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 2; j + 1 < n; ++j)
        {
            if (closed && i == 0 && j + 2 == n)
                continue;
            const C2DPoint &a = line[i], &b = line[i + 1], &p = line[j], &q = line[j + 1];
            const double s1 = side(a, b, p), s2 = side(a, b, q), s3 = side(p, q, a), s4 = side(p, q, b);
            if (!((s1 > 0) != (s2 > 0) && s1 != 0 && s2 != 0 && (s3 > 0) != (s4 > 0) && s3 != 0 && s4 != 0))
                continue;
            std::vector<C2DPoint> loop(1, a + (b - a) * (s3 / (s3 - s4)));
            loop.insert(loop.end(), line.begin() + static_cast<long>(i + 1), line.begin() + static_cast<long>(j + 1));
            if (!HoldsPaper(loop, rows))
                loops.push_back(loop);
        }
    return loops;
}

} // namespace testloops
