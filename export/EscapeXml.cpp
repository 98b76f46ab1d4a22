/*
 * Escapes text for an XML attribute in one pass over its bytes. Bytes below 0x80 go through the
 * switch. Each byte at or above 0x80 starts a UTF-8 check that either copies the whole valid
 * sequence or puts one replacement in place of that single byte.
 */
#include "export/EscapeXml.h"

namespace
{
const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// Length of the valid UTF-8 sequence starting at s[i] (lead byte >= 0x80), or 0.
size_t Utf8SequenceLength(const std::string& s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // Any other lead byte, including a stray continuation byte in 0x80 to 0xBF, leaves len at 0
    // and is replaced.
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // no UTF-16 surrogates
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    }
    // The length check comes before any byte after the lead is read, so a sequence cut off by the
    // string's end is rejected without reading past it.
    if (len == 0 || i + len > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < len; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    // U+FFFE and U+FFFF are not XML characters.
    if (len == 3 && c == 0xEF && byte(i + 1) == 0xBF && byte(i + 2) >= 0xBE)
        return 0;
    return len;
}
} // namespace

std::string EscapeXml(const std::string& text)
{
    std::string out;
    // Only a lower bound: entities and replacements make the output longer than the input.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80)
        {
            const size_t len = Utf8SequenceLength(text, i);
            if (len == 0)
            {
                out += kReplacement;
                // Only the lead byte is consumed. For "C3 41", 0xC3 gives len 2, but 0x41 is below
                // lo (0x80), so one replacement is written and 'A' is then copied on its own.
                ++i;
            }
            else
            {
                out.append(text, i, len);
                i += len;
            }
            continue;
        }
        // Every byte below 0x80 is one character, so the index moves on before the switch.
        ++i;
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // The remaining control characters and DEL are dropped without any replacement.
            if (c >= 0x20 && c != 0x7F)
                out += static_cast<char>(c);
            break;
        }
    }
    return out;
}
