// Shape file sets written through Kestrum, checked byte by byte where the layout is pinned
// and read back by GDAL.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "shapeexport/Kestrum.h"
#include "tests/shapeexport/ReaderOutput.h"

using readers::OgrInfo;
using readers::OgrInfoOfTable;
using readers::ReadFile;
using readers::TempDir;

namespace {

// Big-endian signed 32-bit read at a byte offset. The shapefile format stores the file code, the
// file length, record numbers and content lengths this way, and its other integers and doubles
// little-endian.
int32_t BE32(const std::string& b, size_t at) {
  return static_cast<int32_t>((uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
                              (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3])));
}
int32_t LE32(const std::string& b, size_t at) {
  return static_cast<int32_t>(uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
                              (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24));
}
// Little-endian 16-bit read, used for the dBASE header length and record length at offsets 8 and
// 10.
int LE16(const std::string& b, size_t at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
// Copies the eight stored bytes straight into a host double, with no byte swapping.
double LEDouble(const std::string& b, size_t at) {
  double d;
  std::memcpy(&d, b.data() + at, 8);
  return d;
}

// Every report made while Capture is installed, as caption|text, in call order.
std::vector<std::string> g_reports;
void Capture(const char* caption, const char* text) {
  g_reports.push_back(std::string(caption) + "|" + text);
}

// Restores the default report hook when a test ends.
struct HookScope {
  // Clears reports left by an earlier test before installing Capture, so counts start at zero.
  HookScope() {
    g_reports.clear();
    KestrumSetReportHook(&Capture);
  }
  // Null restores the default report to standard error, which the last failure tests rely on.
  ~HookScope() { KestrumSetReportHook(nullptr); }
};

struct DbfLayout {
  int headerLength, recordLength, fieldCount;
};

DbfLayout LayoutOf(const std::string& dbf) {
  // The header is 32 fixed bytes, 32 per field descriptor and one 0x0D terminator, so a header
  // length of 129 gives (129 - 33) / 32 = 3 fields.
  DbfLayout d{LE16(dbf, 8), LE16(dbf, 10), 0};
  d.fieldCount = (d.headerLength - 33) / 32;
  return d;
}

// The row texts of the .dbf, each exactly the record length.
std::vector<std::string> Rows(const std::string& dbf) {
  DbfLayout d = LayoutOf(dbf);
  std::vector<std::string> rows;
  // The record count is at offset 4; rows follow the header back to back, each opening with a
  // one-byte deletion flag.
  int count = LE32(dbf, 4);
  for (int i = 0; i < count; ++i) rows.push_back(dbf.substr(d.headerLength + size_t(i) * d.recordLength, d.recordLength));
  return rows;
}

// The shape type code of each record of a .shp, found by walking the records by their
// content lengths; a record that does not fit, or bytes left after the last, add a -1.
std::vector<int32_t> RecordTypes(const std::string& shp) {
  std::vector<int32_t> types;
  size_t at = 100;
  while (at + 12 <= shp.size()) {
    int32_t words = BE32(shp, at + 4);
    // The content length counts 16-bit words and leaves out the 8-byte record header; fewer than 2
    // words cannot hold the type code. A 3-point polyline has 48 words, so the next record starts
    // 8 + 96 bytes on.
    if (words < 2 || at + 8 + size_t(words) * 2 > shp.size()) break;
    types.push_back(LE32(shp, at + 8));
    at += 8 + size_t(words) * 2;
  }
  // Stopping early leaves at short of the end, which adds the -1 marker.
  if (at != shp.size()) types.push_back(-1);
  return types;
}

// The vertices GDAL reads for each feature.
std::vector<std::vector<std::pair<double, double>>> VerticesOf(const readers::OgrLayer& layer) {
  std::vector<std::vector<std::pair<double, double>>> shapes;
  for (const readers::OgrFeature& f : layer.features) shapes.push_back(readers::WktPoints(f.geometry));
  return shapes;
}

// GDAL reads the set with the expected number of features and no error.
void ExpectReadable(const std::string& shp, long features) {
  readers::OgrLayer layer = OgrInfo(shp);
  // The streamed text is built only when the check fails, so front() is reached only when there is
  // at least one error line.
  EXPECT_TRUE(layer.errors.empty()) << shp << ": " << layer.errors.front();
  EXPECT_EQ(layer.featureCount, features) << shp;
  EXPECT_EQ(long(layer.features.size()), features) << shp;
}

// Segment lengths 5 and 6: the whole line is 11 long and its first two points 5 long, as the rows
// below print.
const std::vector<structDPOINT> kZigzag = {{0, 0}, {3, 4}, {3, 10}};

}  // namespace

