#pragma once
// Three-byte pixels from the red, green, blue order of most files to the raster's blue,
// green, red order.
#include <cstddef>

#include "platform/WinTypes.h"

// Writes `pixels` pixels of `in` to `out` with red and blue exchanged. `in` and `out` are
// either the same block or do not overlap.
void CopyRgbToBgr(const BYTE* in, BYTE* out, size_t pixels);
