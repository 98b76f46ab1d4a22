// The JPEG section and EXIF reader on its own, the two ways the JPEG codec uses it: the
// EXIF summary before a decode, and the whole section list when the EXIF block is carried
// into a file being written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "imagecodecs/CxMemFile.h"
#include "imagecodecs/ExifRecord.h"
#include "imagecodecs/JpegExifReader.h"

namespace {

void TouchRecord(const ExifRecord& record) {
  if (!std::memchr(record.cameraMake, '\0', sizeof(record.cameraMake))) qffuzz::Fail("camera make not terminated");
  if (!std::memchr(record.cameraModel, '\0', sizeof(record.cameraModel))) qffuzz::Fail("camera model not terminated");
  if (!std::memchr(record.dateTime, '\0', sizeof(record.dateTime))) qffuzz::Fail("date not terminated");
  if (!std::memchr(record.comments, '\0', sizeof(record.comments))) qffuzz::Fail("comment not terminated");
  for (double v : {double(record.focalLength), double(record.exposureTime), double(record.apertureFNumber),
                   double(record.distance), double(record.ccdWidth), double(record.exposureBias),
                   double(record.xResolution), double(record.yResolution), double(record.resolutionUnit),
                   double(record.focalPlaneXRes), double(record.focalPlaneYRes), double(record.brightness)}) {
    qffuzz::ConsumeValue(v);
  }
  // Summed wide: each field may hold anything its type can, and the sum only has to be used.
  qffuzz::ConsumeValue(static_cast<double>(static_cast<long long>(record.width) + record.height +
                                           record.orientation + record.isoEquivalent));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 24)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  {
    ExifRecord record{};
    JpegExifReader reader(&record);
    CxMemFile file(bytes.data(), static_cast<LONG>(bytes.size()));
    const bool ok = reader.ReadSections(&file, JpegExifReader::kReadExif);
    qffuzz::SetAccepted(ok && record.isExif);
    TouchRecord(record);
    // The thumbnail is decoded straight from where the record points: inside the section.
    if (record.thumbnailPointer && record.thumbnailSize) qffuzz::Consume(record.thumbnailPointer, record.thumbnailSize);
    for (int i = 0; i < reader.GetSectionCount(); ++i) {
      const JpegExifReader::Section& s = reader.GetSection(i);
      qffuzz::Consume(s.data, s.size);
    }
  }
  {
    ExifRecord record{};
    JpegExifReader reader(&record);
    CxMemFile file(bytes.data(), static_cast<LONG>(bytes.size()));
    if (reader.ReadSections(&file, JpegExifReader::kReadExif | JpegExifReader::kReadImage)) {
      CxMemFile out;
      out.Open();
      reader.WriteFile(&out);
      qffuzz::Consume(out.GetBuffer(false), static_cast<size_t>(out.Size()));
    }
  }
  return 0;
}
