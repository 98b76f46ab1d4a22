#include "export/CBufferedDxfWriter.h"

#include <charconv>
#include <cstring>

namespace
{
constexpr size_t kBufferSize = size_t(1) << 20;

// Room for any real with 16 decimals: the largest double has 309 integer digits.
constexpr size_t kRealChars = 352;

// Strips the zeros that end the decimals, keeping one digit after the point. Texts
// without a point (nan, inf) are left alone.
char* StripTrailingZeros(char* begin, char* end)
{
    const char* point = static_cast<const char*>(std::memchr(begin, '.', static_cast<size_t>(end - begin)));
    if (!point)
        return end;
    while (end[-1] == '0' && end - 1 > point + 1)
        --end;
    return end;
}
} // namespace

CBufferedDxfWriter::CBufferedDxfWriter(FILE* file, DL_Codes::version version)
    : DL_WriterA(NullDevice(), version), m_file(file), m_buffer(new char[kBufferSize])
{
    if (!m_file)
        m_failed = true;
}

const char* CBufferedDxfWriter::NullDevice() { return "/dev/null"; }

bool CBufferedDxfWriter::Flush() const
{
    if (m_used > 0)
    {
        const size_t used = m_used;
        m_used = 0;
        Write(m_buffer.get(), used);
    }
    return !m_failed;
}

void CBufferedDxfWriter::Write(const char* data, size_t length) const
{
    if (m_failed)
        return;
    if (std::fwrite(data, 1, length, m_file) != length)
        m_failed = true;
}

void CBufferedDxfWriter::Line(const char* text, size_t length) const
{
    if (m_capture)
    {
        m_capture->append(text, length);
        m_capture->push_back('\n');
        return;
    }
    if (length + 1 > kBufferSize - m_used)
    {
        Flush();
        if (length + 1 > kBufferSize)
        {
            Write(text, length);
            Write("\n", 1);
            return;
        }
    }
    char* out = m_buffer.get() + m_used;
    std::memcpy(out, text, length);
    out[length] = '\n';
    m_used += length + 1;
}

void CBufferedDxfWriter::Code(int gc) const
{
    // dxflib pads codes below 10 with two spaces and codes below 100 with one, the
    // columns DXF files traditionally have.
    char text[16];
    char* p = text;
    if (gc < 10)
        *p++ = ' ';
    if (gc < 100)
        *p++ = ' ';
    p = std::to_chars(p, text + sizeof(text), gc).ptr;
    Line(text, static_cast<size_t>(p - text));
}

void CBufferedDxfWriter::dxfReal(int gc, double value) const
{
    Code(gc);
    char text[kRealChars];
    char* end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 16).ptr;
    end = StripTrailingZeros(text, end);
    Line(text, static_cast<size_t>(end - text));
}

void CBufferedDxfWriter::dxfInt(int gc, int value) const
{
    Code(gc);
    char text[16];
    const char* end = std::to_chars(text, text + sizeof(text), value).ptr;
    Line(text, static_cast<size_t>(end - text));
}

void CBufferedDxfWriter::dxfBool(int gc, bool value) const { dxfInt(gc, value ? 1 : 0); }

void CBufferedDxfWriter::dxfHex(int gc, int value) const
{
    Code(gc);
    char text[16];
    char* end = std::to_chars(text, text + sizeof(text), static_cast<unsigned>(value), 16).ptr;
    for (char* c = text; c != end; ++c)
        if (*c >= 'a' && *c <= 'f')
            *c = static_cast<char>(*c - 'a' + 'A');
    Line(text, static_cast<size_t>(end - text));
}

void CBufferedDxfWriter::dxfString(int gc, const char* value) const
{
    // dxflib's stream stops writing at a null text; the file would be incomplete.
    if (!value)
    {
        m_failed = true;
        return;
    }
    Code(gc);
    Line(value, std::strlen(value));
}

void CBufferedDxfWriter::dxfString(int gc, const std::string& value) const
{
    Code(gc);
    Line(value.data(), value.size());
}
