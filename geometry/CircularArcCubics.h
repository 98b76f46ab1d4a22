// A circular arc as cubic Bezier pieces, for formats that draw curves but know no arcs.
#pragma once

#include "geometry/C2DPoint.h"

class C2DPointArr;

// Appends the arc of the circle (centre, radius) that starts at startAngle and turns by
// sweep (radians; positive counter-clockwise with y up, negative clockwise) as the flat
// Bezier list P0, C1, C2, P1, C1, C2, P2, ...: 3n + 1 points for n pieces of at most 90
// degrees each (the largest angle a single cubic follows to within 0.03% of the radius).
// A sweep of 0 gives the start point alone; a radius or angle that is not finite gives
// nothing; a sweep of more than a whole turn is drawn as the whole circle. The end
// points lie exactly on the circle.
void CircularArcCubics(const C2DPoint& centre, double radius, double startAngle, double sweep, C2DPointArr& out);
