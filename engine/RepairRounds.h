#pragma once
// The rounds that mend the pieces that lose a thin pixel.
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

// The pieces from vertex `start` round, joined and fitted, mended round by round until
// every piece keeps the thin pixels; for a polygon, runPoints: the chords of each run of
// curved pieces as the last round drew them (empty when that round made every vertex a
// corner).
void JoinKeepingThin(Shape& sh, const Staircase& s, const OutlineShapeOptions& options, int start,
                     std::vector<Piece>& pieces, std::vector<std::vector<V>>& runPoints);

} // namespace outline_shape
