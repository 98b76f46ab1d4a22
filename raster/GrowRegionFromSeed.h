#pragma once
// Region growing from a seed pixel.
#include "imagecore/CxRaster.h"

// The output becomes a copy of the image (pixels, selection, alpha) with every pixel cleared
// to 0, and then receives the colour of every pixel of the seed's region: the pixels reached
// from the seed through 8-neighbour steps between colours no farther apart than tolerance
// (Euclidean distance of blue, green and red). False, with the output untouched, when the
// image holds no pixels, the seed lies outside it or the output is the image itself.
bool GrowRegionFromSeed(const CxRaster& image, int seedX, int seedY, int tolerance, CxRaster& output);
