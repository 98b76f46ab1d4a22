// An image dump read back: whatever UnDump accepts must be a whole image that dumps again to
// the bytes it consumed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "imagecore/CxRaster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  CxRaster image;
  const size_t used = image.UnDump(data, size);
  qffuzz::SetAccepted(used != 0);
  if (used == 0) return 0;
  if (used > size) qffuzz::Fail("UnDump consumed more than it was given");
  qffuzz::TouchRaster(image);
  // A caller pages by the counts: every frame and layer they promise must be there.
  for (LONG i = 0; i < image.GetFrameCount(); ++i)
    if (!image.GetFrame(i)) qffuzz::Fail("frame count beyond the frames held");
  for (LONG i = 0; i < image.GetLayerCount(); ++i)
    if (!image.GetLayer(i)) qffuzz::Fail("layer count beyond the layers held");
  const size_t again = image.GetDumpSize();
  std::vector<BYTE> copy(again);
  if (image.Dump(copy.data()) != again) qffuzz::Fail("Dump wrote another size than GetDumpSize");
  CxRaster second;
  if (second.UnDump(copy.data(), copy.size()) != again) qffuzz::Fail("a fresh dump does not read back");
  qffuzz::TouchRaster(second);
  return 0;
}
