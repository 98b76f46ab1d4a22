// Slanting an image (or its selected part) about a pivot.
#include <algorithm>
#include <cstdint>

#include "imagecodecs/GeometryHelpers.h"
#include "imagecodecs/InterpolationKernels.h"
#include "imagecore/CxRaster.h"

// For each selected pixel (x, y) inside the image, this reads the source at (x + (y −
// yPivot)·xGain, y + (x − xPivot)·yGain) and writes the result into out, which is then moved into
// this image. Example: with xGain 0.5 and yPivot 10, pixel (4, 14) samples x = 6.
bool CxRaster::Shear(float xGain, float yGain, LONG xPivot, LONG yPivot, bool interpolate) {
  if (!IsValid()) {
    SetLastError("Shear: the image holds no pixels");
    return false;
  }
  CxRaster out(*this, true, true, true);
  if (!out.IsValid()) {
    SetLastError(out.GetLastErrorText());
    return false;
  }
  LONG x0 = 0, y0 = 0, x1 = GetWidth(), y1 = GetHeight();
  if (selection) {
    // The stored box may be stale; the walk never leaves the image.
    x0 = std::max(x0, info.selectionBox.left);
    x1 = std::min(x1, info.selectionBox.right);
    // Rows run from the box's bottom up to, but not including, its top. An empty or inverted box
    // leaves the loop unrun, so the progress division below never sees a zero row count.
    y0 = std::max(y0, info.selectionBox.bottom);
    y1 = std::min(y1, info.selectionBox.top);
  }
  const bool palette = IsPaletteImage();
  for (LONG y = y0; y < y1; ++y) {
    // The 64-bit product keeps tall images from overflowing. Example: 50 of 200 rows done gives
    // 25.
    info.progress = static_cast<LONG>(int64_t{y - y0} * 100 / (y1 - y0));
    if (info.cancel) break;
    for (LONG x = x0; x < x1; ++x) {
      if (!IsSelectedAtFast(x, y)) continue;
      const float sx = static_cast<float>(int64_t{y} - yPivot) * xGain + static_cast<float>(x);
      const float sy = static_cast<float>(int64_t{x} - xPivot) * yGain + static_cast<float>(y);
      if (interpolate) {
        out.SetPixelColor(x, y, SampleColorAt(sx, sy, kInterpBilinear, kOverflowBackground, nullptr), true);
        continue;
      }
      // Without interpolation, the source position is cut to a whole pixel, and index or colour
      // plus alpha are all taken from that one pixel.
      const LONG ix = TruncatePosition(sx);
      const LONG iy = TruncatePosition(sy);
      if (palette) {
        out.SetPixelIndex(x, y, GetPixelIndex(ix, iy));
      } else {
        out.SetPixelColor(x, y, GetPixelColor(ix, iy, false), false);
      }
      out.SetAlphaAt(x, y, GetAlphaAt(ix, iy));
    }
  }
  return Transfer(out, false);
}
