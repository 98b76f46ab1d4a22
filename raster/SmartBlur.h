#pragma once
// Edge-preserving tolerance means: a pixel becomes the mean of the nearby pixels whose colour
// lies within a tolerance of its own, so flat areas smooth out while colour edges stay sharp.
#include "imagecore/CxRaster.h"

// Separable tolerance mean over a window of `window` pixels (offsets -window/2 .. window -
// window/2 - 1) with colour tolerance `tolerance`. Windows below 1 or above 255 change nothing.
// Pixels closer to the border than the window half keep their colour.
void SmartBlur(CxRaster& image, int window, int tolerance);

// Tolerance mean over a (2 radius + 1) square window whose tolerance is each pixel's own
// squared distance to its colour in `mapped` (capped at 2304). The first radius and the last
// radius + 1 rows and columns stay as they are. Nothing happens when mapped differs in size.
void AdaptiveSmartBlur(CxRaster& image, const CxRaster& mapped, int radius);
