#pragma once
// Second half of the colour reduction: a colour raster becomes an 8-bit palette image of a
// given palette, pixel by pixel to the nearest palette colour, optionally refined.
#include <string>
#include <vector>

#include "imagecore/CxRaster.h"
#include "platform/WinTypes.h"

// Flags of MapToPalette.
enum MapToPaletteFlags {
  MapSmartBlurAndRemap = 1,  // adaptive smart blur of the source (in place), then map again
  MapCorrectEdges = 2        // correct the indices of pixels on colour edges
};

// destination becomes an 8-bit image of the source's size and resolution whose first palette
// entries are the palette (the rest black). Only the first 256 palette entries are used. Regions
// of fewer than minRegion pixels are merged into neighbours when minRegion > 0. An empty
// palette or a source without pixels leaves the destination and the log as they were.
// The fifth argument is not read.
void MapToPalette(CxRaster& source, CxRaster& destination, const std::vector<RGBQUAD>& palette,
                  int flags, int unused, int minRegion, std::string& log);

// Root mean square RGB distance between the colours of a and b (both of a's size); 0 for an
// image without pixels or mismatched sizes.
double ComputeRmse(const CxRaster& a, const CxRaster& b);

// Diagnostic: saves to path an 8-bit image of a's size whose index is the RGB distance between
// a and b, rounded and capped at 255. False when the sizes differ or saving fails.
bool WriteErrorImage(const CxRaster& a, const CxRaster& b, const char* path);

// ClusterColors followed by MapToPalette; count < 1 does nothing.
void ReduceColors(CxRaster& source, CxRaster& destination, int count, int maxIterations,
                  int flags, int unused, int minRegion, std::vector<RGBQUAD>& palette,
                  std::string& log);
