/*
 * A plain value point with float coordinates and a Euclidean distance, starting at the origin by
 * default.
 */
#pragma once
// A point of the interpolation code: two single-precision coordinates.
#include <cmath>

struct FloatPoint {
  float x = 0.0f;
  float y = 0.0f;

  FloatPoint() = default;
  FloatPoint(float px, float py) : x(px), y(py) {}

  void Clear() { x = y = 0.0f; }
  void Set(float px, float py) { x = px; y = py; }
  void Set(const FloatPoint& other) { *this = other; }
  // The distance is computed wholly in float precision.
  float Distance(float px, float py) const {
    const float dx = x - px;
    const float dy = y - py;
    return std::sqrt(dx * dx + dy * dy);
  }
  float Distance(const FloatPoint& other) const { return Distance(other.x, other.y); }
};
