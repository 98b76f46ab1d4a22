#include "engine/SimplifyOutline.h"

#include <cmath>
#include <utility>

#include "engine/CChainCont.h"
#include "geometry/C2DBox.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"
#include "geometry/FitLineTotalLeastSquares.h"

namespace
{
// Distance from p to the segment a-b, computed exactly as C2DBox::DistanceTo does but
// with the segment's unit direction worked out once per span.
struct SpanDistance
{
    C2DPoint a, b, u;
    double minX, maxX, minY, maxY;

    SpanDistance(const C2DPoint& pa, const C2DPoint& pb) : a(pa), b(pb)
    {
        u = C2DBox(pa, pb).UnitDirection();
        minX = std::min(a.x, b.x);
        maxX = std::max(a.x, b.x);
        minY = std::min(a.y, b.y);
        maxY = std::max(a.y, b.y);
    }

    double operator()(const C2DPoint& p) const
    {
        const double t = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
        const C2DPoint f(a.x + u.x * t, a.y + u.y * t);
        if (minX <= f.x && f.x <= maxX && minY <= f.y && f.y <= maxY)
            return abs(p - f);
        return std::min(abs(p - a), abs(p - b));
    }
};

// Moves v toward target by at most s along the larger component.
C2DPoint StepToward(const C2DPoint& v, const C2DPoint& target, double s)
{
    const double dx = target.x - v.x, dy = target.y - v.y;
    if (std::fabs(dx) <= s && std::fabs(dy) <= s)
        return target;
    const double sx = dx >= 0.0 ? 1.0 : -1.0;
    const double sy = dy >= 0.0 ? 1.0 : -1.0;
    if (std::fabs(dx) > std::fabs(dy))
        return C2DPoint(v.x + sx * s, v.y + sy * s * std::fabs(dy / dx));
    return C2DPoint(v.x + sx * s * std::fabs(dx / dy), v.y + sy * s);
}
} // namespace

void MarkSplitPoints(int first, int last, const C2DPointArr& input, double tolerance, std::vector<bool>& marks)
{
    // An explicit stack instead of recursion: outlines of millions of points must not
    // run the thread's stack dry. The marks do not depend on the order spans are taken.
    std::vector<std::pair<int, int>> spans;
    spans.emplace_back(first, last);
    const C2DPoint* pts = input.data();
    while (!spans.empty())
    {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b <= a + 1)
            continue;
        const SpanDistance dist(pts[a], pts[b]);
        double best = -1.0;
        int d = -1;
        for (int i = a + 1; i < b; ++i)
        {
            const double v = dist(pts[i]);
            if (v > best)
            {
                best = v;
                d = i;
            }
        }
        if (!(best > tolerance))
            continue;
        marks[static_cast<size_t>(d)] = true;
        if (b - d > 1)
            spans.emplace_back(d, b);
        if (d - a > 1)
            spans.emplace_back(a, d);
    }
}

void RefineCorners(const C2DPointArr& input, const std::vector<bool>& marks, double stepLimit, CVecCont& output,
                   std::vector<int>* kept)
{
    std::vector<int> idx;
    IndicesOfSetBits(marks, idx);
    const int k = static_cast<int>(idx.size());
    if (k >= 2)
    {
        std::vector<C2DBox> lines(static_cast<size_t>(k - 1));
        for (int i = 1; i < k; ++i)
        {
            double sumSq = 0.0;
            FitLineToRange(input, idx[static_cast<size_t>(i - 1)], idx[static_cast<size_t>(i)],
                           lines[static_cast<size_t>(i - 1)], sumSq);
        }
        C2DPoint* out = output.data();
        // Intersections come from the fitted lines alone, so moving one vertex never
        // changes where the next one goes.
        auto refine = [&](int vertex, const C2DBox& before, const C2DBox& after) {
            int parallel = 0;
            const C2DPoint x = before.IntersectLines(after, parallel);
            if (!parallel)
                out[vertex] = StepToward(out[vertex], x, stepLimit);
        };
        for (int i = 1; i <= k - 2; ++i)
            refine(i, lines[static_cast<size_t>(i - 1)], lines[static_cast<size_t>(i)]);
        if (out[0] == out[k - 1])
        {
            refine(0, lines[0], lines[static_cast<size_t>(k - 2)]);
            out[k - 1] = out[0];
        }
    }
    if (kept)
        *kept = std::move(idx);
}

