#pragma once
// The file calls the writer was built on, over POSIX descriptors. Writes are complete
// or fail; a failure returns kFileError.
#include <cstddef>
#include <cstdint>

namespace kestrum {

constexpr int kFileError = -1;

int _lcreat(const char* path, int attributes);
long _lwrite(int file, const void* data, size_t count);
int64_t _llseek(int file, int64_t offset, int origin);
int _lclose(int file);

}  // namespace kestrum
