#pragma once
// Arc recognition: runs of contour points that lie on a circle become CVecArc
// records; what is left of each contour around them stays a contour. Tolerances are
// taken from each contour's average line width.
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"

class CProgress;
class CStrokeCheck;
class CVecArc;
class CVecCont;

// Empties arcs, then searches every contour. A contour with an accepted arc is
// replaced by the pieces around its arcs, which go to the end of the list.
// minAngle: smallest sweep accepted (radians); minLength: shortest run tested;
// relTolerance: mean radial deviation allowed, relative to the radius; missLimit: failed
// tests after the best run before the search takes it. The fourth value is unused.
// A callback that answers false ends the stage; the pieces of contours already
// split are still put back, so no drawing is lost. With a stroke check, an arc that
// would leave the stroke's middle by more than the check's middle tolerance, or the
// ink by more than half a pixel, does not pass (CStrokeCheck::ArcOnStroke), and the
// search settles for a shorter run or none.
void RecognizeArcs(std::list<CVecCont>& contours, double minAngle, double minLength, double unused,
                   double relTolerance, double missLimit, std::vector<CVecArc>& arcs, CProgress* progress,
                   const CStrokeCheck* stroke = nullptr);

// Points s..e form an acceptable arc of a contour of width W; the arc is written out.
bool TestArc(const CVecCont& contour, int s, int e, double minLength, double width, double relTolerance,
             CVecArc& arc);

// First circle of the run s..e: the mean of the circles through spaced point triples,
// or for a closed run the centroid and mean distance. false when there is none.
bool EstimateCircle(const CVecCont& contour, int s, int e, C2DPoint& centre, double& radius, bool& full);

// Pattern search on the centre, radius re-taken as the mean distance.
void RefineCircle(C2DPoint& centre, double& radius, const CVecCont& contour, int s, int e);

// Mean of |d^2 - R^2| over the points s..e and the midpoints of their edges.
double CircleCost(const CVecCont& contour, int s, int e, const C2DPoint& centre, double radius);

// Mean distance from the centre over the same samples.
double MeanCircleDistance(const CVecCont& contour, int s, int e, const C2DPoint& centre);
