#pragma once
// Cubics of the outline: drawn as chords, measured against points, and judged drawable.
#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/OutlinePieces.h"

namespace outline_shape
{

// A cubic for Newton's steps toward the parameter nearest a point, with x and y side by side:
// a deliberate paired copy of the scalar evaluation (BernsteinPointAt), because the steps run
// for every staircase point of every fitted cubic and one vector operation does both
// coordinates. Each lane does the scalar form's operations (BernsteinPointAt, Dot) in the
// same order, so the results are the same to the last bit.
typedef double Pair __attribute__((vector_size(16)));
inline Pair PairOf(const V& v) { return Pair{v.x, v.y}; }
inline Pair Both(double s) { return Pair{s, s}; }
inline double PairDot(const Pair& a, const Pair& b)
{
    const Pair m = a * b;
    return m[0] + m[1];
}

struct CubicPairs
{
    Pair p0, p1, p2, p3;
    Pair c10, c21, c32, s0, s1;  // the differences of the first and second derivatives

    explicit CubicPairs(const V* c)
        : p0(PairOf(c[0])), p1(PairOf(c[1])), p2(PairOf(c[2])), p3(PairOf(c[3])), c10(p1 - p0), c21(p2 - p1),
          c32(p3 - p2), s0(p2 - p1 * Both(2.0) + p0), s1(p3 - p2 * Both(2.0) + p1)
    {
    }
    Pair At(double t) const
    {
        const double s = 1.0 - t;
        const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
        return p0 * Both(a) + p1 * Both(b) + p2 * Both(c) + p3 * Both(d);
    }
    // One step of t toward the parameter nearest `to`; false where the step is undefined.
    bool Step(const Pair& to, double& t) const
    {
        double miss = 0.0;
        return Step(to, t, miss);
    }
    // The same step, with the squared distance from `to` to the point at t before it in `miss`.
    bool Step(const Pair& to, double& t, double& miss) const
    {
        const double r = 1.0 - t;
        const Pair e = At(t) - to;
        const Pair d1 = c10 * Both(3.0 * r * r) + c21 * Both(6.0 * r * t) + c32 * Both(3.0 * t * t);
        const Pair d2 = s0 * Both(6.0 * r) + s1 * Both(6.0 * t);
        const double den = PairDot(d1, d1) + PairDot(e, d2);
        miss = PairDot(e, e);
        if (!(den > 1e-12))
            return false;
        t = std::clamp(t - PairDot(e, d1) / den, 0.0, 1.0);
        return true;
    }
};

// The same steps for two points at once, one in each lane: the fits step every point of a
// run several times a round, and the steps of two points share every operation on the
// parameter (the Bernstein weights and the derivatives' factors) where the paired form does
// it for one point. Each lane does CubicPairs' operations on its coordinates in the same
// order (IEEE operations are exact lane by lane), so each point's results are the same to
// the last bit as CubicPairs gives; the callers add what the lanes give in the points' order.
typedef double Lanes __attribute__((vector_size(16)));
typedef long long LaneMask __attribute__((vector_size(16)));

// Lane by lane a > b ? a : b and a < b ? a : b (NaN and signed zeros as those comparisons
// take them: b wherever they are false). The processor's lane maximum and minimum are
// defined as exactly these comparisons, operand for operand; the compiler makes each
// written as a selection a compare and three masking operations, as it may not assume
// the two agree.
inline Lanes LaneMax(const Lanes& a, const Lanes& b)
{
#ifdef __SSE2__
    return _mm_max_pd(a, b);
#else
    return a > b ? a : b;
#endif
}
inline Lanes LaneMin(const Lanes& a, const Lanes& b)
{
#ifdef __SSE2__
    return _mm_min_pd(a, b);
#else
    return a < b ? a : b;
#endif
}

struct CubicLanes
{
    // The control points' coordinates and CubicPairs' c10 .. s1, each in both lanes.
    Lanes x0, x1, x2, x3, y0, y1, y2, y3;
    Lanes cx10, cx21, cx32, cy10, cy21, cy32, sx0, sx1, sy0, sy1;

