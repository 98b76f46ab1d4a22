/*
 * Walks a decoded raster the way a caller would and folds every byte it reads into a volatile
 * sink, aborting through Fail when the image contradicts itself. TouchAt checks sizes against the
 * header, reads the whole block, the first and last rows, the palette and nine sampled pixels,
 * then recurses into layers and frames. A scratch folder is made on the first path request, under
 * TMPDIR or /tmp, and removed at normal exit. A flag records whether the last input was accepted,
 * for the replay program.
 */
#include "fuzz/FuzzChecks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "imagecore/CxRaster.h"

namespace qffuzz {
namespace {

bool g_accepted = false;
// Being volatile, every addition here must be performed, so the reads that feed it cannot be
// dropped.
volatile uint32_t g_sink = 0;

// Layers and frames nest; a caller never walks deeper than this.
constexpr int kMaxTouchDepth = 8;

void TouchPixel(const CxRaster& image, LONG x, LONG y) {
  const RGBQUAD c = image.GetPixelColor(x, y, true);
  g_sink += static_cast<uint32_t>(c.rgbBlue + c.rgbGreen + c.rgbRed + c.rgbReserved);
  if (image.IsPaletteImage()) g_sink += image.GetPixelIndex(x, y);
  if (image.HasAlphaPlane()) g_sink += image.GetAlphaAt(x, y);
  if (image.HasSelection()) g_sink += image.GetSelectionValueAt(x, y);
}

void TouchAt(const CxRaster& image, int depth) {
  if (!image.IsValid()) return;
  const LONG width = image.GetWidth();
  const LONG height = image.GetHeight();
  if (width <= 0 || height <= 0) Fail("a valid image has no pixels");
  const LONG bpp = image.GetBpp();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) Fail("a valid image has an odd depth");
  // Rows are padded to whole 32-bit words: width 5 at 4 bpp gives (20 + 31) / 32 = 1 word, so 4
  // bytes, and width 10 at 24 bpp gives 271 / 32 = 8 words, so 32 bytes.
  const int64_t rowBytes = ((static_cast<int64_t>(width) * bpp + 31) / 32) * 4;
  const BITMAPINFOHEADER& header = image.GetHeader();
  // The 64-bit product keeps a large width times height from wrapping before the comparison.
  if (static_cast<int64_t>(header.biSizeImage) < rowBytes * height) Fail("pixel block smaller than its rows");
  // The whole block: header, palette and every row.
  Consume(image.GetDib(), image.GetDibSize());
  const BYTE* first = image.GetBits(0);
  const BYTE* last = image.GetBits(static_cast<DWORD>(height - 1));
  if (!first || !last) Fail("a row of a valid image is missing");
  Consume(first, static_cast<size_t>(rowBytes));
  Consume(last, static_cast<size_t>(rowBytes));
  if (image.IsPaletteImage()) {
    if (image.GetColorCount() > 256) Fail("palette larger than 256 entries");
    Consume(image.GetPalette(), image.GetPaletteSize());
  }
  // Corners and middle; with width 1 all three x are 0, so a pixel may be read more than once.
  const LONG xs[] = {0, width - 1, width / 2};
  const LONG ys[] = {0, height - 1, height / 2};
  for (LONG y : ys) {
    for (LONG x : xs) TouchPixel(image, x, y);
  }
  // Bounds the recursion at eight levels below the image passed to TouchRaster.
  if (depth >= kMaxTouchDepth) return;
  // The counts tell how many the file holds; the images held may be fewer (a decode that
  // kept one frame), and the first missing one ends the walk.
  for (LONG i = 0; i < image.GetLayerCount(); ++i) {
    const CxRaster* layer = image.GetLayer(i);
    if (!layer) break;
    TouchAt(*layer, depth + 1);
  }
  for (LONG i = 0; i < image.GetFrameCount(); ++i) {
    const CxRaster* frame = image.GetFrame(i);
    if (!frame) break;
    TouchAt(*frame, depth + 1);
  }
}

// A plain array: the exit handler that removes the folder may run after the destructors of
// function-local objects.
char g_scratch[4096];

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_scratch, ignored);
}

const char* ScratchFolder() {
  // A failed attempt leaves this empty, so the next call tries to create the folder again.
  if (g_scratch[0]) return g_scratch;
  const char* base = std::getenv("TMPDIR");
  const int n = std::snprintf(g_scratch, sizeof(g_scratch), "%s/qffuzz.XXXXXX", base && *base ? base : "/tmp");
  // A non-positive or truncated snprintf result would hand mkdtemp a template without its XXXXXX
  // ending; mkdtemp fills that ending in place.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(g_scratch) || !mkdtemp(g_scratch)) {
    g_scratch[0] = '\0';
    return g_scratch;
  }
  // Reached only after a successful mkdtemp, and later calls return at the check above, so the
  // handler is registered once.
  std::atexit(RemoveScratchFolder);
  return g_scratch;
}

}  // namespace

void SetAccepted(bool accepted) { g_accepted = accepted; }
bool WasAccepted() { return g_accepted; }

void TouchRaster(const CxRaster& image) {
  TouchAt(image, 0);
  // The last-error text is shown to the user: it must end inside its field.
  if (!std::memchr(image.GetLastErrorText(), '\0', kLastErrorSize)) Fail("last-error text not terminated");
}

void Consume(const void* data, size_t size) {
  if (!data) return;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32_t sum = 0;
  // The sum wraps modulo 2^32, which is fine here because only its change matters.
  for (size_t i = 0; i < size; ++i) sum = sum * 31u + p[i];
  g_sink += sum;
}

void ConsumeValue(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  // Folds the two halves together: 1.0 has bits 0x3FF0000000000000, giving 0x3FF00000.
  g_sink += static_cast<uint32_t>(bits ^ (bits >> 32));
}

std::string ScratchPath(const char* name) {
  const char* folder = ScratchFolder();
  if (!folder[0]) return std::string();
  return std::string(folder) + "/" + name;
}

std::string WriteInputFile(const uint8_t* data, size_t size, const char* suffix) {
  return WriteScratchFile((std::string("input") + suffix).c_str(), data, size);
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = ScratchPath(name);
  if (path.empty()) return path;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::string();
  // A zero size skips fwrite, so data may then be null and the file is left empty.
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // A buffered write can fail only at close, so a failing fclose also yields an empty path.
  if (std::fclose(f) != 0 || !ok) return std::string();
  return path;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  // abort does not run atexit handlers, so the scratch folder of a failing run stays behind.
  std::abort();
}

}  // namespace qffuzz
