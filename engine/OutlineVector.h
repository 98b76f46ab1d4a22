#pragma once
// The plane vector of the outline stage and the small operations on it that every step uses.
#include <algorithm>
#include <cmath>

#include "geometry/C2DPoint.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"

namespace outline_shape
{

struct V
{
    double x = 0.0, y = 0.0;
    V() = default;
    V(double px, double py) : x(px), y(py) {}
    V operator+(const V& b) const { return V(x + b.x, y + b.y); }
    V operator-(const V& b) const { return V(x - b.x, y - b.y); }
    V operator*(double s) const { return V(x * s, y * s); }
    bool operator==(const V& b) const { return x == b.x && y == b.y; }
};
inline double Cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }
inline double Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y; }
inline double Norm(const V& a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline V Mid(const V& a, const V& b) { return V(0.5 * (a.x + b.x), 0.5 * (a.y + b.y)); }
inline V Rotate(const V& a, double c, double s) { return V(a.x * c - a.y * s, a.x * s + a.y * c); }

// i modulo m (m > 0) in [0, m): most indices are in range already and need no division.
inline int Wrap(int i, int m)
{
    if (static_cast<unsigned>(i) < static_cast<unsigned>(m))
        return i;
    const int w = i % m;
    return w < 0 ? w + m : w;
}

// The geometry library's point of v: the library's helpers take its points. Both are two
// doubles, so the copy costs nothing once inlined.
inline C2DPoint Pt(const V& v) { return C2DPoint(v.x, v.y); }

// The square of the distance from p to the segment from a to b, and the distance.
inline double SegmentDistance2(const V& p, const V& a, const V& b) { return ::SegmentDistanceSq(Pt(p), Pt(a), Pt(b)); }
inline double SegmentDistance(const V& p, const V& a, const V& b) { return ::SegmentDistance(Pt(p), Pt(a), Pt(b)); }

// The point of the cubic with controls p[0..3] at t.
inline V Bezier(const V* p, double t)
{
    const C2DPoint c[4] = {Pt(p[0]), Pt(p[1]), Pt(p[2]), Pt(p[3])};
    const C2DPoint q = BernsteinPointAt(c, t);
    return V(q.x, q.y);
}

// Signed area swept by the cubic about the origin: the integral of (x dy - y dx) / 2. The
// integrand is a polynomial of degree 5, which three Gauss points integrate exactly.
inline double BezierArea(const V* p)
{
    static const double t3[3] = {0.5 - 0.5 * 0.7745966692414834, 0.5, 0.5 + 0.5 * 0.7745966692414834};
    static const double w3[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    double area = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        const double t = t3[k], s = 1.0 - t;
        const V q = Bezier(p, t);
        const V d = (p[1] - p[0]) * (3.0 * s * s) + (p[2] - p[1]) * (6.0 * s * t) + (p[3] - p[2]) * (3.0 * t * t);
        area += w3[k] * Cross(q, d);
    }
    return 0.5 * area;
}

// The unit steps of the directions 0 to 3 (+x, +y, -x, -y).
const V kUnit[4] = {V(1, 0), V(0, 1), V(-1, 0), V(0, -1)};

} // namespace outline_shape
