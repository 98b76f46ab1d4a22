#pragma once
// Gaussian smoothing of byte matrices, Qt images and raster images.
#include <cstdint>

#include <QImage>

#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

// out = a copy of in whose interior (n / 2 away from every border) holds the normalised
// convolution with the n x n Gaussian kernel of sigma, rounded to the nearest byte. The border
// band keeps the input values. n < 1, sigma <= 0, or a matrix no larger than the kernel leave
// out an exact copy. Rows are shared among OpenMP threads; the result does not depend on their
// number.
void GaussianConvolve(const CArray2D<uint8_t>& in, int n, double sigma, CArray2D<uint8_t>& out);

// Smooths a Qt image in place. 1-bit images stay unchanged; 8-bit grey images come back as
// 8-bit grey (Format_Indexed8); other images are smoothed per red, green and blue and every
// pixel becomes opaque. An 8-bit image with a colour (non-grey) table becomes Format_RGB32
// first: its smoothed colours are not in its table.
void GaussianBlurQImage(QImage& image, int n, double sigma);

// The same on a raster image: 1 bit unchanged, 8-bit grey smoothed as grey levels, others per
// channel (palette images take the nearest palette entry of each smoothed colour).
void GaussianSmooth(CxRaster& image, int n, double sigma);
