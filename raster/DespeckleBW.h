#pragma once
// Despeckle of a black-and-white raster: every pixel becomes ink when enough of its square
// neighbourhood is ink, else background.
#include "imagecore/CxRaster.h"

// Works in place on a 1-bit image (any other depth is left alone). The ink index is the
// strictly darker palette entry (index 1 when both are equally bright). A pixel becomes ink
// when the ink share of the (2r+1) x (2r+1) window around it (itself included; outside the
// image counts as background) is at least threshold; the counts always come from the
// unchanged image. A negative radius changes nothing.
void DespeckleBW(CxRaster& image, int r, double threshold);
