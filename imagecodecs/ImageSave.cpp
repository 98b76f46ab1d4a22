// Saving an image to a file by format id.
//
// The file is written through CSafeOutputFile: under a temporary name beside the target,
// renamed over it only once the encode, the flush and the close have all succeeded, so an
// encoder that refuses the image, or a disk that fills up half way, leaves the user's
// existing file as it was (devices and pipes are written in place).
#include <cstdio>

#include "imagecodecs/FormatDispatch.h"
#include "imagecore/CxIOFile.h"
#include "imagecore/CxRaster.h"
#include "platform/CSafeOutputFile.h"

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

  CSafeOutputFile out(path);
  // Opened for reading too: the JPEG writer reads back what it wrote to put the EXIF
  // section in.
  if (!out.Open(true)) {
    SetLastError("Save: cannot open the file for writing");
    return false;
  }
  bool ok;
  {
    CxIOFile file(out.File());  // wraps the stream without owning it
    ok = Encode(&file, static_cast<DWORD>(imageFormat));
  }
  if (!ok) out.MarkFailed();
  // Data still buffered in the stream can fail to reach the disk only at the close.
  if (!out.Commit() && ok) {
    SetLastError("Save: write error");
    ok = false;
  }
  if (ok) {
    fileFormat = static_cast<DWORD>(imageFormat);
  }
  return ok;
}
