// Georeference files beside an image: world files, control-point files and GeoTIFF keys.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "GeorefTestSupport.h"
#include "geometry/CGeoTransform.h"
#include "export/GeorefFileNames.h"

using namespace georeftest;

namespace {

// Absolute tolerance used by ExpectNear and by the inverse-mapping checks, for both world and
// pixel coordinates.
constexpr double kTol = 1e-6;

// A transform of an image of the given size, as the vectorise driver would set it up.
CGeoTransform TransformFor(int width, int height)
{
    // Only the width and height vary between tests. The remaining SetImage arguments are the same
    // fixed values everywhere.
    CGeoTransform t;
    t.SetImage(width, height, 72, 72, 1);
    return t;
}

void ExpectNear(const C2DPoint& got, double x, double y, const std::string& what)
{
    EXPECT_NEAR(got.x, x, kTol) << what;
    EXPECT_NEAR(got.y, y, kTol) << what;
}

// GDAL's corner mapping (pixel corner col, row) against our forward affine, whose (u, v)
// are pixel-centre indices: the corner (col, row) is (col - 0.5, row - 0.5).
void ExpectSameAsGdal(const CGeoTransform& t, const std::array<double, 6>& gt, int w, int h)
{
    // Pixel-corner positions, including the far edges at w and h, so the whole image extent is
    // compared and not just the pixel centres.
    const int corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& c : corners) {
        // GDAL geotransform order: gt[0] and gt[3] are the origin, gt[1] and gt[2] the X step per
        // column and per row, gt[4] and gt[5] the Y step per column and per row.
        const double X = gt[0] + gt[1] * c[0] + gt[2] * c[1];
        const double Y = gt[3] + gt[4] * c[0] + gt[5] * c[1];
        // The corner is shifted by half a pixel into the centre-index space Apply expects. For
        // example, corner (0, 0) becomes (-0.5, -0.5).
        ExpectNear(t.Apply(C2DPoint(c[0] - 0.5, c[1] - 0.5)), X, Y,
                   "corner " + std::to_string(c[0]) + "," + std::to_string(c[1]));
    }
}

// Switches the process-wide C locale for the span of one test and restores the previous one when
// it goes out of scope, including when the test skips.
class LocaleGuard
{
public:
    explicit LocaleGuard(const char* name)
    {
        // The name is copied into a std::string because the pointer setlocale returns may be
        // overwritten by the next setlocale call.
        m_saved = std::setlocale(LC_ALL, nullptr);
        // False when the requested locale is not installed. The destructor restores the saved
        // locale either way.
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool Ok() const { return m_ok; }

private:
    std::string m_saved;
    bool m_ok = false;
};

}  // namespace

// ---------------------------------------------------------------- file names

TEST(GeorefFileNames, CompanionNames)
{
    // Expected companion names for each image path. An empty string means the function must give
    // no name. The world-file extension is built from the first and last letters of the image
    // extension plus 'w': "tif" gives "tfw", "jpeg" gives "jgw", and "j" gives "jjw".
    struct Case
    {
        const char* image;
        const char* world;
        const char* control;
    };
    // A dot in a folder name ("a.b", "dir.v2"), a leading dot (".hidden") or a trailing dot does
    // not count as an extension. Such paths get no world-file name but still get ".grp" appended.
    // A path ending in '/' or an empty path gets neither name.
    const Case cases[] = {
        {"map.tif", "map.tfw", "map.grp"},
        {"/data/photo.jpeg", "/data/photo.jgw", "/data/photo.grp"},
        {"/a.b/scan.png", "/a.b/scan.pgw", "/a.b/scan.grp"},
        {"dir/x.j", "dir/x.jjw", "dir/x.grp"},
        {"dir.v2/noext", "", "dir.v2/noext.grp"},
        {"/data/.hidden", "", "/data/.hidden.grp"},
        {"trailing.", "", "trailing.grp"},
        {"/data/", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorldFileName(c.image), c.world) << c.image;
        EXPECT_EQ(ControlPointFileName(c.image), c.control) << c.image;
    }
    // The GeoTIFF check is case-sensitive. It matches only ".tif" or ".tiff" at the very end of
    // the last path component.
    EXPECT_TRUE(HasGeoTiffExtension("/d/m.tif"));
    EXPECT_TRUE(HasGeoTiffExtension("m.tiff"));
    EXPECT_FALSE(HasGeoTiffExtension("m.TIF"));
    EXPECT_FALSE(HasGeoTiffExtension("m.Tiff"));
    EXPECT_FALSE(HasGeoTiffExtension("m.tif.png"));
    EXPECT_FALSE(HasGeoTiffExtension("dir.tif/m"));
}

// ---------------------------------------------------------------- world files

TEST(WorldFile, ReadBackMapsPixelsToWorld)
{
    ScratchDir dir;
    const std::string path = dir.File("map.tfw");
    // The six lines in world-file order: X step per column, Y step per column, X step per row, Y
    // step per row, then the world position of the first pixel's centre.
    WriteBytes(path, "2.0\n0.0\n0.0\n-3.0\n100.0\n500.0\n");
    const int w = 10, h = 6;
    CGeoTransform t = TransformFor(w, h);
    const CAffine6 forwardBefore = t.forward;
    double a, e, b, d, c, f;
    ASSERT_EQ(t.ReadWorldFile(path.c_str(), a, e, b, d, c, f), 0) << t.lastError;
    EXPECT_EQ(a, 2.0);
    EXPECT_EQ(e, -3.0);
    EXPECT_EQ(c, 100.0);
    EXPECT_EQ(f, 500.0);
    // CAffine6 keeps the GDAL geotransform order: X origin, X per column, X per row, Y origin, Y
    // per column, Y per row.
    const CAffine6 expected{100.0, 2.0, 0.0, 500.0, 0.0, -3.0};
    EXPECT_EQ(t.storedSetB, expected);
    // The reader stores only; the transform follows once the caller picks it.
    EXPECT_EQ(t.forward, forwardBefore);
    // Only once the mode names the stored set and Update runs does forward take the world-file
    // values.
    t.mode = CGeoTransform::FromStoredSetB;
    t.Update();
    // Document points are image coordinates: the top-left pixel's centre is (0.5, 0.5),
    // the bottom-right one's (w - 0.5, h - 0.5).
    ExpectNear(t.ImageToWorld(C2DPoint(0.5, 0.5)), 100.0, 500.0, "top left");
    // With w = 10, the top-right pixel is column 9, so X = 100 + 2 * 9 = 118. With h = 6, the
    // bottom row is 5, so Y = 500 - 3 * 5 = 485.
    ExpectNear(t.ImageToWorld(C2DPoint(w - 0.5, 0.5)), 100.0 + 2 * (w - 1), 500.0, "top right");
    ExpectNear(t.ImageToWorld(C2DPoint(0.5, h - 0.5)), 100.0, 500.0 - 3 * (h - 1), "bottom left");
    ExpectNear(t.ImageToWorld(C2DPoint(w - 0.5, h - 0.5)), 100.0 + 2 * (w - 1), 500.0 - 3 * (h - 1),
               "bottom right");
    // And back.
    const C2DPoint back = t.WorldToImageExact(C2DPoint(100.0 + 2 * 4, 500.0 - 3 * 2));
    EXPECT_NEAR(back.x, 4.0, kTol);
    EXPECT_NEAR(back.y, 2.0, kTol);
}

