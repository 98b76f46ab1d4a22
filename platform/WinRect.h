#pragma once
// The Windows rectangle record: edges in pixels, right and bottom exclusive where a caller
// says so. Raster selection boxes and region rectangles are kept in it.
#include "platform/WinTypes.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

static_assert(sizeof(RECT) == 16, "RECT is four 32-bit edges");

// The Windows point record: one integer pixel position.
struct POINT {
  LONG x;
  LONG y;
};
