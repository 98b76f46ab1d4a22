// Straight-line fit by total least squares (smallest sum of squared perpendicular
// distances) and the quadratic solver it relies on.
#pragma once

#include <vector>

#include "geometry/C2DBox.h"
#include "geometry/C2DPoint.h"

class C2DPointArr;

// Roots of a t^2 + b t + c = 0. Result codes: 2 two real roots; 1 one double root;
// 0 complex pair (r1 = real part, r2 = imaginary part); -1 linear (r1 = -c / b);
// -2 no root; -3 every t is a root.
int SolveQuadratic(double a, double b, double c, double& r1, double& r2);

// Largest perpendicular distance of the points from the infinite line through a and b;
// the sum of the squared distances goes to sumSq.
double LineDeviation(const C2DPoint& a, const C2DPoint& b, const double* xs, const double* ys, int count,
                     double& sumSq);

// Fits the line; a and b are two points on it. Returns the largest perpendicular distance.
double FitLineTotalLeastSquares(const double* xs, const double* ys, int count, C2DPoint& a, C2DPoint& b,
                                double& sumSq);

// Fits points first .. last (inclusive) of the polyline; the segment runs from the
// projection of the first point on the line to that of the last one. Returns the largest
// perpendicular distance of the points from the line.
double FitLineToRange(const C2DPointArr& poly, int first, int last, C2DBox& segment, double& sumSq);
// The same with the coordinate buffers given by the caller: one that fits many short
// ranges keeps them from one fit to the next instead of allocating two per fit.
double FitLineToRange(const C2DPointArr& poly, int first, int last, C2DBox& segment, double& sumSq,
                      std::vector<double>& xs, std::vector<double>& ys);
