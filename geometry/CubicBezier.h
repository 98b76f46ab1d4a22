// Operations on one cubic Bezier segment, given as four points in curve order
// P0, C1, C2, P3: evaluation through the power basis, halving, flatness, flattening and
// the nearest point to a query by recursive halving (no root finding).
#pragma once

#include "geometry/C2DBox.h"
#include "geometry/C2DPoint.h"

class C2DPointArr;

// Nearest point of a cubic segment to a query point.
struct CBezierNearest
{
    double t = 0.0;        // parameter of the nearest point
    double distance = 0.0; // distance from the query to it
    C2DPoint point;        // the curve point at t
    int steps = 0;         // number of subdivision calls made
};

// De Casteljau halving at t = 0.5.
void SplitBezierHalf(const C2DPoint* poly, C2DPoint* left, C2DPoint* right);
inline void SplitCubicHalf(const C2DPoint* seg, C2DPoint* left, C2DPoint* right)
{
    SplitBezierHalf(seg, left, right);
}

// Power-basis coefficients a0, a1, a2, a3: the curve is a0 + a1 t + a2 t^2 + a3 t^3.
void BezierPowerCoefficients(const C2DPoint* poly, C2DPoint* coeff);
void BezierPointAt(C2DPoint& out, const C2DPoint* poly, double t);
inline C2DPoint BezierPointAt(const C2DPoint* poly, double t)
{
    C2DPoint p;
    BezierPointAt(p, poly, t);
    return p;
}
// The same point through the Bernstein weights (1-t)^3, 3(1-t)^2 t, 3(1-t) t^2, t^3, inline:
// t = 0 and t = 1 give the end points to the bit (the power basis rounds its sum at t = 1),
// so pieces evaluated up to their ends join exactly, and the outline stage's innermost
// loops evaluate cubics with it.
inline C2DPoint BernsteinPointAt(const C2DPoint* seg, double t)
{
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
    return C2DPoint(a * seg[0].x + b * seg[1].x + c * seg[2].x + d * seg[3].x,
                    a * seg[0].y + b * seg[1].y + c * seg[2].y + d * seg[3].y);
}

// The smallest box (normalised) that holds the whole segment: its end points and the
// turning points of x and of y between them. The control points may lie far outside it.
C2DBox CubicBounds(const C2DPoint* seg);

// True when the segment may be drawn as its chord.
bool IsCubicFlat(const C2DPoint* seg, double tolerance);

// Appends the end points of the recursive halving of seg down to flat pieces
// (the start point P0 is not appended).
void FlattenCubic(const C2DPoint* seg, double tolerance, C2DPointArr& out);

double BezierNearestParameter(const C2DPoint* poly, const C2DPoint& q, double t0, double t1, double tol2,
                              int& counter, double& dist2);
CBezierNearest BezierNearestPoint(const C2DPoint* poly, const C2DPoint& q, double tolerance);

// Small helpers kept beside the cubic operations.
inline C2DPoint MidPoint(const C2DPoint& a, const C2DPoint& b) { return C2DPoint((a.x + b.x) * 0.5, (a.y + b.y) * 0.5); }
