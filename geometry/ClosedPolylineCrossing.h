#pragma once
// Whether a closed polyline crosses itself, decided with exact turning tests.
#include <functional>
#include <vector>

#include "geometry/C2DPoint.h"

// The polyline runs through the points in order and back from the last to the first (a last
// point equal to the first is the same closing). It crosses itself when two of its edges
// cross (each has its ends strictly on both sides of the other's line), when two edges
// overlap along a length, or when it turns straight back along an edge. It may touch itself
// at a point without crossing: the outline of two pixels that meet only at a corner passes
// the corner twice, once for each. There it crosses when its two passages interleave around
// the point (one comes in on the other's left and leaves on its right). Points that fail
// IsExactOrientationSafe (NaN, infinite, or beyond 1e100) count as crossing. About n log n
// edge tests for the polylines of outlines, whose edges are short beside the whole.
bool ClosedPolylineCrossesItself(const std::vector<C2DPoint>& points);

// Runs run(lo, hi) over the whole of [0, count) in pieces, on any threads and in any order.
using CrossingChecksRunner = std::function<void(int count, const std::function<void(int lo, int hi)>& run)>;

// The same answer, its edge tests split into independent checks that `share` runs: a long
// polyline's tests can be spread over threads. A null runner runs them here.
bool ClosedPolylineCrossesItself(const std::vector<C2DPoint>& points, const CrossingChecksRunner& share);

// The same answer from the exact test of every two edges that are not neighbours, in time
// quadratic in the count of points: the plain statement the faster checks are held to.
bool ClosedPolylineCrossesItselfByAllPairs(const std::vector<C2DPoint>& points);
