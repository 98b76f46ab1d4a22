#include "fuzz/VectorInkChecks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"

namespace qffuzz {
namespace {

// More samples than any piece inside a small raster needs; a piece that would take more
// is far outside it, which the coordinate checks report before these run.
constexpr double kMaxSamples = 1e6;

int SampleCount(double length, double step) {
  const double n = std::ceil(length / step);
  if (!(n >= 1.0)) return 1;
  return static_cast<int>(std::min(n, kMaxSamples));
}

C2DPoint Lerp(const C2DPoint& a, const C2DPoint& b, double t) { return a + (b - a) * t; }

C2DPoint CubicAt(const C2DPoint& p0, const C2DPoint& c1, const C2DPoint& c2, const C2DPoint& p3, double t) {
  const C2DPoint c[4] = {p0, c1, c2, p3};
  return BernsteinPointAt(c, t);
}

double SquareDistance(const C2DPoint& p, int x, int y) {
  const double dx = std::max(0.0, std::fabs(p.x - x) - 0.5);
  const double dy = std::max(0.0, std::fabs(p.y - y) - 0.5);
  return std::sqrt(dx * dx + dy * dy);
}

// The unit band of y that holds the height; heights beyond the range coordinates may
// take share the outermost bands.
long Band(double y) {
  constexpr double kLimit = 1e6;
  if (!(y > -kLimit)) return static_cast<long>(-kLimit);
  if (!(y < kLimit)) return static_cast<long>(kLimit);
  return static_cast<long>(std::floor(y));
}

bool HasCompleteControls(const CVecCont& c) {
  return c.spline && c.Size() >= 2 && static_cast<int>(c.ctrl.Size()) == 2 * (c.Size() - 1);
}

OffInk Farthest(const InkMask& ink, const std::function<void(const PointVisitor&)>& walk) {
  OffInk worst;
  worst.distance = -1.0;
  walk([&](const C2DPoint& p) {
    const double d = DistanceOffInk(ink, p);
    if (d > worst.distance) worst = OffInk{d, p};
    return true;
  });
  if (worst.distance < 0.0) worst.distance = 0.0;
  return worst;
}

}  // namespace

InkMask::InkMask(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

void InkMask::Set(int x, int y, bool ink) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cells_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = ink ? 1 : 0;
}

bool InkMask::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return cells_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] != 0;
}

bool InkMask::Thin(int x, int y) const {
  const bool v = At(x, y);
  return (At(x - 1, y) != v && At(x + 1, y) != v) || (At(x, y - 1) != v && At(x, y + 1) != v);
}

double DistanceOffInk(const InkMask& ink, const C2DPoint& p) {
  // Far from the raster (or not a number): no ink within a pixel.
  if (!(std::fabs(p.x) < 1e7 && std::fabs(p.y) < 1e7)) return 1.0;
  // p lies in the square of pixel (cx, cy); a square beyond the 3 x 3 block around it is
  // a pixel or more away.
  const int cx = static_cast<int>(std::floor(p.x + 0.5));
  const int cy = static_cast<int>(std::floor(p.y + 0.5));
  double best = 1.0;
  for (int y = cy - 1; y <= cy + 1; ++y) {
    for (int x = cx - 1; x <= cx + 1; ++x) {
      if (ink.At(x, y)) best = std::min(best, SquareDistance(p, x, y));
    }
  }
  return best;
}

bool SampleSegment(const C2DPoint& a, const C2DPoint& b, double step, const PointVisitor& visit) {
  const int n = SampleCount(a.DistanceTo(b), step);
  for (int i = 0; i <= n; ++i) {
    if (!visit(i == n ? b : Lerp(a, b, static_cast<double>(i) / n))) return false;
  }
  return true;
}

bool SampleCubic(const C2DPoint& p0, const C2DPoint& c1, const C2DPoint& c2, const C2DPoint& p3, double step,
                 const PointVisitor& visit) {
  // The curve moves no faster than three times the longest leg of its control polygon.
  const double speed = 3.0 * std::max({p0.DistanceTo(c1), c1.DistanceTo(c2), c2.DistanceTo(p3)});
  const int n = SampleCount(speed, step);
  for (int i = 0; i <= n; ++i) {
    const C2DPoint p = i == 0 ? p0 : (i == n ? p3 : CubicAt(p0, c1, c2, p3, static_cast<double>(i) / n));
    if (!visit(p)) return false;
  }
  return true;
}

bool SampleArc(const CVecArc& arc, double step, const PointVisitor& visit) {
  const double sweep = arc.GetSweepAngle();
  const int n = SampleCount(std::fabs(arc.radius) * sweep, step);
  for (int i = 0; i <= n; ++i) {
    if (!visit(arc.PointAtAngle(arc.start + sweep * i / n))) return false;
  }
  return true;
}

