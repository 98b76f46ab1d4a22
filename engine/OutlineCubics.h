#pragma once
// Cubics of the outline: drawn as chords, measured against points, and judged drawable.
#include <algorithm>
#include <vector>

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

// Points of a piece as drawn: a corner's two half edges, or the cubic cut into `steps` chords.
void Flatten(const Piece& p, int steps, std::vector<V>& out);

double DistanceToPolyline(const V& p, const std::vector<V>& line);

bool NearPolyline(const V& p, const std::vector<V>& line, double margin);

// Whether the cubic can be drawn: finite, and on the image within its tolerance.
bool CubicDrawable(const V* p, const OutlineShapeOptions& o);

} // namespace outline_shape
