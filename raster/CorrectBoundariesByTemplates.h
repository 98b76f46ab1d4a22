#pragma once
// Boundary correction of an index (palette) image against the colour image it was made from.
#include "imagecore/CxRaster.h"

// For every pixel at least 2 pixels from each border, four fixed 5 x 5 templates look for a
// straight boundary between two indices A and B of the unchanged index image; on a match the
// pixel takes index B when its colour in the colour image is nearer B's palette colour than
// twice its distance to A's. Later matching templates override earlier ones. Nothing happens
// unless the index image is a palette image of the colour image's size.
void CorrectBoundariesByTemplates(const CxRaster& colourImage, CxRaster& indexImage);
