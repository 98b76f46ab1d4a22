#pragma once
// A centre line crosses itself only where its ink does. Ink that crosses itself goes round
// paper (the eye of an alpha or of a figure eight, however small), so a loop of a line that
// holds no paper pixel's centre, inside it or on its edge, is one the ink does not make: the
// line doubles back over solid ink. The stages that move lines make such loops in tangles of
// short pieces: placing a line on its stroke's middle next to a junction, where the middle of
// one piece lies beside a neighbour's, and the ink check's detour along ink pixels round a
// sliver of paper, which can hook back across the line it mends.
// This pass cuts each such loop out at its crossing: the line runs up to the crossing on
// its first passage and on from there along its second. The ink the loop ran over twice
// keeps a line: the first passage from the crossing out to the loop's farthest point
// becomes a line of its own (a spur from the crossing) unless it is under a pixel long.
// Everything written was drawn on the ink before, so it keeps to it and crosses itself
// nowhere new. A line that runs out and back along one line, its passages overlapping
// without crossing, is cut the same way where the shorter passage ends on the longer. A
// closed line that retraces itself, its second half its first reversed, goes round no
// paper either (a stroke traced there and back, or what the cuts left of a closed line):
// it goes on as its way out, an open line, or goes as a hook when that is under a pixel.
#include <list>

class CImageInk;
class CVecCont;

// Cuts the loops round no paper out of the contours in place: polylines at the crossing of
// two segments, splines at the crossing of their spans as drawn (each cut span split
// there); closed lines that retrace themselves are opened or dropped. The spurs kept are
// appended to the list, each with its contour's colour. Paper is the image's own, and beyond the image: a pinhole the route's cleaning
// filled is still paper a loop may go round. The result does not depend on the thread
// count.
void CutLoopsOverInk(std::list<CVecCont>& contours, const CImageInk& image);
