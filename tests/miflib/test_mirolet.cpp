// MIF/MID pairs written through Mirolet, checked line by line where the text is pinned and
// read back by GDAL.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "miflib/Mirolet.h"
#include "tests/shapeexport/ReaderOutput.h"

using readers::Lines;
using readers::OgrInfo;
using readers::ReadFile;
using readers::TempDir;

namespace {

// Width of the Bounds placeholder in a .mif header. The tests expect the fifth line of a header
// with CoordSys to be exactly this long, whatever bounds text it holds.
const std::string kBlanks(137, ' ');

// Reports from the library's hook, each stored as "caption|text". Capture appends with no locking,
// so only the single-threaded hook test installs it.
std::vector<std::string> g_reports;
void Capture(const char* caption, const char* text) {
  g_reports.push_back(std::string(caption) + "|" + text);
}

// Installs Capture for one test and clears earlier reports. The destructor sets the hook back to
// nullptr, so later tests get the default report on standard error.
struct HookScope {
  HookScope() {
    g_reports.clear();
    MiroletSetReportHook(&Capture);
  }
  ~HookScope() { MiroletSetReportHook(nullptr); }
};

// Every line of a file must end with CR LF; returns the lines without their ends.
std::vector<std::string> CrLfLines(const std::string& text) {
  // Searches for "\r\n" from each line start. Text after the last CR LF is reported as a failure
  // and dropped. A lone "\n" stays inside its line. Empty text gives no lines. For example,
  // "a\r\nb\r\n" gives {"a", "b"}.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at " << start;
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Pads the bounds text with spaces to the placeholder width. A 39-character text gets 98 spaces. A
// text longer than 137 characters makes substr throw std::out_of_range.
std::string Padded(const std::string& bounds) { return bounds + kBlanks.substr(bounds.size()); }

// GDAL reads the pair with the expected number of features and no error.
void ExpectReadable(const std::string& mif, long features) {
  // The message, including errors.front(), is evaluated only when the expectation fails, and then
  // errors is non-empty.
  readers::OgrLayer layer = OgrInfo(mif);
  EXPECT_TRUE(layer.errors.empty()) << mif << ": " << layer.errors.front();
  // Checks both the count GDAL reports for the layer and the features it actually lists.
  EXPECT_EQ(layer.featureCount, features) << mif;
  EXPECT_EQ(long(layer.features.size()), features) << mif;
}

// Printed in the .mif as "Pen (1,2,16711680)". Its colour, 0xFF0000 = 16711680, is what the Color
// column takes when an object has this pen.
const sZunPen kPen = {1, 2, 0xFF0000};
const sZunBrush kBrush = {2, 0xFF, 0xFFFFFF};
// Printed as "Symbol (35,255,12)". A point drawn with it still writes Color 0, because that column
// follows the pen only.
const sZunSymb kSymbol = {35, 0xFF, 12};
// Four vertices that close back on the first. Calls given a count of 2 or 3 use only the leading
// vertices, and a region given 4 uses all of them.
const std::vector<sZunDoubleCoord> kTriangle = {{0, 0}, {10, 0}, {10, 5}, {0, 0}};

}  // namespace

// Flag bit 1 adds the Height column. Flags 1|2|64 give the same header as flag 1, so the other
// bits add no columns. noCoordSys drops both the CoordSys line and the Bounds placeholder.
TEST(MiroletHeader, LinesFollowFlagsAndCoordSys) {
  struct Case {
    int flags;
    bool noCoordSys;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, false, {"Version 300", "Delimiter \",\"", "CoordSys NonEarth Units \"m\"", "  Bounds", kBlanks,
                  "Columns 2", "Number integer", "Color integer", "Data"}},
      {1, false, {"Version 300", "Delimiter \",\"", "CoordSys NonEarth Units \"m\"", "  Bounds", kBlanks,
                  "Columns 3", "Number integer", "Color integer", "Height Decimal (17, 6)", "Data"}},
      {0, true, {"Version 300", "Delimiter \",\"", "Columns 2", "Number integer", "Color integer", "Data"}},
      {1 | 2 | 64, true, {"Version 300", "Delimiter \",\"", "Columns 3", "Number integer", "Color integer",
                          "Height Decimal (17, 6)", "Data"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Only the .mif path is given; the .mid is created next to it with the same stem.
    void* h = OpenMidMif((dir / "head.mif").c_str(), c.flags, c.noCoordSys);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(CloseMidMif(h), 0);
    std::string after = ReadFile(dir / "head.mif");
    std::vector<std::string> lines = CrLfLines(after);
    if (c.noCoordSys) {
      EXPECT_EQ(lines, c.lines) << c.flags;
    } else {
      ASSERT_EQ(lines.size(), c.lines.size());
      std::vector<std::string> expected = c.lines;
      expected[4] = Padded("(0.000000,0.000000) (1.000000,1.000000)");  // nothing written
      EXPECT_EQ(lines, expected);
    }
    // An empty pair still has both files, and GDAL reads it as a layer with zero features.
    EXPECT_EQ(ReadFile(dir / "head.mid"), "");
    ExpectReadable(dir / "head.mif", 0);
  }
}

TEST(MiroletHeader, CloseWritesTheBoundsIntoThePlaceholderOnly) {
  struct Case {
    std::vector<sZunDoubleCoord> points;
    std::string bounds;
  };
  // Bounds are per-axis minimum and maximum, whatever the order of the points. A single point
  // gives equal corners. The line (1,1)-(0,0) gives (0,0) (1,1).
  const Case cases[] = {
      {{{2, 3}}, "(2.000000,3.000000) (2.000000,3.000000)"},
      {{{1, 1}, {0, 0}}, "(0.000000,0.000000) (1.000000,1.000000)"},
      {{{-1.5, -2}, {4, -0.25}}, "(-1.500000,-2.000000) (4.000000,-0.250000)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    void* h = OpenMidMif((dir / "b.mif").c_str(), 0, false);
    ASSERT_NE(h, nullptr);
    if (c.points.size() == 1) {
      ASSERT_EQ(OutMifMidPoint(h, 1, c.points[0], nullptr), 0);
    } else {
      ASSERT_EQ(OutMifMidLine(h, 1, c.points[0], c.points[1], nullptr), 0);
    }
    ASSERT_EQ(CloseMidMif(h), 0);
    std::vector<std::string> lines = CrLfLines(ReadFile(dir / "b.mif"));
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[4], Padded(c.bounds));
    // "Columns 2" still on the next line shows the rewrite stayed inside the placeholder and moved
    // nothing after it.
    EXPECT_EQ(lines[5], "Columns 2");
    readers::OgrLayer layer = OgrInfo(dir / "b.mif");
    ASSERT_EQ(layer.features.size(), 1u);
    // rfind with position 0 is a prefix test: it returns 0 only if the geometry text starts with
    // the given kind.
    EXPECT_EQ(layer.features[0].geometry.rfind(c.points.size() == 1 ? "POINT" : "LINESTRING", 0), 0u);
  }
}

TEST(MiroletHeader, WideCoordinatesNeverOverrunThePlaceholder) {
  struct Case {
    sZunDoubleCoord a, b;
    std::string bounds;
  };
  // The expected texts show the bounds format giving up decimals, and then switching every number
  // to exponent form with seventeen significant digits. In that form even 2 and 3 print bare. Each
  // result still fits the 137 columns.
  const Case cases[] = {
      // 4 x 34 characters at six decimals do not fit, nor 4 x 33 at five: four do.
      {{-1e25, -1e25}, {-1e25, -1e25},
       "(-10000000000000000905969664.0000,-10000000000000000905969664.0000) "
       "(-10000000000000000905969664.0000,-10000000000000000905969664.0000)"},
      {{-1e300, 2}, {1e300, 3}, "(-1.0000000000000001e+300,2) (1.0000000000000001e+300,3)"},
      {{-DBL_MAX, -DBL_MAX}, {DBL_MAX, DBL_MAX},
       "(-1.7976931348623157e+308,-1.7976931348623157e+308) (1.7976931348623157e+308,1.7976931348623157e+308)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    void* h = OpenMidMif((dir / "w.mif").c_str(), 0, false);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OutMifMidLine(h, 1, c.a, c.b, &kPen), 0);
    ASSERT_EQ(CloseMidMif(h), 0);
    std::string after = ReadFile(dir / "w.mif");
    std::vector<std::string> lines = CrLfLines(after);
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[4], Padded(c.bounds));
    EXPECT_EQ(lines[5], "Columns 2");
    // "Data" is still the ninth line, so the header kept its length after the rewrite.
    EXPECT_EQ(lines[8], "Data");
    ExpectReadable(dir / "w.mif", 1);
  }
}

// Without CoordSys there is no placeholder. Close must leave the written text byte for byte as
// shown, with every line ended by CR LF.
TEST(MiroletHeader, NoCoordSysCloseLeavesTheRestUntouched) {
  TempDir dir;
  void* h = OpenMidMif((dir / "plain.mif").c_str(), 0, true);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(OutMifMidPoint(h, 7, {-5, 6}, &kSymbol), 0);
  ASSERT_EQ(CloseMidMif(h), 0);
  EXPECT_EQ(ReadFile(dir / "plain.mif"),
            "Version 300\r\nDelimiter \",\"\r\nColumns 2\r\nNumber integer\r\nColor integer\r\nData\r\n"
            "Point -5.000000 6.000000\r\nSymbol (35,255,12)\r\n");
  // The row is Number then Color. Color is 0 because the point has a symbol but no pen.
  EXPECT_EQ(ReadFile(dir / "plain.mid"), "7,0\r\n");
  readers::OgrLayer layer = OgrInfo(dir / "plain.mif");
  ASSERT_EQ(layer.features.size(), 1u);
  EXPECT_EQ(layer.features[0].geometry, "POINT (-5 6)");
}

TEST(MiroletObjects, ClausesAndRowsOfEveryObject) {
  TempDir dir;
  // The path ends in .txt, yet the pair is written as all.mif and all.mid, so the extension is
  // replaced rather than kept. Flag 1 adds the Height column.
  void* h = OpenMidMif((dir / "all.txt").c_str(), 1, false);
  ASSERT_NE(h, nullptr);
  sZunDoubleCoord centre = {5, 2};
  ASSERT_EQ(OutMifMidPoint(h, 1, {2, 3}, &kSymbol), 0);
  ASSERT_EQ(OutMifMidLine(h, 2, {1, 1}, {0, 0}, &kPen), 0);
  ASSERT_EQ(OutMifMidPLine(h, 3, 3, kTriangle.data(), &kPen, 1), 0);
  ASSERT_EQ(OutMifMidPLevel(h, 4, 3, kTriangle.data(), nullptr, 2, 2.5), 0);
  ASSERT_EQ(OutMifMidRegion(h, 5, 4, kTriangle.data(), &kPen, &kBrush, &centre), 0);
  ASSERT_EQ(OutMifMidArc(h, 6, {0, 0}, {10, 10}, 0, 90, &kPen), 0);
  ASSERT_EQ(OutMifMidRect(h, 7, {0, 0}, {4, 3}, &kPen, &kBrush), 0);
  ASSERT_EQ(OutMifMidRoundRect(h, 8, {0, 0}, {4, 3}, 0.5, &kPen, &kBrush), 0);
  ASSERT_EQ(OutMifMidEllipse(h, 9, {-1, -2}, {4, 3}, &kPen, nullptr), 0);
  ASSERT_EQ(CloseMidMif(h), 0);

  // Every row has three fields. Rows of objects other than the level polyline end with an empty
  // Height after the final comma. Rows with kPen carry 16711680, and rows with no pen carry 0.
  EXPECT_EQ(ReadFile(dir / "all.mid"),
            "1,0,\r\n2,16711680,\r\n3,16711680,\r\n4,0,2.500000\r\n5,16711680,\r\n"
            "6,16711680,\r\n7,16711680,\r\n8,16711680,\r\n9,16711680,\r\n");
  std::vector<std::string> lines = CrLfLines(ReadFile(dir / "all.mif"));
  ASSERT_GT(lines.size(), 10u);
  // The bounds span all nine objects: the minimum (-1,-2) comes from the ellipse corner, and the
  // maximum (10,10) from the arc's box.
  EXPECT_EQ(lines[4], Padded("(-1.000000,-2.000000) (10.000000,10.000000)"));
  // Ten header lines come before the objects: Version, Delimiter, CoordSys, Bounds, the
  // placeholder, Columns 3, three column lines and Data.
  std::vector<std::string> body(lines.begin() + 10, lines.end());
  // The smooth argument 1 adds "SMOOTH" after the pen. The level polyline, given 2 and no pen,
  // writes neither. "Pline 3" takes the first three triangle vertices, and "Region 1" is followed
  // by its vertex count.
  const std::vector<std::string> expected = {
      "Point 2.000000 3.000000", "Symbol (35,255,12)",
      "Line 1.000000 1.000000 0.000000 0.000000", "Pen (1,2,16711680)",
      "Pline 3", "0.000000 0.000000", "10.000000 0.000000", "10.000000 5.000000", "Pen (1,2,16711680)", "SMOOTH",
      "Pline 3", "0.000000 0.000000", "10.000000 0.000000", "10.000000 5.000000",
      "Region 1", "4", "0.000000 0.000000", "10.000000 0.000000", "10.000000 5.000000", "0.000000 0.000000",
      "Pen (1,2,16711680)", "Brush (2,255,16777215)", "Center 5.000000 2.000000",
      "Arc 0.000000 0.000000 10.000000 10.000000 0.000000 90.000000", "Pen (1,2,16711680)",
      "Rect 0.000000 0.000000 4.000000 3.000000", "Pen (1,2,16711680)", "Brush (2,255,16777215)",
      "Roundrect 0.000000 0.000000 4.000000 3.000000 0.500000", "Pen (1,2,16711680)", "Brush (2,255,16777215)",
      "Ellipse -1.000000 -2.000000 4.000000 3.000000", "Pen (1,2,16711680)",
  };
  EXPECT_EQ(body, expected);

  readers::OgrLayer layer = OgrInfo(dir / "all.mif");
  EXPECT_TRUE(layer.errors.empty()) << layer.errors.front();
  ASSERT_EQ(layer.featureCount, 9);
  ASSERT_EQ(layer.features.size(), 9u);
  // Prefixes of GDAL's geometry text. The arc from 0 to 90 degrees in the box (0,0)-(10,10) starts
  // at the right middle point (10 5). Round rectangle and ellipse are checked only for being
  // polygons.
  const char* kinds[] = {"POINT (2 3)", "LINESTRING (1 1,0 0)", "LINESTRING (0 0,10 0,10 5)",
                         "LINESTRING (0 0,10 0,10 5)", "POLYGON ((0 0,10 0,10 5,0 0))", "LINESTRING (10 5,",
                         "POLYGON ((0 0,4 0,4 3,0 3,0 0))", "POLYGON ((", "POLYGON (("};
  for (size_t i = 0; i < 9; ++i) {
    const readers::OgrFeature& f = layer.features[i];
    EXPECT_EQ(f.geometry.rfind(kinds[i], 0), 0u) << i << ": " << f.geometry;
    EXPECT_EQ(f.fields.at("Number"), std::to_string(i + 1));
    // Only the point (symbol, no pen) and the level polyline (null pen) have Color 0.
    EXPECT_EQ(f.fields.at("Color"), i == 0 || i == 3 ? "0" : "16711680");
  }
  EXPECT_EQ(layer.features[3].fields.at("Height"), "2.500000");
}

TEST(MiroletObjects, EveryRowHasTheDeclaredColumns) {
  TempDir dir;
  void* h = OpenMidMif((dir / "two.mif").c_str(), 0, false);
  ASSERT_NE(h, nullptr);
  // Flags 0 give no Height column, so 7.25 is not written. The count 2 writes the first two
  // vertices, and INT32_MAX is still accepted as an id.
  ASSERT_EQ(OutMifMidPLevel(h, INT32_MAX, 2, kTriangle.data(), &kPen, 0, 7.25), 0);
  ASSERT_EQ(OutMifMidRect(h, -7, {0, 0}, {1, 1}, nullptr, nullptr), 0);
  ASSERT_EQ(CloseMidMif(h), 0);
  EXPECT_EQ(ReadFile(dir / "two.mid"), "2147483647,16711680\r\n-7,0\r\n");
  std::vector<std::string> lines = CrLfLines(ReadFile(dir / "two.mif"));
  // With null pen and brush the object is its last line, with no Pen or Brush clause, and its
  // Color is 0.
  ASSERT_EQ(lines.back(), "Rect 0.000000 0.000000 1.000000 1.000000");  // no pen, no brush
  readers::OgrLayer layer = OgrInfo(dir / "two.mif");
  EXPECT_TRUE(layer.errors.empty());
  ASSERT_EQ(layer.features.size(), 2u);
  EXPECT_EQ(layer.features[0].fields.at("Number"), "2147483647");
  EXPECT_EQ(layer.features[1].fields.at("Number"), "-7");
  EXPECT_EQ(layer.features[0].fields.at("Color"), "16711680");
  EXPECT_EQ(layer.features[0].geometry, "LINESTRING (0 0,10 0)");
}

// Vertices are printed by the library's own fixed-point formatter; it must agree with the
// C library's "%f" to the byte, at rounding ties, at its fast range's edge and beyond.
TEST(MiroletObjects, VertexTextIsPrintfFixedNotation) {
  std::vector<double> values = {0.0, -0.0, 1e-7, -1e-7, 5e-7, -4.9999999e-7, 0.0000015,
                                1.0 / 128, 3.0 / 128, -5.0 / 128, 2.675, 0.1, 123456.7890125,
                                999999.9999995, 4.9e-324, -2.2250738585072014e-308,
                                9999999999999.998, 1e13, -1e13, 10000000000000.002, 1e15,
                                -1.7976931348623157e308, 9007199254740993.0};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // rng() >> 11 is a 53-bit integer, which makes the double exact. Scaling it by 2^-110 to 2^-21
    // gives values up to 2^32.
    values.push_back(std::ldexp(double(rng() >> 11), int(rng() % 90) - 110));  // 2^-110 .. 2^32
    // Odd multiples of 2^-7 to 2^-18 are exact binary fractions with seven or more decimals. At
    // 2^-7 the seventh digit is always 5, a true tie when rounding to six decimals.
    values.push_back(std::ldexp(double(2 * (rng() % 100000) + 1), -7 - int(rng() % 12)));  // ties
  }
  // An even count lets the values be read as whole x, y pairs.
  if (values.size() % 2) values.push_back(0.5);
  TempDir dir;
  void* h = OpenMidMif((dir / "digits.mif").c_str(), 0, true);
  ASSERT_NE(h, nullptr);
  long n = long(values.size() / 2);
  // The flat vector of doubles is passed as n coordinate pairs, x then y, relying on
  // sZunDoubleCoord being laid out that way.
  ASSERT_EQ(OutMifMidPLine(h, 1, n, reinterpret_cast<const sZunDoubleCoord*>(values.data()), nullptr, 0), 0);
  ASSERT_EQ(CloseMidMif(h), 0);
  std::vector<std::string> lines = CrLfLines(ReadFile(dir / "digits.mif"));
  // Six header lines without CoordSys, plus "Pline n", then one line per vertex.
  ASSERT_EQ(lines.size(), 7u + size_t(n));
  for (long i = 0; i < n; ++i) {
    // Room for two "%f" texts of -DBL_MAX, each over three hundred characters, and the space
    // between them.
    char expected[700];
    std::snprintf(expected, sizeof expected, "%f %f", values[2 * i], values[2 * i + 1]);
    EXPECT_EQ(lines[7 + i], expected) << "vertex " << i;
  }
}

TEST(MiroletObjects, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied, since the string setlocale returns may change on the next call.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  TempDir dir;
  void* h = OpenMidMif((dir / "komma.mif").c_str(), 1, false);
  // Each call is guarded on h instead of asserted, so the locale is put back before any ASSERT can
  // leave the test early.
  int rc = h ? OutMifMidPLevel(h, 1, 2, kTriangle.data(), nullptr, 0, 1.5) : -1;
  int closed = h ? CloseMidMif(h) : -1;
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(closed, 0);
  // Under a locale whose decimal mark is a comma, Height and the bounds still use a point, so the
  // comma stays only the delimiter.
  EXPECT_EQ(ReadFile(dir / "komma.mid"), "1,0,1.500000\r\n");
  std::vector<std::string> lines = CrLfLines(ReadFile(dir / "komma.mif"));
  EXPECT_EQ(lines[4], Padded("(0.000000,0.000000) (10.000000,0.000000)"));
  readers::OgrLayer layer = OgrInfo(dir / "komma.mif");
  ASSERT_EQ(layer.features.size(), 1u);
  EXPECT_EQ(layer.features[0].fields.at("Height"), "1.500000");
}

TEST(MiroletFailures, NullHandlesCountsAndRadiiAreRefused) {
  sZunDoubleCoord a = {0, 0}, b = {1, 1};
  EXPECT_EQ(OutMifMidPoint(nullptr, 1, a, nullptr), -1);
  EXPECT_EQ(OutMifMidLine(nullptr, 1, a, b, nullptr), -1);
  EXPECT_EQ(OutMifMidPLine(nullptr, 1, 2, kTriangle.data(), nullptr, 0), -1);
  EXPECT_EQ(OutMifMidPLevel(nullptr, 1, 2, kTriangle.data(), nullptr, 0, 1), -1);
  EXPECT_EQ(OutMifMidRegion(nullptr, 1, 3, kTriangle.data(), nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(OutMifMidArc(nullptr, 1, a, b, 0, 90, nullptr), -1);
  EXPECT_EQ(OutMifMidRect(nullptr, 1, a, b, nullptr, nullptr), -1);
  EXPECT_EQ(OutMifMidRoundRect(nullptr, 1, a, b, 1, nullptr, nullptr), -1);
  EXPECT_EQ(OutMifMidEllipse(nullptr, 1, a, b, nullptr, nullptr), -1);
  EXPECT_EQ(CloseMidMif(nullptr), -1);

  TempDir dir;
  void* h = OpenMidMif((dir / "refused.mif").c_str(), 1, false);
  ASSERT_NE(h, nullptr);
  // Counts of zero and below are refused for all three multi-vertex objects.
  for (long n : {0L, -1L}) {
    EXPECT_EQ(OutMifMidPLine(h, 1, n, kTriangle.data(), nullptr, 0), -1);
    EXPECT_EQ(OutMifMidPLevel(h, 1, n, kTriangle.data(), nullptr, 0, 1), -1);
    EXPECT_EQ(OutMifMidRegion(h, 1, n, kTriangle.data(), nullptr, nullptr, nullptr), -1);
  }
  EXPECT_EQ(OutMifMidPLine(h, 1, 2, nullptr, nullptr, 0), -1);
  EXPECT_EQ(OutMifMidRegion(h, 1, 3, nullptr, nullptr, nullptr, nullptr), -1);
  // A round-rectangle radius must be positive and finite: zero, negative, NaN and infinity each
  // return -1.
  for (double r : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    EXPECT_EQ(OutMifMidRoundRect(h, 1, a, b, r, nullptr, nullptr), -1) << r;
  }
  // The Number column is a 32-bit integer: a wider id would come back clipped.
  for (long id : {long(INT32_MAX) + 1, long(INT32_MIN) - 1, 5000000000L}) {
    EXPECT_EQ(OutMifMidPoint(h, id, a, nullptr), -1) << id;
    EXPECT_EQ(OutMifMidLine(h, id, a, b, nullptr), -1) << id;
    EXPECT_EQ(OutMifMidPLine(h, id, 2, kTriangle.data(), nullptr, 0), -1) << id;
    EXPECT_EQ(OutMifMidPLevel(h, id, 2, kTriangle.data(), nullptr, 0, 1), -1) << id;
    EXPECT_EQ(OutMifMidRegion(h, id, 3, kTriangle.data(), nullptr, nullptr, nullptr), -1) << id;
    EXPECT_EQ(OutMifMidArc(h, id, a, b, 0, 90, nullptr), -1) << id;
    EXPECT_EQ(OutMifMidRect(h, id, a, b, nullptr, nullptr), -1) << id;
    EXPECT_EQ(OutMifMidRoundRect(h, id, a, b, 1, nullptr, nullptr), -1) << id;
    EXPECT_EQ(OutMifMidEllipse(h, id, a, b, nullptr, nullptr), -1) << id;
  }
  // After these refused calls close still succeeds. Nothing reached either file: the .mid is empty
  // and the .mif ends at Data.
  ASSERT_EQ(CloseMidMif(h), 0);
  EXPECT_EQ(ReadFile(dir / "refused.mid"), "");
  EXPECT_EQ(CrLfLines(ReadFile(dir / "refused.mif")).back(), "Data");
  ExpectReadable(dir / "refused.mif", 0);
}

TEST(MiroletFailures, OneVertexLinesAndRegionsAreRefusedAndThePairStaysReadable) {
  const sZunDoubleCoord lone[1] = {{3, 3}};
  TempDir dir;
  // MIROLET_HEIGHT adds the Height column; the rows below show it as the third field.
  void* h = OpenMidMif((dir / "lone.mif").c_str(), MIROLET_HEIGHT, false);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(OutMifMidPLine(h, 1, 2, kTriangle.data(), nullptr, 0), 0);
  EXPECT_EQ(OutMifMidPLine(h, 2, 1, lone, nullptr, 0), -1);
  EXPECT_EQ(OutMifMidPLevel(h, 3, 1, lone, nullptr, 0, 5), -1);
  EXPECT_EQ(OutMifMidRegion(h, 4, 1, lone, nullptr, nullptr, nullptr), -1);
  // A region of two vertices is accepted, while a polyline, level polyline or region of one vertex
  // is refused.
  ASSERT_EQ(OutMifMidRegion(h, 5, 2, kTriangle.data(), nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(OutMifMidPLevel(h, 6, 2, kTriangle.data(), nullptr, 0, 5), 0);
  ASSERT_EQ(CloseMidMif(h), 0);
  EXPECT_EQ(CrLfLines(ReadFile(dir / "lone.mid")),
            (std::vector<std::string>{"1,0,", "5,0,", "6,0,5.000000"}));
  // Neither the lone vertex (3,3) nor a bound widened by it appears anywhere in the .mif.
  EXPECT_EQ(ReadFile(dir / "lone.mif").find("3.000000"), std::string::npos);
  ExpectReadable(dir / "lone.mif", 3);
}

TEST(MiroletFailures, OpenFailuresGoToTheReportHook) {
  HookScope hook;
  TempDir dir;
  // Both a folder that does not exist and a null path give a null handle and one report each.
  EXPECT_EQ(OpenMidMif((dir / "missing/x.mif").c_str(), 0, false), nullptr);
  EXPECT_EQ(OpenMidMif(nullptr, 0, false), nullptr);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], "Creating Files|Saving ERROR!");

  // The .mif cannot be created: the .mid made before it is closed and left as it is.
  mkdir((dir / "blocked.mif").c_str(), 0777);
  EXPECT_EQ(OpenMidMif((dir / "blocked.mif").c_str(), 0, false), nullptr);
  // The blocked .mif adds a third report. The .mid opened before it stays on disk as an empty
  // file.
  EXPECT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(ReadFile(dir / "blocked.mid"), "");
  EXPECT_TRUE(std::filesystem::exists(dir / "blocked.mid"));
}

TEST(MiroletFailures, DefaultReportGoesToStandardError) {
  MiroletSetReportHook(nullptr);
  TempDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenMidMif((dir / "no/such.mif").c_str(), 0, false), nullptr);
  // With no hook, a report is written to standard error as "caption: text" and a newline.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Creating Files: Saving ERROR!\n");
}

TEST(MiroletFailures, FailedWritesAreReportedByTheClose) {
  TempDir dir;
  std::string path = dir / "full.mif";
  // The file-size limit is set in a child process, so it cannot affect the test process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    void* h = OpenMidMif(path.c_str(), 0, false);
    if (!h) _exit(10);
    // 2000 four-vertex polylines go well past the 1000-byte limit, so some writes must fail.
    for (int i = 0; i < 2000; ++i) OutMifMidPLine(h, i, 4, kTriangle.data(), &kPen, 0);
    // Exit code 0 only if close reports the failed writes with -1. Code 10 means the open failed
    // and 20 means close claimed success. _exit skips the parent's exit handlers in the child.
    _exit(CloseMidMif(h) == -1 ? 0 : 20);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MiroletThreads, PairsOpenAndWriteOnSeveralThreads) {
  TempDir dir;
  std::vector<std::thread> threads;
  // Stays -1 for a thread whose open failed, which the check below then catches.
  std::vector<int> results(8, -1);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      void* h = OpenMidMif((dir / ("t" + std::to_string(t) + ".mif")).c_str(), 0, false);
      if (!h) return;
      for (int i = 0; i < 50; ++i) OutMifMidPoint(h, i, {double(t), double(i)}, nullptr);
      results[size_t(t)] = CloseMidMif(h);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(results[size_t(t)], 0);
    std::vector<std::string> lines = CrLfLines(ReadFile(dir / ("t" + std::to_string(t) + ".mif")));
    ASSERT_GT(lines.size(), 5u);
    // Each placeholder holds only its own thread's points: x is t, and y runs from 0 to 49.
    EXPECT_EQ(lines[4], Padded("(" + std::to_string(t) + ".000000,0.000000) (" + std::to_string(t) +
                               ".000000,49.000000)"));
    if (t == 0) ExpectReadable(dir / "t0.mif", 50);
  }
}

TEST(MiroletFailures, NonFiniteNumbersAreRefusedAndThePairStaysValid) {
  const double inf = INFINITY, nan = std::nan("");
  const sZunDoubleCoord ok = {1, 2}, far = {inf, 3}, undefined = {nan, 1};
  TempDir dir;
  void* h = OpenMidMif((dir / "finite.mif").c_str(), MIROLET_HEIGHT, false);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(OutMifMidPoint(h, 1, ok, nullptr), 0);
  for (sZunDoubleCoord bad : {far, undefined, sZunDoubleCoord{0, -inf}}) {
    const std::vector<sZunDoubleCoord> line = {ok, bad, ok};
    EXPECT_EQ(OutMifMidPoint(h, 2, bad, nullptr), -1);
    EXPECT_EQ(OutMifMidLine(h, 2, ok, bad, nullptr), -1);
    EXPECT_EQ(OutMifMidPLine(h, 2, 3, line.data(), nullptr, 0), -1);
    EXPECT_EQ(OutMifMidPLevel(h, 2, 3, line.data(), nullptr, 0, 1), -1);
    EXPECT_EQ(OutMifMidRegion(h, 2, 3, line.data(), nullptr, nullptr, nullptr), -1);
    // A non-finite region centre is refused even when the vertices are finite.
    EXPECT_EQ(OutMifMidRegion(h, 2, 3, kTriangle.data(), nullptr, nullptr, &bad), -1);
    EXPECT_EQ(OutMifMidArc(h, 2, bad, ok, 0, 90, nullptr), -1);
    EXPECT_EQ(OutMifMidRect(h, 2, ok, bad, nullptr, nullptr), -1);
    EXPECT_EQ(OutMifMidRoundRect(h, 2, bad, ok, 1, nullptr, nullptr), -1);
    EXPECT_EQ(OutMifMidEllipse(h, 2, ok, bad, nullptr, nullptr), -1);
  }
  for (double bad : {inf, nan}) {
    EXPECT_EQ(OutMifMidPLevel(h, 3, 2, kTriangle.data(), nullptr, 0, bad), -1);
    EXPECT_EQ(OutMifMidArc(h, 3, ok, {4, 5}, bad, 90, nullptr), -1);
    EXPECT_EQ(OutMifMidArc(h, 3, ok, {4, 5}, 0, bad, nullptr), -1);
  }
  // After all the refusals the handle still accepts a valid object.
  ASSERT_EQ(OutMifMidLine(h, 4, ok, {4, 5}, nullptr), 0);
  ASSERT_EQ(CloseMidMif(h), 0);

  const std::string mif = ReadFile(dir / "finite.mif");
  // No "inf" or "nan" text reached the .mif, and the .mid has rows only for ids 1 and 4.
  EXPECT_EQ(mif.find("inf"), std::string::npos) << mif;
  EXPECT_EQ(mif.find("nan"), std::string::npos) << mif;
  EXPECT_EQ(CrLfLines(ReadFile(dir / "finite.mid")).size(), 2u);
  ExpectReadable(dir / "finite.mif", 2);
}
