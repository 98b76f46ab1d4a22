#pragma once
// One-variable filter kernels of the interpolated pixel fetch, and the method codes that
// CxRaster::SampleColorAt, SampleAreaColor, ResampleFiltered and RotateInterpolated take.
// Everything is single precision, as the fetch sums its weights in floats.
#include "platform/WinTypes.h"

// What a read outside the image gives.
enum OverflowMethod : LONG {
  kOverflowColor = 0,        // the replacement colour (1 means the same)
  kOverflowColorAlt = 1,
  kOverflowBackground = 2,   // the background entry or colour
  kOverflowTransparent = 3,  // the replacement with fourth byte 0, or the background
  kOverflowWrap = 4,         // the image tiled
  kOverflowRepeat = 5,       // the nearest edge pixel
  kOverflowMirror = 6,       // the image reflected at its edges
};

// How a fractional position is interpolated.
enum InterpolationMethod : LONG {
  kInterpNearest = 1,
  kInterpBilinear = 2,
  kInterpBSpline = 3,
  kInterpCubic = 4,
  kInterpGeneralizedCubic = 5,
  kInterpLanczos = 6,
  kInterpBox = 7,
  kInterpHermite = 8,
  kInterpDampedHermite = 9,
  kInterpSinc = 10,
  kInterpBlackman = 11,
  kInterpBessel = 12,
  kInterpGaussian = 13,
  kInterpQuadratic = 14,
  kInterpMitchell = 15,
  kInterpCatmullRom = 16,
  kInterpCosineSinc = 17,
  kInterpPower = 18,
};

float KernelBSpline(float x);
float KernelLinear(float x);
float KernelCubic(float x);
float KernelGeneralizedCubic(float x, float a = -0.5f);
float KernelLanczos(float x, float radius = 6.0f);
float KernelBox(float x);
float KernelHermite(float x);
float KernelDampedHermite(float x);
float KernelSinc(float x);
float KernelBlackman(float x);
float KernelBessel(float x);
float KernelGaussian(float x);
float KernelQuadratic(float x);
float KernelMitchell(float x);
float KernelCatmullRom(float x);
float KernelCosineSinc(float x);
float KernelPower(float x, float exponent = 2.0f);
// Bessel function of the first kind, order 1.
float BesselJ1(float x);

// The kernel a window method weighs its taps with (Lanczos with radius 6); 0 for the
// methods that use no kernel window (nearest, bilinear, unknown codes).
float InterpolationKernel(LONG method, float x);
