#pragma once
// A double in fixed notation with six decimals, exactly as printf's "%f" in the C locale
// writes it, but without printf's arbitrary-precision path for every number: coordinates
// are most of a MIF file, and printing them was most of the time of a large write.
#include <cstddef>

namespace mirolet {

// Room for any result; values beyond the fast range are handed to printf.
constexpr size_t kFixedSixRoom = 330;

// Writes the text (no terminating zero) to `out`, which holds kFixedSixRoom characters,
// and returns its length.
size_t FormatFixedSix(double value, char* out);

}  // namespace mirolet
