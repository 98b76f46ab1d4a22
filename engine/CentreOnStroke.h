#pragma once
// Skeleton lines follow pixel centres, so a stroke of even width has its skeleton half
// a pixel off its middle. This pass moves the inner points of the centre lines onto
// the middle of the stroke across them.
#include <list>

#include "platform/WinTypes.h"

class CVecCont;

// Moves every point of every contour, except its two ends (they are shared with the
// graph's tops), to the middle of the run of ink through it across the line's local
// direction: a column for a line running more across than up, a row otherwise. The
// middle of any straight cut through a straight stroke lies on its centre line. A point
// moves at most one pixel and only where the run is at most maxRun cells long, so that
// junctions and blobs keep their points. cells: the raster matrix (ink where either of
// the two lowest bits is set: thinning marks removed ink with bit 1), rows x cols with
// the one-cell frame; contour points in engine coordinates.
void CentreOnStroke(const BYTE* cells, int cols, int rows, std::list<CVecCont>& contours, int maxRun = 12);
