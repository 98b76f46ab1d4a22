#include "shapeexport/ArcPoints.h"

#include <algorithm>
#include <cmath>

namespace kestrum {
namespace {

constexpr double kTwoPi = 2 * M_PI;

struct Ellipse {
  double cx, cy, rx, ry, r;
};

bool MakeEllipse(structDPOINT c1, structDPOINT c2, double tolerance, Ellipse& e) {
  if (!std::isfinite(tolerance) || tolerance <= 0) return false;
  if (!std::isfinite(c1.x) || !std::isfinite(c1.y) || !std::isfinite(c2.x) || !std::isfinite(c2.y))
    return false;
  e.rx = std::fabs(c1.x - c2.x) / 2;
  e.ry = std::fabs(c1.y - c2.y) / 2;
  e.r = std::max(e.rx, e.ry);
  if (!std::isfinite(e.r) || e.r <= 0) return false;
  e.cx = (c1.x + c2.x) / 2;
  e.cy = (c1.y + c2.y) / 2;
  return true;
}

// Chords for a sweep: `fewest` when one step already exceeds the radius, otherwise one per
// angle step plus one. 0 when the tolerance needs more chords than the cap allows: capping
// would silently break the tolerance the caller asked for.
long ChordCount(const Ellipse& e, double tolerance, double sweep, long fewest) {
  double step = std::sqrt(tolerance * 2 * e.r) / e.r;
  if (e.r <= step) return fewest;
  double count = sweep / step + 1;
  if (!(count <= static_cast<double>(kMaxArcChords))) return 0;
  return std::max(1L, static_cast<long>(count));
}

// The angle reduced into [0, 2 pi).
double WithinOneTurn(double angle) {
  double reduced = std::fmod(angle, kTwoPi);
  if (reduced < 0) reduced += kTwoPi;
  return reduced < kTwoPi ? reduced : 0;
}

structDPOINT At(const Ellipse& e, double angle) {
  return {e.cx + e.rx * std::cos(angle), e.cy + e.ry * std::sin(angle)};
}

}  // namespace

bool ArcPoints(structDPOINT corner1, structDPOINT corner2, double startAngle, double endAngle,
               double tolerance, std::vector<structDPOINT>& points) {
  Ellipse e;
  if (!MakeEllipse(corner1, corner2, tolerance, e)) return false;
  if (!std::isfinite(startAngle) || !std::isfinite(endAngle)) return false;
  double a0 = startAngle < 0 ? startAngle + kTwoPi : startAngle;
  double a1 = endAngle < 0 ? endAngle + kTwoPi : endAngle;
  double sweep = a1 - a0;
  if (sweep <= 0) sweep = a1 + kTwoPi - a0;
  if (sweep <= 0 || sweep > kTwoPi) {
    // Angles more than a turn apart name the same arc as their reductions to one turn;
    // taken as they stand they would wind round the ellipse many times (or backwards).
    a0 = WithinOneTurn(a0);
    a1 = WithinOneTurn(a1);
    sweep = a1 - a0;
    if (sweep <= 0) sweep += kTwoPi;
  }
  long count = ChordCount(e, tolerance, sweep, 2);
  if (count == 0) return false;
  points.clear();
  points.reserve(static_cast<size_t>(count) + 1);
  for (long i = 0; i < count; ++i) points.push_back(At(e, i * sweep / count + a0));
  points.push_back(At(e, a1));
  return true;
}

bool EllipsePoints(structDPOINT corner1, structDPOINT corner2, double tolerance,
                   std::vector<structDPOINT>& points) {
  Ellipse e;
  if (!MakeEllipse(corner1, corner2, tolerance, e)) return false;
  long count = ChordCount(e, tolerance, kTwoPi, 4);
  if (count == 0) return false;
  points.clear();
  points.reserve(static_cast<size_t>(count) + 1);
  for (long i = 0; i < count; ++i) points.push_back(At(e, i * kTwoPi / count));
  points.push_back(points.front());
  return true;
}

}  // namespace kestrum