TEST(WorldFile, AcceptedLayouts)
{
    ScratchDir dir;
    const std::string path = dir.File("a.tfw");
    // Accepted variations: CRLF endings; padding, blank lines and exponents; all six numbers on
    // one line; trailing text after the sixth number; and explicit signs with a capital E.
    const char* layouts[] = {
        "2\r\n0\r\n0\r\n-3\r\n100\r\n500\r\n",
        "  2.0  \n\n0\n0\n-3e0\n1.0e2\n500\n",
        "2 0 0 -3 100 500",
        "2\n0\n0\n-3\n100\n500\nsome trailing remark\n",
        "+2\n-0\n0\n-3\n100.000\n5E2",
    };
    for (const char* text : layouts) {
        WriteBytes(path, text);
        CGeoTransform t;
        ASSERT_EQ(t.ReadWorldFile(path.c_str()), 0) << text << ": " << t.lastError;
        const CAffine6 expected{100.0, 2.0, 0.0, 500.0, 0.0, -3.0};
        EXPECT_EQ(t.storedSetB, expected) << text;
        EXPECT_TRUE(t.lastError.empty());
    }
}

TEST(WorldFile, MalformedFilesFailAndStoreNothing)
{
    ScratchDir dir;
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Each file must be refused as a whole. "degenerate" and "singular rotation" parse cleanly,
    // but a * e - b * d is 0 for both (0 * 0 - 0 * 0 and 1 * 1 - 1 * 1), so the affine has no
    // inverse. "huge" holds six valid numbers followed by 70000 spaces.
    const std::vector<Case> cases = {
        {"five numbers", "2\n0\n0\n-3\n100\n"},
        {"empty", ""},
        {"words", "pixel size two\n0\n0\n-3\n100\n500\n"},
        {"a word in line four", "2\n0\n0\nminus\n100\n500\n"},
        {"not a number", "2\n0\n0\nnan\n100\n500\n"},
        {"infinity", "2\n0\n0\n-3\ninf\n500\n"},
        {"overflow", "2\n0\n0\n-3\n1e999\n500\n"},
        {"decimal comma", "2,5\n0\n0\n-3\n100\n500\n"},
        {"binary", std::string("2\n0\n\0\0\x01\x02", 8)},
        // Cut short by a crash that left the tail zero-filled: "375" of "3751320.25".
        {"zero-filled tail", std::string("0.5\n0\n0\n-0.5\n440720.25\n375\0\0\0\0", 30)},
        // Cut inside the exponent of the last number: read as 3.75 instead of 3751320.25.
        {"cut after e", "8.3e-04\n0\n0\n-8.3e-04\n4.4072025e+05\n3.75132025e"},
        {"cut after e+", "8.3e-04\n0\n0\n-8.3e-04\n4.4072025e+05\n3.75132025e+"},
        {"degenerate", "0\n0\n0\n0\n100\n500\n"},
        {"singular rotation", "1\n1\n1\n1\n100\n500\n"},
        {"huge", "2\n0\n0\n-3\n100\n500\n" + std::string(70000, ' ')},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("bad.tfw");
        WriteBytes(path, c.text);
        CGeoTransform t;
        const CAffine6 before = t.storedSetB;
        const CAffine6 forwardBefore = t.forward;
        // Every out parameter starts at 7, so any write on a failed read would show up.
        double a = 7, e = 7, b = 7, d = 7, cc = 7, f = 7;
        EXPECT_EQ(t.ReadWorldFile(path.c_str(), a, e, b, d, cc, f), 1) << c.name;
        EXPECT_EQ(t.storedSetB, before) << c.name;
        EXPECT_EQ(t.forward, forwardBefore) << c.name;
        EXPECT_EQ(a, 7) << c.name;
        EXPECT_FALSE(t.lastError.empty()) << c.name;
        // The message must name the kind of file, so the caller can tell which of the three
        // readers failed.
        EXPECT_NE(t.lastError.find("world file"), std::string::npos) << t.lastError;
    }
}

TEST(WorldFile, FilesThatAreNotFiles)
{
    ScratchDir dir;
    const std::string fifo = dir.File("pipe.tfw");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.tfw");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A missing file, a FIFO with no writer, a directory, an empty path and /dev/zero, which never
    // ends. All three readers must return 1 for each.
    const std::string paths[] = {dir.File("missing.tfw"), fifo, folder, "", "/dev/zero"};
    for (const std::string& p : paths) {
        CGeoTransform t;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(t.ReadWorldFile(p.c_str()), 1) << p;
        EXPECT_EQ(t.ReadControlPoints(p.c_str()), 1) << p;
        EXPECT_EQ(t.ReadGeoTiff(p.c_str()), 1) << p;
        // The time bound catches a reader that blocks on opening the FIFO or keeps reading
        // /dev/zero.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << p;
        EXPECT_FALSE(t.lastError.empty()) << p;
    }
    CGeoTransform t;
    EXPECT_EQ(t.ReadWorldFile(nullptr), 1);
    EXPECT_EQ(t.ReadControlPoints(nullptr), 1);
    EXPECT_EQ(t.ReadGeoTiff(nullptr), 1);
}

