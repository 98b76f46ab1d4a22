// The DXF writer formats every group itself into a large buffer instead of going through
// dxflib's stream, which flushes after every value. Readers and users' scripts may rely
// on the exact text dxflib writes, so these tests hold the two to the same bytes: value by
// value, entity by entity, and for a whole drawing against a file written by the earlier
// dxflib-streamed writer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <dxflib/dl_dxf.h>
#include <dxflib/dl_writer_ascii.h>

#include "ExportTestSupport.h"
#include "ReferenceDrawing.h"
#include "geometry/CVecPoint.h"
#include "export/CBufferedDxfWriter.h"
#include "export/WriteDXF.h"

using namespace qftest;

namespace
{
int WriteReference(const std::string& path)
{
    Drawing d = ReferenceDrawing();
    return WriteDXF(path.c_str(), d.size, &d.contours, &d.arcs, &d.points, d.transform, Units(2), false, true);
}
} // namespace

// The reference file was written by the writer that let dxflib's own stream write every
// group, with the owner handles of the objects section added since.
TEST(DxfBytes, DrawingMatchesTheReferenceFile)
{
    ScratchDir dir;
    const std::string path = dir.File("drawing.dxf");
    ASSERT_EQ(WriteReference(path), 0);
    const std::string golden = GoldenFile("drawing_reference.dxf");
    if (UpdateGoldenFiles())
        WriteFile(golden, ReadFile(path));
    const std::string expected = ReadFile(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    EXPECT_TRUE(ReadFile(path) == expected) << "the drawing differs from " << golden;
}

namespace
{
// Runs the same writing on dxflib's own writer and on the buffered one; answers the two
// files' texts.
template <typename WriteAll>
std::pair<std::string, std::string> BothWriters(const ScratchDir& dir, WriteAll writeAll)
{
    const std::string dxflibPath = dir.File("dxflib.dxf");
    const std::string bufferedPath = dir.File("buffered.dxf");
    {
        DL_WriterA dw(dxflibPath.c_str(), DL_Codes::AC1015);
        writeAll(static_cast<DL_WriterA&>(dw));
        dw.close();
    }
    {
        FILE* file = std::fopen(bufferedPath.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (!file)
            return {};
        {
            CBufferedDxfWriter dw(file, DL_Codes::AC1015);
            writeAll(static_cast<DL_WriterA&>(dw));
            EXPECT_TRUE(dw.Flush());
        }
        EXPECT_EQ(std::fclose(file), 0);
    }
    return {ReadFile(dxflibPath), ReadFile(bufferedPath)};
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t from = a.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t start = from == std::string::npos ? 0 : from + 1;
    return "dxflib: \"" + a.substr(start, 40) + "\" buffered: \"" + b.substr(start, 40) + "\"";
}

void ExpectSameText(const std::pair<std::string, std::string>& texts)
{
    ASSERT_FALSE(texts.first.empty());
    EXPECT_EQ(texts.first.size(), texts.second.size());
    EXPECT_TRUE(texts.first == texts.second) << FirstDifference(texts.first, texts.second);
}

// Reals from several sources: whole numbers, short fractions, coordinates in the ranges
// drawings have, rounding ties at the 17th decimal (k / 2^17 and the like) and arbitrary
// bit patterns of every magnitude the DXF writer lets through (below 1e100: dxflib's own
// writer overruns its buffer on the largest doubles, so they cannot be compared here).
std::vector<double> SampleReals()
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.1,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  1.25,
                                  7999.0,
                                  1234.5678,
                                  1e-16,
                                  -1e-16,
                                  5e-17,
                                  6e-17,
                                  -4.9e-17,
                                  1e-20,
                                  -1e-20,
                                  1e-300,
                                  DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::ldexp(1.0, -17),
                                  -std::ldexp(1.0, -17),
                                  std::ldexp(3.0, -18),
                                  std::ldexp(5.0, -55),
                                  9007199254740991.0,
                                  9007199254740993.0,
                                  123456789012345678.0,
                                  1.8446744073709552e19,
                                  1e22,
                                  1e99,
                                  -1e99,
                                  9.999999999999999e99,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> coordinate(-20000.0, 20000.0);
    std::uniform_int_distribution<int> small(-100000, 100000);
    for (int i = 0; i < 20000; ++i)
    {
        values.push_back(coordinate(random));
        values.push_back(small(random) / 64.0);
        values.push_back(std::ldexp(static_cast<double>(small(random)), -static_cast<int>(random() % 70)));
        double bits;
        const unsigned long long pattern = random();
        std::memcpy(&bits, &pattern, sizeof(bits));
        if (std::fabs(bits) < 1e100)
            values.push_back(bits);
    }
    return values;
}
} // namespace

TEST(DxfBytes, EveryKindOfGroupMatchesDxflib)
{
    ScratchDir dir;
    const std::vector<double> reals = SampleReals();
    const std::string longText(3 << 20, 'x');  // larger than the buffer
    ExpectSameText(BothWriters(dir, [&](DL_WriterA& dw) {
        for (int gc : {0, 1, 5, 9, 10, 42, 99, 100, 370, 999, 1000, 1071, 12345})
            dw.dxfInt(gc, 7);
        for (int value : {0, 1, -1, 256, 2147483647, -2147483647 - 1})
            dw.dxfInt(70, value);
        for (int value : {0, 0x30, 0xabc, 0xFFFF, 0x7fffffff, -1})
            dw.dxfHex(5, value);
        dw.dxfBool(290, true);
        dw.dxfBool(290, false);
        for (const char* text : {"", "SECTION", "a b ", "\xc3\xa9t\xc3\xa9"})
            dw.dxfString(1, text);
        dw.dxfString(1, std::string("with\0nul", 8));
        dw.dxfString(1, longText);
        for (double value : reals)
            dw.dxfReal(10, value);
        dw.dxfEOF();
    }));
}

TEST(DxfBytes, EntitiesOfDxflibMatch)
{
    ScratchDir dir;
    const Drawing d = ReferenceDrawing();
    ExpectSameText(BothWriters(dir, [&](DL_WriterA& dw) {
        DL_Dxf dxf;
        dxf.writeHeader(dw);
        dw.sectionEnd();
        dw.sectionTables();
        dxf.writeVPort(dw);
        dw.tableLayers(1);
        dxf.writeLayer(dw, DL_LayerData("mainlayer", 0), DL_Attributes("", 250, 100, "CONTINUOUS", 1.0));
        dw.tableEnd();
        dw.sectionEnd();
        dw.sectionEntities();
        for (bool asLines : {false, true})
            for (const CVecCont& c : d.contours)
            {
                if (c.spline)
                    WriteDxfSpline(dw, d.transform, dxf, c);
                else
                    WriteDxfPolyline(dw, d.transform, c, dxf, asLines);
            }
        const DL_Attributes attributes("mainlayer", 256, -1, "BYLAYER", 1.0);
        dxf.writeArc(dw, DL_ArcData(1.5, -2.25, 0.0, 3.0 / 7.0, 12.5, 359.999), attributes);
        dxf.writeCircle(dw, DL_CircleData(-1e6, 1e6 / 3.0, 0.0, 0.1), attributes);
        dxf.writePoint(dw, DL_PointData(0.3, -0.7, 1e-7), attributes);
        dw.sectionEnd();
        dxf.writeObjects(dw);
        dxf.writeObjectsEnd(dw);
        dw.dxfEOF();
    }));
}

// Beyond dxflib's reach the buffered writer still writes what sprintf would.
TEST(DxfBytes, HugeRealsAreWrittenInFull)
{
    ScratchDir dir;
    const std::string path = dir.File("huge.dxf");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string expected;
    {
        CBufferedDxfWriter dw(file, DL_Codes::AC1015);
        for (double value : {1e200, DBL_MAX, -DBL_MAX, 1e300 / 3.0})
        {
            dw.dxfReal(40, value);
            char text[400];
            std::snprintf(text, sizeof(text), "%.16f", value);
            std::string digits = text;
            digits.erase(digits.find_last_not_of('0') + 1);
            if (digits.back() == '.')
                digits += '0';
            expected += " 40\n" + digits + "\n";
        }
        EXPECT_TRUE(dw.Flush());
    }
    std::fclose(file);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(DxfBytes, AFailedWriteIsReported)
{
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    {
        CBufferedDxfWriter dw(full, DL_Codes::AC1015);
        const std::string text(4 << 20, 'x');
        dw.dxfString(1, text);
        dw.dxfReal(10, 1.5);
        EXPECT_FALSE(dw.Flush());
        EXPECT_TRUE(dw.Failed());
    }
    std::fclose(full);
}

TEST(DxfBytes, WithoutAStreamNothingCountsAsWritten)
{
    CBufferedDxfWriter dw(nullptr, DL_Codes::AC1015);
    dw.dxfInt(70, 1);
    EXPECT_FALSE(dw.Flush());
}

TEST(DxfBytes, ANullTextFailsTheWriter)
{
    ScratchDir dir;
    FILE* file = std::fopen(dir.File("null.dxf").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        CBufferedDxfWriter dw(file, DL_Codes::AC1015);
        dw.dxfString(1, static_cast<const char*>(nullptr));
        EXPECT_FALSE(dw.Flush());
    }
    std::fclose(file);
}