TEST(KestrumLayout, EmptySetHasHeadersTerminatorsAndStartBox) {
  TempDir dir;
  // The third argument becomes the shape type code at offset 32: 3 for polylines here, 5 for
  // polygons in the ellipse test.
  void* h = OpenShape((dir / "empty.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(CloseShape(h), 0);
  for (const char* ext : {"shp", "shx"}) {
    std::string b = ReadFile(dir / (std::string("empty.") + ext));
    ASSERT_EQ(b.size(), 100u) << ext;
    EXPECT_EQ(BE32(b, 0), 9994);
    for (int i = 4; i < 24; ++i) EXPECT_EQ(b[i], 0);
    // The file length is in 16-bit words; 50 words is the bare 100-byte header.
    EXPECT_EQ(BE32(b, 24), 50);
    EXPECT_EQ(LE32(b, 28), 1000);
    EXPECT_EQ(LE32(b, 32), 3);
    // The box starts inverted, minima at 1e200 and maxima at -1e200, and an empty set keeps those
    // values.
    EXPECT_EQ(LEDouble(b, 36), 1e200);
    EXPECT_EQ(LEDouble(b, 44), 1e200);
    EXPECT_EQ(LEDouble(b, 52), -1e200);
    EXPECT_EQ(LEDouble(b, 60), -1e200);
    for (int i = 68; i < 100; ++i) EXPECT_EQ(b[i], 0);
  }
  std::string dbf = ReadFile(dir / "empty.dbf");
  // A 32-byte header, three 32-byte descriptors and the 0x0D terminator make 129, plus one 0x1A
  // end byte.
  ASSERT_EQ(dbf.size(), 130u);
  EXPECT_EQ(dbf[0], 3);
  EXPECT_EQ(dbf[1], 99);
  EXPECT_EQ(dbf[2], 12);
  EXPECT_EQ(dbf[3], 11);
  EXPECT_EQ(LE32(dbf, 4), 0);
  EXPECT_EQ(LE16(dbf, 8), 129);
  // 39 is the deletion flag byte plus fields of 11, 17 and 10 characters, matching the
  // displacements 1, 12 and 29 checked in the descriptor test.
  EXPECT_EQ(LE16(dbf, 10), 39);
  // The header terminator and the end byte sit next to each other, with no rows between them.
  EXPECT_EQ(dbf[128], 0x0D);
  EXPECT_EQ(dbf[129], 0x1A);

  ExpectReadable(dir / "empty.shp", 0);
}

TEST(KestrumLayout, ExtensionIsDroppedAndBaseNameNamesTheIdField) {
  TempDir dir;
  mkdir((dir / "maps").c_str(), 0777);
  // The .txt extension is removed, and the three files take the base name in the same directory.
  void* h = OpenShape((dir / "maps/roads.txt").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(CloseShape(h), 0);
  for (const char* name : {"roads.dbf", "roads.shp", "roads.shx"}) {
    struct stat st;
    EXPECT_EQ(stat((dir / "maps/" + name).c_str(), &st), 0) << name;
  }
  std::string dbf = ReadFile(dir / "maps/roads.dbf");
  // The first column is named after the base name in upper case, padded with NULs to the 11-byte
  // name area.
  EXPECT_EQ(std::string(dbf.data() + 32, 11), std::string("ROADS\0\0\0\0\0\0", 11));
  ExpectReadable(dir / "maps/roads.shp", 0);
}

TEST(KestrumLayout, LongBaseNameFillsTheWholeNameArea) {
  TempDir dir;
  void* h = OpenShape((dir / "waterways_and_canals.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  structDPOINT line[2] = {{0, 0}, {1, 0}};
  ASSERT_EQ(WriteContur(h, line, 2, 1, 0), 0);
  ASSERT_EQ(CloseShape(h), 0);
  std::string dbf = ReadFile(dir / "waterways_and_canals.dbf");
  // An 11-character name fills the whole area with no terminator, so the type byte 'N' follows at
  // once.
  EXPECT_EQ(dbf.substr(32, 11), "WATERWAYS_A");
  EXPECT_EQ(dbf[43], 'N');
  readers::OgrLayer layer = OgrInfo(dir / "waterways_and_canals.shp");
  ASSERT_EQ(layer.features.size(), 1u);
  EXPECT_EQ(layer.features[0].fields["WATERWAYS_A"], "0");
}

TEST(KestrumLayout, IdColumnNameIsNeverCutInsideAUtf8Character) {
  struct Case {
    const char* file;
    const char* idName;
    bool utf8;
  };
  // Names are cut after the last whole UTF-8 character within 11 bytes. Three 3-byte characters
  // take 9 bytes, and a fourth would end at 12. A 'ß' after ten letters would need bytes 11 and
  // 12. A 4-byte character after eight letters would end at 12. Non-ASCII bytes are kept as they
  // are, and a lone 0xDF that is not UTF-8 stays as one byte.
  const Case cases[] = {
      {"\u65E5\u672C\u8A9E\u306E\u9053\u8DEF", "\u65E5\u672C\u8A9E", true},  // 3-byte characters
      {"abcdefghij\u00DFx", "ABCDEFGHIJ", true},                                        // 2-byte at 11
      {"abcdefghi\u00DFx", "ABCDEFGHI\u00DF", true},                                   // ends at 11
      {"abcdefgh\U0001F5FAx", "ABCDEFGH", true},                                          // 4-byte at 9
      {"abcdefghij\xDFxy", "ABCDEFGHIJ\xDF", false},                                     // not UTF-8
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string shp = dir / (std::string(c.file) + ".shp");
    void* h = OpenShape(shp.c_str(), 0, 3);
    ASSERT_NE(h, nullptr);
    structDPOINT line[2] = {{0, 0}, {3, 4}};
    ASSERT_EQ(WriteContur(h, line, 2, 1, 0), 0);
    ASSERT_EQ(CloseShape(h), 0);
    std::string dbf = ReadFile(dir / (std::string(c.file) + ".dbf"));
    std::string name(dbf.data() + 32, 11);
    // The expected name is padded with NULs to 11 bytes, so every byte after the cut must be zero.
    EXPECT_EQ(name, std::string(c.idName) + std::string(11 - std::strlen(c.idName), '\0')) << c.file;
    if (!c.utf8) continue;  // GDAL shows such a name in its own way
    readers::OgrLayer layer = OgrInfo(shp);
    ASSERT_EQ(layer.features.size(), 1u) << c.file;
    EXPECT_EQ(layer.features[0].fields[c.idName], "0") << c.file;
  }
}

TEST(KestrumLayout, SetNamedLikeAnotherColumnKeepsEveryColumnNameDistinct) {
  struct Case {
    const char* file;
    int flags;
    const char* idName;
  };
  // A base name equal to another column's name, ignoring case, keeps at most its first eight
  // characters and gets _ID appended, so NumPoints becomes NUMPOINT_ID. Only columns the flags
  // create count: height with flags 0 keeps HEIGHT, line_width with flags 3 keeps LINE_WIDTH, and
  // lengthy differs from LENGTH.
  const Case cases[] = {
      {"length", 0, "LENGTH_ID"},       {"NumPoints", 0, "NUMPOINT_ID"},
      {"height", 1, "HEIGHT_ID"},       {"line_width", 4, "LINE_WID_ID"},
      {"color_rgb", 2, "COLOR_RG_ID"},  {"height", 0, "HEIGHT"},
      {"line_width", 3, "LINE_WIDTH"},  {"lengthy", 7, "LENGTHY"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string shp = dir / (std::string(c.file) + ".shp");
    void* h = OpenShape(shp.c_str(), c.flags, 3);
    ASSERT_NE(h, nullptr);
    structDPOINT line[2] = {{0, 0}, {3, 4}};
    // Sets with the height column are written with WriteLevel at height 7, the others with
    // WriteContur at width 1.
    ASSERT_EQ(c.flags & KESTRUM_HEIGHT ? WriteLevel(h, line, 2, 7, 0) : WriteContur(h, line, 2, 1, 0), 0);
    ASSERT_EQ(CloseShape(h), 0);
    std::string dbf = ReadFile(dir / (std::string(c.file) + ".dbf"));
    // The name is read up to its NUL but at most 11 bytes, since a full-length name has no NUL.
    EXPECT_EQ(std::string(dbf.c_str() + 32, std::min<size_t>(std::strlen(dbf.c_str() + 32), 11)), c.idName)
        << c.file << " flags " << c.flags;
    readers::OgrLayer layer = OgrInfo(shp);
    ASSERT_EQ(layer.features.size(), 1u) << c.file;
    EXPECT_EQ(layer.features[0].fields[c.idName], "0") << c.file;
    // The segment from (0, 0) to (3, 4) is 5 long and has two points.
    EXPECT_EQ(layer.features[0].fields["LENGTH"], "5.0000000") << c.file;
    EXPECT_EQ(layer.features[0].fields["NUMPOINTS"], "2") << c.file;
    // GDAL renames a repeated column name when it converts the set.
    std::string csv = readers::Run("ogr2ogr -f CSV /vsistdout/ '" + shp + "'");
    EXPECT_EQ(csv.find("already exists"), std::string::npos) << csv;
  }
}

TEST(KestrumLayout, FieldDescriptorsFollowTheFlags) {
  struct Case {
    int flags;
    std::vector<std::string> names;
    std::vector<int> displacements;
    int recordLength;
  };
  // Flag bits add columns after the three fixed ones: 1 adds HEIGHT of 17 characters, 4 adds
  // LINE_WIDTH of 5, and 2 adds COLOR_RGB of 6, while 8 and 256 add none. For flags 7 the row
  // length is 39 + 17 + 5 + 6 = 67.
  const Case cases[] = {
      {0, {"F", "LENGTH", "NUMPOINTS"}, {1, 12, 29}, 39},
      {7, {"F", "LENGTH", "NUMPOINTS", "HEIGHT", "LINE_WIDTH", "COLOR_RGB"}, {1, 12, 29, 39, 56, 61}, 67},
      {6, {"F", "LENGTH", "NUMPOINTS", "LINE_WIDTH", "COLOR_RGB"}, {1, 12, 29, 39, 44}, 50},
      {1 | 8 | 256, {"F", "LENGTH", "NUMPOINTS", "HEIGHT"}, {1, 12, 29, 39}, 56},
  };
  for (const Case& c : cases) {
    TempDir dir;
    void* h = OpenShape((dir / "f.shp").c_str(), c.flags, 3);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(CloseShape(h), 0);
    std::string dbf = ReadFile(dir / "f.dbf");
    DbfLayout d = LayoutOf(dbf);
    ASSERT_EQ(d.fieldCount, int(c.names.size())) << c.flags;
    EXPECT_EQ(d.headerLength, 33 + 32 * d.fieldCount);
    EXPECT_EQ(d.recordLength, c.recordLength);
    for (int i = 0; i < d.fieldCount; ++i) {
      EXPECT_EQ(std::string(dbf.c_str() + 32 + 32 * i), c.names[size_t(i)]);
      // Each field's displacement within the row sits 12 bytes into its 32-byte descriptor.
      EXPECT_EQ(LE32(dbf, size_t(32 + 32 * i + 12)), c.displacements[size_t(i)]);
    }
    EXPECT_EQ(dbf[size_t(d.headerLength - 1)], 0x0D);
    EXPECT_EQ(dbf.back(), 0x1A);
    ExpectReadable(dir / "f.shp", 0);
  }
}

TEST(KestrumRecords, PolylineRecordsIndexAndRowsAgree) {
  TempDir dir;
  void* h = OpenShape((dir / "lines.shp").c_str(), 6, 3);
  ASSERT_NE(h, nullptr);
  // The arguments after the points are the point count, the width and the colour, as the rows
  // below show.
  ASSERT_EQ(WriteContur(h, kZigzag.data(), 3, 1.5, 0x000080FF), 0);
  structDPOINT single = {-2.5, 7};
  ASSERT_EQ(WriteContur(h, &single, 1, 0.5, 0x00FF0000), 0);
  ASSERT_EQ(CloseShape(h), 0);

  std::string shp = ReadFile(dir / "lines.shp"), shx = ReadFile(dir / "lines.shx");
  // Each polyline record is an 8-byte header, 48 bytes for the type, box, part count, point count
  // and one part index, and 16 bytes per point.
  ASSERT_EQ(shp.size(), 100u + (8 + 48 + 48) + (8 + 48 + 16));
  EXPECT_EQ(BE32(shp, 24), int32_t(shp.size() / 2));
  // The index holds one 8-byte entry per record: (100 + 16) / 2 words.
  EXPECT_EQ(BE32(shx, 24), (100 + 16) / 2);
  // Index: offsets in words and content lengths 8n + 24.
  EXPECT_EQ(BE32(shx, 100), 50);
  EXPECT_EQ(BE32(shx, 104), 48);
  // The second record starts after the first record's 4-word header and 48-word content, at word
  // 102.
  EXPECT_EQ(BE32(shx, 108), 50 + 4 + 48);
  EXPECT_EQ(BE32(shx, 112), 32);
  // First record.
  EXPECT_EQ(BE32(shp, 100), 1);
  EXPECT_EQ(BE32(shp, 104), 48);
  // Type 3, then the record box xMin, yMin, xMax, yMax of the three points.
  EXPECT_EQ(LE32(shp, 108), 3);
  EXPECT_EQ(LEDouble(shp, 112), 0);
  EXPECT_EQ(LEDouble(shp, 120), 0);
  EXPECT_EQ(LEDouble(shp, 128), 3);
  EXPECT_EQ(LEDouble(shp, 136), 10);
  // One part, three points, and the part starting at point 0; the points follow from byte 156.
  EXPECT_EQ(LE32(shp, 144), 1);
  EXPECT_EQ(LE32(shp, 148), 3);
  EXPECT_EQ(LE32(shp, 152), 0);
  // The third point's y: from byte 156, two 16-byte points on, then 8 bytes past its x.
  EXPECT_EQ(LEDouble(shp, 156 + 16 * 2 + 8), 10);
  EXPECT_EQ(BE32(shp, 204), 2);
  // File box.
  EXPECT_EQ(LEDouble(shp, 36), -2.5);
  EXPECT_EQ(LEDouble(shp, 44), 0);
  EXPECT_EQ(LEDouble(shp, 52), 3);
  EXPECT_EQ(LEDouble(shp, 60), 10);
  EXPECT_EQ(shx.substr(36, 32), shp.substr(36, 32));

  std::vector<std::string> rows = Rows(ReadFile(dir / "lines.dbf"));
  ASSERT_EQ(rows.size(), 2u);
  // Width 1.5 fills the 5-character field as '  1.5'. Colour 0x000080FF prints as FF8000, so the
  // low byte is written first, as the red pair.
  EXPECT_EQ(rows[0], "           0        11.000000         3  1.5FF8000");
  EXPECT_EQ(rows[1], "           1         0.000000         1  0.50000FF");

  readers::OgrLayer layer = OgrInfo(dir / "lines.shp");
  EXPECT_TRUE(layer.errors.empty());
  EXPECT_EQ(layer.geometryType, "Line String");
  ASSERT_EQ(layer.featureCount, 2);
  ASSERT_EQ(layer.features.size(), 2u);
  EXPECT_EQ(layer.features[0].geometry, "LINESTRING (0 0,3 4,3 10)");
  // The first column is named after the set, here LINES.
  EXPECT_EQ(layer.features[0].fields["LINES"], "0");
  EXPECT_EQ(layer.features[0].fields["LENGTH"], "11.0000000");
  EXPECT_EQ(layer.features[0].fields["NUMPOINTS"], "3");
  EXPECT_EQ(layer.features[0].fields["LINE_WIDTH"], "1.5");
  EXPECT_EQ(layer.features[0].fields["COLOR_RGB"], "FF8000");
  EXPECT_EQ(layer.features[1].fields["COLOR_RGB"], "0000FF");
  EXPECT_EQ(layer.features[1].fields["NUMPOINTS"], "1");

  EXPECT_EQ(LE32(shp, 32), 3);  // polyline set
  EXPECT_EQ(RecordTypes(shp), (std::vector<int32_t>{3, 3}));
  const auto vertices = VerticesOf(layer);
  ASSERT_EQ(vertices[0].size(), 3u);
  EXPECT_EQ(vertices[0][1], std::make_pair(3.0, 4.0));
  ASSERT_EQ(vertices[1].size(), 1u);
  EXPECT_EQ(vertices[1][0], std::make_pair(-2.5, 7.0));
  // The table read alone has no geometry but holds the same rows.
  readers::OgrLayer table = OgrInfoOfTable(dir / "lines.dbf");
  EXPECT_TRUE(table.errors.empty());
  EXPECT_EQ(table.geometryType, "None");
  EXPECT_EQ(table.featureCount, 2);
  ASSERT_EQ(table.features.size(), 2u);
  EXPECT_EQ(table.features[0].fields["COLOR_RGB"], "FF8000");
  EXPECT_EQ(std::stod(table.features[0].fields["LENGTH"]), 11.0);
}

// Records are written through a buffer of a few hundred points: records just under, at and
// over its size, and several times it, must keep every point in order and the index must
// follow them.
TEST(KestrumRecords, LongRecordsKeepEveryPointAndTheIndexFollows) {
  // Point counts on both sides of 512, a single point, and one count several times larger.
  const long counts[] = {511, 512, 513, 514, 1, 2000};
  TempDir dir;
  void* h = OpenShape((dir / "long.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  for (long n : counts) {
    std::vector<structDPOINT> pts(static_cast<size_t>(n));
    // x = n + i / 4 and y = -i make every point distinct, and each record's first x equals its
    // point count, so a shifted or repeated point is caught.
    for (long i = 0; i < n; ++i) pts[size_t(i)] = {double(n) + i * 0.25, -double(i)};
    ASSERT_EQ(WriteContur(h, pts.data(), n, 1, 0), 0) << n;
  }
  ASSERT_EQ(CloseShape(h), 0);

  std::string shp = ReadFile(dir / "long.shp"), shx = ReadFile(dir / "long.shx");
  size_t at = 100;
  for (size_t r = 0; r < std::size(counts); ++r) {
    long n = counts[r];
    // The index gives the offset in words and a content length of 8n + 24 words: 2 for the type,
    // 16 for the box, 6 for the two counts and the part index, and 8 per point.
    EXPECT_EQ(BE32(shx, 100 + 8 * r), int32_t(at / 2)) << n;
    EXPECT_EQ(BE32(shx, 104 + 8 * r), int32_t(8 * n + 24)) << n;
    ASSERT_LE(at + 56 + 16 * size_t(n), shp.size()) << n;
    EXPECT_EQ(BE32(shp, at), int32_t(r + 1));
    // The point count sits 48 bytes into the record, after the number, length, type, box and part
    // count; the points start at 56.
    EXPECT_EQ(LE32(shp, at + 48), n);
    for (long i = 0; i < n; ++i) {
      size_t p = at + 56 + 16 * size_t(i);
      ASSERT_EQ(LEDouble(shp, p), double(n) + i * 0.25) << n << " point " << i;
      ASSERT_EQ(LEDouble(shp, p + 8), -double(i)) << n << " point " << i;
    }
    at += 56 + 16 * size_t(n);
  }
  // No bytes remain after the last record.
  EXPECT_EQ(at, shp.size());
  EXPECT_EQ(BE32(shp, 24), int32_t(shp.size() / 2));

  readers::OgrLayer layer = OgrInfo(dir / "long.shp");
  EXPECT_TRUE(layer.errors.empty());
  ASSERT_EQ(layer.features.size(), std::size(counts));
  const auto vertices = VerticesOf(layer);
  for (size_t r = 0; r < std::size(counts); ++r) {
    ASSERT_EQ(long(vertices[r].size()), counts[r]);
    EXPECT_EQ(vertices[r].back(), std::make_pair(double(counts[r]) + (counts[r] - 1) * 0.25, -double(counts[r] - 1)));
  }
}

TEST(KestrumRecords, EveryRowHasTheRecordLengthWhateverTheValues) {
  TempDir dir;
  // Flags 7 give all six columns, 67 bytes a row.
  void* h = OpenShape((dir / "mixed.shp").c_str(), 7, 3);
  ASSERT_NE(h, nullptr);
  structDPOINT far[2] = {{0, 0}, {1e12, 0}};
  // A number that does not fit its field is written as asterisks filling the field, so every row
  // stays 67 bytes.
  ASSERT_EQ(WriteContur(h, kZigzag.data(), 3, 123456.0, 0x123456), 0);  // width too wide
  ASSERT_EQ(WriteLevel(h, kZigzag.data(), 2, 2.5, 0x0000FF), 0);
  ASSERT_EQ(WriteLevel(h, far, 2, -1e30, 0), 0);                       // length, height too wide
  WritePoint(h, {7, 8});
  ASSERT_EQ(WriteContur(h, kZigzag.data(), 2, -1e10, 0), 0);  // width too wide
  ASSERT_EQ(CloseShape(h), 0);

  std::string dbf = ReadFile(dir / "mixed.dbf");
  DbfLayout d = LayoutOf(dbf);
  ASSERT_EQ(d.recordLength, 67);
  ASSERT_EQ(LE32(dbf, 4), 5);
  EXPECT_EQ(dbf.size(), size_t(d.headerLength) + 5 * 67 + 1);
  std::vector<std::string> rows = Rows(dbf);
  // Width 123456.0 cannot fit five characters, and a contour has no height; both show as
  // asterisks. Colour 0x123456 prints with its bytes reversed, as 563412.
  EXPECT_EQ(rows[0], "           0        11.000000         3*****************" "*****563412");
  EXPECT_EQ(rows[1], "           1         5.000000         2         2.500000*****FF0000");
  // A length of 1e12 needs 20 characters with six decimals, more than the 17 the field has.
  EXPECT_EQ(rows[2], "           2*****************         2**********************000000");
  // WritePoint counts one point of length 0, writes asterisks for height and width, and leaves the
  // colour blank.
  EXPECT_EQ(rows[3], "           3         0.000000         1**********************      ");
  EXPECT_EQ(rows[4].substr(39), "**********************000000");

  readers::OgrLayer layer = OgrInfo(dir / "mixed.shp");
  EXPECT_TRUE(layer.errors.empty());
  ASSERT_EQ(layer.features.size(), 5u);
  // GDAL reads the asterisk and blank fields as null.
  EXPECT_EQ(layer.features[0].fields["HEIGHT"], "(null)");
  EXPECT_EQ(layer.features[0].fields["LINE_WIDTH"], "(null)");
  EXPECT_EQ(layer.features[0].fields["COLOR_RGB"], "563412");
  EXPECT_EQ(layer.features[1].fields["HEIGHT"], "2.5000000");
  EXPECT_EQ(layer.features[1].fields["COLOR_RGB"], "FF0000");
  EXPECT_EQ(layer.features[2].fields["LENGTH"], "(null)");
  EXPECT_EQ(layer.features[2].fields["NUMPOINTS"], "2");
  EXPECT_EQ(layer.features[3].fields["MIXED"], "3");
  EXPECT_EQ(layer.features[3].fields["COLOR_RGB"], "(null)");
  EXPECT_EQ(layer.features[4].fields["MIXED"], "4");
  // One shape per row, in step.
  EXPECT_EQ(layer.featureCount, 5);
  // The point goes into this polyline set as a type 3 record, so there are five shapes and five
  // rows.
  EXPECT_EQ(RecordTypes(ReadFile(dir / "mixed.shp")), std::vector<int32_t>(5, 3));
  EXPECT_EQ(ReadFile(dir / "mixed.shx").size(), 100u + 5 * 8);
}

TEST(KestrumRecords, BoxesHoldRecordsLyingBeyondTheStartValues) {
  struct Case {
    std::vector<structDPOINT> points;
    double xMin, yMin, xMax, yMax;
  };
  // The box starts at ±1e200, yet points beyond those values, such as -1e250 for xMax or 5e300 for
  // xMin, must be stored as they are, so the start values never act as real limits.
  const Case cases[] = {
      {{{1e150, 2e150}, {3e150, 4e150}}, 1e150, 2e150, 3e150, 4e150},
      {{{-3e250, -4e250}, {-1e250, -2e250}}, -3e250, -4e250, -1e250, -2e250},
      {{{5e300, -5e300}}, 5e300, -5e300, 5e300, -5e300},
      {{{-1e101, 1e101}, {-2e101, 2e101}}, -2e101, 1e101, -1e101, 2e101},
  };
  for (const Case& c : cases) {
    TempDir dir;
    void* h = OpenShape((dir / "far.shp").c_str(), 0, 3);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WriteContur(h, c.points.data(), long(c.points.size()), 1, 0), 0);
    ASSERT_EQ(CloseShape(h), 0);
    const std::vector<double> box = {c.xMin, c.yMin, c.xMax, c.yMax};
    std::string shp = ReadFile(dir / "far.shp");
    // Byte 36 holds the file box and byte 112 the first record's box.
    for (size_t at : {size_t{36}, size_t{112}}) {
      std::vector<double> got;
      for (size_t i = 0; i < 4; ++i) got.push_back(LEDouble(shp, at + 8 * i));
      EXPECT_EQ(got, box) << "box at " << at << " for x " << c.xMin;
    }
    EXPECT_EQ(ReadFile(dir / "far.shx").substr(36, 32), shp.substr(36, 32));
    // GDAL takes the layer extent from the header: "Extent: (xmin, ymin) - (xmax, ymax)".
    std::string info = readers::Run("ogrinfo -ro -so -al '" + dir / "far.shp" + "'");
    size_t extent = info.find("Extent: ");
    ASSERT_NE(extent, std::string::npos) << info;
    std::string line = info.substr(extent, info.find('\n', extent) - extent);
    line.replace(line.find(") - ("), 5, ") (");  // the dash is no minus sign
    // Without the replacement, strtod would meet '-' followed by a space, convert nothing, and
    // WktNumbers would push a spurious 0.
    std::vector<double> read = readers::WktNumbers(line);
    ASSERT_EQ(read.size(), 4u) << info;
    // The values are compared as ratios, since GDAL prints the extent with fewer digits than a
    // double holds.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(read[i] / box[i], 1.0, 1e-9) << info;
  }
}

TEST(KestrumRecords, LevelSetsCarryHeights) {
  TempDir dir;
  // Flags 3 add HEIGHT and COLOR_RGB but no width.
  void* h = OpenShape((dir / "contours.shp").c_str(), 3, 3);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WriteLevel(h, kZigzag.data(), 3, 120.25, 0x00FF00), 0);
  ASSERT_EQ(WriteLevel(h, kZigzag.data(), 2, -3, 0x00FF00), 0);
  ASSERT_EQ(CloseShape(h), 0);
  std::vector<std::string> rows = Rows(ReadFile(dir / "contours.dbf"));
  ASSERT_EQ(rows.size(), 2u);
  // Height 120.25 is right-aligned with six decimals in 17 characters, then comes 00FF00.
  EXPECT_EQ(rows[0], "           0        11.000000         3       120.25000000FF00");
  readers::OgrLayer layer = OgrInfo(dir / "contours.shp");
  ASSERT_EQ(layer.features.size(), 2u);
  EXPECT_EQ(layer.features[0].fields["HEIGHT"], "120.2500000");
  EXPECT_EQ(layer.features[1].fields["HEIGHT"], "-3.0000000");
  EXPECT_EQ(layer.features[1].fields["COLOR_RGB"], "00FF00");
  readers::OgrLayer table = OgrInfoOfTable(dir / "contours.dbf");
  EXPECT_TRUE(table.errors.empty());
  EXPECT_EQ(table.featureCount, 2);
  ASSERT_EQ(table.features.size(), 2u);
  EXPECT_EQ(std::stod(table.features[0].fields["HEIGHT"]), 120.25);
}

TEST(KestrumRecords, NumbersIgnoreTheProcessLocale) {
  // The current locale name is saved first so that it can be restored.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  TempDir dir;
  void* h = OpenShape((dir / "komma.shp").c_str(), 5, 3);
  structDPOINT line[2] = {{0, 0}, {0.5, 0}};
  int rc = WriteLevel(h, line, 2, 1.25, 0);
  int closed = CloseShape(h);
  // The locale is restored before any assertion, so a failing one cannot leave the comma locale to
  // later tests.
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(closed, 0);
  std::vector<std::string> rows = Rows(ReadFile(dir / "komma.dbf"));
  ASSERT_EQ(rows.size(), 1u);
  // Flags 5 give HEIGHT and LINE_WIDTH. The decimals use points although this locale writes
  // commas, and a level has no width, hence the asterisks.
  EXPECT_EQ(rows[0], "           0         0.500000         2         1.250000*****");
  readers::OgrLayer layer = OgrInfo(dir / "komma.shp");
  ASSERT_EQ(layer.features.size(), 1u);
  EXPECT_EQ(layer.features[0].fields["HEIGHT"], "1.2500000");
  EXPECT_EQ(readers::WktNumbers(layer.features[0].geometry), (std::vector<double>{0, 0, 0.5, 0}));
}

TEST(KestrumArcs, ArcRunsFromStartToEndThroughTheShortWay) {
  TempDir dir;
  // Flags 4 add LINE_WIDTH, which receives the last argument of WriteArc.
  void* h = OpenShape((dir / "arcs.shp").c_str(), 4, 3);
  ASSERT_NE(h, nullptr);
  // The box from (0, 0) to (10, 20) gives centre (5, 10), radius 5 across and 10 up. Angle -pi/2
  // lands at (5, 0) and pi/2 at (5, 20).
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 20}, -M_PI / 2, M_PI / 2, 0.05, 2), 0);
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 1.0, 1.0, 0.05, 1), 0);  // full turn
  ASSERT_EQ(CloseShape(h), 0);
  readers::OgrLayer layer = OgrInfo(dir / "arcs.shp");
  ASSERT_EQ(layer.features.size(), 2u);
  const auto shapes = VerticesOf(layer);
  const auto& half = shapes[0];
  // r = 10, step = sqrt(0.05 * 20) / 10 = 0.1, sweep pi: 32 chords.
  ASSERT_EQ(half.size(), 33u);
  EXPECT_NEAR(half.front().first, 5, 1e-9);
  EXPECT_NEAR(half.front().second, 0, 1e-9);
  EXPECT_NEAR(half[16].first, 10, 1e-9);  // through angle 0
  EXPECT_NEAR(half[16].second, 10, 1e-9);
  EXPECT_NEAR(half.back().first, 5, 1e-9);
  EXPECT_NEAR(half.back().second, 20, 1e-9);
  for (const auto& p : half) EXPECT_GE(p.first, 5 - 1e-9);
  const auto& turn = shapes[1];
  // r = 5, step = sqrt(0.5) / 5; 2 pi / step + 1 = 45.4: 45 chords.
  ASSERT_EQ(turn.size(), 46u);
  // Equal start and end angles give a full turn whose last point equals its first.
  EXPECT_NEAR(turn.front().first, turn.back().first, 1e-12);
  EXPECT_NEAR(turn.front().second, turn.back().second, 1e-12);
  EXPECT_EQ(layer.features[0].fields["NUMPOINTS"], "33");
  EXPECT_EQ(layer.features[0].fields["LINE_WIDTH"], "2.0");
  EXPECT_NEAR(std::stod(layer.features[0].fields["LENGTH"]), 24.22, 0.05);  // half of the ellipse
}

