#pragma once
// The per-pixel rule of the adaptive black-and-white conversion, shared by the Qt image and
// the raster image variants.
#include <climits>
#include <cmath>
#include <cstdint>

// Palette index of a pixel of grey level g whose local mean is m: 1 (white) or 0 (black).
// The local threshold is T = m (1 + k (d / (1 - d) - 1)) with d = g - m. Where T is not a
// finite number that fits an int (d = 1 divides by zero; m = 0 then gives 0 * infinity) the
// pixel is white: the border band, where the mean is 0, and a pixel one level above its
// mean both come out white.
inline int AdaptiveThresholdIndex(int g, int32_t mean, float k) {
  const float m = static_cast<float>(mean);
  const float d = static_cast<float>(g) - m;
  const double dd = d;
  const float T = static_cast<float>(static_cast<double>(m) * (1.0 + static_cast<double>(k) * (dd / (1.0 - dd) - 1.0)));
  const double t = static_cast<double>(T) + 0.5;
  if (!(t > static_cast<double>(INT_MIN) - 1.0 && t < static_cast<double>(INT_MAX) + 1.0)) {
    return 1;
  }
  return g >= static_cast<int>(t) ? 1 : 0;
}
