#pragma once
// Skeleton lines follow pixel centres, so a stroke of even width has its skeleton half
// a pixel off its middle. This pass moves the centre lines onto the middle of the
// stroke across them.
#include "platform/WinTypes.h"

class CContGraf;

// Over the skeleton graph (points in engine coordinates): the inner points of every
// rib move to the middle of the run of ink through them across the line's local
// direction (a column for a line running more across than up, a row otherwise; the
// middle of any straight cut through a straight stroke lies on its centre line), and so
// does every top where one or two ribs meet (a line's end or a point along it) with
// those ribs' end points, so that ribs and tops stay joined. Junctions of three or more
// stay put. A point moves at most one pixel and only where the run is at most maxRun
// cells long. cells: the raster matrix with its one-cell frame, ink where either of the
// two lowest bits is set (thinning marks the ink it removed with bit 1).
void CentreGraphOnStroke(const BYTE* cells, int cols, int rows, CContGraf& graph, int maxRun = 12);
