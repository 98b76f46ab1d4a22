#pragma once
// Morphology on a raster image in place: one pass of a window maximum or minimum, and the
// driver that runs erosions, dilations, openings and closings from those passes.
#include "imagecore/CxRaster.h"

// One pass with a window of k = |a| columns x-n .. x+n and k rows y-n .. y-n+k-1 (n = k/2),
// clipped at the image border. a > 0 takes the maximum, a < 0 the minimum; a = 0 does nothing.
// Two-colour (1-bit) images work on their ink: a > 0 grows the lighter palette entry, a < 0
// the darker one (the ink; index 0 when both are equally bright). Other images take the
// channel maximum or minimum of blue, green and red; palette images then get the nearest
// palette entry. Size, palette, resolution and planes are kept.
void ErodeDilateStep(CxRaster& image, int a);

// erodeDilateMode: |erodeDilateCount| passes of +3 (count > 0) or -3 (count < 0). Otherwise an
// opening or closing: openCloseCount > 0 runs that many +3 passes then as many -3 passes;
// openCloseCount < 0 runs -3 passes then +3 passes; 0 does nothing.
void ErodeDilateOpenClose(CxRaster& image, bool erodeDilateMode, int erodeDilateCount, int openCloseCount);
