#include "engine/FitBezier.h"

#include <algorithm>
#include <cmath>

#include "engine/FitBezierOnInk.h"
#include "geometry/C2DBox.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"

namespace
{
// The fit's arm length, in percent of half the chord.
constexpr double kShapePercent = 70.0;
// Precision of the nearest-point search that measures a span's deviation.
constexpr double kNearestTolerance = 0.1;
// Limits of the chord that estimates a tangent: length, distance from the point and
// number of growth steps.
constexpr double kTangentMaxChord = 10.0;
constexpr double kTangentMaxOffset = 1.5;
constexpr int kTangentMaxSteps = 10;
// An edge is never cut into more pieces than this; it keeps a corrupt coordinate
// from asking for an unbounded number of points.
constexpr double kMaxPiecesPerEdge = 1.0e6;

bool InRange(int i, int count) { return i >= 0 && i < count; }

// Depth at which the nearest-point search stops splitting (as BezierNearestPoint does).
constexpr int kNearestMaxDepth = 48;

// Squared distance from q to the box of a piece's control points. The curve and every
// halving point of it lie in that box (a rounded midpoint never leaves the interval of
// its two values), so no piece end found below the piece is nearer.
double BoxDistanceSq(const C2DPoint* piece, const C2DPoint& q)
{
    double lx = piece[0].x, hx = lx, ly = piece[0].y, hy = ly;
    for (int i = 1; i < 4; ++i)
    {
        lx = std::min(lx, piece[i].x);
        hx = std::max(hx, piece[i].x);
        ly = std::min(ly, piece[i].y);
        hy = std::max(hy, piece[i].y);
    }
    const double dx = std::max(0.0, std::max(lx - q.x, q.x - hx));
    const double dy = std::max(0.0, std::max(ly - q.y, q.y - hy));
    return dx * dx + dy * dy;
}

// Whether BezierNearestPoint would report for q a squared distance below `enough`,
// when that is easy to tell. That search splits a piece unless it is smaller than its
// tolerance or bends away from q, and reports the nearest piece end of its whole tree,
// so the ends of any piece it splits its way to bound its answer from above. This walks
// the same tree (the same split test on the same halves), nearer halves first, skips
// the pieces whose box lies beyond `enough`, and stops at the first end below it. A
// sample that lies within tolerance, the common case in a span that fits, is settled
// after a few dozen halvings instead of the whole tree; false means "not shown", and
// the caller then runs the full search.
bool NearestClearlyBelow(const C2DPoint* curve, const C2DPoint& q, double enough)
{
    struct CPiece
    {
        C2DPoint p[4];
        int depth;
    };
    const double tol2 = kNearestTolerance * kNearestTolerance;
    // Depth-first with the nearer half on top: at most one waiting half per level.
    CPiece stack[kNearestMaxDepth + 2];
    int top = 0;
    stack[top++] = CPiece{{curve[0], curve[1], curve[2], curve[3]}, 0};
    while (top > 0)
    {
        const CPiece piece = stack[--top];
        const C2DPoint* p = piece.p;
        const double d0 = DistanceSq(p[0], q);
        const double d3 = DistanceSq(p[3], q);
        if (d0 < enough || d3 < enough)
            return true;
        if (piece.depth >= kNearestMaxDepth || BoxDistanceSq(p, q) >= enough)
            continue;
        const int nearer = d3 <= d0 ? 3 : 0;
        const C2DPoint& r = p[nearer];
        const C2DPoint qr = q - r;
        double size = 0.0;
        bool towards = false;
        for (int i = 0; i < 4; ++i)
        {
            if (i == nearer)
                continue;
            size = std::max(size, DistanceSq(p[i], r));
            if (Dot(p[i] - r, qr) > 0.0)
                towards = true;
        }
        if (size < tol2 || !towards)
            continue; // the search does not split this piece either
        CPiece left, right;
        SplitBezierHalf(p, left.p, right.p);
        left.depth = right.depth = piece.depth + 1;
        if (BoxDistanceSq(left.p, q) <= BoxDistanceSq(right.p, q))
        {
            stack[top++] = right;
            stack[top++] = left;
        }
        else
        {
            stack[top++] = left;
            stack[top++] = right;
        }
    }
    return false;
}

// Whether the distance BezierNearestPoint reports for q is below the tolerance.
bool SampleWithin(const C2DPoint* curve, const C2DPoint& q, double tolerance, double clearlyWithinSq)
{
    if (NearestClearlyBelow(curve, q, clearlyWithinSq))
        return true;
    return BezierNearestPoint(curve, q, kNearestTolerance).distance < tolerance;
}

// Whether the span's deviation (as BezierMaxDeviation measures it) stays below the
// tolerance; stops at the first sample that does not, as failing trials are common.
bool SpanWithin(const C2DPoint* pts, int count, int a, int b, const CBezierSegment& segment, double tolerance)
{
    if (b - a < 2 || !InRange(a, count) || !InRange(b, count))
        return 0.0 < tolerance;
    const C2DPoint curve[4] = {segment.p0, segment.c1, segment.c2, segment.p3};
    // A squared bound this far below the squared tolerance leaves the rounding of the
    // square root no way to reach the tolerance.
    const double clearlyWithinSq = tolerance * tolerance * (1.0 - 1e-9);
    for (int i = a; i < b; ++i)
    {
        if (i > a && !SampleWithin(curve, pts[i], tolerance, clearlyWithinSq))
            return false;
        if (!SampleWithin(curve, MidPoint(pts[i], pts[i + 1]), tolerance, clearlyWithinSq))
            return false;
    }
    return true;
}

// Builds the segment for a..b and tells whether it stays strictly within tolerance
// (and, with an ink check, on the ink: TrySpanOnInk).
bool TrySpan(const C2DPoint* pts, int count, int a, int b, double armFactor, double tolerance,
             CBezierSegment& segment, const CStrokeCheck* ink)
{
    if (ink)
        return TrySpanOnInk(pts, count, a, b, armFactor, tolerance, segment, *ink);
    FitBezierSegment(pts, count, a, b, segment, armFactor);
    return SpanWithin(pts, count, a, b, segment, tolerance);
}

// Halving search for the end of a span from start that fits, below a failing target.
// Always ends right after a successful trial, so segment holds the accepted span.
int HalveToFittingEnd(const C2DPoint* pts, int count, int start, int target, double armFactor, double tolerance,
                      CBezierSegment& segment, const CStrokeCheck* ink)
{
    int good = start;
    int bad = target;
    int h = (good + bad) / 2;
    for (;;)
    {
        if (TrySpan(pts, count, start, h, armFactor, tolerance, segment, ink))
        {
            const int mid = (bad + h) / 2;
            if (mid == h)
                return h;
            good = h;
            h = mid;
        }
        else
        {
            bad = h;
            h = (good + h) / 2;
        }
    }
}
} // namespace

