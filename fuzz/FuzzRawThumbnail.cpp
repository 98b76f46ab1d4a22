// The embedded thumbnail of a camera raw file, as the file browser asks for it: extracted
// by path into a JPEG file, which is then read back and shown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "imagecore/CxRaster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 24)) return 0;
  const std::string input = qffuzz::WriteInputFile(data, size, ".raw");
  const std::string output = qffuzz::ScratchPath("thumb.jpg");
  if (input.empty() || output.empty()) return 0;
  std::remove(output.c_str());
  const bool ok = CxRaster::ExtractThumbnail(input.c_str(), output.c_str(), FormatRaw);
  qffuzz::SetAccepted(ok);
  if (!ok) return 0;
  CxRaster thumbnail;
  const bool readable = thumbnail.LoadFromFile(output.c_str(), FormatJpg);
  if (std::getenv("QF_FUZZ_VERBOSE")) {  // for triage: what the extraction made of the file
    std::fprintf(stderr, "thumbnail: %s %ld x %ld, \"%s\"\n", readable ? "read" : "unreadable",
                 static_cast<long>(thumbnail.GetWidth()), static_cast<long>(thumbnail.GetHeight()),
                 thumbnail.GetLastErrorText());
  }
  if (!readable) qffuzz::Fail("extracted thumbnail is no readable JPEG");
  qffuzz::TouchRaster(thumbnail);
  if (thumbnail.GetWidth() > 256 || thumbnail.GetHeight() > 256) qffuzz::Fail("thumbnail larger than 256 a side");
  return 0;
}