namespace
{
// Twice the signed area of a polygon (positive counter-clockwise in x-right, y-up axes).
double TwiceSignedArea(const C2DPoint* p, int n)
{
    double s = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        s += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return s;
}

// True when the chord from a to b keeps, for every unit edge between them, the centre
// of the pixel on the edge's inner side strictly inside and the centre of the pixel on
// its outer side strictly outside; `inside` is +1 when the inside lies left of the path.
bool ChordKeepsPixels(const C2DPoint* p, int a, int b, double inside)
{
    const C2DPoint A = p[a];
    const double tx = p[b].x - A.x, ty = p[b].y - A.y;
    const double margin = 1e-9 * (std::fabs(tx) + std::fabs(ty));
    for (int k = a; k < b; ++k)
    {
        const double dx = p[k + 1].x - p[k].x, dy = p[k + 1].y - p[k].y;
        const double mx = 0.5 * (p[k].x + p[k + 1].x) - A.x, my = 0.5 * (p[k].y + p[k + 1].y) - A.y;
        // Half the step, turned toward the inside: from the edge's middle to a centre.
        const double nx = -0.5 * inside * dy, ny = 0.5 * inside * dx;
        const double mid = tx * my - ty * mx;
        const double half = tx * ny - ty * nx;
        if (!(inside * (mid + half) > margin) || !(inside * (mid - half) < -margin))
            return false;
    }
    return true;
}
} // namespace

void MarkSplitPointsKeepingPixels(const C2DPointArr& input, double tolerance, std::vector<bool>& marks)
{
    const int n = input.GetSize();
    if (n < 3)
        return;
    const C2DPoint* pts = input.data();
    const double inside = TwiceSignedArea(pts, n) >= 0.0 ? 1.0 : -1.0;
    std::vector<std::pair<int, int>> spans;
    spans.emplace_back(0, n - 1);
    while (!spans.empty())
    {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b <= a + 1)
            continue;
        const SpanDistance dist(pts[a], pts[b]);
        double best = -1.0;
        int d = -1;
        for (int i = a + 1; i < b; ++i)
        {
            const double v = dist(pts[i]);
            if (v > best)
            {
                best = v;
                d = i;
            }
        }
        if (!(best > tolerance) && ChordKeepsPixels(pts, a, b, inside))
            continue;
        marks[static_cast<size_t>(d)] = true;
        if (b - d > 1)
            spans.emplace_back(d, b);
        if (d - a > 1)
            spans.emplace_back(a, d);
    }
}

void SimplifyPixelOutline(const C2DPointArr& staircase, double tolerance, CVecCont& output)
{
    const int n = staircase.GetSize();
    std::vector<bool> marks(static_cast<size_t>(n), false);
    output.clear();
    if (n > 0)
    {
        marks[0] = true;
        marks[static_cast<size_t>(n - 1)] = true;
        MarkSplitPointsKeepingPixels(staircase, tolerance, marks);
        for (int i = 0; i < n; ++i)
            if (marks[static_cast<size_t>(i)])
                output.push_back(staircase[static_cast<size_t>(i)]);
    }
    RefineCorners(staircase, marks, 0.5, output, nullptr);
}

void SimplifyOutline(const C2DPointArr& input, double tolerance, CVecCont& output, std::vector<int>* kept)
{
    const int n = input.GetSize();
    std::vector<bool> marks(static_cast<size_t>(n), false);
    output.clear();
    if (n > 0)
    {
        marks[0] = true;
        marks[static_cast<size_t>(n - 1)] = true;
        MarkSplitPoints(0, n - 1, input, tolerance, marks);
        for (int i = 0; i < n; ++i)
            if (marks[static_cast<size_t>(i)])
                output.push_back(input[static_cast<size_t>(i)]);
    }
    RefineCorners(input, marks, 0.5, output, kept);
}
