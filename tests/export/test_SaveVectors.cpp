/*
 * Tests SaveVectors, which takes a format code and writes the contours, arcs and points of a
 * drawing to a file. Each test builds a fresh Drawing from Sample, saves it into a ScratchDir,
 * then checks the returned status, the report text and what is left in the folder. The codes in
 * kWriters must produce a file whose extension is replaced by the writer's own. The other codes,
 * unusable paths, failed writes and non-finite coordinates must return an error status and leave
 * the folder as it was. The save can renumber ids in the caller's lists, so each case builds its
 * own Drawing.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

#include "ExportTestSupport.h"
#include "geometry/CVecPoint.h"
#include "export/SaveVectors.h"

using namespace qftest;

namespace
{
// Holds every argument SaveVectors takes, with defaults for a 100 by 50 image, so a test changes
// only the field it is about.
struct Drawing
{
    int size[2] = {100, 50};
    std::list<CVecCont> contours;
    std::vector<CVecArc> arcs;
    std::vector<CVecPoint> points;
    CGeoTransform transform = SaveTransform(100, 50);
    CUnitsType units;
    CImageResolution resolution;
    CUnitsValue stroke{4, 1, 0.2};

    // The lists go in by pointer, so whatever the save changes in them, such as ids, is seen by
    // the test afterwards; report stays null unless the test wants the message.
    int Save(const std::string& path, int code, std::string* report = nullptr)
    {
        return SaveVectors(path.c_str(), code, size, &contours, &arcs, &points, transform, units, resolution,
                           stroke, report);
    }
};

// The zigzag's y alternates 20, 10, 20, and x starts at 10 and steps by 80 / pointsPerContour;
// with the default 5 points x runs 10, 26, 42, 58, 74. The large counts used below make the file
// outgrow a size limit or the ILDA point limit.
Drawing Sample(int pointsPerContour = 5)
{
    Drawing d;
    std::vector<C2DPoint> zigzag;
    for (int i = 0; i < pointsPerContour; ++i)
        zigzag.emplace_back(10 + (80.0 * i) / pointsPerContour, (i % 2) ? 10 : 20);
    d.contours.push_back(Polyline(zigzag, RGB(255, 0, 0)));
    d.contours.push_back(Polyline({{30, 30}, {40, 30}, {40, 40}, {30, 40}, {30, 30}}, RGB(0, 0, 255), true, true));
    d.contours.push_back(Spline({{50, 30}, {60, 45}, {70, 30}}));
    d.arcs.push_back(Arc(20, 35, 8, 0, 90));
    d.arcs.push_back(Arc(80, 35, 5, 0, 0, true));
    d.points.push_back(CVecPoint(5, 5));
    return d;
}

struct CodeCase
{
    int code;
    const char* ext;
};
// The six codes that have a writer, each with the extension its file gets; the tests loop over all
// of them.
const CodeCase kWriters[] = {{0, "dxf"}, {7, "svg"}, {8, "eps"}, {9, "ai"}, {10, "ild"}, {11, "plt"}};
} // namespace

// Each code writes under its own extension, so six files remain and no .bmp is ever created.
TEST(SaveVectors, EveryWriterReplacesTheExtensionAndReports)
{
    ScratchDir dir;
    for (const CodeCase& c : kWriters)
    {
        Drawing d = Sample();
        std::string report;
        EXPECT_EQ(d.Save(dir.File("drawing.bmp"), c.code, &report), SaveOk) << c.ext;
        const std::string name = std::string("drawing.") + c.ext;
        EXPECT_TRUE(FileExists(dir.File(name))) << name;
        // rfind with position 0 returns 0 only when the report starts with that text.
        EXPECT_EQ(report.rfind("Vectors was saved to " + name + " in ", 0), 0u) << report;
        EXPECT_EQ(report.substr(report.size() - 4), " sec") << report;
    }
    EXPECT_FALSE(FileExists(dir.File("drawing.bmp")));
    EXPECT_EQ(dir.Entries().size(), 6u);
}

TEST(SaveVectors, APathWithoutExtensionGetsOne)
{
    ScratchDir dir;
    Drawing d = Sample();
    EXPECT_EQ(d.Save(dir.File("plain"), 7), SaveOk);
    EXPECT_TRUE(FileExists(dir.File("plain.svg")));
    // Only the last extension of the file name is replaced: the dot in the folder "/a.b" is
    // ignored, "c.tar.gz" loses only ".gz", and code 6, which has no writer, leaves the path as
    // given.
    EXPECT_EQ(SaveVectorsOutputPath("/a.b/c", 11), "/a.b/c.plt");
    EXPECT_EQ(SaveVectorsOutputPath("/a/c.tar.gz", 0), "/a/c.tar.dxf");
    EXPECT_EQ(SaveVectorsOutputPath("/a/c.bmp", 6), "/a/c.bmp");
}

TEST(SaveVectors, CodesWithoutAWriterSayNotSupportedAndWriteNothing)
{
    ScratchDir dir;
    // Each of these codes must fail before anything reaches the disk, so the folder stays empty.
    for (int code : {1, 2, 3, 4, 5, 6, 12, 13, -1})
    {
        Drawing d = Sample();
        std::string report;
        EXPECT_EQ(d.Save(dir.File("drawing.bmp"), code, &report), SaveFormatNotSupported) << code;
        EXPECT_NE(report.find("not supported"), std::string::npos) << report;
        EXPECT_EQ(report.find("was saved"), std::string::npos) << report;
    }
    EXPECT_TRUE(dir.Entries().empty());
}

// Traced: the first contour keeps id 3, the later two contours and the first arc, also 3, become
// 4, 5 and 6 in contour-then-arc order, and the arc with the unique id 1 is left as it is.
TEST(SaveVectors, RewritesDuplicateIdsInTheCallersLists)
{
    ScratchDir dir;
    Drawing d = Sample();
    for (CVecCont& c : d.contours)
        c.id = 3;
    d.arcs[0].id = 3;
    d.arcs[1].id = 1;
    EXPECT_EQ(d.Save(dir.File("ids"), 7), SaveOk);
    std::vector<int> ids;
    for (const CVecCont& c : d.contours)
        ids.push_back(c.id);
    ids.push_back(d.arcs[0].id);
    ids.push_back(d.arcs[1].id);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5, 6, 1}));
}

// A missing folder and a plain file used as a folder must both fail for every writer, leaving only
// the file this test made.
TEST(SaveVectors, AFolderThatCannotTakeTheFileIsReportedAsFailure)
{
    ScratchDir dir;
    WriteFile(dir.File("notafolder"), "x");
    for (const CodeCase& c : kWriters)
    {
        for (const std::string& path : {dir.File("missing/drawing.bmp"), dir.File("notafolder/drawing.bmp")})
        {
            Drawing d = Sample();
            std::string report;
            EXPECT_EQ(d.Save(path, c.code, &report), SaveFileNotWritten) << c.ext << " " << path;
            EXPECT_EQ(report.find("was saved"), std::string::npos) << report;
            EXPECT_NE(report.find("could not be saved"), std::string::npos) << report;
        }
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"notafolder"});
}

// A folder already named like the output must neither be replaced nor removed.
TEST(SaveVectors, ATargetThatIsAFolderIsLeftAlone)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.File("drawing.svg").c_str(), 0755), 0);
    Drawing d = Sample();
    EXPECT_EQ(d.Save(dir.File("drawing"), 7), SaveFileNotWritten);
    struct stat st;
    ASSERT_EQ(stat(dir.File("drawing.svg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"drawing.svg"});
}

// An empty path, a trailing slash, "." and ".." all lack a file name; a null path is refused in
// the same way.
TEST(SaveVectors, APathWithoutAFileNameIsRefused)
{
    ScratchDir dir;
    for (const std::string& path : {std::string(), dir.Path() + "/", dir.Path() + "/.", dir.Path() + "/.."})
    {
        Drawing d = Sample();
        std::string report;
        EXPECT_EQ(d.Save(path, 7, &report), SaveFileNotWritten) << path;
        EXPECT_NE(report.find("could not be saved"), std::string::npos) << report;
    }
    Drawing d = Sample();
    EXPECT_EQ(SaveVectors(nullptr, 7, d.size, &d.contours, &d.arcs, &d.points, d.transform, d.units, d.resolution,
                          d.stroke, nullptr),
              SaveFileNotWritten);
    EXPECT_TRUE(dir.Entries().empty());
}

// A write that fails half-way (the file size limit stands in for a full disk) must be
// reported, must leave the file that was there before untouched and no partial file.
TEST(SaveVectors, AWriteThatFailsHalfWayKeepsTheExistingFile)
{
    ScratchDir dir;
    for (const CodeCase& c : kWriters)
    {
        const std::string target = dir.File(std::string("big.") + c.ext);
        WriteFile(target, "previous version");
        // The limit is set in a forked child so it binds only that process; the child's exit code
        // carries the save's status back to the parent.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
            // child, so the writer's own failure handling runs.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{600, 600};
            setrlimit(RLIMIT_FSIZE, &limit);
            Drawing d = Sample(4000);
            _exit(d.Save(dir.File("big"), c.code));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.ext;
        EXPECT_EQ(WEXITSTATUS(status), SaveFileNotWritten) << c.ext;
        EXPECT_EQ(ReadFile(target), "previous version") << c.ext;
        std::remove(target.c_str());
        // After the old file is removed the folder must be empty, so the failed save left no
        // temporary or partial file.
        EXPECT_TRUE(dir.Entries().empty()) << c.ext << ": " << ::testing::PrintToString(dir.Entries());
    }
}

TEST(SaveVectors, IldaOverflowIsReported)
{
    ScratchDir dir;
    // 70000 points exceed the 65535 an ILDA frame can hold, yet the truncated file is still
    // written.
    Drawing d = Sample(70000);
    std::string report;
    EXPECT_EQ(d.Save(dir.File("laser"), 10, &report), SaveIldaOverflow);
    EXPECT_EQ(report, "ILDA file format overflow: only first 65535 points was saved");
    // Palette-free true-colour frame: header, 65535 records of 8 bytes, closing header.
    EXPECT_EQ(ReadFile(dir.File("laser.ild")).size(), 32u + 65535u * 8u + 32u);
}

// A text format has no number for "nan" or "inf": Ghostscript stops at such a word, an
// HPGL or SVG reader drops or misreads it; in an ILDA frame such a point, clamped, would
// send the lit beam to the centre. A drawing with such a coordinate is not written, the
// save says so and the file that was there stays as it was.
TEST(SaveVectors, ACoordinateThatIsNotFiniteFailsTheSave)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct BadCase
    {
        const char* what;
        CVecCont contour;
    };
    // The spline's own points are finite and only a control point is NaN, so the writers must
    // check control points too.
    CVecCont badControl = Spline({{50, 30}, {60, 45}}, {{52, 33}, {nan, 40}});
    const BadCase kBad[] = {
        {"not-a-number point", Polyline({{10, 10}, {nan, 20}, {30, 10}})},
        {"infinite point", Polyline({{10, 10}, {20, -inf}})},
        {"not-a-number control point", badControl},
        {"infinite spline point", Spline({{inf, 30}, {60, 45}})},
    };
    ScratchDir dir;
    for (const CodeCase& c : kWriters)
    {
        const std::string target = dir.File(std::string("bad.") + c.ext);
        WriteFile(target, "previous version");
        for (const BadCase& bad : kBad)
        {
            Drawing d = Sample();
            d.contours.push_back(bad.contour);
            std::string report;
            // Every writer must refuse every bad case, whether the value is NaN or infinite and
            // whether it sits in a point or a control point.
            EXPECT_EQ(d.Save(dir.File("bad"), c.code, &report), SaveFileNotWritten) << c.ext << ": " << bad.what;
            EXPECT_NE(report.find("could not be saved"), std::string::npos) << report;
            EXPECT_EQ(ReadFile(target), "previous version") << c.ext << ": " << bad.what;
        }
    }
}
