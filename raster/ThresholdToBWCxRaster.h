#pragma once
// Conversion of a raster image to black and white: a 1-bit raster of the source's size and
// resolution with palette 0 = black (ink), 1 = white (background). Rows are addressed in the
// raster's stored order throughout.
#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

// Creates the destination as a white 1-bit image of the source's size and resolution with
// the black-and-white palette. False when the source holds no pixels or creation fails.
bool PrepareBWRaster(const CxRaster& source, CxRaster& destination);

// Prepares the destination, then method 0: brightness threshold; method 1: adaptive
// threshold with a 3 x 3 window and k = 1; any other method leaves it white.
void ThresholdToBWCxRaster(const CxRaster& source, CxRaster& destination, int threshold, int method);

// ThresholdToBWCxRaster into a temporary that then replaces the image.
void ConvertToBWCxRaster(CxRaster& image, int threshold, int method);

// Index 1 where the grey level >= threshold, else 0. The destination must be prepared.
void BrightnessThresholdCxRaster(const CxRaster& source, CxRaster& destination, int threshold);

// Local mean matrix (row r = stored row r): truncated window means, 0 in the border band.
void LocalMeanCxRaster(const CxRaster& source, int window, CArray2D<float>& output);

// Adaptive rule against the window mean; the destination must be prepared.
void AdaptiveThresholdCxRaster(const CxRaster& source, int window, float k, CxRaster& destination);

// Local threshold t = (mean rounded) + offset. offset > 0: index 1 where grey < t; otherwise
// index 1 where grey > t; else 0. The destination must be prepared.
void MeanOffsetThresholdCxRaster(const CxRaster& source, int window, int offset, CxRaster& destination);
