#pragma once
// Dots of the centreline route. A skeleton of one cell has no line to trace, but it is
// drawing all the same when its ink is a compact blob: a full stop, the dot of an i.
// It goes out as a line of no length at the blob's middle. A lone cell left of a
// longer stroke is no dot, and a blob is held to the length an isolated line must
// reach (MinIsoContLen), measured on its ink: a blob narrower than that is a speck.
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"

class CStrokeCheck;
class CVecCont;

// True when the skeleton cell at `at` stands in a compact blob of ink (its runs across
// the cell every way about as long) whose extent, the longer of its runs along the row
// and along the column, reaches minExtent; `at` then moves to the blob's middle.
bool CentreFullStop(C2DPoint& at, const CStrokeCheck& ink, double minExtent);

// Keeps the one-cell skeletons that are full stops, each at its blob's middle. Without
// the ink none can be told from a lone cell of a stroke, and none is kept.
void KeepFullStops(std::vector<C2DPoint>& dots, const CStrokeCheck* ink, double minExtent);

// Each dot as a line of no length at the end of the contours.
void AppendFullStops(const std::vector<C2DPoint>& dots, std::list<CVecCont>& contours);
