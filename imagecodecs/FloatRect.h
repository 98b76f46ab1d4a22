#pragma once
// An axis-aligned rectangle of the interpolation code, y growing upwards: lower-left and
// upper-right corners.
#include <algorithm>

#include "imagecodecs/FloatPoint.h"

struct FloatRect {
  FloatPoint lowerLeft;
  FloatPoint upperRight;

  FloatRect() = default;
  FloatRect(float left, float bottom, float right, float top)
      : lowerLeft(left, bottom), upperRight(right, top) {}

  void Clear() { lowerLeft.Clear(); upperRight.Clear(); }
  void Set(float left, float bottom, float right, float top) {
    lowerLeft.Set(left, bottom);
    upperRight.Set(right, top);
  }
  void Set(const FloatRect& other) { *this = other; }
  float Width() const { return upperRight.x - lowerLeft.x; }
  float Height() const { return upperRight.y - lowerLeft.y; }
  float Surface() const { return Width() * Height(); }
  FloatPoint Center() const {
    return FloatPoint((lowerLeft.x + upperRight.x) * 0.5f, (lowerLeft.y + upperRight.y) * 0.5f);
  }
  // The common part; all zero when the two do not overlap. Touching edges give an empty
  // rectangle that is kept, so a caller sees its position.
  FloatRect Intersection(const FloatRect& other) const {
    const FloatRect r(std::max(lowerLeft.x, other.lowerLeft.x), std::max(lowerLeft.y, other.lowerLeft.y),
                      std::min(upperRight.x, other.upperRight.x), std::min(upperRight.y, other.upperRight.y));
    if (r.upperRight.x < r.lowerLeft.x || r.upperRight.y < r.lowerLeft.y) return FloatRect();
    return r;
  }
};
