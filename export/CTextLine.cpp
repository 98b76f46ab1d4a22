#include "export/CTextLine.h"

#include <charconv>
#include <cstring>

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
    // to_chars is exact and locale-free; it rounds as glibc's printf does.
    const std::to_chars_result r =
        std::to_chars(m_text + m_used, m_text + kCapacity, value, std::chars_format::fixed, m_decimals);
    m_used = static_cast<size_t>(r.ptr - m_text);
    return *this;
}
