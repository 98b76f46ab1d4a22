#pragma once
// CxFile over memory: decodes read a caller's buffer in place, encodes write into a block of
// the C allocator that grows in 64 KiB steps and can be handed to the caller afterwards.
#include <cstddef>

#include "imagecore/CxFile.h"
#include "platform/WinTypes.h"

class CxMemFile : public CxFile {
 public:
  // Over a caller's buffer (read in place, never freed here), or empty without one: then
  // Open gives the file a block of its own.
  explicit CxMemFile(BYTE* buffer = nullptr, LONG size = 0);
  ~CxMemFile() override;
  CxMemFile(const CxMemFile&) = delete;
  CxMemFile& operator=(const CxMemFile&) = delete;

  // Gives a file without buffer an owned one-byte block; false when it already has a
  // buffer or the allocation fails.
  bool Open();
  // The bytes; with detach the caller takes them over and frees them with std::free.
  BYTE* GetBuffer(bool detach = true);
  LONG GetCapacity() const { return capacity; }
  bool OwnsBuffer() const { return ownsBuffer; }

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
  char* GetS(char* text, int size) override;
  LONG Scanf(const char* format, void* output) override;

 private:
  // Makes room for newLength bytes; true when the buffer can hold them.
  bool Grow(long long newLength);
  // Bytes between the end of the data and a write position past it read as zeros.
  void ZeroGapTo(LONG end);

  BYTE* data;
  LONG size;
  bool ownsBuffer;
  LONG position;
  LONG capacity;
  bool eof;
};
