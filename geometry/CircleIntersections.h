// Intersections of lines, segments, circles and arcs, and small nearest-point helpers that
// the graph, arc and ortho stages share.
#pragma once

#include "geometry/C2DBox.h"
#include "geometry/C2DPoint.h"
#include "geometry/CVecArc.h"

// Line a x + b y + c = 0 against the circle (cx, cy, r): 0, 1 or 2 points, the one of the
// minus root first.
int IntersectLineCircle(double cx, double cy, double r, double a, double b, double c, C2DPoint& p1, C2DPoint& p2);

// Intersections of the segment's line with the arc's circle that lie on the arc.
int IntersectSegmentArc(const C2DBox& segment, const CVecArc& arc, C2DPoint& p1, C2DPoint& p2,
                        ArcFrame frame = ArcFrame::YUp);

// 0 the arc lies inside the box, 1 its circle crosses a side, 2 it lies outside.
int BoxArcRelation(const C2DBox& box, const CVecArc& arc, ArcFrame frame = ArcFrame::YUp);

inline double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Intersection of the two lines; false when parallel or farther than 1e-6 from segment b.
bool IntersectSegmentsTol(const C2DBox& a, const C2DBox& b, C2DPoint& out);
// Intersection when it lies on b, otherwise the end of b nearer to it; false when parallel.
bool IntersectOrNearerEnd(const C2DBox& a, const C2DBox& b, C2DPoint& out);
// Intersection of the two lines; false when parallel.
bool IntersectLinesChecked(const C2DBox& a, const C2DBox& b, C2DPoint& out);

C2DPoint CentroidOf3(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c);
// Replaces q by the nearest of a, b, c, their centroid and the three edge midpoints.
void SnapToNearestCandidate(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, C2DPoint& q);
// Corner where the line from c towards d meets the line of segment a -> b.
bool CornerOnSegmentLine(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, const C2DPoint& d, double t,
                         C2DPoint& out);
