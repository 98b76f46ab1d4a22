#include "engine/SimplifyOutline.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/CChainCont.h"
#include "geometry/C2DBox.h"
#include "geometry/C2DPointArr.h"
#include "geometry/C2DPolyline.h"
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
        std::vector<double> xs, ys;
        for (int i = 1; i < k; ++i)
        {
            // An outline has a span per kept vertex: the fit's buffers serve them all.
            double sumSq = 0.0;
            FitLineToRange(input, idx[static_cast<size_t>(i - 1)], idx[static_cast<size_t>(i)],
                           lines[static_cast<size_t>(i - 1)], sumSq, xs, ys);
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

double TwiceSignedArea(const C2DPoint* p, int n)
{
    double s = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        s += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return s;
}

namespace
{
// The outline given with the middle of every unit edge between its corners: points 2k
// are the corners, point 2k + 1 the middle of edge k. A chord may then run from the
// middle of one edge to the middle of another, as the edge of a stroke drawn at 45
// degrees does, where a chord between corners would run through pixel centres.
void WithEdgeMiddles(const C2DPointArr& staircase, C2DPolyline& doubled)
{
    const int n = staircase.GetSize();
    std::vector<C2DPoint>& v = doubled.Vector();
    v.clear();
    if (n == 0)
        return;
    v.reserve(2 * static_cast<size_t>(n) - 1);
    for (int k = 0; k + 1 < n; ++k)
    {
        v.push_back(staircase[k]);
        v.emplace_back(0.5 * (staircase[k].x + staircase[k + 1].x), 0.5 * (staircase[k].y + staircase[k + 1].y));
    }
    v.push_back(staircase[n - 1]);
}

// True when the chord from A to B, standing for the points a to b of an outline with
// its edge middles, keeps, for every unit edge whose middle lies between them, the
// centre of the pixel on the edge's inner side strictly inside and the centre of the
// pixel on its outer side strictly outside, at least kThinMargin away for the pixels
// that `thin` marks (bit 0 the inner one, bit 1 the outer one of edge k); `inside` is
// +1 when the inside lies left of the path.
bool ChordKeepsPixels(const C2DPoint* p, int a, int b, const C2DPoint& A, const C2DPoint& B, double inside,
                      const unsigned char* thin)
{
    const double tx = B.x - A.x, ty = B.y - A.y;
    const double length = std::sqrt(tx * tx + ty * ty);
    const double strict = 1e-9 * length, wide = kThinMargin * length;
    for (int j = a | 1; j <= b; j += 2)
    {
        // Edge j / 2 runs from corner j - 1 to corner j + 1 through its middle j.
        const double dx = p[j + 1].x - p[j - 1].x, dy = p[j + 1].y - p[j - 1].y;
        const double mx = p[j].x - A.x, my = p[j].y - A.y;
        // Half the step, turned toward the inside: from the edge's middle to a centre.
        const double nx = -0.5 * inside * dy, ny = 0.5 * inside * dx;
        const double mid = tx * my - ty * mx;
        const double half = tx * ny - ty * nx;
        const unsigned char t = thin ? thin[j >> 1] : 0;
        if (!(inside * (mid + half) > ((t & 1) ? wide : strict)))
            return false;
        if (!(inside * (mid - half) < -((t & 2) ? wide : strict)))
            return false;
    }
    return true;
}
} // namespace

namespace
{
// Squared distance from points to the segment a-b: perpendicular where the foot falls
// on the segment, else to the nearer end (the distance of SpanDistance, squared, so
// that a long outline is scanned without a square root per point).
struct SquaredSpanDistance
{
    double ax, ay, ux = 0.0, uy = 0.0, length = 0.0, bx, by;

    SquaredSpanDistance(const C2DPoint& a, const C2DPoint& b) : ax(a.x), ay(a.y), bx(b.x), by(b.y)
    {
        length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        if (length > 0.0)
        {
            ux = (b.x - a.x) / length;
            uy = (b.y - a.y) / length;
        }
    }

    // Both answers are worked out and one is picked: a scan over a long outline goes
    // through without a branch that depends on the point.
    double operator()(const C2DPoint& p) const
    {
        const double px = p.x - ax, py = p.y - ay;
        const double t = px * ux + py * uy;
        const double c = px * uy - py * ux;
        const double qx = p.x - bx, qy = p.y - by;
        const double ends = std::min(px * px + py * py, qx * qx + qy * qy);
        return t >= 0.0 && t <= length ? c * c : ends;
    }
};
} // namespace

void MarkSplitPointsKeepingPixels(const C2DPointArr& input, double tolerance, std::vector<bool>& marks,
                                  const std::vector<unsigned char>* thin)
{
    const int n = input.GetSize();
    if (n < 3 || (n & 1) == 0)
        return;
    const C2DPoint* pts = input.data();
    const unsigned char* t = thin && static_cast<int>(thin->size()) >= n / 2 ? thin->data() : nullptr;
    const double inside = TwiceSignedArea(pts, n) >= 0.0 ? 1.0 : -1.0;
    const double tolerance2 = tolerance > 0.0 ? tolerance * tolerance : 0.0;
    std::vector<std::pair<int, int>> spans;
    spans.emplace_back(0, n - 1);
    while (!spans.empty())
    {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b <= a + 1)
            continue;
        const SquaredSpanDistance dist(pts[a], pts[b]);
        double best = -1.0;
        int d = -1;
        // The corners (even points) are the farthest from any chord: an edge's middle lies
        // between two of them. Only a span with no corner inside looks at its middle.
        for (int i = (a + 2) & ~1; i < b; i += 2)
        {
            const double v = dist(pts[i]);
            const bool farther = v > best;
            d = farther ? i : d;
            best = farther ? v : best;
        }
        if (d < 0)
        {
            d = a + 1;
            best = dist(pts[d]);
        }
        if (!(best > tolerance2))
        {
            if (ChordKeepsPixels(pts, a, b, pts[a], pts[b], inside, t))
                continue;
            // Within the tolerance but across a pixel: split at the farthest edge middle,
            // so that the new chords can run between middles, along the stair, rather
            // than between corners, through the pixels' centres.
            double bestMiddle = -1.0;
            for (int i = (a + 1) | 1; i < b; i += 2)
            {
                const double v = dist(pts[i]);
                if (v > bestMiddle)
                {
                    bestMiddle = v;
                    d = i;
                }
            }
        }
        marks[static_cast<size_t>(d)] = true;
        if (b - d > 1)
            spans.emplace_back(d, b);
        if (d - a > 1)
            spans.emplace_back(a, d);
    }
}

