#pragma once
// Tolerance simplification of a polyline that keeps fixed nodes: the window from the
// anchor vertex grows one vertex at a time, and a vertex stays only when a later window
// no longer fits within the tolerance of its chord.
//
// The plain way measures every vertex of the window for every new end: quadratic on
// long straight runs. Here only the corners of the window's convex hull are measured
// while the window clearly fits; the whole window is scanned, exactly as the plain way
// does, whenever the hull's answer is not certain or the window fails. The results are
// the same bit for bit (see the proof note in the source).
#include <vector>

#include "geometry/C2DPoint.h"

class C2DPointArr;

// points: the polyline (at least 4 points for the windows to matter; shorter input is
// returned unchanged). fixed: points sorted by C2DPoint::operator<; a vertex equal to
// one of them stays. May be null. Returns the kept vertices in order, first and last
// included, before duplicate removal.
std::vector<C2DPoint> SimplifyPolyline(const std::vector<C2DPoint>& points, double tolerance,
                                       const C2DPointArr* fixed);