C2DPoint EstimateTangent(const C2DPoint* pts, int count, int k)
{
    if (!pts || !InRange(k, count))
        return C2DPoint(0.0, 0.0);
    const bool closed = pts[0] == pts[count - 1];
    const C2DPoint& centre = pts[k];
    C2DPoint back = centre;
    C2DPoint forward = centre;
    for (int j = 1;; ++j)
    {
        int b = k - j;
        int f = k + j;
        if (b < 0 || f >= count)
        {
            if (!closed || j >= count)
                break;
            // The closing point repeats the first one, so wrapping skips it.
            if (b < 0)
                b = ((count + b) % count) - 1;
            if (f >= count)
                f = f - count + 1;
        }
        back = pts[b];
        forward = pts[f];
        if (abs(forward - back) > kTangentMaxChord || j > kTangentMaxSteps ||
            C2DBox(back, forward).DistanceTo(centre) > kTangentMaxOffset)
            break;
    }
    const C2DPoint d = forward - back;
    const double len = abs(d);
    if (len == 0.0)
        return C2DPoint(0.0, 0.0);
    return d / len;
}

void FitBezierSegment(const C2DPoint* pts, int count, int a, int b, CBezierSegment& segment, double armFactor)
{
    const C2DPoint t0 = EstimateTangent(pts, count, a);
    const C2DPoint t1 = EstimateTangent(pts, count, b);
    if (InRange(a, count))
        segment.p0 = pts[a];
    if (InRange(b, count))
        segment.p3 = pts[b];
    const double arm = abs(segment.p3 - segment.p0) * 0.5 * armFactor;
    segment.c1 = segment.p0 + t0 * arm;
    segment.c2 = segment.p3 - t1 * arm;
}

double BezierMaxDeviation(const C2DPoint* pts, int count, int a, int b, const CBezierSegment& segment)
{
    if (b - a < 2 || !InRange(a, count) || !InRange(b, count))
        return 0.0;
    const C2DPoint curve[4] = {segment.p0, segment.c1, segment.c2, segment.p3};
    double worst = 0.0;
    for (int i = a; i < b; ++i)
    {
        if (i > a)
        {
            const double d = BezierNearestPoint(curve, pts[i], kNearestTolerance).distance;
            if (d > worst)
                worst = d;
        }
        const double m = BezierNearestPoint(curve, MidPoint(pts[i], pts[i + 1]), kNearestTolerance).distance;
        if (m > worst)
            worst = m;
    }
    return worst;
}

