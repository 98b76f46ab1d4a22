#pragma once
// Symmetric-nearest-neighbour means: of every pair of pixels mirrored about the centre, only
// the one nearer the centre colour takes part, so a window straddling an edge keeps to the
// centre's side.
#include "imagecore/CxRaster.h"

// destination becomes a copy of source whose pixels at least window / 2 from the border are
// replaced by the symmetric-nearest-neighbour mean. A window below 1 only copies.
void SymmetricNearestNeighbourFilter(const CxRaster& source, int window, CxRaster& destination);

// The same with a colour tolerance: a pair adds its nearer pixel when that lies within
// tolerance of the centre colour, else its mirror when that does. The result replaces the
// image, whose selection and alpha planes are dropped. A window below 1 changes nothing.
void SymmetricSmartBlur(CxRaster& image, int window, int tolerance);
