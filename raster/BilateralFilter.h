#pragma once
// Bilateral filter: a Gaussian window mean whose weights also fall with the value difference
// to the centre, so edges stay sharp.
#include <cstdint>

#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

// destination = source filtered over window x window elements (border band of window / 2
// copied). A window below 1 or a range sigma not above 0 only copies.
void BilateralFilter(const CArray2D<uint8_t>& source, int window, double sigmaSpace,
                     double sigmaRange, CArray2D<uint8_t>& destination);

// Filters an image in place: grey 8-bit images as one channel, others per red, green and
// blue (palette images then take the nearest palette entries). 1-bit images stay as they are.
void BilateralFilterImage(CxRaster& image, int window, double sigmaSpace, double sigmaRange);
