// The distance from a point to a segment, by the segment's parameter of the point's foot
// clamped to the segment.
//
// Header-only and inline: the outline and centre-line stages call it in their innermost
// loops. C2DBox::DistanceTo reads the same distance through the unit direction and the
// segment's box; this form needs no square root for the square of the distance, and a
// segment of one point is that point.
#pragma once

#include "geometry/C2DPoint.h"

#include <algorithm>
#include <cmath>

// The square of the distance from p to the segment from a to b.
inline double SegmentDistanceSq(const C2DPoint& p, const C2DPoint& a, const C2DPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double px = p.x - a.x, py = p.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = px - dx * t, ey = py - dy * t;
    return ex * ex + ey * ey;
}

inline double SegmentDistance(const C2DPoint& p, const C2DPoint& a, const C2DPoint& b)
{
    return std::sqrt(SegmentDistanceSq(p, a, b));
}
