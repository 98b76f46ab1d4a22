#pragma once
// Turns a traced outline into a cubic spline: the half-pixel staircase is simplified,
// the polygon becomes a spline running from edge midpoint to edge midpoint with each
// vertex either rounded or left sharp, and neighbouring segments are merged into
// longer cubics wherever one cubic still follows the staircase within the tolerance.
#include <vector>

#include "geometry/C2DPoint.h"

class C2DPointArr;
class C2DPolyline;
class CChainCont;
class CVecCont;

// `thin` marks the edges of the outline's staircase whose pixel inside (bit 0) or outside
// (bit 1) is at most one pixel wide, as SimplifyPixelOutline takes them; without it they
// are found from the outline alone. A fit that would cut such a pixel off or take it in,
// like one that loses the outline's area, is done again with kThinTolerance, and then
// gives way to the exact polygon.
void FitOutlineCurve(const CChainCont& chain, double tolerance, CVecCont& output,
                     const std::vector<unsigned char>* thin = nullptr);
// The same for an outline already given as its staircase (a point per move, as
// CChainCont::OutlinePointsTo writes it in mode 1), so that a caller that reads the
// staircase itself does not have it traced again.
void FitOutlineCurve(const C2DPolyline& staircase, double tolerance, CVecCont& output,
                     const std::vector<unsigned char>* thin = nullptr);

// Thin marks (as FitOutlineCurve and SimplifyPixelOutline take them) worked out from the
// closed staircase alone, for a caller without the ink matrix.
void OwnThinMarks(const C2DPolyline& staircase, std::vector<unsigned char>& thin);

// The tolerance of the second try at a thin feature: a cubic within half a pixel of the
// staircase cannot cross a one-pixel line's middle.
constexpr double kThinTolerance = 0.5;

// Rewrites the polygon s (with the input indices k of its points) as the midpoint spline.
void BuildMidpointSpline(CVecCont& s, std::vector<int>& k);

// Cut points of the corner at b between a and c; false when b stays a sharp vertex.
bool CutCorner(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, C2DPoint& p, C2DPoint& q);

// (-y, x) / length, or (0, 0) for a zero vector.
C2DPoint UnitNormal(double x, double y);

// Both points on the same side of the chord's line, or on it.
bool SameSideOfChord(const C2DPoint& p0, const C2DPoint& p3, const C2DPoint& u, const C2DPoint& w);

// Best cubic from start to end against the half-pixel points h[ia .. ib] (wrapping
// over the closing point when ib < ia). Returns its largest deviation and writes its
// control points, or 1e100 when no cubic can be built.
double FitMergedSegment(const C2DPoint& end, C2DPoint& endCtrl, const C2DPointArr& h, int ia, int ib,
                        const C2DPoint& start, C2DPoint& startCtrl);

// Merge trials are capped: tangents that are nearly parallel put their intersection
// far away and would otherwise ask for an unbounded number of trials.
constexpr int kMaxMergeTrials = 1000;
