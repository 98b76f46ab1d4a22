#pragma once
// Vertex adjustment: the optimal polygon's vertices moved onto the lines fitted to their
// edges' points.
#include <vector>

#include "engine/CorridorReach.h"

namespace outline_shape
{

// The vertices x of the polygon at positions poly (the last repeating the first) adjusted,
// and kept off the pixels across a pinched corner and on the thin pixels' sides; centre and
// normal: the line fitted to each edge's points.
void AdjustVertices(const Staircase& s, const OutlineShapeOptions& options, const ReachRuns& runs, const Reach& walks,
                    std::vector<int>& poly, std::vector<V>& x, std::vector<V>& centre, std::vector<V>& normal);

// Whether the ink at the centre c of a pixel beside edge i of the polygon x is thin across
// that edge: a ray from c along `inward` (the edge's unit normal into the shape) meets
// another edge of the few on either side of it within a few pixels.
bool ThinAcross(const std::vector<V>& x, int i, const V& c, const V& inward, double width);

// The edge of the staircase (from `from` to `to`) whose ink pixel's centre the segment from
// a to b, standing for edge i of the polygon x, leaves farthest outside: beyond a fifth of a
// pixel (those first), or at all where the ink is thin across it; -1 for none. thinOnly: the
// thin ones only.
int InkOutside(const Staircase& s, const std::vector<V>& x, int i, int from, int to, const V& a, const V& b,
               bool thinOnly);

// Whether InkOutside(..., true) finds a pixel: the scan stops at the first.
bool ThinInkOutside(const Staircase& s, const std::vector<V>& x, int i, int from, int to, const V& a, const V& b);

// The ink pixels beside the polygon's edges, a pixel or less inside them, where the ink is thin
// across (a stroke's end, a small dot), as the staircase's inkCentres: the curves and chords
// that stand for the polygon keep them inside as it does, where a rounded corner or a chord
// across a short edge would leave them out.
void MarkThinInk(Staircase& s, const std::vector<int>& poly, const std::vector<V>& x);

} // namespace outline_shape
