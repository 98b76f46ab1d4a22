#include "geometry/CubicBezier.h"

#include "geometry/C2DBox.h"
#include "geometry/C2DPointArr.h"

#include <cmath>

namespace
{
// Halving more often than this cannot change a double any more; it only guards against a
// zero or non-finite tolerance, which would otherwise never end the recursion.
constexpr int kMaxDepth = 48;

void FlattenRec(const C2DPoint* seg, double tolerance, C2DPointArr& out, int depth)
{
    if (depth >= kMaxDepth || IsCubicFlat(seg, tolerance))
    {
        out.push_back(seg[3]);
        return;
    }
    C2DPoint left[4], right[4];
    SplitBezierHalf(seg, left, right);
    FlattenRec(left, tolerance, out, depth + 1);
    FlattenRec(right, tolerance, out, depth + 1);
}

double NearestRec(const C2DPoint* poly, const C2DPoint& q, double t0, double t1, double tol2, int& counter,
                  double& dist2, int depth)
{
    ++counter;
    const double d0 = DistanceSq(poly[0], q);
    const double d3 = DistanceSq(poly[3], q);
    const bool endNearer = d3 <= d0;
    const C2DPoint& r = endNearer ? poly[3] : poly[0];
    const double tr = endNearer ? t1 : t0;
    dist2 = endNearer ? d3 : d0;

    double size = 0.0;
    bool towards = false;
    const C2DPoint qr = q - r;
    for (int i = 0; i < 4; ++i)
    {
        if (&poly[i] == &r)
            continue;
        size = std::max(size, DistanceSq(poly[i], r));
        if (Dot(poly[i] - r, qr) > 0.0)
            towards = true;
    }
    if (size < tol2 || !towards || depth >= kMaxDepth)
        return tr;

    C2DPoint left[4], right[4];
    SplitBezierHalf(poly, left, right);
    const double mid = (t0 + t1) * 0.5;
    double dl = 0.0, dr = 0.0;
    const double tl = NearestRec(left, q, t0, mid, tol2, counter, dl, depth + 1);
    const double trr = NearestRec(right, q, mid, t1, tol2, counter, dr, depth + 1);
    if (dl < dr)
    {
        dist2 = dl;
        return tl;
    }
    dist2 = dr;
    return trr;
}
} // namespace

void SplitBezierHalf(const C2DPoint* p, C2DPoint* left, C2DPoint* right)
{
    const C2DPoint p01 = MidPoint(p[0], p[1]);
    const C2DPoint p12 = MidPoint(p[1], p[2]);
    const C2DPoint p23 = MidPoint(p[2], p[3]);
    const C2DPoint a = MidPoint(p01, p12);
    const C2DPoint b = MidPoint(p12, p23);
    const C2DPoint m = MidPoint(a, b);
    const C2DPoint p0 = p[0], p3 = p[3]; // the outputs may alias the input
    left[0] = p0;
    left[1] = p01;
    left[2] = a;
    left[3] = m;
    right[0] = m;
    right[1] = b;
    right[2] = p23;
    right[3] = p3;
}

void BezierPowerCoefficients(const C2DPoint* p, C2DPoint* c)
{
    c[0] = p[0];
    c[1] = 3.0 * p[1] - 3.0 * p[0];
    c[2] = 3.0 * p[0] - 6.0 * p[1] + 3.0 * p[2];
    c[3] = 3.0 * p[1] - p[0] - 3.0 * p[2] + p[3];
}

void BezierPointAt(C2DPoint& out, const C2DPoint* poly, double t)
{
    C2DPoint c[4];
    BezierPowerCoefficients(poly, c);
    out = C2DPoint(c[0].x + t * (c[1].x + t * (c[2].x + t * c[3].x)),
                   c[0].y + t * (c[1].y + t * (c[2].y + t * c[3].y)));
}

namespace
{
// Extends box by the curve's points where one coordinate turns: the roots in (0, 1) of
// the derivative a t^2 + b t + c of that coordinate.
void ExtendByTurns(const C2DPoint* seg, double a, double b, double c, C2DBox& box)
{
    auto extend = [&](double t) {
        if (t > 0.0 && t < 1.0)
            box.Extend(BezierPointAt(seg, t));
    };
    if (std::fabs(a) <= 1e-12 * (std::fabs(b) + std::fabs(c)))
    {
        if (b != 0.0)
            extend(-c / b);
        return;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return;
    // The root away from the cancellation, then the other from their product.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    if (q == 0.0)
        return; // a double root at t = 0, an end
    extend(q / a);
    extend(c / q);
}
} // namespace

C2DBox CubicBounds(const C2DPoint* s)
{
    C2DBox box(s[0], s[0]);
    box.Extend(s[3]);
    // The hull of the control points holds the curve: with both controls in the box of
    // the ends, so is the curve.
    if (box.Contains(s[1]) && box.Contains(s[2]))
        return box;
    // The derivative over 3: (-p0 + 3 p1 - 3 p2 + p3) t^2 + 2 (p0 - 2 p1 + p2) t + (p1 - p0).
    const C2DPoint a = 3.0 * (s[1] - s[2]) + s[3] - s[0];
    const C2DPoint b = 2.0 * (s[0] - 2.0 * s[1] + s[2]);
    const C2DPoint c = s[1] - s[0];
    ExtendByTurns(s, a.x, b.x, c.x, box);
    ExtendByTurns(s, a.y, b.y, c.y, box);
    return box;
}

bool IsCubicFlat(const C2DPoint* s, double tolerance)
{
    const C2DBox chord(s[0], s[3]);
    if (abs(s[1] - chord.Project(s[1])) < 1.0 && abs(s[2] - chord.Project(s[2])) < 1.0)
        return true;
    const double ux = 3.0 * s[1].x - 2.0 * s[0].x - s[3].x;
    const double uy = 3.0 * s[1].y - 2.0 * s[0].y - s[3].y;
    const double vx = 3.0 * s[2].x - 2.0 * s[3].x - s[0].x;
    const double vy = 3.0 * s[2].y - 2.0 * s[3].y - s[0].y;
    return std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy) <= 16.0 * tolerance * tolerance;
}

void FlattenCubic(const C2DPoint* seg, double tolerance, C2DPointArr& out)
{
    // A non-finite coordinate is never flat: halving it would run to the depth limit on
    // every branch, 2^48 pieces. Such a segment can only be drawn as its chord.
    for (int i = 0; i < 4; ++i)
    {
        if (!std::isfinite(seg[i].x) || !std::isfinite(seg[i].y))
        {
            out.push_back(seg[3]);
            return;
        }
    }
    FlattenRec(seg, tolerance, out, 0);
}

double BezierNearestParameter(const C2DPoint* poly, const C2DPoint& q, double t0, double t1, double tol2,
                              int& counter, double& dist2)
{
    return NearestRec(poly, q, t0, t1, tol2, counter, dist2, 0);
}

CBezierNearest BezierNearestPoint(const C2DPoint* poly, const C2DPoint& q, double tolerance)
{
    CBezierNearest r;
    double d2 = 0.0;
    r.t = BezierNearestParameter(poly, q, 0.0, 1.0, tolerance * tolerance, r.steps, d2);
    r.distance = std::sqrt(d2);
    BezierPointAt(r.point, poly, r.t);
    return r;
}
