#pragma once
// Curves of the drawing interface turned into polylines: elliptic arcs given the way the
// interface gives them (a bounding box and two radial points) and cubic Bezier pieces.
#include <vector>

#include "platform/GdiCanvas.h"

// The angle (radians, counter-clockwise with y downwards) of the ellipse point on the ray
// from the centre through (px, py).
double GdiRadialAngle(double cx, double cy, double rx, double ry, double px, double py);

// Points of the arc from angle `start` over `sweep` radians (negative: clockwise), both ends
// included, at (cx + rx cos t, cy - ry sin t); `deviceRadius` (the larger radius in
// pixels) decides how finely it is cut, at most 1024 pieces.
std::vector<GdiPointD> GdiArcPoints(double cx, double cy, double rx, double ry, double start, double sweep,
                                    double deviceRadius);

// The sweep from `start` to `end` in the drawing direction; equal angles give a full turn.
double GdiArcSweep(double start, double end, bool clockwise);

// Appends the points of the cubic piece after p0 (p1 and p2 are the control points, p3
// the end), cut by its length in pixels into at most 256 pieces.
void GdiFlattenBezier(std::vector<GdiPointD>& out, const GdiPointD& p0, const GdiPointD& p1, const GdiPointD& p2,
                      const GdiPointD& p3);
