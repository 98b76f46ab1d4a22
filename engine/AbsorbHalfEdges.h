#pragma once
// Half-edge take-over: a curved piece runs on over a corner's half edge it is in line with.
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

// How far, as a share of the join tolerance, a cubic that takes over a corner's half edge
// may lie from the piece and the half edge it replaces (0.11 px at the default smoothing):
// well within a pixel's rounding, so that the outline keeps its shape and corners.
constexpr double kAbsorbShare = 0.25;

void AbsorbHalfEdges(const Shape& sh, double tolerance, std::vector<Piece>& pieces);

} // namespace outline_shape
