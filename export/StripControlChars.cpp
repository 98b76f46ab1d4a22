/*
 * Copies the text byte by byte, keeping each byte from 0x20 up except 0x7F.
 */
#include "export/StripControlChars.h"

std::string StripControlChars(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F)
            out += ch;
    }
    return out;
}