bool SampleContour(const CVecCont& contour, double step, const PointVisitor& visit) {
  const int n = contour.Size();
  if (n == 0) return true;
  if (n == 1) return visit(contour[0]);
  const bool curves = HasCompleteControls(contour);
  for (int k = 0; k + 1 < n; ++k) {
    const C2DPoint& a = contour[static_cast<size_t>(k)];
    const C2DPoint& b = contour[static_cast<size_t>(k + 1)];
    const bool go = curves ? SampleCubic(a, contour.ctrl[static_cast<size_t>(2 * k)],
                                         contour.ctrl[static_cast<size_t>(2 * k + 1)], b, step, visit)
                           : SampleSegment(a, b, step, visit);
    if (!go) return false;
  }
  return true;
}

OffInk FarthestOffInk(const InkMask& ink, const CVecCont& contour, double step) {
  return Farthest(ink, [&](const PointVisitor& v) { SampleContour(contour, step, v); });
}

OffInk FarthestOffInk(const InkMask& ink, const CVecArc& arc, double step) {
  return Farthest(ink, [&](const PointVisitor& v) { SampleArc(arc, step, v); });
}

std::vector<C2DPoint> FillOutline(const CVecCont& contour, double tolerance) {
  std::vector<C2DPoint> out(contour.begin(), contour.end());
  if (!HasCompleteControls(contour)) return out;
  out.assign(1, contour[0]);
  for (int k = 0; k + 1 < contour.Size(); ++k) {
    const C2DPoint& p0 = contour[static_cast<size_t>(k)];
    const C2DPoint& c1 = contour.ctrl[static_cast<size_t>(2 * k)];
    const C2DPoint& c2 = contour.ctrl[static_cast<size_t>(2 * k + 1)];
    const C2DPoint& p3 = contour[static_cast<size_t>(k + 1)];
    // A chord over a parameter step h lies within h^2/8 of the largest second derivative
    // from the curve, and that is at most six times the larger second difference of the
    // control points.
    const double bend = 6.0 * std::max((p0 - c1 * 2.0 + c2).Length(), (c1 - c2 * 2.0 + p3).Length());
    const int n = SampleCount(std::sqrt(bend / (8.0 * tolerance)), 1.0);
    for (int i = 1; i <= n; ++i) out.push_back(i == n ? p3 : CubicAt(p0, c1, c2, p3, static_cast<double>(i) / n));
  }
  return out;
}

std::vector<std::vector<C2DPoint>> SelfCrossingLoops(const std::vector<C2DPoint>& line, bool closed) {
  std::vector<std::vector<C2DPoint>> loops;
  const size_t n = line.size();
  auto side = [](const C2DPoint& o, const C2DPoint& a, const C2DPoint& b) { return (a - o).Cross(b - o); };
  for (size_t i = 0; i + 1 < n; ++i) {
    const C2DPoint& a = line[i];
    const C2DPoint& b = line[i + 1];
    for (size_t j = i + 2; j + 1 < n; ++j) {
      if (closed && i == 0 && j + 2 == n) continue;
      const C2DPoint& c = line[j];
      const C2DPoint& d = line[j + 1];
      const double s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
      if (!(((s1 > 0.0 && s2 < 0.0) || (s1 < 0.0 && s2 > 0.0)) && ((s3 > 0.0 && s4 < 0.0) || (s3 < 0.0 && s4 > 0.0))))
        continue;
      std::vector<C2DPoint> loop;
      loop.push_back(a + (b - a) * (s3 / (s3 - s4)));
      loop.insert(loop.end(), line.begin() + static_cast<long>(i + 1), line.begin() + static_cast<long>(j + 1));
      loops.push_back(std::move(loop));
    }
  }
  return loops;
}

void EvenOddFill::Add(const std::vector<C2DPoint>& polygon) {
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Edge edge{polygon[j], polygon[i]};
    const long first = Band(std::min(edge.a.y, edge.b.y));
    const long last = Band(std::max(edge.a.y, edge.b.y));
    for (long k = first; k <= last; ++k) bands_[k].push_back(edge);
  }
}

Cover EvenOddFill::At(const C2DPoint& p, double edgeTolerance) const {
  // An edge within the tolerance reaches into one of the bands the tolerance spans.
  for (long k = Band(p.y - edgeTolerance); k <= Band(p.y + edgeTolerance); ++k) {
    const auto band = bands_.find(k);
    if (band == bands_.end()) continue;
    for (const Edge& e : band->second) {
      if (SegmentDistance(p, e.a, e.b) <= edgeTolerance) return Cover::OnEdge;
    }
  }
  // Every edge that crosses the height of p has a point in p's own band, and is held
  // there once.
  const auto band = bands_.find(Band(p.y));
  if (band == bands_.end()) return Cover::Outside;
  bool inside = false;
  for (const Edge& e : band->second) {
    const C2DPoint& a = e.a;
    const C2DPoint& b = e.b;
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside ? Cover::Inside : Cover::Outside;
}

}  // namespace qffuzz
