// One image format read from memory, the way the program reads a file it was given: a
// format probe, then the decode, then the frames the file holds (the first few, the last,
// and one past the end). QF_FUZZ_FORMAT is the format id (0: automatic detection).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "imagecore/CxRaster.h"

#ifndef QF_FUZZ_FORMAT
#error "QF_FUZZ_FORMAT must name the format id"
#endif

namespace {

// Frames a caller pages through; enough to reach every per-frame path.
constexpr LONG kMaxFrames = 8;

// The JPEG 2000 codec reads the whole family (JP2, code stream, PGX, PNM, Sun raster) and
// names the member it found, whichever member id it was asked for.
bool SameFamily(DWORD decoded, DWORD asked) {
  if (asked == 0 || decoded == asked) return true;
  const auto member = [](DWORD id) { return id >= FormatJp2 && id <= FormatRas; };
  return member(decoded) && member(asked);
}

// A decode that succeeded on a file cut short must say so in the last-error text; only a
// success without that note passes the file off as sound.
bool NotedAsTruncated(const CxRaster& image) {
  return std::strstr(image.GetLastErrorText(), "truncated") != nullptr;
}

bool DecodeFrame(std::vector<uint8_t>& bytes, LONG frameIndex, LONG& frameCount, bool& sound) {
  CxRaster image;
  image.SetFrameIndex(frameIndex);
  image.SetRetrieveAllFrames(frameIndex == 0 ? 1 : 0);
  const bool ok = image.Decode(bytes.data(), static_cast<LONG>(bytes.size()), QF_FUZZ_FORMAT);
  frameCount = image.GetFrameCount();
  // For triage: what the reader made of the file.
  if (std::getenv("QF_FUZZ_VERBOSE")) {
    std::fprintf(stderr, "frame %d: %s %ld x %ld, %ld bpp, type %lu, %ld frames, \"%s\"\n", static_cast<int>(frameIndex),
                 ok ? "decoded" : "refused", static_cast<long>(image.GetWidth()), static_cast<long>(image.GetHeight()),
                 static_cast<long>(image.GetBpp()), static_cast<unsigned long>(image.GetType()),
                 static_cast<long>(frameCount), image.GetLastErrorText());
  }
  qffuzz::TouchRaster(image);
  sound = ok && !NotedAsTruncated(image);
  if (!ok) return false;
  if (!image.IsValid()) qffuzz::Fail("decode answered success without an image");
  if (!SameFamily(image.GetType(), QF_FUZZ_FORMAT)) qffuzz::Fail("decoded image has another format id");
  return true;
}

// A JPEG 2000 file of a hundred bytes may rightly hold a blank picture of a quarter of a
// gigapixel, which takes seconds to decode, again for each frame asked for. The fuzzer's
// timeout is for hangs: pictures past 65 536 pixels a byte, which only blank ones reach,
// are probed but not decoded.
bool LargeBlankJpeg2000(const CxRaster& probe, size_t size) {
  if (probe.GetType() != FormatJp2 && probe.GetType() != FormatJpc) return false;
  const double pixels = static_cast<double>(probe.GetWidth()) * static_cast<double>(probe.GetHeight());
  return pixels > 65536.0 * static_cast<double>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 24)) return 0;
  // The readers take a writable buffer; keep the input itself untouched.
  std::vector<uint8_t> bytes(data, data + size);
  {
    CxRaster probe;
    const bool known = probe.ProbeFormat(bytes.data(), static_cast<LONG>(bytes.size()), QF_FUZZ_FORMAT);
    qffuzz::TouchRaster(probe);
    qffuzz::ConsumeValue(known ? probe.GetWidth() : -1);
    if (known && LargeBlankJpeg2000(probe, size)) return 0;
  }
  LONG frameCount = 0;
  bool sound = false;
  const bool ok = DecodeFrame(bytes, 0, frameCount, sound);
  qffuzz::SetAccepted(sound);
  if (!ok) return 0;
  LONG ignored = 0;
  bool frameSound = false;
  for (LONG i = 1; i < frameCount && i < kMaxFrames; ++i) DecodeFrame(bytes, i, ignored, frameSound);
  // The last frame by index, as a caller jumping to the end asks for it, and one past the
  // end, which a file of several frames must not answer with a picture.
  if (frameCount > kMaxFrames) DecodeFrame(bytes, frameCount - 1, ignored, frameSound);
  if (frameCount >= 1 && DecodeFrame(bytes, frameCount, ignored, frameSound) && frameCount > 1)
    qffuzz::Fail("a frame past the last one decoded");
  return 0;
}