TEST(WorldFile, NumbersFollowTheCLocale)
{
    LocaleGuard german("de_DE.UTF-8");
    if (!german.Ok())
        GTEST_SKIP() << "no decimal-comma locale installed";
    ScratchDir dir;
    const std::string path = dir.File("a.tfw");
    // Under a decimal-comma locale, "2.5" must still read as 2.5 and not stop at the '.'.
    WriteBytes(path, "2.5\n0\n0\n-0.25\n100.125\n500.5\n");
    CGeoTransform t;
    ASSERT_EQ(t.ReadWorldFile(path.c_str()), 0) << t.lastError;
    const CAffine6 expected{100.125, 2.5, 0.0, 500.5, 0.0, -0.25};
    EXPECT_EQ(t.storedSetB, expected);

    const std::string grp = dir.File("a.grp");
    WriteBytes(grp, "0 0 10.5 20.25\n10 0 30.5 20.25\n0 10 10.5 0.25\n");
    ASSERT_EQ(t.ReadControlPoints(grp.c_str()), 0) << t.lastError;
    ASSERT_EQ(t.controlPoints.size(), 3u);
    EXPECT_EQ(t.controlPoints[0].X, 10.5);
    EXPECT_EQ(t.controlPoints[2].Y, 0.25);
    const std::string out = dir.File("out.grp");
    ASSERT_EQ(t.WriteControlPoints(out.c_str()), 0);
    // The written file keeps '.' as the decimal mark. Pixel coordinates are written as integers
    // and world coordinates with six decimals.
    EXPECT_EQ(ReadBytes(out), "0 0 10.500000 20.250000\n10 0 30.500000 20.250000\n"
                              "0 10 10.500000 0.250000\n");
}

TEST(WorldFile, RotatedFileAgreesWithGdal)
{
    ScratchDir dir;
    const int w = 7, h = 5;
    const std::string image = dir.File("rot.tif");
    ASSERT_TRUE(WritePlainTiff(image, w, h));
    // Lines: x step per column, y step per column, x step per row, y step per row, centre
    // of the first pixel. Rotated and sheared so that every line matters.
    WriteBytes(dir.File("rot.tfw"), "2.0\n0.5\n0.25\n-3.0\n1000.0\n2000.0\n");
    CGeoTransform t = TransformFor(w, h);
    std::string name;
    // Kind 8 loads the image's world-file companion. Result 4 means that file was applied, and
    // name receives its full path.
    ASSERT_EQ(t.LoadGeoreference(image.c_str(), 8, name), 4) << t.lastError;
    EXPECT_EQ(name, dir.File("rot.tfw"));
    // Pixel (col, row) centre: X = 1000 + 2 col + 0.25 row, Y = 2000 + 0.5 col - 3 row.
    ExpectNear(t.Apply(C2DPoint(3, 4)), 1000 + 6 + 1, 2000 + 1.5 - 12, "centre 3,4");
    ExpectNear(t.ImageToWorld(C2DPoint(3.5, 4.5)), 1000 + 6 + 1, 2000 + 1.5 - 12,
               "document point");
    std::array<double, 6> gt;
    // The GDAL cross-check needs gdalinfo. Without it the test skips, after the own-arithmetic
    // checks above have already run.
    if (!GdalGeoTransform(image, gt))
        GTEST_SKIP() << "gdalinfo not available";
    ExpectSameAsGdal(t, gt, w, h);
}

// ---------------------------------------------------------------- control points

TEST(ControlPoints, FitWithResiduals)
{
    ScratchDir dir;
    const std::string path = dir.File("scan.grp");
    // World = (5 + 2x, 7 - 3y) on the stored pixel (x, y); the fourth point is 0.4 off.
    WriteBytes(path, "0 0 5 7\n"
                     "100 0 205 7\n"
                     "0 50 5 -143\n"
                     "100 50 205.4 -143\n");
    // The points' pixels (0 to 100, 0 to 50) lie inside a 101 by 51 image.
    CGeoTransform t = TransformFor(101, 51);
    ASSERT_EQ(t.ReadControlPoints(path.c_str()), 0) << t.lastError;
    EXPECT_EQ(t.mode, CGeoTransform::FromControlPoints);
    ASSERT_EQ(t.controlPoints.size(), 4u);
    ASSERT_EQ(t.residuals.size(), 4u);
    // For this 2 by 2 grid, the X slope is the difference of the column means: ((205 + 205.4) / 2
    // - 5) / 100 = 2.002. The Y values carry no error, so E stays -3 exactly.
    EXPECT_NEAR(t.forward[CGeoTransform::A], 2.002, 1e-9);
    EXPECT_NEAR(t.forward[CGeoTransform::E], -3.0, 1e-9);
    // Least squares spreads the 0.4 evenly: every residual is 0.1.
    for (double r : t.residuals)
        EXPECT_NEAR(r, 0.1, 1e-9);
    EXPECT_NEAR(t.rms, 0.1, 1e-9);
    EXPECT_NEAR(t.maxResidual, 0.1, 1e-9);

    // Exactly three consistent points give the affine itself.
    WriteBytes(path, "0 0 5 7\n100 0 205 7\n0 50 5 -143\n");
    // Three points fix all six coefficients, so the fit has no freedom left and the rms is exactly
    // zero.
    ASSERT_EQ(t.ReadControlPoints(path.c_str()), 0);
    const CAffine6 exact{5, 2, 0, 7, 0, -3};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(t.forward[static_cast<size_t>(i)], exact[static_cast<size_t>(i)], 1e-9) << i;
    EXPECT_EQ(t.rms, 0.0);
}

TEST(ControlPoints, WorstPointStandsOut)
{
    ScratchDir dir;
    const std::string path = dir.File("scan.grp");
    std::string text;
    for (int i = 0; i < 6; ++i) {
        // Six points on a 3 by 2 grid (x 0, 40, 80 and y 0, 30). Point 4, at (40, 30), is moved 3
        // in X, so it must have the largest residual and be reported by index.
        const int x = (i % 3) * 40, y = (i / 3) * 30;
        const double X = 10 + 0.5 * x + (i == 4 ? 3.0 : 0.0), Y = 20 - 0.5 * y;
        text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(X) + " " +
                std::to_string(Y) + "\n";
    }
    WriteBytes(path, text);
    CGeoTransform t;
    ASSERT_EQ(t.ReadControlPoints(path.c_str()), 0);
    EXPECT_EQ(t.GetWorstControlPoint(), 4);
    EXPECT_GT(t.rms, 0.0);
}

