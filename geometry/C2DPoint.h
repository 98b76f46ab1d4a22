// C2DPoint: the smallest value type of the geometry model, two doubles x and y.
//
// Header-only on purpose: the georeferencing library sits below the geometry
// library and may use this type without linking it. Keep every member inline and
// the type trivially copyable; arrays of millions of points are copied with memcpy.
#pragma once

#include <algorithm>
#include <cmath>

struct C2DPoint;

// Result of classifying a point against a directed segment.
enum class C2DPointClass : int
{
    Left = 0,
    Right = 1,
    Beyond = 2,
    Behind = 3,
    Between = 4,
    Origin = 5,
    Destination = 6
};

// Result of the crossing rule of the point-in-polygon test.
enum class C2DEdgeCrossing : int
{
    Touching = 0,
    Crossing = 1,
    Inessential = 2
};

struct C2DPoint
{
    double x = 0.0;
    double y = 0.0;

    C2DPoint() = default;
    constexpr C2DPoint(double px, double py) : x(px), y(py) {}

    bool operator==(const C2DPoint& b) const { return x == b.x && y == b.y; }
    bool operator!=(const C2DPoint& b) const { return !(*this == b); }
    // The order of every sorted point array of the system.
    bool operator<(const C2DPoint& b) const { return x < b.x || (x == b.x && y < b.y); }

    C2DPoint operator-() const { return C2DPoint(-x, -y); }
    C2DPoint& operator+=(const C2DPoint& b) { x += b.x; y += b.y; return *this; }
    C2DPoint& operator-=(const C2DPoint& b) { x -= b.x; y -= b.y; return *this; }
    C2DPoint& operator*=(double s) { x *= s; y *= s; return *this; }
    C2DPoint& operator/=(double s) { x /= s; y /= s; return *this; }

    double Cross(const C2DPoint& b) const { return x * b.y - y * b.x; }
    double Dot(const C2DPoint& b) const { return x * b.x + y * b.y; }
    double Length() const { return std::sqrt(x * x + y * y); }
    double LengthSq() const { return x * x + y * y; }
    double DistanceTo(const C2DPoint& b) const
    {
        const double dx = x - b.x, dy = y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    }
    double DistanceSqTo(const C2DPoint& b) const
    {
        const double dx = x - b.x, dy = y - b.y;
        return dx * dx + dy * dy;
    }

    C2DPoint Normalized() const
    {
        const double len = Length();
        if (len == 0.0)
            return C2DPoint(0.0, 0.0);
        return C2DPoint(x / len, y / len);
    }

    inline C2DPointClass Classify(const C2DPoint& p0, const C2DPoint& p1) const;
    // The edge is two consecutive points of an array, origin first.
    C2DPointClass Classify(const C2DPoint* edge) const { return Classify(edge[0], edge[1]); }
};

inline C2DPoint operator+(const C2DPoint& a, const C2DPoint& b) { return C2DPoint(a.x + b.x, a.y + b.y); }
inline C2DPoint operator-(const C2DPoint& a, const C2DPoint& b) { return C2DPoint(a.x - b.x, a.y - b.y); }
inline C2DPoint operator*(const C2DPoint& a, double s) { return C2DPoint(a.x * s, a.y * s); }
inline C2DPoint operator*(double s, const C2DPoint& a) { return C2DPoint(a.x * s, a.y * s); }
inline C2DPoint operator/(const C2DPoint& a, double s) { return C2DPoint(a.x / s, a.y / s); }

// Length of a vector.
inline double abs(const C2DPoint& a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline double Dot(const C2DPoint& a, const C2DPoint& b) { return a.x * b.x + a.y * b.y; }
inline double Cross(const C2DPoint& a, const C2DPoint& b) { return a.x * b.y - a.y * b.x; }
inline double Distance(const C2DPoint& a, const C2DPoint& b) { return a.DistanceTo(b); }
inline double DistanceSq(const C2DPoint& a, const C2DPoint& b) { return a.DistanceSqTo(b); }

inline C2DPointClass C2DPoint::Classify(const C2DPoint& p0, const C2DPoint& p1) const
{
    const C2DPoint a = p1 - p0;
    const C2DPoint b = *this - p0;
    const double s = a.x * b.y - b.x * a.y;
    if (s > 0.0)
        return C2DPointClass::Left;
    if (s < 0.0)
        return C2DPointClass::Right;
    if (a.x * b.x < 0.0 || a.y * b.y < 0.0)
        return C2DPointClass::Behind;
    if (a.Length() < b.Length())
        return C2DPointClass::Beyond;
    if (*this == p0)
        return C2DPointClass::Origin;
    if (*this == p1)
        return C2DPointClass::Destination;
    return C2DPointClass::Between;
}

// Half-open crossing rule: an edge counts when the ray towards +x crosses it, with the
// lower end excluded so a vertex shared by two edges is counted once.
inline C2DEdgeCrossing EdgeCrossingType(const C2DPoint& p, const C2DPoint& v, const C2DPoint& w)
{
    switch (p.Classify(v, w))
    {
    case C2DPointClass::Left:
        return (v.y < p.y && p.y <= w.y) ? C2DEdgeCrossing::Crossing : C2DEdgeCrossing::Inessential;
    case C2DPointClass::Right:
        return (w.y < p.y && p.y <= v.y) ? C2DEdgeCrossing::Crossing : C2DEdgeCrossing::Inessential;
    case C2DPointClass::Beyond:
    case C2DPointClass::Behind:
        return C2DEdgeCrossing::Inessential;
    default:
        return C2DEdgeCrossing::Touching;
    }
}

// Control points of a smooth curve through prev, cur, next: both lie on a line through
// cur parallel to next - prev, at distances proportional to the neighbouring segments.
inline void GetControlPoints(const C2DPoint& prev, const C2DPoint& cur, const C2DPoint& next,
                             C2DPoint& inCtrl, C2DPoint& outCtrl)
{
    const double d1 = abs(prev - cur);
    const double d2 = abs(cur - next);
    const double sum = d1 + d2;
    if (sum == 0.0)
    {
        // All three coincide: a degenerate tangent, the point itself is the only sane answer.
        inCtrl = cur;
        outCtrl = cur;
        return;
    }
    inCtrl = cur + (prev - next) * (0.3 * d1 / sum);
    outCtrl = cur + (next - prev) * (0.3 * d2 / sum);
}

// Unsigned angle between two vectors in degrees, in [0, 180].
inline double AngleBetweenDeg(const C2DPoint& a, const C2DPoint& b)
{
    const double den = abs(a) * abs(b);
    if (den == 0.0)
        return 0.0;
    double c = (a.x * b.x + a.y * b.y) / den;
    c = std::min(1.0, std::max(-1.0, c));
    return std::acos(c) * 180.0 / 3.141592653589793;
}

// Unsigned angle between two vectors in radians, in [0, pi]. The fold constants are
// deliberately the eleven-decimal values the rest of the engine was tuned with.
inline double AngleBetween(const C2DPoint& a, const C2DPoint& b)
{
    if ((a.x == 0.0 && a.y == 0.0) || (b.x == 0.0 && b.y == 0.0))
        return 0.0;
    const double d = std::fabs(std::atan2(a.y, a.x) - std::atan2(b.y, b.x));
    if (d > 3.14159265359)
        return 6.28318530718 - d;
    return d;
}

// Positions of the outgoing and incoming control point of vertex i in a contour's
// control-point array (two per segment).
inline int ControlIndexOut(int i) { return 2 * i; }
inline int ControlIndexIn(int i) { return 2 * i - 1; }
