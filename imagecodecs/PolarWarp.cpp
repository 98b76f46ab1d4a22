// Radial and angular remapping of the pixels inside a circle round the image centre.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imagecodecs/GeometryHelpers.h"
#include "imagecore/CxRaster.h"

namespace {

// Truncation of an offset computed through atan2, cos and sin: a value within float noise
// of a whole number is that number, so that an unchanged distance and angle give back the
// pixel they started from instead of falling one short of it.
LONG TruncateOffset(float v) {
  const float nearest = std::round(v);
  if (std::fabs(v - nearest) < 1e-3f) return TruncatePosition(nearest);
  return TruncatePosition(v);
}

}  // namespace

bool CxRaster::PolarWarp(LONG type, LONG radius, float factor) {
  if (!IsValid()) {
    SetLastError("PolarWarp: the image holds no pixels");
    return false;
  }
  CxRaster out(*this, true, true, true);
  if (!out.IsValid()) {
    SetLastError(out.GetLastErrorText());
    return false;
  }
  LONG left = 0, bottom = 0, right = GetWidth(), top = GetHeight();
  if (selection) {
    left = std::max(left, info.selectionBox.left);
    right = std::min(right, info.selectionBox.right);
    bottom = std::max(bottom, info.selectionBox.bottom);
    top = std::min(top, info.selectionBox.top);
  }
  const LONG xMid = GetWidth() / 2;
  const LONG yMid = GetHeight() / 2;
  if (radius == 0) {
    const double ex = static_cast<double>(xMid) - left;
    const double ey = static_cast<double>(yMid) - bottom;
    radius = static_cast<LONG>(std::sqrt(ex * ex + ey * ey));
  }
  if (factor == 0.0f) factor = 1.0f;
  const float fRadius = static_cast<float>(radius);
  const bool palette = IsPaletteImage();

  for (LONG y = bottom; y < top; ++y) {
    info.progress = static_cast<LONG>(int64_t{y - bottom} * 100 / (top - bottom));
    if (info.cancel) break;
    for (LONG x = left; x < right; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const float dx = static_cast<float>(xMid - x);
      const float dy = static_cast<float>(yMid - y);
      const float r = std::sqrt(dx * dx + dy * dy);
      LONG sx = -1;
      LONG sy = -1;
      if (r < fRadius) {
        float angle = std::atan2(dy, dx);
        float distance = 1.0f;
        bool polar = true;
        if (type == 0) {
          distance = r * r / fRadius;
        } else if (type == 1) {
          distance = std::sqrt(r * fRadius);
        } else if (type == 2) {
          distance = r;
          angle += r / factor;
        } else if (type == 3) {
          sx = TruncatePosition(std::fabs(angle * static_cast<float>(right) / 6.2831852f));
          sy = TruncatePosition(std::fabs(static_cast<float>(top) * r / fRadius));
          polar = false;
        } else if (type >= 4) {
          sx = x + (x % 32) - 16;
          sy = y;
          polar = false;
        }
        if (polar) {
          sx = xMid + TruncateOffset(std::cos(angle) * distance);
          sy = yMid - TruncateOffset(std::sin(angle) * distance);
        }
      }
      if (palette) {
        out.SetPixelIndex(x, y, GetPixelIndex(sx, sy));
      } else {
        out.SetPixelColor(x, y, GetPixelColor(sx, sy, false), false);
      }
      out.SetAlphaAt(x, y, GetAlphaAt(sx, sy));
    }
  }
  return Transfer(out, false);
}