TEST(ControlPoints, WriteAndReadBack)
{
    ScratchDir dir;
    CGeoTransform t = TransformFor(200, 100);
    t.AddControlPoint(CGeoControlPoint(0, 0, 1000.25, 2000.5));
    t.AddControlPoint(CGeoControlPoint(199, 0, 1199.25, 2000.5));
    t.AddControlPoint(CGeoControlPoint(0, 99, 1000.25, 1901.5));
    // A point outside the 200 by 100 image is still written as given. A world value of 1e7 comes
    // out in fixed notation with six decimals.
    t.AddControlPoint(CGeoControlPoint(-5, 120, -3.125, 1e7));
    const std::string path = dir.File("out.grp");
    ASSERT_EQ(t.WriteControlPoints(path.c_str()), 0) << t.lastError;
    EXPECT_EQ(ReadBytes(path), "0 0 1000.250000 2000.500000\n"
                               "199 0 1199.250000 2000.500000\n"
                               "0 99 1000.250000 1901.500000\n"
                               "-5 120 -3.125000 10000000.000000\n");
    CGeoTransform back;
    ASSERT_EQ(back.ReadControlPoints(path.c_str()), 0);
    ASSERT_EQ(back.controlPoints.size(), t.controlPoints.size());
    for (size_t i = 0; i < t.controlPoints.size(); ++i) {
        EXPECT_EQ(back.controlPoints[i].x, t.controlPoints[i].x);
        EXPECT_EQ(back.controlPoints[i].y, t.controlPoints[i].y);
        EXPECT_EQ(back.controlPoints[i].X, t.controlPoints[i].X);
        EXPECT_EQ(back.controlPoints[i].Y, t.controlPoints[i].Y);
    }
    // The skipping form writes nothing.
    const std::string skipped = dir.File("skipped.grp");
    EXPECT_EQ(t.WriteControlPoints(skipped.c_str(), true), 0);
    struct stat st;
    EXPECT_NE(stat(skipped.c_str(), &st), 0);
    EXPECT_EQ(t.WriteControlPoints(skipped.c_str(), false), 0);
    EXPECT_EQ(stat(skipped.c_str(), &st), 0);
    // A file that cannot be created is reported.
    EXPECT_EQ(t.WriteControlPoints(dir.File("no/such/folder.grp").c_str()), 1);
    EXPECT_FALSE(t.lastError.empty());
    // /dev/full opens normally but fails every write for lack of space. The error must therefore
    // come from writing or closing, and the message says so.
    if (FILE* full = std::fopen("/dev/full", "w")) {
        std::fclose(full);
        EXPECT_EQ(t.WriteControlPoints("/dev/full"), 1);
        EXPECT_NE(t.lastError.find("cannot write"), std::string::npos);
    }
}

// A save that fails part-way must keep the control-point file that was there: the
// points are written beside it and replace it only when complete.
TEST(ControlPoints, FailedWriteKeepsThePreviousFile)
{
    ScratchDir dir;
    const std::string path = dir.File("sheet.grp");
    CGeoTransform small = TransformFor(1000, 800);
    for (int i = 0; i < 5; ++i)
        small.controlPoints.push_back(CGeoControlPoint(i, 2 * i, 1000.5 + i, 2000.25 + i));
    ASSERT_EQ(small.WriteControlPoints(path.c_str()), 0) << small.lastError;
    const std::string before = ReadBytes(path);

    CGeoTransform large = TransformFor(1000, 800);
    for (int i = 0; i < 2000; ++i)
        large.controlPoints.push_back(CGeoControlPoint(i, 2 * i, 1000.5 + i, 2000.25 + i));
    // A file size limit stops the write after 4 KiB; the limit is set in a child so that
    // it binds no other output of the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing
        // the child. The child can then report WriteControlPoints' result through its exit status.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit ends the forked copy without running its exit handlers. Status 0 means the write
        // returned 1 and set a message.
        _exit(large.WriteControlPoints(path.c_str()) == 1 && !large.lastError.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported";
    // The five-point file written earlier must still be there byte for byte.
    EXPECT_EQ(ReadBytes(path), before);

    // A folder where the file should go is reported and left alone.
    const std::string folder = dir.File("folder.grp");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(large.WriteControlPoints(folder.c_str()), 1);
    EXPECT_FALSE(large.lastError.empty());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No temporary file is left behind.
    EXPECT_EQ(RunOutput("ls -A '" + dir.Path() + "'"), "folder.grp\nsheet.grp\n");
}

TEST(ControlPoints, LinesThatAreNotPointsAreSkipped)
{
    ScratchDir dir;
    const std::string path = dir.File("mixed.grp");
    const std::string longLine = "1 1 1 1 " + std::string(300, 'x');
    // Only four lines qualify: "0 0 5 7", "100 0 205 7" with its CR, "0x10 010 9 9" with words
    // after it, and "0 50 5 -143" without a final newline. Text, three values, nan, inf, a pixel
    // value beyond int, 1e999, and the 300-character line that starts with four numbers are all
    // skipped.
    WriteBytes(path, "# points of sheet 12\n"
                     "0 0 5 7\n"
                     "some text between\n"
                     "1 2 3\n"
                     "1 2 nan 4\n"
                     "1 2 3 inf\n"
                     "99999999999 0 1 2\n"
                     "1 2 1e999 4\n" +
                         longLine +
                         "\n"
                         "\n"
                         "100 0 205 7\r\n"
                         "0x10 010 9 9 trailing words\n"
                         "0 50 5 -143");
    CGeoTransform t;
    ASSERT_EQ(t.ReadControlPoints(path.c_str()), 0) << t.lastError;
    ASSERT_EQ(t.controlPoints.size(), 4u);
    EXPECT_EQ(t.controlPoints[0].x, 0);
    EXPECT_EQ(t.controlPoints[1].x, 100);
    EXPECT_EQ(t.controlPoints[1].X, 205.0);
    // "%i" reads hexadecimal and octal.
    EXPECT_EQ(t.controlPoints[2].x, 16);
    EXPECT_EQ(t.controlPoints[2].y, 8);
    EXPECT_EQ(t.controlPoints[3].Y, -143.0);
}

// Editors save UTF-8 text with a byte-order mark; the first point after it counts.
TEST(ControlPoints, ByteOrderMarkHidesNoPoint)
{
    ScratchDir dir;
    const std::string path = dir.File("marked.grp");
    // Both line endings are tried, so the mark must be dropped before the first number whichever
    // ending follows it.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        WriteBytes(path, std::string("\xEF\xBB\xBF") + "10 20 1000.5 2000.25" + lineEnd + "900 30 1890.5 2010.25" +
                             lineEnd + "50 700 1040.75 2680.125" + lineEnd);
        CGeoTransform t;
        ASSERT_EQ(t.ReadControlPoints(path.c_str()), 0) << t.lastError;
        ASSERT_EQ(t.controlPoints.size(), 3u);
        EXPECT_EQ(t.controlPoints[0].x, 10);
        EXPECT_EQ(t.controlPoints[0].Y, 2000.25);
    }
}