TEST(KestrumArcs, AnglesMoreThanATurnApartNameTheSameArc) {
  TempDir dir;
  void* h = OpenShape((dir / "turns.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  // Start angles 2 pi apart, and an end 4 pi lower, all name the arc from 10 radians to 1. They
  // must give the same point count and the same ends.
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 10.0 - 2 * M_PI, 1.0, 0.05, 1), 0);
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 10.0, 1.0, 0.05, 1), 0);
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 10.0 - 2 * M_PI, 1.0 - 4 * M_PI, 0.05, 1), 0);
  // A start of 1e30 still gives a finite arc, ending at angle 0, the point (10, 5).
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 1e30, 0.0, 0.05, 1), 0);
  ASSERT_EQ(CloseShape(h), 0);
  const auto shapes = VerticesOf(OgrInfo(dir / "turns.shp"));
  ASSERT_EQ(shapes.size(), 4u);
  const auto& reference = shapes[0];
  ASSERT_GT(reference.size(), 3u);
  for (size_t s : {1u, 2u}) {
    const auto& arc = shapes[s];
    ASSERT_EQ(arc.size(), reference.size()) << s;
    EXPECT_NEAR(arc.front().first, reference.front().first, 1e-9) << s;
    EXPECT_NEAR(arc.front().second, reference.front().second, 1e-9) << s;
    EXPECT_NEAR(arc.back().first, 5 + 5 * std::cos(1.0), 1e-9) << s;
    EXPECT_NEAR(arc.back().second, 5 + 5 * std::sin(1.0), 1e-9) << s;
  }
  const auto& far = shapes[3];
  ASSERT_GT(far.size(), 3u);
  EXPECT_NEAR(far.back().first, 10, 1e-9);  // ends at angle 0
  EXPECT_NEAR(far.back().second, 5, 1e-9);
  ExpectReadable(dir / "turns.shp", 4);
}

