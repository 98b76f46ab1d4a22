// The SVG, EPS, Illustrator and HPGL writers format their numbers without printf in the
// loops over points (CTextLine). The files must stay byte for byte what they were, so the
// reference drawing is held to files written by the earlier printf-based writers, through
// the save dispatcher as the program calls it, and CTextLine's numbers to printf's.
#include <gtest/gtest.h>
#include <omp.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "ReferenceDrawing.h"
#include "export/CTextLine.h"
#include "geometry/CUnitsType.h"
#include "export/SaveVectors.h"
#include "export/WriteSVG.h"

using namespace qftest;

namespace
{
// The reference drawing with what only the page formats care for: a hole in the filled
// square, a hole in the SVG key colour and a free text that needs escaping.
Drawing TextReferenceDrawing()
{
    Drawing d = ReferenceDrawing();
    d.contours.push_back(
        Polyline({{42, 12}, {48, 12}, {48, 18.25}, {42, 18}, {42, 12}}, RGB(0, 0, 255), true, true));
    d.contours.push_back(
        Polyline({{43.5, 13.5}, {44.5, 13.5}, {44.5, 14.5}, {43.5, 13.5}}, RGB(0xFF, 0x19, 0xFF), true, true));
    d.contours.push_back(Polyline({{100.125, 80.0625}, {110.2, 85.7}}, RGB(1, 2, 3)));
    d.contours.back().userData = "a<b & \"c\"";
    return d;
}

// The file of the format code for the reference drawing, written the way the document
// saves (default units and resolution, its stroke width).
std::string SaveReference(const ScratchDir& dir, int formatCode)
{
    Drawing d = TextReferenceDrawing();
    const std::string path = dir.File("drawing");
    const CUnitsType units;
    const CImageResolution resolution;
    const CUnitsValue strokeWidth(4, 1, 0.2);
    EXPECT_EQ(SaveVectors(path.c_str(), formatCode, d.size, &d.contours, &d.arcs, &d.points, d.transform, units,
                          resolution, strokeWidth),
              SaveOk);
    return ReadFile(SaveVectorsOutputPath(path, formatCode));
}

void ExpectReference(const std::string& text, const std::string& name)
{
    ASSERT_FALSE(text.empty());
    const std::string golden = GoldenFile(name);
    if (UpdateGoldenFiles())
        WriteFile(golden, text);
    const std::string expected = ReadFile(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_TRUE(text == expected) << "the drawing differs from " << golden;
}

struct FormatCase
{
    int code;
    const char* golden;
};
} // namespace

class TextBytes : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(TextBytes, DrawingMatchesTheReferenceFile)
{
    ScratchDir dir;
    ExpectReference(SaveReference(dir, GetParam().code), GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Formats, TextBytes,
                         ::testing::Values(FormatCase{SaveFormatSvg, "drawing_reference.svg"},
                                           FormatCase{SaveFormatEps, "drawing_reference.eps"},
                                           FormatCase{SaveFormatAi, "drawing_reference.ai"},
                                           FormatCase{SaveFormatHpgl, "drawing_reference.plt"}));

// The dispatcher writes one element per contour; the compound paths of nested contours
// are the writer's other way.
TEST(TextBytes, SvgCompoundPathsMatchTheReferenceFile)
{
    ScratchDir dir;
    Drawing d = TextReferenceDrawing();
    const std::string path = dir.File("compound.svg");
    ASSERT_EQ(WriteSVG(path.c_str(), d.size, &d.contours, &d.arcs, d.transform, Units(1), CUnitsValue(4, 1, 0.2),
                       false, true, 0xFF19FF),
              0);
    ExpectReference(ReadFile(path), "drawing_reference_compound.svg");
}

// A drawing too large for one thread: its elements are formatted in blocks on several
// threads, and the file must be the one a single thread writes.
TEST(TextBytes, SvgOfManyPointsIsTheSameOnAnyNumberOfThreads)
{
    ScratchDir dir;
    const Drawing reference = TextReferenceDrawing();
    Drawing d = reference;
    d.contours.clear();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-5.0, 140.0);
    for (int copy = 0; copy < 900; ++copy)
    {
        for (const CVecCont& c : reference.contours)
            d.contours.push_back(c);
        std::vector<C2DPoint> points(static_cast<size_t>(1 + copy % 700));
        for (C2DPoint& p : points)
            p = C2DPoint(coordinate(random), coordinate(random));
        d.contours.push_back(Polyline(points, RGB(copy % 256, 7, 9), copy % 2 == 0, copy % 3 == 0));
    }
    const int threadsBefore = omp_get_max_threads();
    auto save = [&](int threads, const char* name) {
        omp_set_num_threads(threads);
        const std::string path = dir.File(name);
        EXPECT_EQ(SaveVectors(path.c_str(), SaveFormatSvg, d.size, &d.contours, &d.arcs, &d.points, d.transform,
                              CUnitsType(), CImageResolution(), CUnitsValue(4, 1, 0.2)),
                  SaveOk);
        return ReadFile(SaveVectorsOutputPath(path, SaveFormatSvg));
    };
    const std::string one = save(1, "one");
    const std::string four = save(4, "four");
    omp_set_num_threads(threadsBefore);
    ASSERT_GT(one.size(), 4000000u);
    EXPECT_EQ(one.size(), four.size());
    EXPECT_TRUE(one == four);
    EXPECT_EQ(one.compare(one.size() - 11, 11, "</g>\n</svg>"), 0);
}

namespace
{
// What CTextLine put into a stream for the values, one per line.
std::string ThroughTextLine(const std::vector<double>& values, int decimals)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f)
        return {};
    {
        CTextLine line(f, decimals);
        for (double v : values)
            line.Number(v).Char('\n');
    }
    std::fclose(f);
    std::string text(data, size);
    std::free(data);
    return text;
}

