#pragma once
// Copies between a raster image's grey levels and a byte matrix. Row r of the matrix is stored
// row r of the image (bottom-up); nothing flips.
#include <cstdint>

#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

// matrix gets rows = height, cols = width and element (r, c) = grey level of pixel (c, r):
// the palette entry's grey for palette images, (306 R + 601 G + 117 B) >> 10 for 24 bits.
// An image without pixels gives an empty matrix and false.
bool ImageToGrayMatrix(const CxRaster& image, CArray2D<uint8_t>& matrix);

// Re-creates image as an 8-bit grey-palette image of cols x rows whose stored row r holds
// matrix row r. False (the image's last-error text says why) for an empty matrix.
bool GrayMatrixToImage(const CArray2D<uint8_t>& matrix, CxRaster& image);