TEST(KestrumArcs, EllipseIsAClosedRingReadAsPolygon) {
  TempDir dir;
  // Type 5 makes a polygon set, and the ellipse is written as one ring.
  void* h = OpenShape((dir / "rings.shp").c_str(), 0, 5);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WriteEllipse(h, {-4, -2}, {4, 2}, 0.01, 1), 0);
  ASSERT_EQ(CloseShape(h), 0);
  std::string shp = ReadFile(dir / "rings.shp");
  // The point count of the only record sits at byte 148; its points start at 156.
  int n = LE32(shp, 148);
  ASSERT_GT(n, 4);
  EXPECT_EQ(shp.substr(156, 16), shp.substr(156 + 16 * size_t(n - 1), 16));  // bit for bit
  EXPECT_NEAR(LEDouble(shp, 36), -4, 0.01);  // the box of the chord points
  EXPECT_GE(LEDouble(shp, 36), -4);
  EXPECT_NEAR(LEDouble(shp, 60), 2, 0.01);
  EXPECT_LE(LEDouble(shp, 60), 2);
  readers::OgrLayer layer = OgrInfo(dir / "rings.shp");
  EXPECT_TRUE(layer.errors.empty());
  EXPECT_EQ(layer.geometryType, "Polygon");
  ASSERT_EQ(layer.features.size(), 1u);
  // The ring starts at angle 0, the right end of the ellipse at (4, 0).
  EXPECT_EQ(layer.features[0].geometry.rfind("POLYGON ((4 0,", 0), 0u) << layer.features[0].geometry;
  EXPECT_EQ(LE32(shp, 32), 5);  // polygon set
  EXPECT_EQ(RecordTypes(shp), (std::vector<int32_t>{5}));
}

