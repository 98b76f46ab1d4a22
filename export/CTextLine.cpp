#include "export/CTextLine.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
// Powers of ten with at most 26 significant bits (5^11 < 2^26), so that a half of a
// double times one of them is exact.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
constexpr int kFastDecimals = 11;

// |value| * 10^decimals rounded to a whole number the way printf rounds (to nearest, ties
// to even, on the exact product), when it stays below 2^52. The product is taken as a
// rounded part and its exact error (Dekker's product with a Veltkamp split), so the
// rounding sees the exact value that to_chars would format: ties are decided by the error
// alone, and nothing else can sit on the other side of a half.
bool ScaledUnits(double magnitude, int decimals, unsigned long long& units)
{
    const double p = kPow10[decimals];
    const double r = magnitude * p;
    if (!(r < 4503599627370496.0))
        return false;
    const double c = 134217729.0 * magnitude;
    const double hi = c - (c - magnitude);
    const double lo = magnitude - hi;
    const double error = (hi * p - r) + lo * p;
    const double whole = std::floor(r);
    const double fraction = r - whole;
    units = static_cast<unsigned long long>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (error > 0.0 || (error == 0.0 && (units & 1u) != 0))))
        ++units;
    return true;
}
} // namespace

CTextLine::CTextLine(FILE* file, int decimals)
    : m_file(file), m_decimals(decimals < 0 ? 0 : (decimals > 16 ? 16 : decimals))
{
}

CTextLine::~CTextLine() { Put(); }

void CTextLine::Put()
{
    if (m_used > 0 && m_file)
        std::fwrite(m_text, 1, m_used, m_file);
    m_used = 0;
}

void CTextLine::Reserve(size_t length)
{
    if (length > kCapacity - m_used)
        Put();
}

CTextLine& CTextLine::Text(const char* text)
{
    const size_t length = std::strlen(text);
    Reserve(length);
    if (length > kCapacity)
    {
        if (m_file)
            std::fwrite(text, 1, length, m_file);
        return *this;
    }
    std::memcpy(m_text + m_used, text, length);
    m_used += length;
    return *this;
}

CTextLine& CTextLine::Char(char c)
{
    Reserve(1);
    m_text[m_used++] = c;
    return *this;
}

CTextLine& CTextLine::Number(double value)
{
    Reserve(kLongestNumber);
    unsigned long long units = 0;
    if (m_decimals <= kFastDecimals && ScaledUnits(std::fabs(value), m_decimals, units))
    {
        // Coordinates almost always come this way: whole digits, without the general
        // conversion's arbitrary-precision path.
        char* out = m_text + m_used;
        if (std::signbit(value))
            *out++ = '-';
        const unsigned long long scale = static_cast<unsigned long long>(kPow10[m_decimals]);
        out = std::to_chars(out, m_text + kCapacity, units / scale).ptr;
        if (m_decimals > 0)
        {
            *out++ = '.';
            unsigned long long fraction = units % scale;
            for (int k = m_decimals - 1; k >= 0; --k)
            {
                out[k] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            out += m_decimals;
        }
        m_used = static_cast<size_t>(out - m_text);
        return *this;
    }
    // to_chars is exact and locale-free; it rounds as glibc's printf does.
    const std::to_chars_result r =
        std::to_chars(m_text + m_used, m_text + kCapacity, value, std::chars_format::fixed, m_decimals);
    m_used = static_cast<size_t>(r.ptr - m_text);
    return *this;
}
