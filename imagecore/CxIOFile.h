#pragma once
// CxFile over a C stdio stream. A stream handed to the constructor stays the caller's:
// the object closes only a stream it opened itself.
#include <cstdio>

#include "imagecore/CxFile.h"

class CxIOFile : public CxFile {
 public:
  explicit CxIOFile(FILE* stream = nullptr);
  ~CxIOFile() override;
  CxIOFile(const CxIOFile&) = delete;
  CxIOFile& operator=(const CxIOFile&) = delete;

  // Opens a file of its own; false when the object already holds a stream or fopen fails.
  bool Open(const char* path, const char* mode);
  FILE* GetStream() const { return stream; }

  bool Close() override;
  size_t Read(void* buffer, size_t size, size_t count) override;
  size_t Write(const void* buffer, size_t size, size_t count) override;
  bool Seek(LONG offset, int origin) override;
  LONG Tell() override;
  LONG Size() override;
  bool Flush() override;
  bool Eof() override;
  LONG Error() override;
  bool PutC(BYTE c) override;
  LONG GetC() override;
  char* GetS(char* buffer, int size) override;
  LONG Scanf(const char* format, void* output) override;

 private:
  FILE* stream;
  bool ownsStream;
};
