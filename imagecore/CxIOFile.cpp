// CxFile over a C stdio stream.
#include "imagecore/CxIOFile.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

// The formats Scanf accepts, each with exactly one conversion; the leading-space forms
// skip white space first. "%s" is bounded to the 256-byte buffers that callers pass.
const char* const kScanFormats[] = {"%d",  "%i",  "%u",  "%x",  "%ld",  "%lu",  "%f",  "%lf",  "%c",  "%255s",
                                    " %d", " %i", " %u", " %x", " %ld", " %lu", " %f", " %lf", " %c", " %255s"};

// The table's own literal for an accepted format, so fscanf never sees caller text.
const char* FixedFormat(const char* format) {
  if (!format) return nullptr;
  for (const char* f : kScanFormats) {
    if (std::strcmp(format, f) == 0) return f;
  }
  return nullptr;
}

// Switches the calling thread to the C locale for the lifetime of the object, so numbers
// in files never follow the process locale.
class CLocaleScope {
 public:
  CLocaleScope() : cLocale(newlocale(LC_ALL_MASK, "C", nullptr)) {
    if (cLocale) previous = uselocale(cLocale);
  }
  ~CLocaleScope() {
    if (!cLocale) return;
    uselocale(previous);
    freelocale(cLocale);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t cLocale;
  locale_t previous = nullptr;
};

// A position or size as the 32-bit answer of Tell and Size: -1 (the C library's failure
// value) when it is unknown or does not fit, so a file above 2 GiB is never taken for a
// small one.
LONG FitLong(long value) {
  if (value < 0 || value > 0x7FFFFFFFL) return -1;
  return static_cast<LONG>(value);
}

}  // namespace

CxIOFile::CxIOFile(FILE* stream_) : stream(stream_), ownsStream(stream_ == nullptr) {}

CxIOFile::~CxIOFile() {
  if (stream && ownsStream) std::fclose(stream);
}

bool CxIOFile::Open(const char* path, const char* mode) {
  if (stream || !path || !mode) return false;
  stream = std::fopen(path, mode);
  if (!stream) return false;
  ownsStream = true;
  return true;
}

bool CxIOFile::Close() {
  if (!stream || !ownsStream) return true;
  // An earlier write that failed outside the buffer leaves nothing for fclose to report.
  const bool failedBefore = std::ferror(stream) != 0;
  const int result = std::fclose(stream);
  stream = nullptr;
  return result == 0 && !failedBefore;
}

size_t CxIOFile::Read(void* buffer, size_t size, size_t count) {
  if (!stream) return 0;
  return std::fread(buffer, size, count, stream);
}

size_t CxIOFile::Write(const void* buffer, size_t size, size_t count) {
  if (!stream) return 0;
  return std::fwrite(buffer, size, count, stream);
}

bool CxIOFile::Seek(LONG offset, int origin) {
  if (!stream) return false;
  return std::fseek(stream, offset, origin) == 0;
}

LONG CxIOFile::Tell() {
  if (!stream) return 0;
  return FitLong(std::ftell(stream));
}

LONG CxIOFile::Size() {
  if (!stream) return -1;
  const long position = std::ftell(stream);
  std::fseek(stream, 0, SEEK_END);
  const long size = std::ftell(stream);
  std::fseek(stream, position, SEEK_SET);
  return FitLong(size);
}

bool CxIOFile::Flush() {
  if (!stream) return false;
  // A write that failed earlier left the stream in error; its bytes never reach the file,
  // even when nothing is left in the buffer to fail now.
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

bool CxIOFile::Eof() {
  if (!stream) return true;
  return std::feof(stream) != 0;
}

LONG CxIOFile::Error() {
  if (!stream) return -1;
  return std::ferror(stream);
}

bool CxIOFile::PutC(BYTE c) {
  if (!stream) return false;
  return std::fputc(c, stream) == c;
}

LONG CxIOFile::GetC() {
  if (!stream) return -1;
  return std::getc(stream);
}

char* CxIOFile::GetS(char* buffer, int size) {
  if (!stream || !buffer || size <= 0) return nullptr;
  return std::fgets(buffer, size, stream);
}

LONG CxIOFile::Scanf(const char* format, void* output) {
  const char* fixed = FixedFormat(format);
  if (!stream || !fixed || !output) return -1;
  CLocaleScope cLocale;
  // The format is one of the fixed table entries, each with exactly one conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return std::fscanf(stream, fixed, output);
#pragma GCC diagnostic pop
}
