#pragma once
// The last word of the centreline route on where its lines lie: no point of a written
// polyline, arc or Bezier span may stand more than half a pixel outside the ink, as the
// check judges it (the route passes one that counts only ink its image has too: the
// cleaning before thinning inks some paper). The stages before aim at the stroke's
// middle and judge their pieces at samples; between two samples, at a shared node moved
// by a neighbour, or where 1-px strokes touch only at pixel corners, a piece can still
// cross a sliver of paper.
// This pass measures each piece exactly (the distance to the ink changes no faster
// than the point moves, so samples close enough bound every point between them) and
// mends what fails: a vertex off the ink moves just onto its border, a segment off it
// is routed along the ink pixels beside its stretch on paper (or broken there when no
// ink joins the two sides), a spline span or arc off it turns into such a polyline.
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"

class CStrokeCheck;
class CVecArc;
class CVecCont;

// Distance (engine coordinates) from p to the nearest ink pixel's square, exact up to
// one pixel and capped there.
double DistanceOffInk(const C2DPoint& p, const CStrokeCheck& ink);

// Every point of the segment lies within the bound of the ink's squares.
bool SegmentKeepsToInk(const C2DPoint& a, const C2DPoint& b, const CStrokeCheck& ink);

// The same for the cubic with control polygon q[0..3] (start, two controls, end).
bool CubicKeepsToInk(const C2DPoint* q, const CStrokeCheck& ink);

// Mends the contours in place and turns arcs that leave the ink into polyline
// contours; pieces split off and such polylines are appended to the list. A line is
// never mended into a lone point: such a piece is left out, and a line that leaves
// nothing else leaves the list (a contour of one point, a dot, stays one). The result
// does not depend on the thread count.
// keepGapBridges: gaps in the ink were closed on purpose (smart tracing), so a line
// over paper that no ink joins round stays; the rest of the line is still mended.
void KeepPiecesOnInk(std::list<CVecCont>& contours, std::vector<CVecArc>& arcs, const CStrokeCheck& ink,
                     bool keepGapBridges = false);
