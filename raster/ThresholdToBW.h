#pragma once
// Conversion of a Qt image to black and white (Format_Mono, index 0 black = ink,
// index 1 white = background) by a brightness, adaptive or gradient threshold.
#include <QImage>

#include "imagecore/CArray2D.h"

// Methods of the conversion, in the order the conversion command lists them.
enum BWMethod { BWBrightness = 0, BWAdaptive = 1, BWGradient = 2 };

// A Format_Mono image of the source's size and dots per metre with the colour table
// {opaque black, opaque white} and every pixel white.
QImage PrepareBWImage(const QImage& source);

// Replaces result by a prepared image and fills it: method 0 by brightness, method 2 by
// gradient; any other method leaves the prepared (white) image.
void ThresholdToBW(const QImage& source, QImage& result, int threshold, int method);

// Pixel = 1 (white) when the grey level >= threshold, else 0.
void BrightnessThresholdQImage(const QImage& source, QImage& result, int threshold);

// Pixel = 1 when the Sobel magnitude of the blue channel < threshold, else 0.
void GradientThresholdQImage(const QImage& source, QImage& result, int threshold);

// Adaptive rule against the local mean of a window x window square (see
// AdaptiveThresholdIndex); result must be prepared by PrepareBWImage.
void AdaptiveThresholdQImage(const QImage& source, int window, float k, QImage& result);

// Local mean matrix of the grey levels: truncated window means, 0 in the border band.
void LocalMeanQImage(const QImage& source, int window, CArray2D<float>& output);
