/*
 * Helpers that trim trailing zeros from decimal text and test whether text is a plain decimal
 * number.
 */
#include "app/NumberText.h"

#include <cctype>

std::string StripTrailingZeros(const std::string& text)
{
    if (text.find('.') == std::string::npos)
        return text;
    std::string out = text;
    // Only texts with a dot get here, so "100" keeps its zeros, while "10.0" becomes "10." and
    // then "10".
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    return out;
}

namespace {
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
}

bool IsDecimalNumber(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) { ++i; ++digits; }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) { ++i; ++digits; }
    }
    // A lone sign or dot has no digits, so "+", "-" and "." are rejected.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < n && IsDigit(text[i])) { ++i; ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    // Any character left over, trailing white space included, makes the text invalid: "1.5 " is
    // false.
    return i == n;
}
