#pragma once
// The byte stream that image codecs read and write. The calls mirror C stdio one for one,
// so a codec runs unchanged over a disk file or over memory.
#include <cstddef>

#include "platform/WinTypes.h"

class CxFile {
 public:
  virtual ~CxFile() {}

  virtual bool Close() = 0;
  virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
  // origin: 0 start, 1 current position, 2 end (the SEEK_* values).
  virtual bool Seek(LONG offset, int origin) = 0;
  virtual LONG Tell() = 0;
  virtual LONG Size() = 0;
  virtual bool Flush() = 0;
  virtual bool Eof() = 0;
  virtual LONG Error() = 0;
  virtual bool PutC(BYTE c) { return Write(&c, 1, 1) == 1; }
  virtual LONG GetC() = 0;
  virtual char* GetS(char* buffer, int size) = 0;
  // Reads one field. Only the single-conversion formats "%d", "%i", "%u", "%x", "%ld",
  // "%lu", "%f", "%lf", "%c" and "%255s" (each may begin with one space) are accepted,
  // because the one pointer argument cannot be checked against an arbitrary format;
  // others answer -1. Numbers are read in the C locale.
  virtual LONG Scanf(const char* format, void* output) = 0;
};