TEST(ControlPoints, MalformedFilesFail)
{
    ScratchDir dir;
    struct Case
    {
        const char* name;
        std::string text;
    };
    // Unlike a text line, which is skipped, a last line cut off mid-number fails the whole file,
    // because a prefix such as "88" or "18" would still parse. "huge" puts 5 MiB of newlines (5u
    // << 20) before one valid point.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"only text", "this is a scanned map\nwith no points\n"},
        {"three values per line", "1 2 3\n4 5 6\n"},
        {"not a number", "1 2 nan nan\n"},
        {"pixel out of range", "4000000000 1 2 3\n"},
        {"binary", std::string("\0\0\0\x7f\x45\x4c\x46", 7)},
        // Cut short by a crash that left the tail zero-filled: "27" of "2740.5".
        {"zero-filled tail", std::string("10 20 1000.5 2000.25\n900 30 1890.5 2010.25\n"
                                         "50 700 1040.75 2680.125\n880 760 1870.25 27\0\0\0\0", 89)},
        // An interrupted save or copy ends the file inside its last point line.
        {"cut after x", "10 20 1000.5 2000.25\n900 30 1890.5 2010.25\n50 700 1040.75 2680.125\n88"},
        {"cut after X", "10 20 1000.5 2000.25\n900 30 1890.5 2010.25\n50 700 1040.75 2680.125\n880 760 18"},
        {"cut before Y", "10 20 1000.5 2000.25\n900 30 1890.5 2010.25\n50 700 1040.75 2680.125\n880 760 1870.25 -"},
        {"cut in Y's exponent", "10 20 1.0005e3 2.00025e3\n900 30 1.8905e3 2.01025e3\n50 700 1.04075e3 2.680125e3\n"
                                "880 760 1.87025e3 2.6e+"},
        {"huge", std::string(5u << 20, '\n') + "0 0 1 1\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("bad.grp");
        WriteBytes(path, c.text);
        CGeoTransform t = TransformFor(10, 10);
        // The point added beforehand shows that a failed read empties the list rather than keeping
        // the old points.
        t.AddControlPoint(CGeoControlPoint(0, 0, 1, 1));
        const CAffine6 forwardBefore = t.forward;
        EXPECT_EQ(t.ReadControlPoints(path.c_str()), 1) << c.name;
        // The points are gone; the affine is the one before.
        EXPECT_TRUE(t.controlPoints.empty()) << c.name;
        EXPECT_EQ(t.forward, forwardBefore) << c.name;
        // The message must name the control-point file as the source of the failure.
        EXPECT_NE(t.lastError.find("control-point file"), std::string::npos) << t.lastError;
    }
}

