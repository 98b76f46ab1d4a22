// Text dump of a palette image's indices, one "x y index" line per pixel.
#include <cstdio>
#include <memory>
#include <vector>

#include "imagecore/RasterColorUtils.h"
#include "imagecore/RasterPixelRows.h"

namespace {
struct FileCloser {
  void operator()(FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
}  // namespace

int DumpIndexGrid(const std::string& path, const CxRaster& image) {
  if (!image.IsValid()) {
    return 0;
  }
  const int bpp = static_cast<int>(image.GetBpp());
  if (bpp > 8) {
    return bpp;
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
  if (!file) {
    return 0;
  }
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());
  std::vector<BYTE> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    UnpackRowIndices(image.GetBits(static_cast<DWORD>(y)), width, bpp, row.data());
    for (int x = 0; x < width; ++x) {
      std::fprintf(file.get(), "%i %i %i\n", x, y, static_cast<int>(row[static_cast<size_t>(x)]));
    }
  }
  // A full disk shows only at the flush: the dump is good only when the close succeeds too.
  const bool writeFailed = std::ferror(file.get()) != 0;
  const bool closeFailed = std::fclose(file.release()) != 0;
  return (writeFailed || closeFailed) ? 0 : 1;
}
