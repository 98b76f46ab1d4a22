#pragma once
// Otsu's automatic threshold of a raster image's grey levels.
#include "imagecore/CxRaster.h"

// The threshold 0..255 that best separates the grey histogram into two classes: the middle
// of the first and last levels sharing the largest between-class variance. 128 when no level
// separates anything (an image of one grey level, or no pixels).
int OtsuThreshold(const CxRaster& source);
