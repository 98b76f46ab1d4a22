#include "export/CTextLine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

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
    // r is not negative and below 2^52 here: the conversion is its floor, exactly.
    const double whole = static_cast<double>(static_cast<unsigned long long>(r));
    const double fraction = r - whole;
    units = static_cast<unsigned long long>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (error > 0.0 || (error == 0.0 && (units & 1u) != 0))))
        ++units;
    return true;
}
// Two decimal digits of every number below 100.
constexpr char kDigitPairs[] = "0001020304050607080910111213141516171819"
                               "2021222324252627282930313233343536373839"
                               "4041424344454647484950515253545556575859"
                               "6061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The digits of a whole number at `out`; the end of what was written. Counting the digits
// first lets them be written two at a time from the last, without a scratch buffer. Most
// numbers fit 32 bits, whose divisions by constants are cheaper than 64-bit ones.
template <typename Whole>
inline __attribute__((always_inline)) char* WriteWhole(char* out, Whole whole)
{
    int digits = 1;
    Whole rest = whole;
    for (; rest >= 100; rest /= 100)
        digits += 2;
    if (rest >= 10)
        ++digits;
    char* end = out + digits;
    char* digit = end;
    while (whole >= 100)
    {
        digit -= 2;
        std::memcpy(digit, kDigitPairs + 2 * (whole % 100), 2);
        whole /= 100;
    }
    if (whole >= 10)
        std::memcpy(digit - 2, kDigitPairs + 2 * whole, 2);
    else
        *--digit = static_cast<char>('0' + whole);
    return end;
}

inline __attribute__((always_inline)) char* WriteWhole(char* out, unsigned long long whole)
{
    if (whole <= 0xFFFFFFFFull)
        return WriteWhole<unsigned>(out, static_cast<unsigned>(whole));
    return WriteWhole<unsigned long long>(out, whole);
}

// The whole units (value times 10^decimals) as digits with the point before the last
// `decimals` of them, at `out`; the end of what was written. The fraction's digits are
// written two at a time from its end, in 32 bits when they fit.
template <int Decimals>
char* WriteUnits(char* out, unsigned long long units)
{
    constexpr unsigned long long kScale = [] {
        unsigned long long scale = 1;
        for (int k = 0; k < Decimals; ++k)
            scale *= 10;
        return scale;
    }();
    using Fraction = std::conditional_t<(Decimals <= 9), unsigned, unsigned long long>;
    out = WriteWhole(out, units / kScale);
    if (Decimals == 0)
        return out;
    *out++ = '.';
    Fraction fraction = static_cast<Fraction>(units % kScale);
    char* end = out + Decimals;
    char* digit = end;
    for (int k = Decimals; k >= 2; k -= 2)
    {
        digit -= 2;
        std::memcpy(digit, kDigitPairs + 2 * (fraction % 100), 2);
        fraction /= 100;
    }
    if (Decimals % 2 != 0)
        *--digit = static_cast<char>('0' + fraction);
    return end;
}

char* WriteUnits(char* out, unsigned long long units, int decimals)
{
    switch (decimals)
    {
    case 0: return WriteUnits<0>(out, units);
    case 1: return WriteUnits<1>(out, units);
    case 2: return WriteUnits<2>(out, units);
    case 3: return WriteUnits<3>(out, units);
    case 4: return WriteUnits<4>(out, units);
    case 5: return WriteUnits<5>(out, units);
    case 6: return WriteUnits<6>(out, units);
    case 7: return WriteUnits<7>(out, units);
    case 8: return WriteUnits<8>(out, units);
    case 9: return WriteUnits<9>(out, units);
    case 10: return WriteUnits<10>(out, units);
    default: return WriteUnits<11>(out, units);
    }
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

CTextLine& CTextLine::Integer(long long value)
{
    Reserve(kLongestInteger);
    m_used = static_cast<size_t>(std::to_chars(m_text + m_used, m_text + kCapacity, value).ptr - m_text);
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
        m_used = static_cast<size_t>(WriteUnits(out, units, m_decimals) - m_text);
        return *this;
    }
    // to_chars is exact and locale-free; it rounds as glibc's printf does.
    const std::to_chars_result r =
        std::to_chars(m_text + m_used, m_text + kCapacity, value, std::chars_format::fixed, m_decimals);
    m_used = static_cast<size_t>(r.ptr - m_text);
    return *this;
}
