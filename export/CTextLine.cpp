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
    // r is not negative and below 2^52 here: the conversion is its floor, exactly (the
    // signed one is a single instruction).
    const double whole = static_cast<double>(static_cast<long long>(r));
    const double fraction = r - whole;
    units = static_cast<unsigned long long>(static_cast<long long>(whole));
    if (fraction > 0.5 || (fraction == 0.5 && (error > 0.0 || (error == 0.0 && (units & 1u) != 0))))
        ++units;
    return true;
}
// Three decimal digits of every number below 1000, four bytes apart (the fourth a
// filler), so that a group is written with one small copy.
struct DigitTriples
{
    char text[4 * 1000 + 4] = {};
    constexpr DigitTriples()
    {
        for (int n = 0; n < 1000; ++n)
        {
            text[4 * n] = static_cast<char>('0' + n / 100);
            text[4 * n + 1] = static_cast<char>('0' + n / 10 % 10);
            text[4 * n + 2] = static_cast<char>('0' + n % 10);
        }
    }
};
constexpr DigitTriples kTriples;

// A number below 1000 without leading zeros at `out`: the last one to three digits of
// its triple. The copy takes four bytes: one past the end, which the reserved room holds
// and the next write overwrites.
inline char* WriteGroupHead(char* out, unsigned group)
{
    const int digits = group >= 100 ? 3 : (group >= 10 ? 2 : 1);
    std::memcpy(out, kTriples.text + 4 * group + 3 - digits, 4);
    return out + digits;
}

// The digits of a whole number at `out`; the end of what was written. Coordinates of up to
// six whole digits take one or two groups; longer numbers are written group by group
// from the last. Most numbers fit 32 bits, whose divisions by constants are cheaper than
// 64-bit ones.
template <typename Whole>
inline __attribute__((always_inline)) char* WriteWhole(char* out, Whole whole)
{
    if (whole < 1000)
        return WriteGroupHead(out, static_cast<unsigned>(whole));
    if (whole < 1000000)
    {
        out = WriteGroupHead(out, static_cast<unsigned>(whole / 1000));
        std::memcpy(out, kTriples.text + 4 * (whole % 1000), 4);
        return out + 3;
    }
    int groups = 0;
    Whole top = whole;
    for (; top >= 1000; top /= 1000)
        ++groups;
    char* end = WriteGroupHead(out, static_cast<unsigned>(top)) + 3 * groups;
    char* group = end;
    for (int k = 0; k < groups; ++k)
    {
        group -= 3;
        std::memcpy(group, kTriples.text + 4 * (whole % 1000), 3);
        whole /= 1000;
    }
    return end;
}

inline __attribute__((always_inline)) char* WriteWhole(char* out, unsigned long long whole)
{
    if (whole <= 0xFFFFFFFFull)
        return WriteWhole<unsigned>(out, static_cast<unsigned>(whole));
    return WriteWhole<unsigned long long>(out, whole);
}

template <typename T>
constexpr T Power(int exponent)
{
    T power = 1;
    for (int k = 0; k < exponent; ++k)
        power *= 10;
    return power;
}

// The whole units (value times 10^decimals) as digits with the point before the last
// `decimals` of them, at `out`; the end of what was written. The fraction's digits are
// written in order, three at a time after the leading one or two, in 32 bits when they
// fit.
template <int Decimals>
char* WriteUnits(char* out, unsigned long long units)
{
    constexpr unsigned long long kScale = Power<unsigned long long>(Decimals);
    using Fraction = std::conditional_t<(Decimals <= 9), unsigned, unsigned long long>;
    out = WriteWhole(out, units / kScale);
    if (Decimals == 0)
        return out;
    *out++ = '.';
    char* end = out + Decimals;
    const Fraction fraction = static_cast<Fraction>(units % kScale);
    // One or two leading digits (the last of their triple), then the groups of three in
    // order; each copy takes four bytes and the next overwrites the filler, one byte past
    // the end at most, which the reserved room holds.
    constexpr int kLeading = Decimals % 3;
    if (kLeading > 0)
    {
        std::memcpy(out, kTriples.text + 4 * (fraction / Power<Fraction>(Decimals - kLeading)) + 3 - kLeading, 4);
        out += kLeading;
    }
    for (int k = Decimals - kLeading - 3; k >= 0; k -= 3)
    {
        std::memcpy(out, kTriples.text + 4 * (fraction / Power<Fraction>(k) % 1000), 4);
        out += 3;
    }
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
