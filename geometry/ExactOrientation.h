#pragma once
// Turning sense of three points decided without rounding errors. Convex hulls built on
// it hold every input point, so a maximum taken over the hull's corners is the maximum
// over all the points.
#include "geometry/C2DPoint.h"

// Coordinates for which OrientationSign is exact: finite, and each either zero or of a
// magnitude between 1e-100 and 1e100 (no product of differences can overflow or
// underflow then).
bool IsExactOrientationSafe(const C2DPoint& p);

// Sign (-1, 0, +1) of Cross(b - a, c - a) computed in exact arithmetic: +1 when c lies
// to the left of the line a -> b (counter-clockwise turn). The points must pass
// IsExactOrientationSafe.
int OrientationSign(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c);
