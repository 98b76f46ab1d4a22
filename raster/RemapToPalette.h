#pragma once
// Replaces a raster image by a palette image of given colours.
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

// One or two colours give a 1-bit image, 3 to 256 colours an 8-bit image whose first entries
// are the colours (the rest black). Every pixel takes the nearest of the given colours (the
// first of equally near ones). An empty list or more than 256 colours leave the image
// unchanged. False when nothing was changed.
bool RemapToPalette(CxRaster& image, const std::vector<RGBQUAD>& colours);
