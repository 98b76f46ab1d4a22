#pragma once
// Text and numbers put together in memory and handed to a stdio stream in blocks. The
// writers' loops over points write most of a large file; printf parsed its format and
// took the stream's lock for every point, which cost more than the numbers themselves.
// Whatever else goes to the stream must wait for Put(), or the order is lost.
//
// Numbers come out exactly as printf("%.Nf") writes them in the C locale: correctly
// rounded (ties to even), "-0.000" for negative zero, nan and inf as printf spells them,
// and never a decimal comma whatever the locale.
#include <cstddef>
#include <cstdio>

class CTextLine
{
public:
    // decimals: the N of "%.Nf", 0 to 16.
    CTextLine(FILE* file, int decimals);
    // Puts what is left.
    ~CTextLine();

    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    CTextLine& Text(const char* text);
    // Inline: the writers put a separator after every number.
    CTextLine& Char(char c)
    {
        if (m_used == kCapacity)
            Put();
        m_text[m_used++] = c;
        return *this;
    }
    CTextLine& Number(double value);
    // As printf("%i") writes it.
    CTextLine& Integer(long long value);
    // Hands the text so far to the stream. A failed write shows in the stream's error
    // flag, which the file's commit checks.
    void Put();

private:
    void Reserve(size_t length)
    {
        if (length > kCapacity - m_used)
            Put();
    }

    // Room for several of the longest numbers (a double has up to 309 integer digits).
    static constexpr size_t kCapacity = 4096;
    static constexpr size_t kLongestNumber = 330;
    static constexpr size_t kLongestInteger = 20;

    FILE* m_file;
    int m_decimals;
    size_t m_used = 0;
    char m_text[kCapacity];
};
