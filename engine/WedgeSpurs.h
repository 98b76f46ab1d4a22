#pragma once
// A thick stroke turning a sharp mitred corner has a wedge of ink beyond the corner,
// and its skeleton runs a spur along the wedge's bisector into the tip: w / (2
// sin(a / 2)) long for a stroke w wide turning through a corner of a degrees between
// its legs, 1.46 w at 40 degrees. The dead-end rules measure a spur against fixed
// lengths and keep this one, and the tracing then joins it to one leg, so that the
// corner's line runs out into the tip, far off the stroke's middle line.
#include <vector>

#include "geometry/C2DPoint.h"

class CContGraf;
class CStrokeCheck;

// Removes from the skeleton graph (engine coordinates) every spur that is such a
// wedge's bisector: a rib with one free end whose other end meets exactly two other
// ribs, where the ink's clearance (the distance to the nearest paper) grows evenly
// from nothing at the free end to the junction, as it does along a wedge's bisector,
// and the spur bisects the two legs from outside. The legs then meet at the corner
// alone: the junction moves onto the corner's middle, the point of the spur where the
// wedge is as wide as the legs (the thinning forks farther in, where the ink is
// widest). Strokes under 6 px keep every spur (the dead-end rules judge those).
// Two such corners one short leg apart (a zigzag of sharp corners and legs of two or
// three widths) may thin to one four-way junction halfway along the leg between them,
// where both spurs meet the two outer legs: both spurs go, and the line runs from one
// outer leg through both corners' middles to the other (FindCornerPair in the source).
// A crossing of two strokes keeps its four arms.
// The flat end of a thick stroke thins to a short fork into its two corners, which
// goes too (FindEndFork in the source), so that the stroke ends where it ends.
// Answers the corners, which the tracing may join through: the placing on the middle
// keeps them as nodes, so that each leg is measured on its own.
std::vector<C2DPoint> CutWedgeSpurs(CContGraf& graph, const CStrokeCheck& ink);
