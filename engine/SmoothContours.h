#pragma once
// The smoothing stage of the centreline route: every traced contour becomes either a
// simplified polyline or, when both smoothing and Bezier output are asked for, a
// cubic spline. Contours are independent, so they are processed in parallel; the
// contours left without points are removed afterwards.
#include <list>

#include "geometry/C2DPointArr.h"

class CContGraf;
class CProgress;
class CStrokeCheck;
class CVecCont;
class CVecEngine;
class CVecOptions;

// Positions of every top of the graph, sorted by C2DPoint::operator<: the vertices
// that simplification keeps so that contours meeting at a top still meet.
C2DPointArr CollectFixedNodes(const CContGraf& graph);

// Smooths the contours in place against the sorted fixed nodes (reads IsSmooth,
// IsBezier and SmoothTolerance). Contours are skipped once the progress object's stop
// flag is set; progress may be null. The result does not depend on the thread count.
// onMiddle: the polylines were already rebuilt on their strokes' middles within the
// tolerance (PlaceLinesOnMiddle); simplifying them again would add its error to that,
// and their curves keep close to them and, given the stroke check, to the ink (see
// FitBezierContour).
void SmoothContourList(std::list<CVecCont>& contours, const C2DPointArr& fixedNodes, const CVecOptions& options,
                       const CProgress* progress, const CStrokeCheck* stroke = nullptr, bool onMiddle = false);

// The stage on an engine: its result list, options and progress, with the fixed nodes
// of the graph.
void SmoothContours(CVecEngine& engine, const CContGraf& graph, const CStrokeCheck* stroke = nullptr,
                    bool onMiddle = false);
