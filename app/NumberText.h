#pragma once
// Small text and number helpers kept with the settings code.
#include <string>

// "1.500000" -> "1.5", "2.000" -> "2"; texts without a decimal point are left alone.
std::string StripTrailingZeros(const std::string& text);

// Optional leading white space and sign, digits with an optional decimal point
// (at least one digit), then an optional exponent with an optional sign.
bool IsDecimalNumber(const std::string& text);

// True when the low 16 bits of the two values agree.
inline bool EqualLow16(int a, int b)
{
    return (static_cast<unsigned>(a) & 0xFFFFu) == (static_cast<unsigned>(b) & 0xFFFFu);
}