void SimplifyPixelOutline(const C2DPointArr& staircase, double tolerance, CVecCont& output,
                          const std::vector<unsigned char>* thin)
{
    C2DPolyline doubled;
    WithEdgeMiddles(staircase, doubled);
    const int n = doubled.GetSize();
    std::vector<bool> marks(static_cast<size_t>(n), false);
    output.clear();
    if (n > 0)
    {
        marks[0] = true;
        marks[static_cast<size_t>(n - 1)] = true;
        MarkSplitPointsKeepingPixels(doubled, tolerance, marks, thin);
        for (int i = 0; i < n; ++i)
            if (marks[static_cast<size_t>(i)])
                output.push_back(doubled[static_cast<size_t>(i)]);
    }
    std::vector<int> kept;
    RefineCorners(doubled, marks, 0.5, output, &kept);
    KeepPixelsAfterRefinement(doubled, kept, output, thin);
}

void KeepPixelsAfterRefinement(const C2DPointArr& doubled, const std::vector<int>& kept, CVecCont& output,
                               const std::vector<unsigned char>* thin)
{
    const int k = output.GetSize();
    const int n = doubled.GetSize();
    if (k < 2 || static_cast<int>(kept.size()) != k || (n & 1) == 0)
        return;
    const C2DPoint* pts = doubled.data();
    const unsigned char* t = thin && static_cast<int>(thin->size()) >= n / 2 ? thin->data() : nullptr;
    const double inside = TwiceSignedArea(pts, n) >= 0.0 ? 1.0 : -1.0;
    const bool closed = output[0] == output[static_cast<size_t>(k - 1)] && pts[kept[0]] == pts[kept[k - 1]];
    auto original = [&](int i) { return pts[kept[static_cast<size_t>(i)]]; };
    auto restore = [&](int i) {
        output[static_cast<size_t>(i)] = original(i);
        if (closed && (i == 0 || i == k - 1))
        {
            output[0] = original(0);
            output[static_cast<size_t>(k - 1)] = original(k - 1);
        }
    };
    // A corner moved toward where the fitted lines meet may cut a thin feature's pixel or
    // take in one beside it; such corners go back where they were. Every pass puts at
    // least one corner back, and the unmoved outline keeps every pixel.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int i = 0; i + 1 < k; ++i)
        {
            const C2DPoint A = output[static_cast<size_t>(i)], B = output[static_cast<size_t>(i + 1)];
            if (A == original(i) && B == original(i + 1))
                continue;
            if (ChordKeepsPixels(pts, kept[static_cast<size_t>(i)], kept[static_cast<size_t>(i + 1)], A, B, inside, t))
                continue;
            restore(i);
            restore(i + 1);
            changed = true;
        }
    }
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
