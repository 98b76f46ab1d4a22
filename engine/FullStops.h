#pragma once
// Dots of the centreline route. A skeleton with no length to speak of has no line to
// trace, but it is drawing all the same when its ink is a compact blob: a full stop,
// the dot of an i. Such a blob thins to one cell or to a line of a cell or two,
// depending on a pixel more or less on one side; either way it is judged on its ink
// and goes out as a line of no length at the blob's middle. A lone cell left of a
// longer stroke is no dot, a short dash is a line, and a blob is held to the length an
// isolated line must reach (MinIsoContLen), measured on its ink: a blob narrower than
// that is a speck.
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"

class CContGraf;
class CImageInk;
class CStrokeCheck;
class CVecCont;

// What the ink of an isolated skeleton piece is.
enum class CIsolatedInk
{
    Line,      // not a compact blob: judged as a line by its length
    Speck,     // a compact blob narrower than the least extent
    FullStop,  // a compact blob at least that wide
};

// Judges the ink an isolated skeleton piece (its cells, one or more) stands in. The
// ink is a compact blob when its runs across the piece's middle cell every way are
// about as long, its bounding box about as long as it is wide (no longer than 1.25
// times its width and a pixel) and no longer than the runs allow, and the skeleton
// short enough to fit the blob's inscribed circle (no longer than the shortest run):
// a dash, a comma's tail or a bar thins to a longer line, or has a longer box, and a
// skeleton of any length in ink a pixel across is a thin stroke's. Its extent is the
// longer side of the box of its ink, the eight-connected pixels around the cell in the
// cleaned matrix: a bump of one pixel, which the cleaning takes off every edge before
// thinning, counts no more here than on a line. `length` is the skeleton's, the sum of
// its lines' lengths. For a full stop `middle` is the blob's centroid.
CIsolatedInk JudgeIsolatedInk(const std::vector<C2DPoint>& cells, double length, const CStrokeCheck& ink,
                              double minExtent, C2DPoint& middle);

// True when the skeleton cell at `at` stands in a compact blob of ink whose extent
// reaches minExtent (as JudgeIsolatedInk judges a piece of one cell); `at` then moves
// to the blob's middle.
bool CentreFullStop(C2DPoint& at, const CStrokeCheck& ink, double minExtent);

// Keeps the one-cell skeletons that are full stops, each at its blob's middle. Without
// the ink none can be told from a lone cell of a stroke, and none is kept.
void KeepFullStops(std::vector<C2DPoint>& dots, const CStrokeCheck* ink, double minExtent);

// The isolated pieces of the graph (ribs joined to no rib outside the piece) whose ink
// is a compact blob leave the graph: a full stop joins the dots at its middle, a speck
// goes. Pieces of any other ink stay, to be judged by their length. Without the ink
// nothing changes.
void TakeCompactPieces(CContGraf& graph, const CStrokeCheck* ink, double minExtent);

// Drops the dots more than half a pixel from the image's ink. A blob is judged on the
// cleaned matrix, whose filled dents are paper in the image: the middle of a ragged blob
// can fall on one, farther from the image's ink than a line may stray, and a dot there
// is drawn over paper.
void DropDotsOverPaper(std::vector<C2DPoint>& dots, const CImageInk& image);

// Each dot as a line of no length at the end of the contours.
void AppendFullStops(const std::vector<C2DPoint>& dots, std::list<CVecCont>& contours);
