#pragma once
// Joins: runs of the rounded vertices that one cubic, or one straight piece, follows.
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

// A corner by the alpha test alone is rounded when the rounding stays within `reach`.
void RoundEasyCorners(Shape& sh, double reach);

// The pieces of the outline from vertex `start` round: single roundings, corners and joins,
// in place of what `pieces` held (its memory is kept).
void JoinCurves(const Shape& sh, int start, double tolerance, std::vector<Piece>& pieces);

// Readies the shape's vertices for the joins (corners, rounding, tables, the thin pixels
// sorted by y); returns the vertex the joins start at.
int PrepareJoins(Shape& sh, Staircase& s, const OutlineShapeOptions& options);

} // namespace outline_shape
