#pragma once
// Tolerance simplification of a polyline contour that keeps fixed nodes. The contour's
// own Simplify already measures only the convex hull of each window while the window
// clearly fits (geometry/SimplifyPolyline.h); this entry stays for the engine's callers.
class C2DPointArr;
class CVecCont;

// fixed: points sorted by C2DPoint::operator< that must stay when they are vertices;
// may be null. Control points are not touched.
void SimplifyWithFixedNodes(CVecCont& contour, double tolerance, const C2DPointArr* fixed);
