#pragma once
// Measures of traced vectors against the ink they were traced from, kept apart from the
// engine's own measures so that a fault there cannot hide itself: how far a line strays
// from the ink, and which points a set of outlines fills. Coordinates are the engine's:
// pixel (x, y) is the unit square centred on (x, y).
#include <functional>
#include <map>
#include <vector>

#include "geometry/C2DPoint.h"

class CVecArc;
class CVecCont;

namespace qffuzz {

// Which pixels of a width x height raster are ink.
class InkMask {
 public:
  InkMask(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Set(int x, int y, bool ink = true);
  // False outside the raster.
  bool At(int x, int y) const;
  // The pixel, ink or paper, is at most one pixel wide: its neighbours on two opposite
  // sides are both unlike it (beyond the raster lies paper).
  bool Thin(int x, int y) const;

 private:
  int width_;
  int height_;
  std::vector<unsigned char> cells_;
};

// Distance from p to the nearest ink pixel's square. Exact up to one pixel; 1 when no
// ink square lies nearer (or p is not finite).
double DistanceOffInk(const InkMask& ink, const C2DPoint& p);

// Receives points along a curve; answers false to stop the walk.
using PointVisitor = std::function<bool(const C2DPoint&)>;

// Points along the curve a piece draws, both ends included, consecutive points no more
// than `step` apart along the curve. Each answers false when the visitor stopped it.
bool SampleSegment(const C2DPoint& a, const C2DPoint& b, double step, const PointVisitor& visit);
// A cubic Bezier span: start, control next to the start, control next to the end, end.
bool SampleCubic(const C2DPoint& p0, const C2DPoint& c1, const C2DPoint& c2, const C2DPoint& p3, double step,
                 const PointVisitor& visit);
bool SampleArc(const CVecArc& arc, double step, const PointVisitor& visit);
// A contour as it is drawn: its segments, or its Bezier spans when it is a spline (whose
// control points must then be complete). A single point is visited as it is.
bool SampleContour(const CVecCont& contour, double step, const PointVisitor& visit);

// The farthest of a piece's samples from the ink.
struct OffInk {
  double distance = 0.0;
  C2DPoint at;
};
OffInk FarthestOffInk(const InkMask& ink, const CVecCont& contour, double step);
OffInk FarthestOffInk(const InkMask& ink, const CVecArc& arc, double step);

// The closed polygon a contour's fill is bounded by: its points, with each Bezier span
// replaced by a chain of chords no farther than `tolerance` from the span.
std::vector<C2DPoint> FillOutline(const CVecCont& contour, double tolerance);

// The loops a drawn line makes where it crosses itself: for every two of its segments
// that cross at a point inside both (segments next to each other share a point and never
// count; nor do the first and last of a closed line, which meet at its start), the
// polygon from the crossing along the line to the same crossing. line: the points as
// drawn (FillOutline for a spline); closed: its last point is its first.
std::vector<std::vector<C2DPoint>> SelfCrossingLoops(const std::vector<C2DPoint>& line, bool closed);

// Where a closed polygon (closed by an edge from its last point back to its first, repeated
// points counting once) crosses itself: two edges that cross or overlap along a length, an
// edge that turns straight back, or a point where the polygon touches itself and its two
// passages interleave (one comes in on the other's left and leaves on its right). Touching
// without crossing is allowed: the outline of two ink pixels that meet only at a corner
// passes the corner twice. Turning tests are exact; every pair of edges is tried.
struct SelfCrossing {
  bool found = false;
  C2DPoint at;  // a point of the first edge found in a crossing
  size_t edge1 = 0, edge2 = 0;
};
SelfCrossing FindSelfCrossing(const std::vector<C2DPoint>& polygon);

enum class Cover { Outside, Inside, OnEdge };

// The area a set of closed polygons fills under the even-odd rule; each polygon is closed
// by an edge from its last point back to its first. Coordinates within a million of 0.
class EvenOddFill {
 public:
  void Add(const std::vector<C2DPoint>& polygon);
  // OnEdge when p lies within edgeTolerance (under a pixel) of an edge: a renderer may
  // then draw it either way.
  Cover At(const C2DPoint& p, double edgeTolerance) const;

 private:
  struct Edge {
    C2DPoint a, b;
  };
  // Edges by the unit bands of y they reach into: band k holds every edge that has a
  // point with floor(y) == k.
  std::map<long, std::vector<Edge>> bands_;
};

}  // namespace qffuzz
