// One-dimensional Fourier transforms over separate real and imaginary arrays: a radix-2
// fast transform for power-of-two lengths and a direct one for any length. Direction 1
// (forward) divides the result by the length, direction -1 does not.
#include <cmath>
#include <utility>

#include "imagecore/CxRaster.h"

bool CxRaster::IsPowerOfTwo(int n) {
  if (n <= 0) return false;
  return (n & (n - 1)) == 0;
}

void CxRaster::Fft1D(int direction, int m, double* re, double* im) {
  if (re == nullptr || im == nullptr || m < 0 || m > 30) return;
  const long n = 1L << m;
  // Bit-reversed order first, so that the butterflies can work in place.
  for (long i = 0, j = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    long k = n >> 1;
    while (k <= j) {
      j -= k;
      k >>= 1;
    }
    j += k;
  }
  double c1 = -1.0, c2 = 0.0;
  long l2 = 1;
  for (int stage = 0; stage < m; ++stage) {
    const long l1 = l2;
    l2 <<= 1;
    double u1 = 1.0, u2 = 0.0;
    for (long j = 0; j < l1; ++j) {
      for (long i = j; i < n; i += l2) {
        const long i1 = i + l1;
        const double t1 = u1 * re[i1] - u2 * im[i1];
        const double t2 = u1 * im[i1] + u2 * re[i1];
        re[i1] = re[i] - t1;
        im[i1] = im[i] - t2;
        re[i] += t1;
        im[i] += t2;
      }
      const double z = u1 * c1 - u2 * c2;
      u2 = u1 * c2 + u2 * c1;
      u1 = z;
    }
    c2 = std::sqrt((1.0 - c1) / 2.0);
    if (direction == 1) c2 = -c2;
    c1 = std::sqrt((1.0 + c1) / 2.0);
  }
  if (direction == 1) {
    for (long i = 0; i < n; ++i) {
      re[i] /= static_cast<double>(n);
      im[i] /= static_cast<double>(n);
    }
  }
}

void CxRaster::Dft1D(int direction, int n, double* re, double* im, double* workRe, double* workIm) {
  if (n <= 0 || re == nullptr || im == nullptr || workRe == nullptr || workIm == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const double a = -direction * 2.0 * 3.1415927 * i / n;
    double sumRe = 0.0, sumIm = 0.0;
    for (int k = 0; k < n; ++k) {
      const double c = std::cos(k * a), s = std::sin(k * a);
      sumRe += re[k] * c - im[k] * s;
      sumIm += re[k] * s + im[k] * c;
    }
    workRe[i] = sumRe;
    workIm[i] = sumIm;
  }
  for (int i = 0; i < n; ++i) {
    re[i] = direction == 1 ? workRe[i] / n : workRe[i];
    im[i] = direction == 1 ? workIm[i] / n : workIm[i];
  }
}
