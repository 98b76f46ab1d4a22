#pragma once
// Curve fitting: the arms of a cubic between given ends and end directions fitted to points
// by least squares.
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

bool TangentReach(const V& a, const V& b, const V& u0, const V& u1, double& reach0, double& reach1);

bool ChordParameters(const std::vector<V>& pts, std::vector<double>& u);

bool ArmLengths(const std::vector<V>& pts, const std::vector<double>& u, const V& c0, const V& c3, const V& u0,
                const V& u1, double& x1, double& x2);

// The piece with its arms fitted to the staircase points it stands for.
Piece FittedPiece(const Shape& sh, const Piece& p);

// Whether a point lies farther than `tolerance` from the triangle of a, m and b (with room
// beyond rounding): no cubic from a to b whose arms run toward m, no farther, can stand for it.
bool PointOffTriangle(const std::vector<V>& pts, const V& a, const V& m, const V& b, double tolerance);

bool FitCubicTo(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
                double* sum = nullptr);

} // namespace outline_shape
