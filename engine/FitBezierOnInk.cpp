#include "engine/FitBezierOnInk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/FitBezier.h"
#include "engine/KeepOnInk.h"
#include "geometry/CubicArmsLeastSquares.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"

namespace
{
// How close the chords that stand in for a curve keep to it.
constexpr double kFlat = 1.0 / 64.0;
// Most chords a curve is cut into; a curve that bends more is judged against fewer,
// looser ones (and fits less easily).
constexpr int kMaxChords = 512;

bool InRange(int i, int count) { return i >= 0 && i < count; }

bool KeepsToInk(const CBezierSegment& s, const CStrokeCheck& ink)
{
    const C2DPoint q[4] = {s.p0, s.c1, s.c2, s.p3};
    return CubicKeepsToInk(q, ink);
}

// The controls on the chord's thirds: the segment drawn as a straight line.
void MakeStraight(CBezierSegment& s)
{
    const C2DPoint third = (s.p3 - s.p0) / 3.0;
    s.c1 = s.p0 + third;
    s.c2 = s.p3 - third;
}

// Some chord of the chain lies within sqrt(reachSq) of p; the search starts at the
// chord at the given share of the chain (where p's place along the span points) and
// widens both ways.
bool NearChain(const std::vector<C2DPoint>& chain, const C2DPoint& p, double share, double reachSq)
{
    const int n = static_cast<int>(chain.size()) - 1;
    const int hint = std::clamp(static_cast<int>(share * n), 0, n - 1);
    for (int d = 0; d < n; ++d)
    {
        const int up = hint + d, down = hint - d;
        if (up >= n && down < 0)
            break;
        if (up < n && SegmentDistanceSq(p, chain[static_cast<size_t>(up)], chain[static_cast<size_t>(up) + 1]) < reachSq)
            return true;
        if (d > 0 && down >= 0 &&
            SegmentDistanceSq(p, chain[static_cast<size_t>(down)], chain[static_cast<size_t>(down) + 1]) < reachSq)
            return true;
    }
    return false;
}
} // namespace

bool SpanNearCurve(const C2DPoint* pts, int count, int a, int b, const CBezierSegment& segment, double tolerance)
{
    if (b - a < 2 || !InRange(a, count) || !InRange(b, count))
        return 0.0 < tolerance;
    const C2DPoint q[4] = {segment.p0, segment.c1, segment.c2, segment.p3};
    // The curve's second derivative never exceeds six times the larger second
    // difference of its controls, and a chord over a parameter stretch of 1/n keeps
    // within an eighth of that over n squared of the curve.
    const double bend = 6.0 * std::max(abs(q[0] - q[1] * 2.0 + q[2]), abs(q[1] - q[2] * 2.0 + q[3]));
    if (!(bend < 1e12))
        return false;
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / (8.0 * kFlat)))), 1, kMaxChords);
    const double reach = tolerance - bend / (8.0 * n * n);
    if (!(reach > 0.0))
        return false;
    thread_local std::vector<C2DPoint> chain;
    chain.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        chain[static_cast<size_t>(i)] = BezierPointAt(q, static_cast<double>(i) / n);
    const double reachSq = reach * reach;
    const double span = b - a;
    // A curve that misses its points misses a stretch of them: the edges are visited
    // coarse to fine (every 8th, then the 4th, 2nd and the rest), so a failing span,
    // the common case, is found out after a few samples wherever its stretch lies.
    for (int stride = 8; stride >= 1; stride /= 2)
        for (int i = a; i < b; i += stride)
        {
            if (stride < 8 && (i - a) % (2 * stride) == 0)
                continue;
            if (i > a && !NearChain(chain, pts[i], (i - a) / span, reachSq))
                return false;
            if (!NearChain(chain, MidPoint(pts[i], pts[i + 1]), (i - a + 0.5) / span, reachSq))
                return false;
        }
    return true;
}

bool FitArmsToSpan(const C2DPoint* pts, int count, int a, int b, const C2DPoint& t0, const C2DPoint& t1,
                   CBezierSegment& segment)
{
    if (!InRange(a, count) || !InRange(b, count) || b - a < 2)
        return false;
    double total = 0.0;
    for (int i = a + 1; i <= b; ++i)
        total += abs(pts[i] - pts[i - 1]);
    if (!(total > 0.0))
        return false;
    const C2DPoint p0 = pts[a], p3 = pts[b];
    // The points at their share of the way along the span; an open end has no tangent
    // (a zero t0 or t1), and only the other arm moves.
    CCubicArmsLeastSquares fit(p0, p3, t0, -t1);
    double run = 0.0;
    for (int i = a + 1; i < b; ++i)
    {
        run += abs(pts[i] - pts[i - 1]);
        fit.Add(pts[i], run / total);
    }
    double arm0 = 0.0, arm1 = 0.0;
    if (!fit.Solve(arm0, arm1))
        return false;
    const double chord = abs(p3 - p0);
    if (!(arm0 >= 0.0 && arm1 >= 0.0 && arm0 <= chord && arm1 <= chord))
        return false;
    segment.p0 = p0;
    segment.p3 = p3;
    segment.c1 = p0 + t0 * arm0;
    segment.c2 = p3 - t1 * arm1;
    return true;
}

bool TrySpanOnInk(const C2DPoint* pts, int count, int a, int b, double armFactor, double tolerance,
                  CBezierSegment& segment, const CStrokeCheck& ink)
{
    FitBezierSegment(pts, count, a, b, segment, armFactor);
    if (b - a < 2)
    {
        if (!KeepsToInk(segment, ink))
            MakeStraight(segment);
        return true;
    }
    if (SpanNearCurve(pts, count, a, b, segment, tolerance) && KeepsToInk(segment, ink))
        return true;
    const C2DPoint t0 = EstimateTangent(pts, count, a), t1 = EstimateTangent(pts, count, b);
    return FitArmsToSpan(pts, count, a, b, t0, t1, segment) && SpanNearCurve(pts, count, a, b, segment, tolerance) &&
           KeepsToInk(segment, ink);
}