TEST(KestrumArcs, TinyBoxesGiveTheFewestPointsAndCountsBeyondTheCapAreRefused) {
  TempDir dir;
  void* h = OpenShape((dir / "tiny.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  // With tolerance 1 on a 0.01 box, the half turn still gets two chords, three points. The ellipse
  // gets four chords plus the closing point, five points.
  ASSERT_EQ(WriteArc(h, {0, 0}, {0.01, 0.01}, 0, M_PI, 1.0, 1), 0);
  ASSERT_EQ(WriteEllipse(h, {0, 0}, {0.01, 0.01}, 1.0, 1), 0);
  // Capping the chords would break the tolerance asked for: refused, nothing written.
  EXPECT_EQ(WriteEllipse(h, {0, 0}, {1e6, 1e6}, 1e-15, 1), -1);
  EXPECT_EQ(WriteArc(h, {0, 0}, {1e6, 1e6}, 0, 3, 1e-15, 1), -1);
  ASSERT_EQ(CloseShape(h), 0);
  const auto shapes = VerticesOf(OgrInfo(dir / "tiny.shp"));
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].size(), 3u);
  EXPECT_EQ(shapes[1].size(), 5u);
  ExpectReadable(dir / "tiny.shp", 2);
}

TEST(KestrumArcs, HugeAnglesAreReducedToTheArcTheyMean) {
  TempDir dir;
  void* h = OpenShape((dir / "huge.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  // fmod reduces the end angle to one turn; the call with 1e300 must give the same points within
  // rounding.
  const double end = std::fmod(1e300, 2 * M_PI);
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 0, 1e300, 0.05, 1), 0);
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 0, end, 0.05, 1), 0);
  // Start 0.5 with a sweep of 2 pi + 0.25 ends at 0.75.
  ASSERT_EQ(WriteArc(h, {0, 0}, {10, 10}, 0.5, 0.5 + 2 * M_PI + 0.25, 0.05, 1), 0);
  ASSERT_EQ(CloseShape(h), 0);
  const auto shapes = VerticesOf(OgrInfo(dir / "huge.shp"));
  ASSERT_EQ(shapes.size(), 3u);
  const auto& huge = shapes[0];
  const auto& reduced = shapes[1];
  ASSERT_EQ(huge.size(), reduced.size());
  ASSERT_LT(huge.size(), 200u);  // no zig-zag of the whole cap
  for (size_t i = 0; i < huge.size(); ++i) {
    EXPECT_NEAR(huge[i].first, reduced[i].first, 1e-6) << i;
    EXPECT_NEAR(huge[i].second, reduced[i].second, 1e-6) << i;
  }
  // A sweep of a turn and a quarter radian is the quarter-radian arc.
  const auto& wound = shapes[2];
  EXPECT_LT(wound.size(), 10u);
  EXPECT_NEAR(wound.back().first, 5 + 5 * std::cos(0.75), 1e-9);
  ExpectReadable(dir / "huge.shp", 3);
}

