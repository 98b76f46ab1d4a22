#pragma once
// How speckled a black-and-white raster is: isolated pixels (unlike all eight
// neighbours) as a percentage of the rarer of the two pixel values.
class CxRaster;

// Percent; 0 for a raster that is not 1 bit per pixel or not taller than 2 rows.
double NoiseLevel(const CxRaster& image);
