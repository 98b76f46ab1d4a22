#pragma once
// Simplification of a traced outline: a maximum-deviation split keeps the vertices
// that matter, then each kept vertex is pulled toward the meeting point of the lines
// that best fit the runs of input points on either side of it, so that corners sit
// where the drawing's edges meet rather than on a pixel step.
#include <vector>

#include "geometry/C2DPoint.h"

class C2DPointArr;
class CVecCont;

// Replaces the output's points by the simplified and refined polyline; fills the
// kept-index list (input indices of the kept points, ascending) when one is given.
void SimplifyOutline(const C2DPointArr& input, double tolerance, CVecCont& output, std::vector<int>* kept);

// Twice the signed area of a polygon (positive counter-clockwise in x-right, y-up axes).
double TwiceSignedArea(const C2DPoint* p, int n);

// How far the centre of a pixel that is at most one pixel wide must stay from an edge
// through it: both of its sides are cut, and only a band at least this far out on each
// side still covers more than half of it (0.21 for a diagonal line, 0.25 across a
// straight one), as a renderer judges a pixel.
constexpr double kThinMargin = 0.3;

// The bit of a thin mark that says the edge starts at a corner the outline passes twice (two
// ink pixels touching there only); bits 0 and 1 mark the thin pixels beside the edge.
constexpr unsigned char kPinchBit = 4;

// SimplifyOutline for the closed unit-step outline of traced ink (a staircase of pixel
// edges): a span is also split while its chord would put the centre of a pixel beside
// one of its edges on the wrong side, so that the result still covers exactly the ink's
// pixels (a lone pixel or a one-pixel line keeps its area). `thin`, when given, has a
// byte per edge k (points k to k + 1): bit 0 when the pixel inside the edge, bit 1 when
// the pixel outside it, is at most one pixel wide; their centres must stay farther from
// the outline, which passes on both of their sides.
void SimplifyPixelOutline(const C2DPointArr& staircase, double tolerance, CVecCont& output,
                          const std::vector<unsigned char>* thin = nullptr);
// The split and the guard of SimplifyPixelOutline, on the staircase given with the
// middle of every edge between its corners (2n - 1 points for n corners).
void MarkSplitPointsKeepingPixels(const C2DPointArr& doubled, double tolerance, std::vector<bool>& marks,
                                  const std::vector<unsigned char>* thin = nullptr);
// Puts back every refined vertex (output[i] came from doubled[kept[i]]) whose moved
// edges would leave a pixel on the wrong side.
void KeepPixelsAfterRefinement(const C2DPointArr& doubled, const std::vector<int>& kept, CVecCont& output,
                               const std::vector<unsigned char>* thin = nullptr);

// Marks the points that the split keeps between first and last (both already marked).
void MarkSplitPoints(int first, int last, const C2DPointArr& input, double tolerance, std::vector<bool>& marks);

// Moves the output's vertices (the marked input points, in order) toward the
// intersections of the fitted lines, by at most stepLimit per axis.
void RefineCorners(const C2DPointArr& input, const std::vector<bool>& marks, double stepLimit, CVecCont& output,
                   std::vector<int>* kept);
