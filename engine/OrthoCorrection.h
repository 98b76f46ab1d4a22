#pragma once
// Ortho correction: straightens drawings made of horizontal and vertical lines. Three
// passes, always in this order: corner restoration, axis snapping and end snapping.
// Every tolerance comes from the contours' average line widths. Spline contours are
// left alone by the first two passes and are never snapping targets.
#include <list>

class CVecCont;

// Pass 1: a short edge that cuts off a right-angle corner is replaced by the corner.
void RestoreCorners(std::list<CVecCont>& contours);

// Pass 2: runs of nearly horizontal or vertical edges become exact horizontal or
// vertical segments that meet at exact corners.
void SnapToAxes(std::list<CVecCont>& contours);

// Pass 3: a free contour end that stops short of, or runs past, a horizontal or
// vertical edge of another contour is moved onto that edge.
void SnapEndsToEdges(std::list<CVecCont>& contours);

// The three passes in order.
void OrthoCorrection(std::list<CVecCont>& contours);
