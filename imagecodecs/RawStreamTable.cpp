/*
 * Adapts a CxFile to the decoder's table of stdio-like operations. Each function casts the
 * decoder's opaque stream pointer back to CxFile, forwards the call, and reshapes the result into
 * the stdio convention the decoder tests: item counts, 0 for a good seek, -1 from getc at the end.
 * kTable lists them in the order of rawd_io_ops's fields, and RawStreamTable hands out its
 * address.
 */
#include "imagecodecs/RawStreamTable.h"

#include <cstdint>
#include <limits>

#include "imagecore/CxFile.h"

namespace {

CxFile* AsFile(void* stream) { return static_cast<CxFile*>(stream); }

int FileRead(void* stream, void* buffer, int size, int count) {
  // A null buffer or a non-positive size or count reads nothing, rather than turning a negative
  // int into a huge size_t.
  if (!buffer || size <= 0 || count <= 0) return 0;
  return static_cast<int>(AsFile(stream)->Read(buffer, static_cast<size_t>(size), static_cast<size_t>(count)));
}

int FileWrite(void* stream, const void* buffer, int size, int count) {
  if (!buffer || size <= 0 || count <= 0) return 0;
  return static_cast<int>(AsFile(stream)->Write(buffer, static_cast<size_t>(size), static_cast<size_t>(count)));
}

// The decoder tests the result the way it tests fseek: 0 is success. An offset that the
// file's position type cannot hold fails instead of landing somewhere else.
int FileSeek(void* stream, int64_t offset, int origin) {
  if (offset < std::numeric_limits<LONG>::min() || offset > std::numeric_limits<LONG>::max()) return -1;
  // Only origins 0 to 2 (start, current, end, as in fseek) are passed on.
  if (origin < 0 || origin > 2) return -1;
  return AsFile(stream)->Seek(static_cast<LONG>(offset), origin) ? 0 : -1;
}

int FileClose(void*) { return 0; }  // the caller owns the file

char* FileGets(void* stream, char* buffer, int size) {
  if (!buffer || size <= 0) return nullptr;
  return AsFile(stream)->GetS(buffer, size);
}

int FileEof(void* stream) { return AsFile(stream)->Eof() ? 1 : 0; }

int64_t FileTell(void* stream) { return static_cast<int64_t>(AsFile(stream)->Tell()); }

int FileGetc(void* stream) {
  const LONG c = AsFile(stream)->GetC();
  // Anything outside 0 to 255 becomes -1, the end-of-input value the decoder checks.
  return (c < 0 || c > 255) ? -1 : static_cast<int>(c);
}

int FileScanf(void* stream, const char* format, void* address) {
  if (!format || !address) return -1;
  return static_cast<int>(AsFile(stream)->Scanf(format, address));
}

const rawd_io_ops kTable = {FileRead, FileWrite, FileSeek, FileClose, FileGets,
                            FileEof,  FileTell,  FileGetc, FileScanf};

}  // namespace

const rawd_io_ops* RawStreamTable() { return &kTable; }
