// Memory-backed CxFile. Positions and sizes are 32-bit like the rest of the file interface;
// every length is computed in 64 bits first so that no request can wrap around.
#include "imagecodecs/CxMemFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Grow rounds every capacity up to a multiple of this step.
constexpr long long kGrowStep = 65536;
// Upper bound for sizes, positions and capacities, since the file interface's offsets are 32-bit.
constexpr long long kMaxLength = INT32_MAX;

}  // namespace

// Capacity starts equal to size, so the first write past a caller's buffer goes through Grow,
// which copies the buffer into a block of its own. Without a buffer ownsBuffer is already true,
// but data stays null until Open.
CxMemFile::CxMemFile(BYTE* buffer, LONG length)
    : data(buffer),
      size(buffer && length > 0 ? length : 0),
      ownsBuffer(buffer == nullptr),
      position(0),
      capacity(size),
      eof(false) {}

CxMemFile::~CxMemFile() { Close(); }

bool CxMemFile::Open() {
  if (data) return false;
  size = position = capacity = 0;
  eof = false;
  // A one-byte block makes data non-null, which the other methods take as an open file; capacity
  // stays 0, so the first write still grows it.
  data = static_cast<BYTE*>(std::malloc(1));
  ownsBuffer = true;
  return data != nullptr;
}

BYTE* CxMemFile::GetBuffer(bool detach) {
  // The pointer stays in data; detaching only stops Close from freeing it.
  if (detach) ownsBuffer = false;
  return data;
}

bool CxMemFile::Close() {
  // A caller's buffer is neither freed nor dropped, so such a file can still be read after Close.
  if (data && ownsBuffer) {
    std::free(data);
    data = nullptr;
    size = 0;
  }
  return true;
}

size_t CxMemFile::Read(void* buffer, size_t elementSize, size_t count) {
  if (!buffer || !data) return 0;
  if (position >= size) {
    eof = true;
    return 0;
  }
  if (elementSize == 0 || count == 0) return 0;
  const size_t left = static_cast<size_t>(size - position);
  size_t n = left;
  // elementSize * count may not be representable; compare by division instead.
  if (count <= left / elementSize) {
    n = elementSize * count;
  } else {
    eof = true;
  }
  std::memcpy(buffer, data + position, n);
  position += static_cast<LONG>(n);
  return n / elementSize;
}

size_t CxMemFile::Write(const void* buffer, size_t elementSize, size_t count) {
  eof = false;
  if (!data || !buffer || elementSize == 0 || count == 0) return 0;
  // Dividing keeps elementSize*count within kMaxLength, so neither the product nor end can
  // overflow.
  if (count > static_cast<size_t>(kMaxLength) / elementSize) return 0;
  const long long n = static_cast<long long>(elementSize * count);
  const long long end = static_cast<long long>(position) + n;
  if (end > kMaxLength) return 0;
  if (end > capacity && !Grow(end)) return 0;
  // After a Seek past the end, the bytes between the old size and position are zeroed here rather
  // than left as Grow's uninitialised memory.
  ZeroGapTo(position);
  std::memcpy(data + position, buffer, static_cast<size_t>(n));
  position = static_cast<LONG>(end);
  size = std::max(size, position);
  return count;
}

bool CxMemFile::PutC(BYTE c) {
  eof = false;
  if (!data || position >= kMaxLength) return false;
  if (position >= capacity && !Grow(static_cast<long long>(position) + 1)) return false;
  ZeroGapTo(position);
  data[position++] = c;
  size = std::max(size, position);
  return true;
}

bool CxMemFile::Seek(LONG offset, int origin) {
  if (!data) return false;
  long long base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position; break;
    case SEEK_END: base = size; break;
    default: return false;
  }
  // Targets are clamped to 0..kMaxLength. Positions past size are allowed, and Error reports them
  // until a write fills the gap.
  const long long target = std::min(std::max(base + offset, 0LL), kMaxLength);
  position = static_cast<LONG>(target);
  eof = false;
  return true;
}

LONG CxMemFile::Tell() { return data ? position : -1; }

LONG CxMemFile::Size() { return data ? size : -1; }

bool CxMemFile::Flush() { return data != nullptr; }

bool CxMemFile::Eof() { return data ? eof : true; }

LONG CxMemFile::Error() {
  if (!data) return -1;
  // Answers 1 while position sits beyond the data, as after a Seek past the end.
  return position > size ? 1 : 0;
}

LONG CxMemFile::GetC() {
  if (!data || position >= size) {
    eof = true;
    return -1;
  }
  return data[position++];
}

// Stops after a newline or after length-1 characters and terminates the text. Reaching the end of
// the data answers null, even if some characters were already stored.
char* CxMemFile::GetS(char* text, int length) {
  if (!text || length < 1) return nullptr;
  int n = 0;
  while (n < length - 1) {
    const LONG c = GetC();
    if (c < 0) return nullptr;
    text[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  text[n] = '\0';
  return text;
}

// Formatted reading is not provided: it always answers 0 and leaves the output untouched.
LONG CxMemFile::Scanf(const char*, void*) { return 0; }

bool CxMemFile::Grow(long long newLength) {
  if (capacity >= newLength) return data != nullptr;
  // Next multiple of 65536 strictly above the request: 100 gives 65536, and 65536 gives 131072.
  const long long wanted = (newLength / kGrowStep) * kGrowStep + kGrowStep;
  const LONG newCapacity = static_cast<LONG>(std::min(wanted, kMaxLength));
  // This is reached only when the cap at kMaxLength falls short of the request.
  if (newCapacity < newLength) return false;
  BYTE* grown;
  if (ownsBuffer) {
    grown = static_cast<BYTE*>(std::realloc(data, static_cast<size_t>(newCapacity)));
  } else {
    // A caller's buffer may not come from the C allocator: copy it into a block of our own
    // instead of reallocating it, and leave it untouched.
    grown = static_cast<BYTE*>(std::malloc(static_cast<size_t>(newCapacity)));
    if (grown && data && size > 0) std::memcpy(grown, data, static_cast<size_t>(size));
  }
  // On failure the old block (and the data in it) stays as it was; only this write fails.
  if (!grown) return false;
  data = grown;
  capacity = newCapacity;
  // From here the file owns the block, so Close frees it, and a caller's original buffer is no
  // longer referenced.
  ownsBuffer = true;
  return true;
}

void CxMemFile::ZeroGapTo(LONG end) {
  // Zeroes the bytes from size up to end only when end lies past size; data must be non-null and
  // capacity at least end.
  if (end > size) std::memset(data + size, 0, static_cast<size_t>(end - size));
}
