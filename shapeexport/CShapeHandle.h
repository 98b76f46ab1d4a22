#pragma once
// The state behind one open shape file set. It lives in one zero-filled block, so it must
// stay a plain record.
#include <cstdint>
#include <type_traits>

namespace kestrum {

constexpr int kBaseNameChars = 15;
constexpr int kShapeHeaderBytes = 100;
constexpr int kDbfHeaderBytes = 32;

struct CShapeHandle {
  int shpFile;
  int shxFile;
  int dbfFile;
  int64_t shpBytes;  // bytes written to the .shp so far: where the next record starts
  char baseName[kBaseNameChars + 1];
  int32_t shapeType;
  double xMin, yMin, xMax, yMax;   // widened by every record
  int32_t dbfRecordCount;
  uint16_t dbfHeaderLength;
  uint16_t dbfRecordLength;
  int32_t recordCounter;
  int32_t flags;
  bool failed;  // a write, seek or close went wrong since the set was opened
};

static_assert(std::is_trivial<CShapeHandle>::value, "the handle is a zero-filled block");

constexpr int32_t kFlagHeight = 1;
constexpr int32_t kFlagColor = 2;
constexpr int32_t kFlagWidth = 4;

}  // namespace kestrum
