// Saving an image to a file by format id.
//
// A regular file is written under a temporary name beside the target and renamed over it
// only once the encode, the flush and the close have all succeeded: an encoder that refuses
// the image, or a disk that fills up half way, leaves the user's existing file as it was.
// Targets that are not regular files (devices, pipes) cannot be replaced by a rename and are
// written in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imagecodecs/FormatDispatch.h"
#include "imagecore/CxIOFile.h"
#include "imagecore/CxRaster.h"

namespace {

// Mode of a newly created file under the process umask (read by setting it, so set back).
mode_t NewFileMode() {
  const mode_t mask = umask(022);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The file a save really replaces: a symbolic link is followed, so the link stays a link.
std::string ResolvedTarget(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path, nullptr), &std::free);
  return real ? std::string(real.get()) : std::string(path);
}

// A temporary file beside the target, opened for reading and writing (the JPEG writer reads
// back what it wrote to put the EXIF section in); null when the folder cannot take one.
FILE* OpenTemporary(const std::string& target, std::string& tempPath) {
  std::string pattern = target + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  tempPath.assign(name.data());
  struct stat st;
  const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  fchmod(fd, mode);
  FILE* stream = fdopen(fd, "w+b");
  if (!stream) {
    close(fd);
    unlink(tempPath.c_str());
  }
  return stream;
}

bool IsReplaceable(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

}  // namespace

bool CxRaster::Save(const char* path, int imageFormat) {
  if (path == nullptr || *path == '\0') {
    SetLastError("Save: no file name");
    return false;
  }
  // Refusals that need no file come first, so a failed save leaves no empty file behind.
  if (!IsValid()) {
    SetLastError("null image!!!");
    return false;
  }
  if (imageFormat < 0 || !IsValidFormatId(static_cast<DWORD>(imageFormat))) {
    SetLastError("Encode: Unknown format");
    return false;
  }
  if (!FormatHasEncoder(static_cast<DWORD>(imageFormat))) {
    SetLastError(kNoEncoderText);
    return false;
  }

  const std::string target = ResolvedTarget(path);
  std::string tempPath;
  FILE* stream = IsReplaceable(target) ? OpenTemporary(target, tempPath) : nullptr;
  if (!stream && tempPath.empty()) stream = std::fopen(target.c_str(), IsReplaceable(target) ? "w+b" : "wb");
  if (!stream) {
    SetLastError("Save: cannot open the file for writing");
    return false;
  }
  bool ok;
  {
    CxIOFile file(stream);  // wraps the stream without owning it
    ok = Encode(&file, static_cast<DWORD>(imageFormat));
  }
  // Data still buffered in the stream can fail to reach the disk only at the close.
  if (std::fflush(stream) != 0 || std::ferror(stream)) {
    if (ok) SetLastError("Save: write error");
    ok = false;
  }
  // The new file must be on disk before the rename makes it the only copy.
  if (ok && !tempPath.empty() && fsync(fileno(stream)) != 0 && errno != EINVAL) {
    SetLastError("Save: write error");
    ok = false;
  }
  if (std::fclose(stream) != 0 && ok) {
    SetLastError("Save: write error");
    ok = false;
  }
  if (!tempPath.empty()) {
    if (ok && std::rename(tempPath.c_str(), target.c_str()) != 0) {
      SetLastError("Save: cannot replace the file");
      ok = false;
    }
    if (!ok) unlink(tempPath.c_str());
  }
  if (ok) {
    fileFormat = static_cast<DWORD>(imageFormat);
  }
  return ok;
}
