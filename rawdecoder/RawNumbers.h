#pragma once
// Reals in camera files are untrusted, and the decoder turns reals into integers all the way
// from the header fields to the last output sample. Two rules keep every such conversion
// defined. Where a real is read from a file, one that is no usable number (a rational with a
// zero denominator, NaN, an infinity, a magnitude beyond what the context's floats hold)
// counts as the field being absent. And every conversion of a computed real to an integer
// goes through the total helpers below, because finite numbers from a file still combine
// into infinities or NaN on the way (a singular matrix, a product of two huge factors).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rawnum {

// Whether a real read from a file can stand for its field.
inline bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

// v truncated to Int; NaN gives 0 and values beyond Int's range give its nearest limit.
template <typename Int>
inline Int saturate(double v) {
  using Limits = std::numeric_limits<Int>;
  if (std::isnan(v)) return 0;
  // The limits of 64-bit types round up to a power of two as doubles, so the comparisons
  // below send every value the cast could not hold to the limit.
  if (v <= static_cast<double>(Limits::min())) return Limits::min();
  if (v >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<Int>(v);
}

// v truncated to a 16-bit sample, 0..65535; NaN gives 0.
inline int clip16(double v) {
  if (!(v > 0)) return 0;
  if (v >= 65535) return 65535;
  return static_cast<int>(v);
}

}  // namespace rawnum
