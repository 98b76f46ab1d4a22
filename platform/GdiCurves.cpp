/*
 * Turns curves into point lists: GdiRadialAngle and GdiArcSweep turn an arc's two radial points
 * and its direction into a start angle and a signed sweep, GdiArcPoints samples the ellipse over
 * that sweep, and GdiFlattenBezier appends the sampled points of one cubic piece.
 */
#include "platform/GdiCurves.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.28318530717958647692;
}

double GdiRadialAngle(double cx, double cy, double rx, double ry, double px, double py) {
  // Dividing by the radii gives the parametric angle, not the visual one. For example, centre
  // (0,0) with rx 2, ry 1 and point (2,-1) gives dx 1 and dy -1, so the angle is atan2(1,1) =
  // pi/4. A zero radius leaves that axis unscaled.
  const double dx = rx != 0 ? (px - cx) / rx : px - cx;
  const double dy = ry != 0 ? (py - cy) / ry : py - cy;
  if (dx == 0 && dy == 0) return 0;
  // dy is negated because device y grows downwards.
  return std::atan2(-dy, dx);
}

double GdiArcSweep(double start, double end, bool clockwise) {
  if (!std::isfinite(start) || !std::isfinite(end)) return 0;
  // fmod keeps the sign of end - start. From 0 to pi/2 counter-clockwise stays pi/2, while
  // clockwise it becomes pi/2 - 2 pi = -3 pi/2. Equal angles give a full turn either way.
  double sweep = std::fmod(end - start, kTwoPi);
  if (clockwise) {
    if (sweep >= 0) sweep -= kTwoPi;
  } else if (sweep <= 0) {
    sweep += kTwoPi;
  }
  return sweep;
}

std::vector<GdiPointD> GdiArcPoints(double cx, double cy, double rx, double ry, double start, double sweep,
                                    double deviceRadius) {
  std::vector<GdiPointD> out;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(start) ||
      !std::isfinite(sweep))
    return out;
  const double r = std::isfinite(deviceRadius) ? std::fabs(deviceRadius) : 0;
  // About one piece per two pixels of arc length.
  const double pieces = std::clamp(std::fabs(sweep) * r / 2, 4.0, 1024.0);
  // A sweep of pi at radius 100 gives 157.08, so n is 158 and 159 points are made. A zero or
  // non-finite radius still gives 4 pieces.
  const int n = static_cast<int>(std::ceil(pieces));
  out.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = start + sweep * i / n;
    out.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
  }
  return out;
}

void GdiFlattenBezier(std::vector<GdiPointD>& out, const GdiPointD& p0, const GdiPointD& p1, const GdiPointD& p2,
                      const GdiPointD& p3) {
  const double length = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                        std::hypot(p3.x - p2.x, p3.y - p2.y);
  // The control polygon's length bounds the curve's, cut at one piece per 3 pixels, so a length of
  // 30 gives 10 points. p0 itself is not appended, and a non-finite length yields p3 alone.
  const int n = std::isfinite(length) ? static_cast<int>(std::clamp(std::ceil(length / 3), 1.0, 256.0)) : 1;
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}
