#pragma once
// Small helpers shared by the remapping operations of the image library.
#include <cmath>

#include "platform/WinTypes.h"

// A computed source coordinate truncated toward zero. Not-a-number becomes -1 and values
// beyond +/-2^30 are held there: both are outside any image, and no float-to-integer
// conversion overflows.
inline LONG TruncatePosition(float v) {
  if (std::isnan(v)) return -1;
  if (v >= 1073741824.0f) return 1073741824;
  if (v <= -1073741824.0f) return -1073741824;
  return static_cast<LONG>(v);
}
