#pragma once
// Sobel gradient magnitude of a byte matrix, scaled so the largest possible value maps to 255.
#include <cstdint>

#include "imagecore/CArray2D.h"

// One output row from the rows above, at and below it; out[0] and out[cols - 1] are 0.
void SobelRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int cols, uint8_t* out);

// Resizes output to the input's size; the one-cell frame stays 0.
void SobelMagnitude(const CArray2D<uint8_t>& input, CArray2D<uint8_t>& output);
