#pragma once
// A 3 x 3 majority vote over a black-and-white raster that spares the surroundings of
// long thin strokes, so that speckle goes while one-pixel lines stay.
class CxRaster;

// window: side of the square around a pixel that is searched for thick ink (layer 2 or
// more) and for skeleton chains of at least chainLength pixels; at least 3 is used.
// Pixels nearer the border than the window's half are left alone. Only 1-bit images
// are changed.
void FilterSkeletonNoise(CxRaster& image, int window, double chainLength);
