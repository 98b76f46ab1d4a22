#pragma once
// Tolerance simplification of a polyline contour that keeps fixed nodes: the same
// result as CVecCont::Simplify, without re-measuring every point of the growing
// window for every new point. The largest distance of a set of points from a segment
// is reached at a corner of the set's convex hull, so only the hull is measured while
// the window fits; the whole window is scanned only when it fails, to pick the point
// that stays.
class C2DPointArr;
class CVecCont;

// fixed: points sorted by C2DPoint::operator< that must stay when they are vertices;
// may be null. Control points are not touched.
void SimplifyWithFixedNodes(CVecCont& contour, double tolerance, const C2DPointArr* fixed);