TEST(ControlPoints, ManyPointsReadInOneFit)
{
    ScratchDir dir;
    const std::string path = dir.File("many.grp");
    std::string text;
    // 100000 points on a 1000 by 100 grid with X = 3 + x and Y = 9 - y. The fit must give C = 3
    // and E = -1 with zero rms, all within 10 seconds.
    for (int i = 0; i < 100000; ++i) {
        const int x = i % 1000, y = i / 1000;
        text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(3 + x) + " " +
                std::to_string(9 - y) + "\n";
    }
    WriteBytes(path, text);
    CGeoTransform t;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(t.ReadControlPoints(path.c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(t.controlPoints.size(), 100000u);
    EXPECT_NEAR(t.forward[CGeoTransform::C], 3.0, 1e-6);
    EXPECT_NEAR(t.forward[CGeoTransform::E], -1.0, 1e-9);
    EXPECT_NEAR(t.rms, 0.0, 1e-6);
}

// ---------------------------------------------------------------- GeoTIFF

TEST(GeoTiff, TiePointAndScaleMapCorners)
{
    ScratchDir dir;
    GeoTiffLayout layout;
    layout.width = 8;
    layout.height = 5;
    layout.ulx = 440720.0;
    layout.uly = 3751320.0;
    layout.sizeX = 60.0;
    layout.sizeY = 30.0;
    const std::string path = dir.File("utm.tif");
    // The tie point puts the outer upper-left corner at (440720, 3751320), with pixels 60 wide and
    // 30 high.
    ASSERT_TRUE(WriteGeoTiff(path, layout));

    CGeoTransform t = TransformFor(layout.width, layout.height);
    t.mode = CGeoTransform::FromImageSize;
    // The read fills both storedSetA and forward but leaves the mode as it was set.
    ASSERT_EQ(t.ReadGeoTiff(path.c_str()), 0) << t.lastError;
    EXPECT_EQ(t.mode, CGeoTransform::FromImageSize);  // the mode is left alone
    EXPECT_EQ(t.storedSetA, t.forward);
    // lrx = 440720 + 8 * 60 = 441200 and lry = 3751320 - 5 * 30 = 3751170.
    const double lrx = layout.ulx + layout.width * layout.sizeX;
    const double lry = layout.uly - layout.height * layout.sizeY;
    // (u, v) are pixel-centre indices: the outer corners lie half a pixel beyond.
    ExpectNear(t.Apply(C2DPoint(-0.5, -0.5)), layout.ulx, layout.uly, "upper left");
    ExpectNear(t.Apply(C2DPoint(layout.width - 0.5, -0.5)), lrx, layout.uly, "upper right");
    ExpectNear(t.Apply(C2DPoint(-0.5, layout.height - 0.5)), layout.ulx, lry, "lower left");
    ExpectNear(t.Apply(C2DPoint(layout.width - 0.5, layout.height - 0.5)), lrx, lry, "lower right");
    // The same through document points: the image's own corners.
    ExpectNear(t.ImageToWorld(C2DPoint(0, 0)), layout.ulx, layout.uly, "doc UL");
    ExpectNear(t.ImageToWorld(C2DPoint(layout.width, layout.height)), lrx, lry, "doc LR");
    const C2DPoint back = t.WorldToImageExact(C2DPoint(layout.ulx, layout.uly));
    EXPECT_NEAR(back.x, -0.5, kTol);
    EXPECT_NEAR(back.y, -0.5, kTol);

    std::array<double, 6> gt;
    // Here the GDAL cross-check is optional and does not skip the test, since every check above
    // has already run.
    if (GdalGeoTransform(path, gt))
        ExpectSameAsGdal(t, gt, layout.width, layout.height);
}

TEST(GeoTiff, RotatedTransformationAgreesWithGdal)
{
    ScratchDir dir;
    GeoTiffLayout layout;
    layout.width = 6;
    layout.height = 4;
    layout.useMatrix = true;
    // X = 0.8 col + 0.3 row + 500000, Y = -0.2 col - 0.9 row + 4000000 at pixel corners.
    layout.matrix = {0.8, 0.3, 0, 500000, -0.2, -0.9, 0, 4000000, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::string path = dir.File("rotated.tif");
    ASSERT_TRUE(WriteGeoTiff(path, layout));
    CGeoTransform t = TransformFor(layout.width, layout.height);
    ASSERT_EQ(t.ReadGeoTiff(path.c_str()), 0) << t.lastError;
    const std::array<double, 6> expected = {500000, 0.8, 0.3, 4000000, -0.2, -0.9};
    // Checked against the expected coefficients even when gdalinfo is missing, then against
    // gdalinfo's own reading.
    ExpectSameAsGdal(t, expected, layout.width, layout.height);
    std::array<double, 6> gt;
    if (!GdalGeoTransform(path, gt))
        GTEST_SKIP() << "gdalinfo not available";
    ExpectSameAsGdal(t, gt, layout.width, layout.height);
}

TEST(GeoTiff, WrittenByGdalTranslate)
{
    if (!HaveProgram("gdal_translate"))
        GTEST_SKIP() << "gdal_translate not available";
    ScratchDir dir;
    const std::string plain = dir.File("plain.tif");
    ASSERT_TRUE(WritePlainTiff(plain, 10, 4));
    const std::string geo = dir.File("geo.tif");
    // -a_ullr sets the outer corners (1000, 2000) and (1100, 1960) over 10 by 4 pixels, so each
    // pixel is 10 wide and -10 high.
    const std::string cmd = "gdal_translate -q -a_ullr 1000 2000 1100 1960 -a_srs EPSG:32633 '" +
                            plain + "' '" + geo + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    CGeoTransform t = TransformFor(10, 4);
    ASSERT_EQ(t.ReadGeoTiff(geo.c_str()), 0) << t.lastError;
    ExpectNear(t.Apply(C2DPoint(-0.5, -0.5)), 1000, 2000, "upper left");
    // Centre index (9.5, 3.5) is the outer lower-right corner (10, 4) shifted by half a pixel.
    ExpectNear(t.Apply(C2DPoint(9.5, 3.5)), 1100, 1960, "lower right");
}

TEST(GeoTiff, TagsWithoutKeyDirectoryStillPlaceTheImage)
{
    // The affine needs only the tie point and pixel scale; the key directory names the
    // coordinate system, which the transform does not use.
    ScratchDir dir;
    GeoTiffLayout layout;
    layout.ulx = -20;
    layout.uly = 40;
    layout.sizeX = 0.5;
    layout.sizeY = 0.25;
    layout.writeKeys = false;
    const std::string path = dir.File("nokeys.tif");
    ASSERT_TRUE(WriteGeoTiff(path, layout));
    CGeoTransform t = TransformFor(layout.width, layout.height);
    ASSERT_EQ(t.ReadGeoTiff(path.c_str()), 0) << t.lastError;
    ExpectNear(t.Apply(C2DPoint(-0.5, -0.5)), -20, 40, "upper left");
    ExpectNear(t.Apply(C2DPoint(layout.width - 0.5, layout.height - 0.5)), -20 + 0.5 * layout.width,
               40 - 0.25 * layout.height, "lower right");
}

TEST(GeoTiff, MalformedFilesFailQuietly)
{
    ScratchDir dir;
    GeoTiffLayout layout;
    layout.ulx = 10;
    layout.uly = 20;
    const std::string good = dir.File("good.tif");
    ASSERT_TRUE(WriteGeoTiff(good, layout));
    const std::string bytes = ReadBytes(good);
    const std::string plain = dir.File("plain.tif");
    ASSERT_TRUE(WritePlainTiff(plain, 4, 4));
    GeoTiffLayout zeroScale = layout;
    zeroScale.sizeX = 0;
    const std::string zero = dir.File("zero.tif");
    ASSERT_TRUE(WriteGeoTiff(zero, zeroScale));
    GeoTiffLayout nanScale = layout;
    nanScale.sizeY = std::nan("");
    const std::string nanFile = dir.File("nan.tif");
    ASSERT_TRUE(WriteGeoTiff(nanFile, nanScale));

    struct Case
    {
        std::string name;
        std::string bytes;  // written to case.tif unless empty and path is set
        std::string path;
    };
    std::vector<Case> cases = {
        {"no GeoTIFF tags", "", plain},
        {"zero pixel scale", "", zero},
        {"NaN pixel scale", "", nanFile},
        {"text", "not a tiff\n", ""},
        {"empty", std::string(), ""},
        {"header only", bytes.substr(0, 8), ""},
        {"cut in half", bytes.substr(0, bytes.size() / 2), ""},
    };
    for (Case& c : cases) {
        if (c.path.empty()) {
            c.path = dir.File("case.tif");
            WriteBytes(c.path, c.bytes);
        }
        CGeoTransform t = TransformFor(4, 4);
        const CAffine6 before = t.forward;
        const CAffine6 setBefore = t.storedSetA;
        int result = 0;
        // Besides failing, the reader must print nothing to stderr for any of these files.
        const std::string printed =
            CaptureStderr([&] { result = t.ReadGeoTiff(c.path.c_str()); });
        EXPECT_EQ(result, 1) << c.name;
        EXPECT_EQ(t.forward, before) << c.name;
        EXPECT_EQ(t.storedSetA, setBefore) << c.name;
        EXPECT_NE(t.lastError.find("GeoTIFF"), std::string::npos) << c.name << t.lastError;
        EXPECT_EQ(printed, "") << c.name;
    }
    // Every single-byte corruption of the directory and key area neither crashes nor hangs.
    std::string mutated = bytes;
    // The loop covers every byte index. XOR with 0xA5 always changes the byte. A mutated file may
    // still read successfully, but a failure must set a message and print nothing.
    for (size_t i = 0; i < bytes.size(); ++i) {
        mutated = bytes;
        mutated[i] = static_cast<char>(mutated[i] ^ 0xA5);
        const std::string path = dir.File("mutated.tif");
        WriteBytes(path, mutated);
        CGeoTransform t;
        int result = 0;
        const std::string printed = CaptureStderr([&] { result = t.ReadGeoTiff(path.c_str()); });
        EXPECT_EQ(printed, "") << "byte " << i;
        if (result != 0) {
            EXPECT_FALSE(t.lastError.empty()) << "byte " << i;
        }
    }
}

// ---------------------------------------------------------------- loaders

TEST(Loaders, ProbeReportsWhatLiesBeside)
{
    ScratchDir dir;
    GeoTiffLayout layout;
    const std::string tif = dir.File("map.tif");
    ASSERT_TRUE(WriteGeoTiff(tif, layout));
    CGeoTransform t;
    // The result is a bit set: 1 for a GeoTIFF, 4 for a control-point file and 2 for a world file
    // beside the image. Adding map.grp gives 1 | 4 = 5, and adding map.tfw gives 7.
    EXPECT_EQ(t.ProbeGeoreference(tif.c_str()), 1);
    WriteBytes(dir.File("map.grp"), "0 0 1 1\n");
    EXPECT_EQ(t.ProbeGeoreference(tif.c_str()), 5);
    WriteBytes(dir.File("map.tfw"), "1\n0\n0\n-1\n0\n0\n");
    EXPECT_EQ(t.ProbeGeoreference(tif.c_str()), 7);
    // sources keeps the last probe's bits, and a later probe that finds nothing resets it to 0.
    EXPECT_EQ(t.sources, 7);

    // Capitals are no GeoTIFF candidate, even with GeoTIFF keys inside.
    const std::string upper = dir.File("MAP2.TIF");
    ASSERT_TRUE(WriteGeoTiff(upper, layout));
    // No bits for MAP2.TIF, because the GeoTIFF check rejects capitals and no companion files
    // exist for that name.
    EXPECT_EQ(t.ProbeGeoreference(upper.c_str()), 0);
    // A TIFF without a georeference has no GeoTIFF bit.
    const std::string plain = dir.File("plain.tiff");
    ASSERT_TRUE(WritePlainTiff(plain, 3, 3));
    EXPECT_EQ(t.ProbeGeoreference(plain.c_str()), 0);
    EXPECT_EQ(t.ProbeGeoreference(dir.File("absent.tif").c_str()), 0);
    EXPECT_EQ(t.ProbeGeoreference(nullptr), 0);
    EXPECT_EQ(t.sources, 0);
}

TEST(Loaders, LoadForTiffReadsAllThreeInOrder)
{
    ScratchDir dir;
    GeoTiffLayout layout;
    layout.ulx = 100;
    layout.uly = 200;
    layout.sizeX = 2;
    layout.sizeY = 2;
    const std::string tif = dir.File("sheet.tif");
    ASSERT_TRUE(WriteGeoTiff(tif, layout));
    CGeoTransform t = TransformFor(layout.width, layout.height);
    // With only the GeoTIFF present, the result is bit 1 alone and the image is placed by its tie
    // point.
    EXPECT_EQ(t.LoadForTiff(tif.c_str()), 1);
    EXPECT_EQ(t.sources, 1);
    ExpectNear(t.Apply(C2DPoint(-0.5, -0.5)), 100, 200, "GeoTIFF only");

    WriteBytes(dir.File("sheet.grp"), "0 0 5 7\n100 0 205 7\n0 50 5 -143\n");
    WriteBytes(dir.File("sheet.tfw"), "3\n0\n0\n-3\n50\n60\n");
    EXPECT_EQ(t.LoadForTiff(tif.c_str()), 7);
    EXPECT_EQ(t.sources, 7);
    EXPECT_TRUE(t.lastError.empty()) << t.lastError;
    // The control points were read last of the two that set the affine; the world file
    // waits in its stored set.
    EXPECT_EQ(t.mode, CGeoTransform::FromControlPoints);
    ExpectNear(t.Apply(C2DPoint(100, 0)), 205, 7, "control points");
    const CAffine6 world{50, 3, 0, 60, 0, -3};
    EXPECT_EQ(t.storedSetB, world);
    // The GeoTIFF sits in storedSetA. Its X origin is the first pixel's centre: 100 + 0.5 * 2 =
    // 101, not the outer corner at 100.
    EXPECT_NEAR(t.storedSetA[CGeoTransform::C], 101, kTol);

    // A broken world file loses its bit and says why.
    WriteBytes(dir.File("sheet.tfw"), "3\n0\n0\n");
    // The world file now has three lines, so bit 2 drops and 7 becomes 5. The message names the
    // world file.
    EXPECT_EQ(t.LoadForTiff(tif.c_str()), 5);
    EXPECT_NE(t.lastError.find("world file"), std::string::npos);
}

TEST(Loaders, LoadGeoreferenceByKind)
{
    ScratchDir dir;
    const std::string image = dir.File("scan.png");
    const std::string grp = dir.File("scan.grp");
    const std::string pgw = dir.File("scan.pgw");
    const std::string grpText = "0 0 5 7\n100 0 205 7\n0 50 5 -143\n";
    const std::string pgwText = "2\n0\n0\n-2\n1000\n3000\n";

    // The flags combine. BadGrp and BadPgw write unusable content under the same names as the good
    // files.
    enum Files { None = 0, Grp = 1, Pgw = 2, Both = 3, BadGrp = 4, BadPgw = 8 };
    struct Case
    {
        int kind;
        int files;
        int result;
        const char* path;  // expected name afterwards; nullptr: unchanged
    };
    // Kinds: 0 loads nothing; 4 loads only control points and 8 only the world file; 16 tries
    // control points, then the world file; 32 tries the world file, then control points. Results:
    // 3 means control points applied, 4 means the world file applied, and 2 means failure. A found
    // but unreadable file does not fall back to the other one.
    const Case cases[] = {
        {0, Both, 0, nullptr},
        {4, Both, 3, "scan.grp"},
        {4, Pgw, 2, nullptr},
        {8, Both, 4, "scan.pgw"},
        {8, Grp, 2, nullptr},
        {16, Both, 3, "scan.grp"},
        {16, Pgw, 4, "scan.pgw"},
        {16, BadGrp | Pgw, 2, nullptr},  // no fall-back once the control points are found
        {32, Both, 4, "scan.pgw"},
        {32, Grp, 3, "scan.grp"},
        {32, BadPgw | Grp, 2, nullptr},
        {16, None, 2, nullptr},
        {32, None, 2, nullptr},
        {64, Both, 2, nullptr},
        {-1, Both, 2, nullptr},
    };
    for (const Case& c : cases) {
        // Both companions are removed first, so no file from an earlier case leaks into the next
        // one.
        std::remove(grp.c_str());
        std::remove(pgw.c_str());
        if (c.files & Grp)
            WriteBytes(grp, grpText);
        if (c.files & BadGrp)
            WriteBytes(grp, "nothing here\n");
        if (c.files & Pgw)
            WriteBytes(pgw, pgwText);
        if (c.files & BadPgw)
            WriteBytes(pgw, "2\n0\n");
        CGeoTransform t = TransformFor(101, 51);
        char buffer[CGeoTransform::kGeorefPathSize] = "untouched";
        const int got = t.LoadGeoreference(image.c_str(), c.kind, buffer);
        EXPECT_EQ(got, c.result) << "kind " << c.kind << " files " << c.files;
        EXPECT_EQ(std::string(buffer), c.path ? dir.File(c.path) : std::string("untouched"))
            << "kind " << c.kind << " files " << c.files;
        if (got == 4) {
            // X = 1000 + 2 * 10 = 1020 and Y = 3000 - 2 * 10 = 2980.
            ExpectNear(t.Apply(C2DPoint(10, 10)), 1020, 2980, "world file applied");
        }
        if (got == 3) {
            ExpectNear(t.Apply(C2DPoint(100, 0)), 205, 7, "control points applied");
        }
        if (got == 2) {
            EXPECT_FALSE(t.lastError.empty()) << "kind " << c.kind;
        }
    }
}

TEST(Loaders, LoadGeoreferenceFromNamedFile)
{
    ScratchDir dir;
    const std::string grp = dir.File("any name.txt");
    WriteBytes(grp, "0 0 5 7\n100 0 205 7\n0 50 5 -143\n");
    const std::string wld = dir.File("other.wld");
    WriteBytes(wld, "2\n0\n0\n-2\n1000\n3000\n");
    CGeoTransform t = TransformFor(101, 51);
    std::string path = grp;
    // With no image, kind 1 reads the given path as a control-point file and kind 2 as a world
    // file, whatever the name.
    EXPECT_EQ(t.LoadGeoreference(nullptr, 1, path), 3);
    EXPECT_EQ(path, grp);
    path = wld;
    EXPECT_EQ(t.LoadGeoreference(nullptr, 2, path), 4);
    ExpectNear(t.Apply(C2DPoint(0, 0)), 1000, 3000, "named world file");
    path = "";
    EXPECT_EQ(t.LoadGeoreference(nullptr, 1, path), 2);
    EXPECT_EQ(t.LoadGeoreference(nullptr, 2, path), 2);
    path = dir.File("missing.grp");
    EXPECT_EQ(t.LoadGeoreference(nullptr, 1, path), 2);
    // A name that does not fit the 260-character buffer is refused, not cut.
    path = dir.File(std::string(300, 'a') + ".grp");
    EXPECT_EQ(t.LoadGeoreference(nullptr, 1, path), 2);
    // The message names the limit: kGeorefPathSize less one byte for the terminator.
    EXPECT_NE(t.lastError.find("259"), std::string::npos);

    char buffer[CGeoTransform::kGeorefPathSize];
    // The buffer holds no terminator within its kGeorefPathSize bytes, and the call must give 2
    // for it.
    std::memset(buffer, 'x', sizeof buffer);  // no terminator anywhere
    EXPECT_EQ(t.LoadGeoreference(nullptr, 1, buffer), 2);
    std::strcpy(buffer, grp.c_str());
    EXPECT_EQ(t.LoadGeoreference(nullptr, 1, buffer), 3);
    EXPECT_EQ(std::string(buffer), grp);
}

TEST(Loaders, CompanionNameTooLongForTheBuffer)
{
    ScratchDir dir;
    // Folder names that make the companion's full path longer than 259 characters.
    std::string folder = dir.Path();
    // Folders of 60 characters are nested until the path reaches 300 characters. The companion
    // name then cannot fit kGeorefPathSize, while the image path itself is not limited.
    while (folder.size() < 300) {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    const std::string image = folder + "/m.png";
    WriteBytes(folder + "/m.pgw", "2\n0\n0\n-2\n1000\n3000\n");
    CGeoTransform t = TransformFor(10, 10);
    const CAffine6 before = t.forward;
    char buffer[CGeoTransform::kGeorefPathSize] = "";
    // Both overloads must give 2, leave the output name empty, and leave forward unchanged.
    EXPECT_EQ(t.LoadGeoreference(image.c_str(), 8, buffer), 2);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(t.forward, before);
    std::string path;
    EXPECT_EQ(t.LoadGeoreference(image.c_str(), 8, path), 2);
    EXPECT_TRUE(path.empty());
}

TEST(Loaders, SetFromCoefficientsAndBack)
{
    CGeoTransform t;
    t.mode = CGeoTransform::FromStoredSetA;
    // The arguments come in the same a, e, b, d, c, f order as GetCoefficients and ReadWorldFile's
    // out parameters. The mode set beforehand stays as it is.
    EXPECT_EQ(t.SetFromCoefficients(2, -3, 0.5, 0.25, 10, 20), 0);
    EXPECT_EQ(t.mode, CGeoTransform::FromStoredSetA);
    double a, e, b, d, c, f;
    t.GetCoefficients(a, e, b, d, c, f);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(b, 0.5);
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(f, 20);
    const C2DPoint w = t.Apply(C2DPoint(4, 6));
    // Apply and WorldToImageExact must undo each other to 1e-9 for this sheared affine.
    const C2DPoint back = t.WorldToImageExact(w);
    EXPECT_NEAR(back.x, 4, 1e-9);
    EXPECT_NEAR(back.y, 6, 1e-9);
    // A NaN coefficient is refused with 1, and forward keeps the values set before.
    EXPECT_EQ(t.SetFromCoefficients(std::nan(""), 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(t.forward[CGeoTransform::A], 2);
}