std::string ThroughPrintf(const std::vector<double>& values, int decimals)
{
    std::string text;
    char buf[400];
    for (double v : values)
    {
        std::snprintf(buf, sizeof(buf), "%.*f\n", decimals, v);
        text += buf;
    }
    return text;
}

// Whole and short values, ties at the last decimal of every precision the writers use
// (k / 2^n), coordinates of drawings, arbitrary bit patterns and the extremes.
std::vector<double> FixedSamples()
{
    std::vector<double> values = {0.0,     -0.0,    1.0,     -1.0,    0.5,      0.0005,   0.00005,  0.0000005,
                                  0.125,   0.0625,  1.0625,  2.5e-7,  -2.5e-7,  1e-300,   1e22,     1e100,
                                  1e300,   DBL_MAX, -DBL_MAX, DBL_MIN, 123456.7890125,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
    std::uniform_int_distribution<int> small(-1000000, 1000000);
    for (int i = 0; i < 20000; ++i)
    {
        values.push_back(coordinate(random));
        values.push_back(std::ldexp(static_cast<double>(small(random)), -static_cast<int>(random() % 40)));
        double bits;
        const unsigned long long pattern = random();
        std::memcpy(&bits, &pattern, sizeof(bits));
        values.push_back(bits);
    }
    // Halves at the last decimal and their neighbours, mapped pixel coordinates, and the
    // largest magnitudes written through whole digits.
    for (int decimals = 0; decimals <= 12; ++decimals)
    {
        const double scale = std::pow(10.0, decimals);
        for (int i = 0; i < 2000; ++i)
        {
            const double tie = (static_cast<double>(small(random)) + 0.5) / scale;
            values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
        }
        const double top = 4503599627370496.0 / scale;
        values.insert(values.end(), {top, -top, std::nextafter(top, 0.0), std::nextafter(top, 1e300)});
    }
    for (int i = 0; i < 20000; ++i)
    {
        const double pixel = 0.5 * static_cast<double>(small(random) / 10);
        values.insert(values.end(), {pixel * 25.4 / 300.0, -pixel * 2.54 / 600.0, pixel / 72.0});
    }
    return values;
}
} // namespace

class TextLineDecimals : public ::testing::TestWithParam<int>
{
};

TEST_P(TextLineDecimals, NumbersAreWhatPrintfWrites)
{
    const std::vector<double> values = FixedSamples();
    const std::string expected = ThroughPrintf(values, GetParam());
    const std::string actual = ThroughTextLine(values, GetParam());
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
}

INSTANTIATE_TEST_SUITE_P(Precisions, TextLineDecimals, ::testing::Values(0, 2, 3, 4, 6, 11, 12, 16));

TEST(TextLine, TextLongerThanItsBufferKeepsItsPlace)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    ASSERT_NE(f, nullptr);
    const std::string big(10000, 'y');
    {
        CTextLine line(f, 2);
        line.Text("a").Number(1.005).Text(big.c_str()).Number(-2.0).Char('z');
        line.Put();
        std::fputs("|after", f);
    }
    std::fclose(f);
    const std::string text(data, size);
    std::free(data);
    EXPECT_EQ(text, "a1.00" + big + "-2.00z|after");
}

TEST(TextLine, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    const std::string text = ThroughTextLine({1.5, -1234.25}, 3);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1.500\n-1234.250\n");
}

// The coordinates of large drawings in every unit: millions of values drawn around the
// grids the writers meet (pixel quarters, ties at every rounding digit, their neighbours
// one ulp away) with both signs, against printf at the writers' six decimals.
TEST(TextLine, MillionsOfCoordinatesAreWhatPrintfWrites)
{
    std::mt19937_64 random(43);
    std::uniform_int_distribution<long long> whole(-5000000000LL, 5000000000LL);
    std::uniform_int_distribution<int> digit(0, 16);
    std::uniform_real_distribution<double> page(-20000.0, 20000.0);
    std::vector<double> values;
    for (int round = 0; round < 12; ++round)
    {
        values.clear();
        for (int i = 0; i < 100000; ++i)
        {
            const double scale = std::pow(10.0, digit(random));
            const double tie = (static_cast<double>(whole(random)) + 0.5) / scale;
            const double quarter = 0.25 * static_cast<double>(whole(random) % 80000);
            values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, -1e300), quarter,
                                         -quarter, page(random), page(random) * 1e-6, -page(random) * 1e5});
        }
        ASSERT_TRUE(ThroughTextLine(values, 6) == ThroughPrintf(values, 6)) << "round " << round;
    }
}

TEST(TextLine, IntegersAreWhatPrintfWrites)
{
    const long long cases[] = {0, 1, -1, 9, 10, 99, 100, -100, 123456789, 2147483647, -2147483647 - 1,
                               9223372036854775807LL, -9223372036854775807LL - 1};
    for (long long value : cases)
    {
        char* data = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&data, &size);
        ASSERT_NE(f, nullptr);
        {
            CTextLine line(f, 6);
            line.Integer(value);
        }
        std::fclose(f);
        const std::string text(data, size);
        std::free(data);
        char expected[32];
        std::snprintf(expected, sizeof(expected), "%lld", value);
        EXPECT_EQ(text, expected);
    }
}
