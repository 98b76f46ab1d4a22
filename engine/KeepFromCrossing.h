#pragma once
// The last step of the outline stage: an outline that crosses itself falls back to one that
// does not.
#include <limits>
#include <vector>

#include "engine/OutlineStaircase.h"

class CVecCont;

namespace outline_shape
{

// Whether the outline as drawn (its polygon, or its cubics cut into chords) crosses itself.
// From shareFrom points drawn on, its edge tests are shared out (ShareChunks) to the threads
// of the region it runs in; the answer is the same.
bool DrawnCrossesItself(const CVecCont& output, int shareFrom = std::numeric_limits<int>::max());

// An outline must be a simple closed curve, touching itself at most where the ink does (at a
// corner that two pixels share). Moving vertices off their corners, merging the vertices of
// short edges, and rounding or cutting corners can each push an edge of one passage across
// another passage that runs within a pixel of it (the two sides of a one-pixel gap, a corner
// that two strokes share): an output that crosses itself becomes the polygon, else the
// optimal polygon on the staircase's corners, else the staircase's corners themselves, which
// never cross (each keeps the thin pixels). Curves (curves true) fall back as straight spans.
// The outline's crossing tests are shared out from shareFrom points drawn on.
void KeepFromCrossing(const Staircase& s, const std::vector<V>& polygon, const std::vector<V>& corners, bool curves,
                      CVecCont& output, int shareFrom = std::numeric_limits<int>::max());

} // namespace outline_shape
