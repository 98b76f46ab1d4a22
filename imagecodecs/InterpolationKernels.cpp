// Filter kernels of the interpolated pixel fetch, in single precision.
#include "imagecodecs/InterpolationKernels.h"

#include <cmath>

namespace {

// Pi in single precision, used by the sinc, cosine and Bessel kernels.
constexpr float kPi = 3.1415927f;

// Positive part cubed, the building block of the cubic B-spline.
float PositiveCube(float t) { return t > 0.0f ? t * t * t : 0.0f; }

// sin(pi x) / (pi x), with its limit 1 at zero where the division would be 0 / 0.
float NormalisedSinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float px = kPi * x;
  return std::sin(px) / px;
}

}  // namespace

// Cubic B-spline from shifted positive cubes; both tails give 0, and x = 0 gives (8 - 4) / 6 =
// 2/3.
float KernelBSpline(float x) {
  if (x > 2.0f) return 0.0f;
  return (PositiveCube(x + 2.0f) - 4.0f * PositiveCube(x + 1.0f) + 6.0f * PositiveCube(x) -
          4.0f * PositiveCube(x - 1.0f)) *
         0.16666667f;
}

// Triangle, half-open so x = 1 gives 0 and each weight goes to at most two taps.
float KernelLinear(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  return x < 0.0f ? x + 1.0f : 1.0f - x;
}

// 1 at zero, 0 at 1 and 2, e.g. x = 1 takes the second branch: 4 - 8 + 5 - 1 = 0.
float KernelCubic(float x) {
  const float a = std::fabs(x);
  const float x2 = x * x;
  if (a < 1.0f) return 1.0f - 2.0f * x2 + a * x2;
  if (a < 2.0f) return 4.0f - 8.0f * a + 5.0f * x2 - a * x2;
  return 0.0f;
}

// Cubic with free parameter a, zero at 1 and 2 for any a: a - 5a + 8a - 4a = 0. The dispatch
// passes -0.5.
float KernelGeneralizedCubic(float x, float a) {
  const float ax = std::fabs(x);
  const float x2 = x * x;
  const float x3 = ax * x2;
  if (ax < 1.0f) return (a + 2.0f) * x3 - (a + 3.0f) * x2 + 1.0f;
  if (ax < 2.0f) return a * x3 - 5.0f * a * x2 + 8.0f * a * ax - 4.0f * a;
  return 0.0f;
}

// Sinc windowed by a sinc stretched to the radius, zero beyond it.
float KernelLanczos(float x, float radius) {
  if (std::fabs(x) > radius) return 0.0f;
  if (x == 0.0f) return 1.0f;
  return NormalisedSinc(x) * NormalisedSinc(x / radius);
}

// Half-open box, so a distance of exactly 0.5 falls on one tap only.
float KernelBox(float x) { return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f; }

// Falls from 1 at zero to 0 at 1 with zero slope at both ends.
float KernelHermite(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  const float a = std::fabs(x);
  return 2.0f * a * a * a - 3.0f * x * x + 1.0f;
}

// Hermite with its cubic part scaled by 0.92: x = 0.5 gives 0.92 * (0.25 - 0.75) + 1 = 0.54.
float KernelDampedHermite(float x) {
  if (x < -1.0f || x >= 1.0f) return 0.0f;
  const float a = std::fabs(x);
  return 0.92f * (2.0f * a * a * a - 3.0f * x * x) + 1.0f;
}

float KernelSinc(float x) { return NormalisedSinc(x); }

// Blackman window without a range test; at zero its terms add to 0.42 + 0.5 + 0.08 = 1.
float KernelBlackman(float x) {
  return 0.42f + 0.5f * std::cos(kPi * x) + 0.08f * std::cos(2.0f * kPi * x);
}

float BesselJ1(float x) {
  if (x == 0.0f || std::isnan(x)) return 0.0f;
  // The library function wants a non-negative argument; J1 is odd.
  const float value = std::cyl_bessel_jf(1.0f, std::fabs(x));
  return x < 0.0f ? -value : value;
}

// J1(pi x) / (2x); as J1(z) approaches z/2 near zero, the limit there is pi/4.
float KernelBessel(float x) {
  if (x == 0.0f) return 0.7853982f;
  return BesselJ1(kPi * x) / (2.0f * x);
}

// exp(-2x²) times sqrt(2/pi), which makes its integral 1.
float KernelGaussian(float x) { return std::exp(-2.0f * x * x) * 0.7978846f; }

// Three parabolic pieces that meet at ±0.5 with value 0.5 and vanish at ±1.5.
float KernelQuadratic(float x) {
  if (x < -1.5f) return 0.0f;
  if (x < -0.5f) return 0.5f * (x + 1.5f) * (x + 1.5f);
  if (x < 0.5f) return 0.75f - x * x;
  if (x < 1.5f) return 0.5f * (x - 1.5f) * (x - 1.5f);
  return 0.0f;
}

// Weights 8/9 at zero and 1/18 at ±1, so integer taps add to 1.
float KernelMitchell(float x) {
  const float a = std::fabs(x);
  const float x2 = x * x;
  if (a < 1.0f) return 1.1666666f * a * x2 - 2.0f * x2 + 0.8888889f;
  if (a < 2.0f) return -0.38888887f * a * x2 + 2.0f * x2 - 3.3333333f * a + 1.7777778f;
  return 0.0f;
}

float KernelCatmullRom(float x) {
  const float a = std::fabs(x);
  const float x2 = x * x;
  if (a < 1.0f) return 0.5f * (3.0f * a * x2 - 5.0f * x2 + 2.0f);
  if (a < 2.0f) return 0.5f * (-a * x2 + 5.0f * x2 - 8.0f * a + 4.0f);
  return 0.0f;
}

// Sinc times a raised cosine over -1 .. 1; x = 0.5 gives 0.6366 * 0.5 ≈ 0.318.
float KernelCosineSinc(float x) {
  if (x == 0.0f) return 1.0f;
  if (std::fabs(x) > 1.0f) return 0.0f;
  return NormalisedSinc(x) * (0.5f + 0.5f * std::cos(kPi * x));
}

float KernelPower(float x, float exponent) {
  if (std::fabs(x) > 1.0f) return 0.0f;
  return 1.0f - std::fabs(std::pow(x, exponent));
}

// Selects the kernel of a windowed method; an unknown method gives every tap weight 0.
float InterpolationKernel(LONG method, float x) {
  switch (method) {
    case kInterpBSpline: return KernelBSpline(x);
    case kInterpCubic: return KernelCubic(x);
    case kInterpGeneralizedCubic: return KernelGeneralizedCubic(x, -0.5f);
    case kInterpLanczos: return KernelLanczos(x, 6.0f);
    case kInterpBox: return KernelBox(x);
    case kInterpHermite: return KernelHermite(x);
    case kInterpDampedHermite: return KernelDampedHermite(x);
    case kInterpSinc: return KernelSinc(x);
    case kInterpBlackman: return KernelBlackman(x);
    case kInterpBessel: return KernelBessel(x);
    case kInterpGaussian: return KernelGaussian(x);
    case kInterpQuadratic: return KernelQuadratic(x);
    case kInterpMitchell: return KernelMitchell(x);
    case kInterpCatmullRom: return KernelCatmullRom(x);
    case kInterpCosineSinc: return KernelCosineSinc(x);
    case kInterpPower: return KernelPower(x, 2.0f);
    default: return 0.0f;
  }
}
