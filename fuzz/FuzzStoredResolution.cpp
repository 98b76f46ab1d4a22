// The resolution an opened picture's header stores (PNG, JPEG with its Exif segment, TIFF
// or BigTIFF, BMP), read as the document reads it before taking the picture's pixels: any
// answer must be a resolution or none, and a format the reader does not know gives none.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/StoredResolution.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string path = qffuzz::WriteInputFile(data, size, ".img");
  if (path.empty()) return 0;
  const StoredResolution stored = ReadStoredResolution(QString::fromStdString(path));
  if (stored.dotsPerMetreX < 0 || stored.dotsPerMetreY < 0) qffuzz::Fail("a negative resolution");
  if (!stored.knownFormat && (stored.dotsPerMetreX != 0 || stored.dotsPerMetreY != 0))
    qffuzz::Fail("a resolution from a format whose header is not read");
  qffuzz::ConsumeValue(static_cast<double>(stored.dotsPerMetreX) + stored.dotsPerMetreY);
  return 0;
}
