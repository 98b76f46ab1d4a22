#pragma once
// Colour and grey gradient operators. Matrix row r is the source's row r in its own order
// (top-down for a Qt image, stored order for a raster image); every output gets the source's
// height x width and a frame that no full neighbourhood fits into stays 0.
#include <cstdint>

#include <QImage>

#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

// Colour Sobel magnitude: per channel m = |(gx, gy)| of the 3 x 3 Sobel taps, then
// sqrt(m_red^2 + m_green^2 + m_blue^2) rounded; at most 2499. One-pixel frame 0.
void ColorGradient16CxRaster(const CxRaster& image, CArray2D<int16_t>& out);
void ColorGradient16QImage(const QImage& image, CArray2D<int16_t>& out);

// The same magnitude scaled so that the largest possible value gives 255.
void ColorGradient8QImage(const QImage& image, CArray2D<uint8_t>& out);
void ColorGradient8CxRaster(const CxRaster& image, CArray2D<uint8_t>& out);

// Sobel taps two pixels apart (x +- 2, y +- 2), unscaled; two-pixel frame 0.
void ColorGradientWide16QImage(const QImage& image, CArray2D<int16_t>& out);

// Colour magnitude of the differences of 5 x 2 boxes on either side, unscaled; two-pixel
// frame 0.
void ColorBoxGradient16QImage(const QImage& image, CArray2D<int16_t>& out);

// Sobel components of a grey matrix: gx = right column - left column, gy = next row - previous
// row, each with weights 1, 2, 1. Frame 0.
void SobelComponents(const CArray2D<uint8_t>& in, CArray2D<int16_t>& gx, CArray2D<int16_t>& gy);

// Unscaled Sobel magnitude of a grey matrix and its direction atan2(gy, gx) in radians.
void SobelMagnitudeDirection(const CArray2D<uint8_t>& in, CArray2D<float>& magnitude,
                             CArray2D<float>& direction);
