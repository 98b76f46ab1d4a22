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

// What a fit for a caller that takes only cubics near its points on average is told, and
// what it tells of a fit given up.
struct FitLimits
{
    // The largest mean distance of the points from the cubic that the caller takes: a fit
    // whose points lie farther than twice this on average once the first rounds have placed
    // them is given up there (the later rounds rarely halve it), and one whose distances
    // found at the end sum past this times the count of the points is given up as soon as
    // the sum passes it (the caller would refuse it).
    double meanLimit = 0.0;
    // Set when the fit was given up because a point lies outside the triangle of the ends
    // and the tangents' meeting point (PointOffTriangle).
    bool offTriangle = false;
};

// FitCubicTo, given up early by `limits` (see FitLimits); `sum` as there.
bool FitCubicTo(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
                double* sum, FitLimits& limits);

} // namespace outline_shape