void DensifyPolyline(CVecCont& contour, double tolerance, std::vector<int>& vertexIndex)
{
    const int n = contour.Size();
    vertexIndex.resize(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        vertexIndex[static_cast<size_t>(i)] = i;
    if (n <= 2)
        return;
    const double step = tolerance > 1.0 ? tolerance : 1.0;
    std::vector<C2DPoint> out;
    out.reserve(static_cast<size_t>(n));
    out.push_back(contour[0]);
    for (int k = 1; k < n; ++k)
    {
        const C2DPoint from = contour[static_cast<size_t>(k - 1)];
        const C2DPoint to = contour[static_cast<size_t>(k)];
        const C2DPoint d = to - from;
        const double h = abs(d);
        if (h > step)
        {
            const int m = static_cast<int>(std::min(h / step + 1.0, kMaxPiecesPerEdge));
            const C2DPoint piece = d / static_cast<double>(m);
            for (int j = 1; j < m; ++j)
                out.push_back(from + piece * static_cast<double>(j));
        }
        out.push_back(to);
        vertexIndex[static_cast<size_t>(k)] = static_cast<int>(out.size()) - 1;
    }
    contour.Vector().swap(out);
}

void FitBezierSpans(const C2DPoint* pts, int count, const int* vertexIndex, int vertexCount,
                    std::vector<CBezierSegment>& segments, int& segCount, double shapePercent, double tolerance,
                    const CStrokeCheck* ink)
{
    segCount = 0;
    // Without a positive tolerance no span of inner points fits and the walk could not
    // advance; a single point has no span at all.
    if (!pts || !vertexIndex || count < 2 || vertexCount < 2 || !(tolerance > 0.0))
        return;
    if (segments.size() < static_cast<size_t>(count))
        segments.resize(static_cast<size_t>(count));
    const double arm = shapePercent / 100.0;
    const int last = vertexCount - 1;
    int start = 0;
    int vertex = 1;
    int k = 0;
    for (;;)
    {
        CBezierSegment& seg = segments[static_cast<size_t>(k)];
        const int target = vertexIndex[vertex];
        // The span grows one vertex at a time while it fits. Fits are not monotone in
        // the end (a longer span can fit where a shorter one failed), so no vertex is
        // skipped; the first vertex that does not fit ends the growth.
        const int end = TrySpan(pts, count, start, target, arm, tolerance, seg, ink)
                            ? target
                            : HalveToFittingEnd(pts, count, start, target, arm, tolerance, seg, ink);
        if (end == target)
        {
            if (vertex == last)
                break;
            ++vertex;
            continue;
        }
        int cut = end;
        if (cut <= start)
        {
            // Cannot happen with a positive tolerance (two neighbours always fit); kept so
            // that a broken invariant ends the walk instead of looping.
            cut = start + 1;
            FitBezierSegment(pts, count, start, cut, seg, arm);
        }
        ++k;
        start = cut;
        if (start >= count - 1 || k >= count)
        {
            segCount = k;
            return;
        }
    }
    segCount = k + 1;
}

void FitBezierContour(CVecCont& source, double tolerance, CVecCont& target, const CStrokeCheck* ink)
{
    if (!(tolerance > 0.0) || source.Size() < 2)
    {
        if (&source != &target)
        {
            target.Vector() = source.Vector();
            target.ctrl = source.ctrl;
            target.spline = source.spline;
        }
        return;
    }
    std::vector<int> vertexIndex;
    DensifyPolyline(source, tolerance, vertexIndex);
    const int count = source.Size();
    std::vector<CBezierSegment> segments(static_cast<size_t>(count));
    int k = 0;
    FitBezierSpans(source.GetData(), count, vertexIndex.data(), static_cast<int>(vertexIndex.size()), segments, k,
                   kShapePercent, tolerance, ink);
    if (k <= 0)
        return;
    std::vector<C2DPoint> points(static_cast<size_t>(k) + 1);
    std::vector<C2DPoint> controls(2 * static_cast<size_t>(k));
    points[0] = segments[0].p0;
    for (int j = 0; j < k; ++j)
    {
        const CBezierSegment& s = segments[static_cast<size_t>(j)];
        controls[2 * static_cast<size_t>(j)] = s.c1;
        controls[2 * static_cast<size_t>(j) + 1] = s.c2;
        points[static_cast<size_t>(j) + 1] = s.p3;
    }
    target.Vector().swap(points);
    target.ctrl.Vector().swap(controls);
    target.spline = true;
}
