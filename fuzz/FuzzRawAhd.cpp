// A camera raw file read from memory with the best demosaicing the codec offers (AHD, codec
// option 3): the plain raw target develops with the bilinear default, which leaves the Lab
// conversion and the homogeneity maps of AHD unreached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "imagecore/CxRaster.h"

namespace {
constexpr DWORD kAhdQuality = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 24)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  CxRaster image;
  image.SetCodecOption(kAhdQuality, FormatRaw);
  const bool ok = image.Decode(bytes.data(), static_cast<LONG>(bytes.size()), FormatRaw);
  qffuzz::TouchRaster(image);
  // A success on a file cut short must say so; only a success without the note is sound.
  qffuzz::SetAccepted(ok && std::strstr(image.GetLastErrorText(), "truncated") == nullptr);
  if (!ok) return 0;
  if (!image.IsValid()) qffuzz::Fail("decode answered success without an image");
  if (image.GetType() != FormatRaw) qffuzz::Fail("decoded image has another format id");
  return 0;
}
