/*
 * Wraps the POSIX open, write, lseek and close calls. Calls interrupted by a signal are retried,
 * and every other failure is mapped to kFileError.
 */
#include "shapeexport/LegacyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrum {

int _lcreat(const char* path, int /*attributes*/) {
  int fd;
  do {
    // The 0666 mode is still reduced by the process umask. O_TRUNC empties a set that already
    // exists under this name.
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kFileError : fd;
}

long _lwrite(int file, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  size_t left = count;
  while (left > 0) {
    ssize_t done = ::write(file, p, left);
    if (done < 0 && errno == EINTR) continue;
    // A zero-byte write also counts as failure, so the loop cannot spin without making progress.
    if (done <= 0) return kFileError;
    // A partial write advances the pointer, and the loop sends the rest.
    p += done;
    left -= static_cast<size_t>(done);
  }
  return static_cast<long>(count);
}

int64_t _llseek(int file, int64_t offset, int origin) {
  off_t pos = ::lseek(file, static_cast<off_t>(offset), origin);
  return pos < 0 ? kFileError : static_cast<int64_t>(pos);
}

int _lclose(int file) {
  // A close interrupted by a signal has still released the descriptor on Linux.
  int rc = ::close(file);
  return (rc == 0 || errno == EINTR) ? 0 : kFileError;
}

}  // namespace kestrum
