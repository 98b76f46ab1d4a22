#include "miflib/FixedSix.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mirolet {
namespace {

constexpr uint64_t kMillion = 1000000;
// Below this bound the value in millionths fits in 64 bits (and every step before in 128);
// larger magnitudes are rare enough to leave to printf.
constexpr double kFastLimit = 1e13;

size_t ByPrintf(double value, char* out) {
  int len = std::snprintf(out, kFixedSixRoom, "%f", value);
  return len > 0 ? static_cast<size_t>(len) : 0;
}

// round(magnitude * 10^6) with ties to even, as printf rounds in the default mode; the
// magnitude is mantissa * 2^exponent, taken exactly.
uint64_t ScaledMicros(uint64_t mantissa, int exponent) {
  unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kMillion;
  if (exponent >= 0) return static_cast<uint64_t>(scaled << exponent);
  int shift = -exponent;
  if (shift > 100) return 0;  // below 2^-27 * 10^-6: less than half a unit
  unsigned __int128 quotient = scaled >> shift;
  unsigned __int128 rest = scaled - (quotient << shift);
  unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rest > half || (rest == half && (quotient & 1))) ++quotient;
  return static_cast<uint64_t>(quotient);
}

size_t PutDigits(uint64_t value, int minDigits, char* out) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (count < minDigits) digits[count++] = '0';
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return static_cast<size_t>(count);
}

}  // namespace

size_t FormatFixedSix(double value, char* out) {
  double magnitude = std::fabs(value);
  if (!(magnitude < kFastLimit) || std::fegetround() != FE_TONEAREST) return ByPrintf(value, out);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal
  if (biased) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  uint64_t micros = ScaledMicros(mantissa, exponent);
  size_t len = 0;
  if (bits >> 63) out[len++] = '-';
  len += PutDigits(micros / kMillion, 1, out + len);
  out[len++] = '.';
  len += PutDigits(micros % kMillion, 6, out + len);
  return len;
}

}  // namespace mirolet
