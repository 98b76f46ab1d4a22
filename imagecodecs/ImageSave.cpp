// Saving an image to a file by format id.
#include <memory>

#include "imagecodecs/FormatDispatch.h"
#include "imagecore/CxIOFile.h"
#include "imagecore/CxRaster.h"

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

  CxIOFile file;
  if (!file.Open(path, "wb")) {
    return false;
  }
  bool ok = Encode(&file, static_cast<DWORD>(imageFormat));
  // Data still buffered in the stream can fail to reach the disk only at the close.
  if (!file.Close() && ok) {
    SetLastError("Save: write error");
    ok = false;
  }
  if (ok) {
    fileFormat = static_cast<DWORD>(imageFormat);
  }
  return ok;
}
