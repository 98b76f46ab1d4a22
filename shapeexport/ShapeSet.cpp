#include "shapeexport/ShapeSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "shapeexport/ByteOrder.h"
#include "shapeexport/CharUpper.h"
#include "shapeexport/GlobalMemory.h"
#include "shapeexport/LegacyFile.h"
#include "shapeexport/ReportHook.h"
#include "shapeexport/SplitPath.h"
#include "shapeexport/Utf8Prefix.h"

namespace kestrum {
namespace {

constexpr int32_t kFileCode = 9994;
constexpr int32_t kVersion = 1000;
constexpr double kStartMin = 1e200;
constexpr double kStartMax = -1e200;
constexpr int kRecordHeaderBytes = 56;
// Lengths and offsets are stored as signed 32-bit counts of 16-bit words.
constexpr int64_t kMaxFileBytes = int64_t{INT32_MAX} * 2;
constexpr long kMaxPoints = (INT32_MAX - 24) / 8;
constexpr const char* kOpenCaption = "Creating Files";

struct DbfField {
  const char* name;  // null: the set's base name
  char type;
  unsigned char length;
  unsigned char decimals;
  int32_t flag;      // 0: always present
};

constexpr DbfField kDbfFields[] = {
    {nullptr, 'N', 11, 0, 0},         {"LENGTH", 'N', 17, 7, 0},
    {"NUMPOINTS", 'N', 10, 0, 0},     {"HEIGHT", 'N', 17, 7, kFlagHeight},
    {"LINE_WIDTH", 'N', 5, 1, kFlagWidth}, {"COLOR_RGB", 'C', 6, 0, kFlagColor},
};

void Write(CShapeHandle& set, int file, const void* data, size_t count) {
  if (_lwrite(file, data, count) == kFileError) set.failed = true;
}

int64_t Seek(CShapeHandle& set, int file, int64_t offset, int origin) {
  int64_t pos = _llseek(file, offset, origin);
  if (pos == kFileError) set.failed = true;
  return pos;
}

void WriteIntBE(CShapeHandle& set, int file, int32_t value) {
  unsigned char bytes[4];
  PutBE32(bytes, value);
  Write(set, file, bytes, sizeof bytes);
}

void PutBox(unsigned char* p, double xMin, double yMin, double xMax, double yMax) {
  PutLEDouble(p, xMin);
  PutLEDouble(p + 8, yMin);
  PutLEDouble(p + 16, xMax);
  PutLEDouble(p + 24, yMax);
}

void WriteShapeHeaders(CShapeHandle& set) {
  unsigned char header[kShapeHeaderBytes] = {};
  PutBE32(header, kFileCode);
  PutBE32(header + 24, -1);
  PutLE32(header + 28, kVersion);
  PutLE32(header + 32, set.shapeType);
  PutBox(header + 36, set.xMin, set.yMin, set.xMax, set.yMax);
  Write(set, set.shpFile, header, sizeof header);
  Write(set, set.shxFile, header, sizeof header);
}

void FillDbfHeader(const CShapeHandle& set, unsigned char* header) {
  std::memset(header, 0, kDbfHeaderBytes);
  header[0] = 3;
  header[1] = 99;  // date of last update, fixed
  header[2] = 12;
  header[3] = 11;
  PutLE32(header + 4, set.dbfRecordCount);
  PutLE16(header + 8, set.dbfHeaderLength);
  PutLE16(header + 10, set.dbfRecordLength);
}

bool Present(const CShapeHandle& set, const DbfField& field) {
  return !field.flag || (set.flags & field.flag);
}

// The record id column is named after the set, in at most 11 bytes. A set named like one
// of its other columns (roads/length.shp) would get two columns of that name, and readers
// then find the id under it, so the id column takes the suffix "_ID" instead.
std::string IdFieldName(const CShapeHandle& set) {
  std::string name(set.baseName);
  name.resize(Utf8PrefixLength(name, 11));
  for (const DbfField& field : kDbfFields) {
    if (field.name && Present(set, field) && name == field.name) return name.substr(0, 8) + "_ID";
  }
  return name;
}

void WriteDbfHeader(CShapeHandle& set) {
  set.dbfHeaderLength = 33;
  set.dbfRecordLength = 1;
  unsigned char header[kDbfHeaderBytes];
  FillDbfHeader(set, header);
  Write(set, set.dbfFile, header, sizeof header);
  int32_t displacement = 1;
  for (const DbfField& field : kDbfFields) {
    if (!Present(set, field)) continue;
    unsigned char desc[32] = {};
    std::string name = field.name ? field.name : IdFieldName(set);
    std::memcpy(desc, name.data(), name.size());
    desc[11] = static_cast<unsigned char>(field.type);
    PutLE32(desc + 12, displacement);
    desc[16] = field.length;
    desc[17] = field.decimals;
    Write(set, set.dbfFile, desc, sizeof desc);
    displacement += field.length;
    set.dbfHeaderLength = static_cast<uint16_t>(set.dbfHeaderLength + 32);
    set.dbfRecordLength = static_cast<uint16_t>(set.dbfRecordLength + field.length);
  }
  const unsigned char terminator = 0x0D;
  Write(set, set.dbfFile, &terminator, 1);
}

void CloseIfOpen(CShapeHandle& set, int& file) {
  if (file < 0) return;
  if (_lclose(file) == kFileError) set.failed = true;
  file = -1;
}

struct HandleDeleter {
  void operator()(CShapeHandle* set) const {
    CloseIfOpen(*set, set->dbfFile);
    CloseIfOpen(*set, set->shpFile);
    CloseIfOpen(*set, set->shxFile);
    GlobalFree(set);
  }
};
using HandlePtr = std::unique_ptr<CShapeHandle, HandleDeleter>;

// Writes the record head and the points through one small buffer, so that a record of up
// to 512 points costs one system call and a long one no copy of its whole size.
void WriteShpRecord(CShapeHandle& set, const unsigned char* head, const structDPOINT* pts, long n) {
  unsigned char chunk[kRecordHeaderBytes + 16 * 512];
  std::memcpy(chunk, head, kRecordHeaderBytes);
  size_t used = kRecordHeaderBytes;
  for (long i = 0; i < n; ++i) {
    if (used + 16 > sizeof chunk) {
      Write(set, set.shpFile, chunk, used);
      used = 0;
    }
    PutLEDouble(chunk + used, pts[i].x);
    PutLEDouble(chunk + used + 8, pts[i].y);
    used += 16;
  }
  Write(set, set.shpFile, chunk, used);
}

double CalcPolylineLength(const structDPOINT* pts, long n) {
  double length = 0;
  for (long i = 1; i < n; ++i) {
    double dx = pts[i].x - pts[i - 1].x;
    double dy = pts[i].y - pts[i - 1].y;
    length += std::sqrt(dx * dx + dy * dy);
  }
  return length;
}

// Starts from the first point: fixed start values (say +-1e100) would stay in the box of
// a record that lies wholly beyond them.
void CalcBoundBox(const structDPOINT* pts, long n, double& xMin, double& yMin, double& xMax,
                  double& yMax) {
  xMin = yMin = 1e100;
  xMax = yMax = -1e100;
  if (n < 1) return;
  xMin = xMax = pts[0].x;
  yMin = yMax = pts[0].y;
  for (long i = 1; i < n; ++i) {
    if (pts[i].x < xMin) xMin = pts[i].x;
    if (pts[i].y < yMin) yMin = pts[i].y;
    if (pts[i].x > xMax) xMax = pts[i].x;
    if (pts[i].y > yMax) yMax = pts[i].y;
  }
}

// The header's start box (+-1e200) only marks a set without records: the first record's
// box replaces it, so records beyond +-1e200 still get a box that holds them exactly.
void WidenHeaderBox(CShapeHandle& set, double xMin, double yMin, double xMax, double yMax) {
  bool first = set.recordCounter == 0;
  if (first || xMin < set.xMin) set.xMin = xMin;
  if (first || yMin < set.yMin) set.yMin = yMin;
  if (first || xMax > set.xMax) set.xMax = xMax;
  if (first || yMax > set.yMax) set.yMax = yMax;
}

// Writes the .shp and .shx record; false when it would overflow the files' length fields.
// The three files are only ever appended to until the close, so each stays at its end and
// the .shp's end is counted rather than asked for.
bool WriteShapeRecord(CShapeHandle& set, const structDPOINT* pts, long n) {
  int64_t position = set.shpBytes;
  int64_t recordBytes = 8 + 48 + 16 * int64_t{n};
  if (position + recordBytes > kMaxFileBytes) return false;
  int32_t contentWords = static_cast<int32_t>(8 * n + 24);

  unsigned char index[8];
  PutBE32(index, static_cast<int32_t>(position / 2));
  PutBE32(index + 4, contentWords);
  Write(set, set.shxFile, index, sizeof index);

  double xMin, yMin, xMax, yMax;
  CalcBoundBox(pts, n, xMin, yMin, xMax, yMax);
  unsigned char head[kRecordHeaderBytes];
  PutBE32(head, set.recordCounter + 1);
  PutBE32(head + 4, contentWords);
  PutLE32(head + 8, set.shapeType);
  PutBox(head + 12, xMin, yMin, xMax, yMax);
  PutLE32(head + 44, 1);
  PutLE32(head + 48, static_cast<int32_t>(n));
  PutLE32(head + 52, 0);
  WriteShpRecord(set, head, pts, n);
  set.shpBytes = position + recordBytes;

  WidenHeaderBox(set, xMin, yMin, xMax, yMax);
  return true;
}

void PatchShapeHeader(CShapeHandle& set, int file) {
  int64_t position = Seek(set, file, 0, SEEK_CUR);
  int64_t length = Seek(set, file, 0, SEEK_END);
  Seek(set, file, 24, SEEK_SET);
  WriteIntBE(set, file, static_cast<int32_t>(length / 2));
  Seek(set, file, position, SEEK_SET);
  unsigned char box[32];
  PutBox(box, set.xMin, set.yMin, set.xMax, set.yMax);
  Seek(set, file, 36, SEEK_SET);
  Write(set, file, box, sizeof box);
}

}  // namespace

CShapeHandle* CreateShapeSet(const char* path, int flags, long shapeType) {
  void* block = GlobalAlloc(kGmemZeroInit, sizeof(CShapeHandle));
  if (!block) {
    Report(kOpenCaption, "Memory Allocation ERROR!");
    return nullptr;
  }
  HandlePtr set(static_cast<CShapeHandle*>(block));
  set->shpFile = set->shxFile = set->dbfFile = -1;
  set->flags = flags;

  SplitPathParts parts = _splitpath(path ? path : "");
  if (parts.fname.empty()) {
    Report(kOpenCaption, "Saving ERROR!");
    return nullptr;
  }
  std::string base = parts.drive + parts.dir + parts.fname;
  set->dbfFile = _lcreat((base + ".dbf").c_str(), 0);
  if (set->dbfFile != kFileError) set->shpFile = _lcreat((base + ".shp").c_str(), 0);
  if (set->shpFile != kFileError) set->shxFile = _lcreat((base + ".shx").c_str(), 0);
  if (set->shxFile == kFileError) {
    Report(kOpenCaption, "Saving ERROR!");
    return nullptr;
  }

  size_t nameBytes = Utf8PrefixLength(parts.fname, kBaseNameChars);
  std::memcpy(set->baseName, parts.fname.data(), nameBytes);
  set->baseName[nameBytes] = '\0';
  CharUpperA(set->baseName);
  set->shapeType = static_cast<int32_t>(shapeType);
  set->xMin = set->yMin = kStartMin;
  set->xMax = set->yMax = kStartMax;
  WriteShapeHeaders(*set);
  set->shpBytes = kShapeHeaderBytes;
  set->recordCounter = 0;
  WriteDbfHeader(*set);
  return set.release();
}

AppendResult AppendRecord(CShapeHandle& set, const structDPOINT* pts, long n, DbfRowValues row) {
  if (!pts || n < 1 || n > kMaxPoints) return AppendResult::Refused;
  // A non-finite coordinate has no place in a record's box or the file's header, and
  // readers reject the whole set for it: refuse the object, keep the files valid.
  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return AppendResult::Refused;
  }
  bool failedBefore = set.failed;
  set.failed = false;
  if (!WriteShapeRecord(set, pts, n)) {
    set.failed = failedBefore;
    return AppendResult::Refused;
  }
  row.id = set.recordCounter;
  row.length = CalcPolylineLength(pts, n);
  row.pointCount = n;
  std::string text = BuildDbfRow(set.flags, row);
  Write(set, set.dbfFile, text.data(), text.size());
  ++set.dbfRecordCount;
  ++set.recordCounter;
  bool failedNow = set.failed;
  set.failed = failedBefore || failedNow;
  return failedNow ? AppendResult::Failed : AppendResult::Ok;
}

bool FinishShapeSet(CShapeHandle* raw) {
  HandlePtr set(raw);
  PatchShapeHeader(*set, set->shpFile);
  PatchShapeHeader(*set, set->shxFile);
  const unsigned char endOfFile = 0x1A;
  Seek(*set, set->dbfFile, 0, SEEK_END);
  Write(*set, set->dbfFile, &endOfFile, 1);
  unsigned char header[kDbfHeaderBytes];
  FillDbfHeader(*set, header);
  Seek(*set, set->dbfFile, 0, SEEK_SET);
  Write(*set, set->dbfFile, header, sizeof header);
  CloseIfOpen(*set, set->shpFile);
  CloseIfOpen(*set, set->shxFile);
  CloseIfOpen(*set, set->dbfFile);
  return !set->failed;
}

}  // namespace kestrum
