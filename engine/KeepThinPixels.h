#pragma once
// Thin-pixel checks: whether drawn pieces keep the centres of the thin pixels on their sides.
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

bool KeepsAllThin(const Staircase& s, const std::vector<V>& drawn, const std::vector<V>& polygon, double slack,
                  std::vector<V>* failed);

bool PieceKeepsThin(const Shape& sh, const Piece& p, const std::vector<V>& drawn, std::vector<V>& polygon);

bool CurveKeepsThin(const Shape& sh, const Piece& p);

bool CurveKeepsNearThin(const Shape& sh, const Piece& p);

bool TrimStraight(Shape& sh, const Piece& p, const std::vector<V>& failed);

} // namespace outline_shape
