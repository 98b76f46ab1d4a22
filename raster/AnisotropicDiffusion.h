#pragma once
// Perona-Malik diffusion: values flow between neighbours in proportion to a conductance that
// falls with the size of the difference, so small ripples even out while large steps stay.
#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

enum DiffusionConductance {
  DiffusionExponential = 1,  // exp(-(d / kappa)^2)
  DiffusionRational = 2      // 1 / ((d / kappa)^2 + 1)
};

// Repeats the diffusion step `iterations` times (outside the raster the neighbours are 0).
// Other types, and kappa not above 0, leave the raster unchanged.
void AnisotropicDiffusion(CArray2D<float>& raster, int iterations, double kappa, double lambda, int type);

// Diffuses the grey levels of an 8-bit image, which then gets the grey palette.
void DiffuseGrayImage(CxRaster& image, int iterations, double kappa, double lambda, int type);

// Grey images as DiffuseGrayImage; colour images channel by channel; below 8 bits nothing.
void DiffuseImage(CxRaster& image, int iterations, double kappa, double lambda, int type);