    static Lanes Both(double v) { return Lanes{v, v}; }
    explicit CubicLanes(const V* c)
        : x0(Both(c[0].x)), x1(Both(c[1].x)), x2(Both(c[2].x)), x3(Both(c[3].x)), y0(Both(c[0].y)), y1(Both(c[1].y)),
          y2(Both(c[2].y)), y3(Both(c[3].y)), cx10(x1 - x0), cx21(x2 - x1), cx32(x3 - x2), cy10(y1 - y0),
          cy21(y2 - y1), cy32(y3 - y2), sx0(x2 - x1 * 2.0 + x0), sx1(x3 - x2 * 2.0 + x1), sy0(y2 - y1 * 2.0 + y0),
          sy1(y3 - y2 * 2.0 + y1)
    {
    }
    // The points at t, as CubicPairs::At.
    void At(const Lanes& t, Lanes& x, Lanes& y) const
    {
        const Lanes s = 1.0 - t;
        const Lanes a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
        x = x0 * a + x1 * b + x2 * c + x3 * d;
        y = y0 * a + y1 * b + y2 * c + y3 * d;
    }
    // One step of each lane's t toward the parameter nearest (px, py), with the squared
    // distance before it in `miss`, as CubicPairs::Step; a lane whose step is undefined
    // keeps its t, and is false in the mask returned.
    LaneMask Step(const Lanes& px, const Lanes& py, Lanes& t, Lanes& miss) const
    {
        const Lanes r = 1.0 - t;
        Lanes ex, ey;
        At(t, ex, ey);
        ex = ex - px;
        ey = ey - py;
        const Lanes k1 = 3.0 * r * r, k2 = 6.0 * r * t, k3 = 3.0 * t * t, k4 = 6.0 * r, k5 = 6.0 * t;
        const Lanes d1x = cx10 * k1 + cx21 * k2 + cx32 * k3, d1y = cy10 * k1 + cy21 * k2 + cy32 * k3;
        const Lanes d2x = sx0 * k4 + sx1 * k5, d2y = sy0 * k4 + sy1 * k5;
        const Lanes den = (d1x * d1x + d1y * d1y) + (ex * d2x + ey * d2y);
        miss = ex * ex + ey * ey;
        const LaneMask ok = den > 1e-12;
        const Lanes v = t - (ex * d1x + ey * d1y) / den;
        // std::clamp(v, 0.0, 1.0) is std::min(std::max(v, 0.0), 1.0): 0 where v < 0, else 1
        // where 1 < v, else v (NaN stays).
        const Lanes zero = {0.0, 0.0}, one = {1.0, 1.0};
        const Lanes clamped = LaneMin(one, LaneMax(zero, v));
        t = ok ? clamped : t;
        return ok;
    }
};

// Distance from p to the cubic, by Newton's steps from the parameter guessed.
inline double DistanceToCubic(const V* c, const V& p, double t)
{
    const CubicPairs cubic(c);
    const Pair at = PairOf(p);
    // An undefined step leaves t as it is, and so would every later one.
    for (int steps = 0; steps < 4; ++steps)
        cubic.Step(at, t);
    // The root is monotonic and rounded exactly: the least of three distances is the root of
    // the least of their squares.
    const Pair e = cubic.At(t) - at, e0 = cubic.p0 - at, e3 = cubic.p3 - at;
    return std::sqrt(std::min({PairDot(e, e), PairDot(e0, e0), PairDot(e3, e3)}));
}

// The points Bezier(c, j / steps) for j from `from` to `steps`, onto the end of `out`.
void AppendCubicPoints(const V* c, int from, int steps, std::vector<V>& out);

// Points of a piece as drawn: a corner's two half edges, or the cubic cut into `steps` chords.
void Flatten(const Piece& p, int steps, std::vector<V>& out);

double DistanceToPolyline(const V& p, const std::vector<V>& line);

bool NearPolyline(const V& p, const std::vector<V>& line, double margin);

// Whether the cubic can be drawn: finite, and on the image within its tolerance.
bool CubicDrawable(const V* p, const OutlineShapeOptions& o);

} // namespace outline_shape
