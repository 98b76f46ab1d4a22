#pragma once
// One trial span of the Bezier fit when the curve must keep to the ink of a centre
// line. There the ink refuses many spans that the tolerance alone would take, and
// each refusal costs a piece, so a span gets a second chance before it is given up:
// arms along the same end tangents whose lengths fit its points by least squares.
// Only where no curve between two neighbouring points keeps to the ink does the span
// go straight, as the polyline it was fitted to does.
#include "geometry/C2DPoint.h"

class CStrokeCheck;
struct CBezierSegment;

// Builds the segment for the span a..b of the densified polyline (first with arms of
// armFactor times half the chord, then with least-squares arms) and tells whether
// every point and edge midpoint of the span lies strictly within tolerance of its
// curve and every point of the curve keeps to the ink (CubicKeepsToInk). A span of two
// neighbours is always taken, straight when its curve would leave the ink.
bool TrySpanOnInk(const C2DPoint* pts, int count, int a, int b, double armFactor, double tolerance,
                  CBezierSegment& segment, const CStrokeCheck& ink);

// The arms of the segment from a to b along its end tangents t0 and t1 whose lengths
// fit the inner points of the span best in the least-squares sense, each point taken
// at its share of the span's length. False (segment unchanged) when there is nothing
// to solve, or when the best arms would point backwards or reach beyond the chord,
// where the curve would loop.
bool FitArmsToSpan(const C2DPoint* pts, int count, int a, int b, const C2DPoint& t0, const C2DPoint& t1,
                   CBezierSegment& segment);

// Whether every point and edge midpoint of the span a..b lies closer than tolerance to
// the segment's curve, judged against chords of the curve within 1/64 px of it.
bool SpanNearCurve(const C2DPoint* pts, int count, int a, int b, const CBezierSegment& segment, double tolerance);
