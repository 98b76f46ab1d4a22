#pragma once
// dxflib's ASCII writer with the text of every group formatted here and handed to a stdio
// stream in large blocks. dxflib's own stream flushes after every value, one system call
// per group, which made saving a large drawing slower than vectorising it.
//
// The bytes are the ones dxflib writes, so files and the scripts that read them stay as
// they were: the group code right-aligned in three columns (codes of 100 and above as
// they are), integers in decimal, handles in upper-case hex, reals with 16 decimals less
// the trailing zeros (one kept), and always a decimal point whatever the locale. dxflib's
// entity writers take this object as their writer; its own stream is pointed at the null
// device and never written to, so its openFailed() and close() say nothing about the
// file: Flush() and Failed() do.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include <dxflib/dl_writer_ascii.h>

class CBufferedDxfWriter : public DL_WriterA
{
public:
    // Writes into the stream, which stays the caller's to flush and close. The text is
    // held back until the buffer fills or Flush() is called.
    CBufferedDxfWriter(FILE* file, DL_Codes::version version);
    ~CBufferedDxfWriter() override = default;

    CBufferedDxfWriter(const CBufferedDxfWriter&) = delete;
    CBufferedDxfWriter& operator=(const CBufferedDxfWriter&) = delete;

    void dxfReal(int gc, double value) const override;
    void dxfInt(int gc, int value) const override;
    void dxfBool(int gc, bool value) const override;
    void dxfHex(int gc, int value) const override;
    void dxfString(int gc, const char* value) const override;
    void dxfString(int gc, const std::string& value) const override;

    // Hands everything held back to the stream. False when any write so far failed (the
    // stream then holds an incomplete text).
    bool Flush() const;
    bool Failed() const { return m_failed; }

    // The null device dxflib's own stream is opened on.
    static const char* NullDevice();

    // Between these two calls every line goes into `into` instead of the file, so that a
    // section dxflib writes whole can be mended before it is written.
    void BeginCapture(std::string* into) const { m_capture = into; }
    void EndCapture() const { m_capture = nullptr; }

private:
    void Code(int gc) const;
    void Line(const char* text, size_t length) const;
    void Write(const char* data, size_t length) const;

    FILE* m_file;
    std::unique_ptr<char[]> m_buffer;
    mutable size_t m_used = 0;
    mutable bool m_failed = false;
    mutable std::string* m_capture = nullptr;
};
