#include "fuzz/VectorInkChecks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "geometry/ExactOrientation.h"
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

// By de Casteljau's steps: a coordinate all four control points share comes out exactly,
// so a straight span along a pixel edge stays on that edge, and a curve that only touches
// it there is judged a touch, not a crossing one rounding deep.
C2DPoint CubicAt(const C2DPoint& p0, const C2DPoint& c1, const C2DPoint& c2, const C2DPoint& p3, double t) {
  const C2DPoint a = Lerp(p0, c1, t), b = Lerp(c1, c2, t), c = Lerp(c2, p3, t);
  const C2DPoint d = Lerp(a, b, t), e = Lerp(b, c, t);
  return Lerp(d, e, t);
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

namespace {

// Whether the boxes of segments ab and cd overlap or touch.
bool BoxesMeet(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, const C2DPoint& d) {
  return std::max(a.x, b.x) >= std::min(c.x, d.x) && std::max(c.x, d.x) >= std::min(a.x, b.x) &&
         std::max(a.y, b.y) >= std::min(c.y, d.y) && std::max(c.y, d.y) >= std::min(a.y, b.y);
}

}  // namespace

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
      // On pieces of one straight line the sides are rounding noise, and their signs can
      // pair up for two segments far apart: crossing segments share some of their boxes.
      if (!BoxesMeet(a, b, c, d)) continue;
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

namespace {

// a, b and p on one line: p lies on the closed segment from a to b.
bool OnSegment(const C2DPoint& a, const C2DPoint& b, const C2DPoint& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The directions from t to a and to b are one.
bool Along(const C2DPoint& t, const C2DPoint& a, const C2DPoint& b) {
  return OrientationSign(t, a, b) == 0 && (a - t).Dot(b - t) > 0.0;
}

// Which side of the passage from `in` through t to `out` the direction from t to d leaves
// on: +1 its left (the turn from out counter-clockwise round to in), -1 its right.
int SideOfPassage(const C2DPoint& t, const C2DPoint& in, const C2DPoint& out, const C2DPoint& d) {
  const int turn = OrientationSign(t, out, in);
  bool left = false;
  if (turn > 0) {
    left = OrientationSign(t, out, d) > 0 && OrientationSign(t, d, in) > 0;
  } else if (turn < 0) {
    // More than a half turn: all but the closed turn from in round to out.
    left = !(OrientationSign(t, in, d) >= 0 && OrientationSign(t, d, out) >= 0);
  } else {
    left = OrientationSign(t, out, d) > 0;
  }
  return left ? 1 : -1;
}

// Passages in1 -> t -> out1 and in2 -> t -> out2 cross at t.
bool PassagesCross(const C2DPoint& t, const C2DPoint& in1, const C2DPoint& out1, const C2DPoint& in2,
                   const C2DPoint& out2) {
  const C2DPoint* ends[4] = {&in1, &out1, &in2, &out2};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (Along(t, *ends[i], *ends[j])) return true;
    }
  }
  return SideOfPassage(t, in1, out1, in2) != SideOfPassage(t, in1, out1, out2);
}

}  // namespace

SelfCrossing FindSelfCrossing(const std::vector<C2DPoint>& polygon) {
  std::vector<C2DPoint> v;
  for (const C2DPoint& p : polygon) {
    if (v.empty() || !(p == v.back())) v.push_back(p);
  }
  while (v.size() > 1 && v.back() == v.front()) v.pop_back();
  SelfCrossing found;
  const size_t n = v.size();
  if (n < 3) return found;
  auto at = [&](size_t i) -> const C2DPoint& { return v[i % n]; };
  auto report = [&](size_t i, size_t j) {
    found.found = true;
    found.at = at(i);
    found.edge1 = i;
    found.edge2 = j;
    return found;
  };
  for (const C2DPoint& p : v) {
    if (!IsExactOrientationSafe(p)) return report(0, 0);
  }
  for (size_t i = 0; i < n; ++i) {
    const C2DPoint &a = at(i + n - 1), &b = at(i), &c = at(i + 1);
    if (OrientationSign(a, b, c) == 0 && (b - a).Dot(c - b) < 0.0) return report(i, i);
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const C2DPoint &a = at(i), &b = at(i + 1), &c = at(j), &d = at(j + 1);
      const int ab_c = OrientationSign(a, b, c), ab_d = OrientationSign(a, b, d);
      const int cd_a = OrientationSign(c, d, a), cd_b = OrientationSign(c, d, b);
      if (ab_c * ab_d < 0 && cd_a * cd_b < 0) return report(i, j);
      if (ab_c == 0 && ab_d == 0) {
        // On one line: a length in common is an overlap.
        std::vector<C2DPoint> common;
        for (const C2DPoint* p : {&a, &b}) {
          if (OnSegment(c, d, *p)) common.push_back(*p);
        }
        for (const C2DPoint* p : {&c, &d}) {
          if (OnSegment(a, b, *p)) common.push_back(*p);
        }
        for (const C2DPoint& p : common) {
          if (!(p == common.front())) return report(i, j);
        }
      }
      // A touch: an end of one edge on the other. Through a vertex the passage is its two
      // edges, through the inside of an edge that edge.
      const size_t edges[2][2] = {{i, j}, {j, i}};
      for (const auto& e : edges) {
        const C2DPoint &f0 = at(e[1]), &f1 = at(e[1] + 1);
        for (const size_t w : {e[0], e[0] + 1}) {
          const C2DPoint& t = at(w);
          if (OrientationSign(f0, f1, t) != 0 || !OnSegment(f0, f1, t)) continue;
          const C2DPoint* in2 = &f0;
          const C2DPoint* out2 = &f1;
          if (t == f0) {
            in2 = &at(e[1] + n - 1);
          } else if (t == f1) {
            out2 = &at(e[1] + 2);
          }
          if (PassagesCross(t, at(w + n - 1), at(w + 1), *in2, *out2)) return report(i, j);
        }
      }
    }
  }
  return found;
}

}  // namespace qffuzz
