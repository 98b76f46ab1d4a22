#include "export/MapArcToWorld.h"

#include <algorithm>
#include <cmath>

#include "geometry/CGeoTransform.h"
#include "geometry/CVecArc.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Points whose turning angle is below this (in radians, roughly) count as collinear:
// the circle through them would be far larger than anything the document can hold.
constexpr double kCollinearSine = 1e-9;

double NormalisedSweep(double from, double to)
{
    double s = to - from;
    while (s <= 0.0)
        s += kTwoPi;
    while (s > kTwoPi)
        s -= kTwoPi;
    return s;
}

bool Finite(const C2DPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
} // namespace

C2DPoint ArcPointAt(const CVecArc& arc, double t)
{
    return arc.PointAtAngle(t, ArcFrame::YDown);
}

C2DPoint ArcMidPoint(const CVecArc& arc)
{
    if (arc.full)
        return ArcPointAt(arc, 0.0);
    return ArcPointAt(arc, arc.start + arc.GetSweepAngle() / 2.0);
}

double ArcAngleDegrees(double radians)
{
    const double deg = radians * 180.0 / kPi;
    return deg <= 0.0 ? deg + 360.0 : deg;
}

CWorldArc MapArcToWorld(const CVecArc& arc, const CGeoTransform& transform)
{
    CWorldArc w;
    if (!(arc.radius > 0.0) || !std::isfinite(arc.radius) || !std::isfinite(arc.cx) || !std::isfinite(arc.cy))
        return w;

    if (arc.full)
    {
        // A full circle's angles carry no meaning; any point of it gives the radius.
        w.centre = transform.ImageToWorld(C2DPoint(arc.cx, arc.cy));
        w.start = w.end = transform.ImageToWorld(ArcPointAt(arc, 0.0));
        w.mid = transform.ImageToWorld(ArcPointAt(arc, kPi));
        w.radius = w.centre.DistanceTo(w.start);
        w.sweep = kTwoPi;
        if (Finite(w.centre) && std::isfinite(w.radius) && w.radius > 0.0)
            w.kind = CWorldArc::Circle;
        return w;
    }

    if (!std::isfinite(arc.start) || !std::isfinite(arc.end))
        return w;
    const double sweep = arc.GetSweepAngle();
    w.start = transform.ImageToWorld(ArcPointAt(arc, arc.start));
    w.mid = transform.ImageToWorld(ArcPointAt(arc, arc.start + sweep / 2.0));
    w.end = transform.ImageToWorld(ArcPointAt(arc, arc.end));
    if (!Finite(w.start) || !Finite(w.mid) || !Finite(w.end))
        return w;

    // Mid and end relative to start, scaled by a power of two that brings their largest
    // part near 1: the products below then neither overflow nor underflow for an arc of
    // any finite size, and as the scaling is exact the result is the same to the bit.
    const C2DPoint b0 = w.mid - w.start;
    const C2DPoint c0 = w.end - w.start;
    const double largest = std::max(std::max(std::fabs(b0.x), std::fabs(b0.y)), std::max(std::fabs(c0.x), std::fabs(c0.y)));
    if (!std::isfinite(largest))
        return w;
    int exponent = 0;
    std::frexp(largest, &exponent);
    const C2DPoint b(std::ldexp(b0.x, -exponent), std::ldexp(b0.y, -exponent));
    const C2DPoint c(std::ldexp(c0.x, -exponent), std::ldexp(c0.y, -exponent));
    const double cross = Cross(b, c);
    if (std::fabs(cross) <= kCollinearSine * b.Length() * c.Length() || b.LengthSq() == 0.0)
    {
        w.kind = CWorldArc::Line;
        return w;
    }

    // Circumcentre of start, mid and end, relative to start.
    const double d = 2.0 * cross;
    const double bb = b.LengthSq();
    const double cc = c.LengthSq();
    const C2DPoint scaled((c.y * bb - b.y * cc) / d, (b.x * cc - c.x * bb) / d);
    const C2DPoint u(std::ldexp(scaled.x, exponent), std::ldexp(scaled.y, exponent));
    w.centre = w.start + u;
    w.radius = std::ldexp(scaled.Length(), exponent);
    if (!Finite(w.centre) || !std::isfinite(w.radius))
        return w;
    w.ccw = cross > 0.0;
    w.startAngle = std::atan2(w.start.y - w.centre.y, w.start.x - w.centre.x);
    w.endAngle = std::atan2(w.end.y - w.centre.y, w.end.x - w.centre.x);
    w.sweep = w.ccw ? NormalisedSweep(w.startAngle, w.endAngle) : NormalisedSweep(w.endAngle, w.startAngle);
    w.kind = CWorldArc::Arc;
    return w;
}