TEST(KestrumFailures, NonFiniteNumbersAreRefusedAndTheSetStaysValid) {
  const double inf = INFINITY, nan = std::nan("");
  TempDir dir;
  void* h = OpenShape((dir / "finite.shp").c_str(), KESTRUM_HEIGHT | KESTRUM_LINE_WIDTH, 3);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WriteContur(h, kZigzag.data(), 3, 1, 0), 0);
  // Each bad value sits in the middle point of three. Both line writers refuse the whole line, and
  // WritePoint must add no record.
  for (structDPOINT bad : {structDPOINT{inf, 0}, structDPOINT{0, nan}, structDPOINT{-inf, 1}}) {
    const std::vector<structDPOINT> line = {{0, 0}, bad, {1, 1}};
    EXPECT_EQ(WriteContur(h, line.data(), 3, 1, 0), -1);
    EXPECT_EQ(WriteLevel(h, line.data(), 3, 1, 0), -1);
    WritePoint(h, bad);
  }
  for (double bad : {inf, nan}) {
    // A non-finite width or height is refused as well.
    EXPECT_EQ(WriteContur(h, kZigzag.data(), 3, bad, 0), -1);
    EXPECT_EQ(WriteLevel(h, kZigzag.data(), 3, bad, 0), -1);
  }
  WritePoint(h, {7, 8});
  ASSERT_EQ(CloseShape(h), 0);

  const std::string shp = ReadFile(dir / "finite.shp");
  // No refused value reaches the box: all four bounds stay finite.
  for (int at : {36, 44, 52, 60}) EXPECT_TRUE(std::isfinite(LEDouble(shp, at))) << at;
  EXPECT_DOUBLE_EQ(LEDouble(shp, 52), 7);  // xMax from the point
  // Only the first zigzag and the final point were written.
  EXPECT_EQ(RecordTypes(shp), (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(Rows(ReadFile(dir / "finite.dbf")).size(), 2u);
  ExpectReadable(dir / "finite.shp", 2);
}

TEST(KestrumArcs, UnusableToleranceRadiusOrAnglesAreRefused) {
  struct Case {
    structDPOINT c1, c2;
    double a0, a1, tolerance;
  };
  const double inf = INFINITY, nan = std::nan("");
  // Each of these makes WriteArc return -1: a zero, negative, NaN or infinite tolerance, a box of
  // zero size, non-finite corners, or non-finite angles.
  const Case cases[] = {
      {{0, 0}, {10, 10}, 0, 1, 0},     {{0, 0}, {10, 10}, 0, 1, -1},
      {{0, 0}, {10, 10}, 0, 1, nan},   {{0, 0}, {10, 10}, 0, 1, inf},
      {{3, 3}, {3, 3}, 0, 1, 0.1},     {{0, 0}, {inf, 1}, 0, 1, 0.1},
      {{0, nan}, {1, 1}, 0, 1, 0.1},   {{0, 0}, {10, 10}, nan, 1, 0.1},
      {{0, 0}, {10, 10}, 0, inf, 0.1},
  };
  TempDir dir;
  void* h = OpenShape((dir / "refused.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(WriteArc(h, c.c1, c.c2, c.a0, c.a1, c.tolerance, 1), -1);
    // WriteEllipse takes no angles, so it is tried only where the angles are finite; its refusal
    // must then come from the tolerance or the box.
    if (std::isfinite(c.a0) && std::isfinite(c.a1)) {
      EXPECT_EQ(WriteEllipse(h, c.c1, c.c2, c.tolerance, 1), -1);
    }
  }
  ASSERT_EQ(CloseShape(h), 0);
  // 100 and 130 bytes are the sizes of an empty set, so the refused calls wrote nothing.
  EXPECT_EQ(ReadFile(dir / "refused.shp").size(), 100u);
  EXPECT_EQ(ReadFile(dir / "refused.dbf").size(), 130u);
  ExpectReadable(dir / "refused.shp", 0);
}

TEST(KestrumFailures, NullHandlesPointsAndCountsAreRefused) {
  // Every writer refuses a null handle; WritePoint returns no result to check.
  EXPECT_EQ(WriteContur(nullptr, kZigzag.data(), 3, 1, 0), -1);
  EXPECT_EQ(WriteLevel(nullptr, kZigzag.data(), 3, 1, 0), -1);
  EXPECT_EQ(WriteArc(nullptr, {0, 0}, {1, 1}, 0, 1, 0.1, 1), -1);
  EXPECT_EQ(WriteEllipse(nullptr, {0, 0}, {1, 1}, 0.1, 1), -1);
  WritePoint(nullptr, {1, 1});
  EXPECT_EQ(CloseShape(nullptr), -1);

  TempDir dir;
  void* h = OpenShape((dir / "counts.shp").c_str(), 0, 3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WriteContur(h, kZigzag.data(), 0, 1, 0), -1);
  EXPECT_EQ(WriteContur(h, kZigzag.data(), -5, 1, 0), -1);
  EXPECT_EQ(WriteLevel(h, nullptr, 3, 1, 0), -1);
  // 2^40 points would need a content length far past the 32-bit word count in the record header.
  EXPECT_EQ(WriteContur(h, kZigzag.data(), long(1) << 40, 1, 0), -1);  // beyond the format
  ASSERT_EQ(CloseShape(h), 0);
  EXPECT_EQ(ReadFile(dir / "counts.shp").size(), 100u);
  // The record count is still 0 after the refused calls.
  EXPECT_EQ(LE32(ReadFile(dir / "counts.dbf"), 4), 0);
  ExpectReadable(dir / "counts.shp", 0);
}

TEST(KestrumFailures, OpenFailuresGoToTheReportHook) {
  HookScope hook;
  TempDir dir;
  EXPECT_EQ(OpenShape((dir / "missing/dir/x.shp").c_str(), 0, 3), nullptr);
  EXPECT_EQ(OpenShape(nullptr, 0, 3), nullptr);
  // A path ending in '/' has an empty base name.
  EXPECT_EQ(OpenShape((dir / "").c_str(), 0, 3), nullptr);
  ASSERT_EQ(g_reports.size(), 3u);
  // The caption and text handed to the hook.
  EXPECT_EQ(g_reports[0], "Creating Files|Saving ERROR!");

  // The .shp cannot be created: the .dbf made before it is closed and left as it is.
  mkdir((dir / "blocked.shp").c_str(), 0777);
  // A directory named blocked.shp makes the .shp impossible to create once the .dbf exists.
  EXPECT_EQ(OpenShape((dir / "blocked.shp").c_str(), 0, 3), nullptr);
  EXPECT_EQ(g_reports.size(), 4u);
  struct stat st;
  ASSERT_EQ(stat((dir / "blocked.dbf").c_str(), &st), 0);
  // The .dbf stays empty, and no .shx is made.
  EXPECT_EQ(st.st_size, 0);
  EXPECT_NE(stat((dir / "blocked.shx").c_str(), &st), 0);
}

TEST(KestrumFailures, DefaultReportGoesToStandardError) {
  KestrumSetReportHook(nullptr);
  TempDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenShape((dir / "no/such/dir.shp").c_str(), 0, 3), nullptr);
  // The default report prints the caption, a colon, the text and a newline.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Creating Files: Saving ERROR!\n");
  EXPECT_EQ(KestrumSetReportHook(&Capture), KestrumSetReportHook(nullptr));
}

TEST(KestrumFailures, FailedWritesAreReportedByTheWriterAndTheClose) {
  TempDir dir;
  std::string path = dir / "full.shp";
  // The file size limit makes writes past 400 bytes fail; run it in a child so the limit
  // stays there.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, writes past the limit fail with an error instead of ending the child.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to 400 bytes, and only in the child.
    limit.rlim_cur = 400;
    setrlimit(RLIMIT_FSIZE, &limit);
    void* h = OpenShape(path.c_str(), 0, 3);
    // _exit skips gtest's exit-time work in the forked copy. Codes 10 and 20 mark an open failure
    // and a wrong result.
    if (!h) _exit(10);
    // The first record fits under 400 bytes, and later ones push a file past the limit. Some write
    // must then return -1, and the close must report failure too.
    int firstOk = WriteContur(h, kZigzag.data(), 3, 1, 0);
    int sawFailure = 0;
    for (int i = 0; i < 10; ++i) sawFailure |= WriteContur(h, kZigzag.data(), 3, 1, 0) == -1;
    int closed = CloseShape(h);
    _exit(firstOk == 0 && sawFailure && closed == -1 ? 0 : 20);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A normal exit with status 0 means all three conditions held in the child.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
