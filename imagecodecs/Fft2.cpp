// Two-dimensional Fourier transform of a pair of 8-bit grey images holding the real and
// imaginary parts (index - 128), written back as parts or as log-magnitude and phase.
#include <cmath>
#include <new>
#include <vector>

#include "imagecodecs/PixelOpsCommon.h"

namespace {

// Returns the smallest power of two not below n, and 1 for n of 1 or less. Example: 300 gives 512.
int NextPowerOfTwo(LONG n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Returns the exponent m with 2^m ≥ n. For the powers of two passed here that is exactly log2 n,
// for example 256 gives 8.
int Log2Of(int n) {
  int m = 0;
  while ((1 << m) < n) ++m;
  return m;
}

// A part without any image: every index 128, that is the value 0.
bool MakeZeroPart(CxRaster& part, LONG width, LONG height) {
  if (part.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 8, 0) == nullptr) return false;
  part.SetGrayPalette();
  part.Clear(128);
  return true;
}

// Prepares one working image: the destination (holding a copy of the source when both are
// given), else the source, else a zero part owned by the caller.
CxRaster* WorkingPart(CxRaster* source, CxRaster* destination, CxRaster& owned, LONG width, LONG height) {
  CxRaster* work = nullptr;
  if (destination != nullptr) {
    // When both are given, the source is copied into the destination, which then takes every later
    // write, so the source is left untouched. A failed copy returns nullptr.
    if (source != nullptr && source != destination && !destination->Copy(*source, true, false, false)) return nullptr;
    work = destination;
  } else {
    work = source;
  }
  // A destination given alone and still empty stands for a zero part, as a missing one does.
  if (work == nullptr || (source == nullptr && !work->IsValid())) {
    if (work == nullptr) work = &owned;
    if (!MakeZeroPart(*work, width, height)) return nullptr;
  }
  if (!work->IsValid()) return nullptr;
  // Each part ends as a grey palette image of exactly width × height. ResampleFast is what brings
  // a smaller source up to the rounded power-of-two size.
  if (!(work->IsPaletteImage() && work->IsGrayScale()) && !work->ConvertToGray()) return nullptr;
  if ((work->GetWidth() != width || work->GetHeight() != height) && !work->ResampleFast(width, height, 0)) {
    return nullptr;
  }
  return work;
}

}  // namespace

// Both parts are read into a grid of doubles, every row and then every column is transformed in
// place, and the scaled result is written back into the working parts. Those are the destinations
// when given, else the sources themselves. The size comes from the real source, or from the
// imaginary one when the real is missing.
bool CxRaster::Fft2(CxRaster* sourceReal, CxRaster* sourceImaginary, CxRaster* destinationReal,
                    CxRaster* destinationImaginary, int direction, bool forcePowerOfTwo, bool magnitude) {
  const CxRaster* sizer = sourceReal != nullptr ? sourceReal : sourceImaginary;
  if (sizer == nullptr || !sizer->IsValid()) return false;
  LONG width = sizer->GetWidth(), height = sizer->GetHeight();
  // Sizes that are not powers of two take the plain DFT path, unless forcePowerOfTwo rounds them
  // up; for example 300 × 200 becomes 512 × 256.
  if (forcePowerOfTwo && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
    // Sides above 2^30 are refused, so the doubling in NextPowerOfTwo cannot overflow an int.
    if (width > (1L << 30) || height > (1L << 30)) return false;
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
  }

  // These zero parts serve a missing source that has no destination. They live only until return,
  // so anything written into them is lost.
  CxRaster ownedReal, ownedImaginary;
  CxRaster* real = WorkingPart(sourceReal, destinationReal, ownedReal, width, height);
  CxRaster* imaginary = WorkingPart(sourceImaginary, destinationImaginary, ownedImaginary, width, height);
  if (real == nullptr || imaginary == nullptr) {
    SetLastError("Fft2: can't prepare the working images");
    return false;
  }

  // The grid can be large, so an allocation failure is caught and reported as a false return.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<double> gridRe, gridIm, lineRe, lineIm, workRe, workIm;
  try {
    gridRe.resize(count);
    gridIm.resize(count);
    // The line buffers serve both the row and the column pass, so they take the longer side.
    const size_t longest = static_cast<size_t>(width > height ? width : height);
    lineRe.resize(longest);
    lineIm.resize(longest);
    workRe.resize(longest);
    workIm.resize(longest);
  } catch (const std::bad_alloc&) {
    SetLastError("Fft2: can't allocate the transform grid");
    return false;
  }
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      // Indices 0..255 become the values -128..127.
      gridRe[i] = real->GetPixelIndex(x, y) - 128.0;
      gridIm[i] = imaginary->GetPixelIndex(x, y) - 128.0;
    }
  }

  // Power-of-two lengths go to Fft1D with their exponent. Other lengths go to Dft1D, which needs
  // the two work buffers.
  auto transform = [&](int n) {
    if (IsPowerOfTwo(n)) {
      Fft1D(direction, Log2Of(n), lineRe.data(), lineIm.data());
    } else {
      Dft1D(direction, n, lineRe.data(), lineIm.data(), workRe.data(), workIm.data());
    }
  };
  // Row pass: each row is copied into the line buffers, transformed and copied back.
  for (LONG y = 0; y < height; ++y) {
    const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (LONG x = 0; x < width; ++x) {
      lineRe[static_cast<size_t>(x)] = gridRe[base + static_cast<size_t>(x)];
      lineIm[static_cast<size_t>(x)] = gridIm[base + static_cast<size_t>(x)];
    }
    transform(width);
    for (LONG x = 0; x < width; ++x) {
      gridRe[base + static_cast<size_t>(x)] = lineRe[static_cast<size_t>(x)];
      gridIm[base + static_cast<size_t>(x)] = lineIm[static_cast<size_t>(x)];
    }
  }
  // The column pass over the row-transformed grid completes the two-dimensional transform.
  for (LONG x = 0; x < width; ++x) {
    for (LONG y = 0; y < height; ++y) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      lineRe[static_cast<size_t>(y)] = gridRe[i];
      lineIm[static_cast<size_t>(y)] = gridIm[i];
    }
    transform(height);
    for (LONG y = 0; y < height; ++y) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      gridRe[i] = lineRe[static_cast<size_t>(y)];
      gridIm[i] = lineIm[static_cast<size_t>(y)];
    }
  }

  // k = 2^(log2(longest side) - 4), that is the longest side divided by 16: 256 gives 16 and 512
  // gives 32. Direction -1 uses 1 / k instead.
  double k = std::pow(2.0, std::log2(static_cast<double>(width > height ? width : height)) - 4.0);
  if (direction == -1) k = 1.0 / k;
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      const double re = gridRe[i], im = gridIm[i];
      if (magnitude) {
        // A zero magnitude gives -infinity here; the clamp turns it into 0.
        real->SetPixelIndex(x, y, ClampByteF(4.0 * k * (std::log(std::hypot(re, im)) + 3.0)));
        // atan of im / re spans -π/2..π/2, which is scaled by 4k and centred on 128. When re is 0
        // it is replaced by 1e-10, so the ratio stays finite.
        imaginary->SetPixelIndex(x, y, ClampByteF(4.0 * k * std::atan(im / (re == 0.0 ? 1e-10 : re)) + 128.0));
      } else {
        // Parts mode re-centres the scaled values on 128 before the clamp; for example k = 16 and
        // re = 2.5 give 168.
        real->SetPixelIndex(x, y, ClampByteF(k * re + 128.0));
        imaginary->SetPixelIndex(x, y, ClampByteF(k * im + 128.0));
      }
    }
  }
  return true;
}
