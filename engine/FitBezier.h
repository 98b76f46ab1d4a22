#pragma once
// Greedy cubic Bezier fit of one polyline contour. Each segment is made as long as
// the distance tolerance allows; its end tangents are estimated from the polyline and
// its control arms are a fixed share of the chord, so no least-squares solve is
// needed. Segment ends are always points of the (densified) polyline, so the spline
// passes through the contour's first and last points.
// Held to the ink of a centre line, spans are refused far more often, and each refusal
// costs a piece; there a span the fixed arms miss gets arms fitted to its points.
#include <vector>

#include "geometry/C2DPoint.h"

class CStrokeCheck;
class CVecCont;

// One cubic segment: end points first, then the two control points.
struct CBezierSegment
{
    C2DPoint p0; // start point
    C2DPoint p3; // end point
    C2DPoint c1; // control point next to the start
    C2DPoint c2; // control point next to the end
};

// Densifies source in place, fits the spline and writes points, control points and
// the spline flag of target (source and target may be the same contour). A tolerance
// that is not positive, or a contour of fewer than 2 points, fits nothing: the target
// then takes the source's points as they are.
// With an ink check, a span whose curve would leave the ink by more than the final
// ink check allows (CubicKeepsToInk) does not fit, nor does one the fixed arms miss
// unless least-squares arms along the same tangents fit it; the span then falls back
// to a shorter one, down to two neighbours, which are drawn straight when their curve
// leaves the ink. So the curve keeps to the ink wherever its polyline does.
void FitBezierContour(CVecCont& source, double tolerance, CVecCont& target, const CStrokeCheck* ink = nullptr);

// Inserts evenly spaced points into the edges longer than the step (the tolerance,
// at least 1) of a contour of three or more points. vertexIndex gets, for every
// input point, its index in the densified polyline.
void DensifyPolyline(CVecCont& contour, double tolerance, std::vector<int>& vertexIndex);

// Fits the segments over the densified polyline; returns nothing through segCount
// (0) when there is nothing to fit or the tolerance is not positive. shapePercent is
// the control arm length in percent of half the chord.
void FitBezierSpans(const C2DPoint* pts, int count, const int* vertexIndex, int vertexCount,
                    std::vector<CBezierSegment>& segments, int& segCount, double shapePercent, double tolerance,
                    const CStrokeCheck* ink = nullptr);

// One segment from point a to point b with arms armFactor * half the chord.
void FitBezierSegment(const C2DPoint* pts, int count, int a, int b, CBezierSegment& segment, double armFactor);

// Unit tangent at point k from a symmetric chord around it, (0, 0) when the chord
// degenerates (always at the ends of an open polyline).
C2DPoint EstimateTangent(const C2DPoint* pts, int count, int k);

// Largest distance from the polyline span a..b (its inner points and the midpoints
// of its edges) to the segment's curve; 0 for a span without inner points.
double BezierMaxDeviation(const C2DPoint* pts, int count, int a, int b, const CBezierSegment& segment);
