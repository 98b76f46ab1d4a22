#pragma once
// One arc geometry for every writer.
//
// In document coordinates (y down, as the view shows them) the point of an arc at
// angle t is (cx + r cos t, cy - r sin t), and the arc runs counter-clockwise on the
// screen from its start angle to its end angle. MapArcToWorld takes the start, middle
// and end point of that arc through the pixel-to-world transform and rebuilds the
// circle through them in world coordinates, together with the direction in which the
// world arc runs; each writer derives its own arc record from this one result, so all
// of them put the arc's points where the view draws them.
#include "geometry/C2DPoint.h"

class CGeoTransform;
class CVecArc;

struct CWorldArc
{
    enum Kind
    {
        None,   // nothing to draw (radius <= 0 or not finite)
        Circle, // full circle: centre and radius
        Arc,    // arc: centre, radius, start/end point and angle, direction
        Line    // the three mapped points are collinear: a line from start to end
    };

    Kind kind = None;
    C2DPoint centre;
    double radius = 0.0;
    C2DPoint start; // world point at the start angle
    C2DPoint mid;   // world point halfway along the arc
    C2DPoint end;   // world point at the end angle
    double startAngle = 0.0; // atan2 of start - centre, radians
    double endAngle = 0.0;   // atan2 of end - centre, radians
    double sweep = 0.0;      // angle travelled from start to end, (0, 2 pi]
    bool ccw = true;         // start -> end runs counter-clockwise in world (x right, y up)
};

// The document point of an arc at angle t.
C2DPoint ArcPointAt(const CVecArc& arc, double t);
// The document point halfway along an arc (for a full circle: the point at angle 0).
C2DPoint ArcMidPoint(const CVecArc& arc);
CWorldArc MapArcToWorld(const CVecArc& arc, const CGeoTransform& transform);
// Radians to degrees with the arc writers' rule: a result <= 0 gets 360 added.
double ArcAngleDegrees(double radians);
