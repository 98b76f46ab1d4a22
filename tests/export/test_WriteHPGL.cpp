#include <gtest/gtest.h>

#include <clocale>

#include "ExportTestSupport.h"
#include "export/WriteHPGL.h"

using namespace qftest;

namespace
{
struct HpglDrawing
{
    int size[2] = {100, 50};
    std::list<CVecCont> contours;
    std::vector<CVecArc> arcs;
    CGeoTransform transform = SaveTransform(100, 50);
    CImageResolution resolution;

    int Write(const std::string& path, int units = 1)
    {
        return WriteHPGL(path.c_str(), size, &contours, &arcs, transform, Units(units), resolution);
    }
};

// The pen moves of hp2xx's own rewrite of a file (arcs and curves broken into straight
// moves), as polylines in plotter units.
std::vector<std::vector<C2DPoint>> PenPaths(const std::string& hpgl, const ScratchDir& dir, std::string& log)
{
    const std::string out = dir.File("hp2xx-out.hpgl");
    std::vector<std::vector<C2DPoint>> paths;
    if (qftest::Run("hp2xx -q -t -m hpgl -f '" + out + "' '" + hpgl + "'", &log) != 0)
        return paths;
    const std::string text = ReadFile(out);
    std::string::size_type pos = 0;
    while (pos < text.size())
    {
        std::string::size_type end = text.find(';', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string cmd = text.substr(pos, end - pos);
        pos = end + 1;
        double x, y;
        if (cmd.size() < 3 || std::sscanf(cmd.c_str() + 2, "%lf,%lf", &x, &y) != 2)
            continue;
        if (cmd.compare(0, 2, "PU") == 0)
            paths.push_back({C2DPoint(x, y)});
        else if (cmd.compare(0, 2, "PD") == 0 && !paths.empty())
            paths.back().push_back(C2DPoint(x, y));
    }
    return paths;
}

double DistanceToPaths(const std::vector<std::vector<C2DPoint>>& paths, const C2DPoint& p)
{
    double best = 1e100;
    for (const auto& path : paths)
    {
        for (size_t i = 0; i + 1 < path.size(); ++i)
        {
            const C2DPoint a = path[i], b = path[i + 1];
            const C2DPoint d = b - a;
            double t = d.LengthSq() > 0 ? Dot(p - a, d) / d.LengthSq() : 0.0;
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, p.DistanceTo(a + d * t));
        }
        if (path.size() == 1)
            best = std::min(best, p.DistanceTo(path[0]));
    }
    return best;
}
} // namespace

TEST(WriteHPGL, HeaderScalesTheImageArea)
{
    struct Case
    {
        int units;
        double dpi;
        const char* header;
    };
    // The image's area under the tests' transform is world x 0 to 100, y -1 to 49.
    const Case cases[] = {
        {1, 72, "IN\nIP0,-40,4000,1960;SC0.000,100.000,-1.000,49.000;\nSP1\n"},
        {0, 72, "IN\nIP0,-1016,101600,49784;SC0.000,100.000,-1.000,49.000;\nSP1\n"},
        {2, 72, "IN\nIP0,-400,40000,19600;"},
        {4, 0, "IN\nIP0,-11,1129,553;"},
        {4, 254, "IN\nIP0,-4,400,196;"},
        {5, 72, "IN\nIP0,-1,80,39;"},
    };
    for (const Case& c : cases)
    {
        ScratchDir dir;
        HpglDrawing d;
        d.resolution.dpiX = d.resolution.dpiY = c.dpi;
        const std::string path = dir.File("h.plt");
        ASSERT_EQ(d.Write(path, c.units), 0);
        EXPECT_EQ(ReadFile(path).rfind(c.header, 0), 0u) << c.units << "\n" << ReadFile(path);
    }
}

TEST(WriteHPGL, Commands)
{
    ScratchDir dir;
    HpglDrawing d;
    d.contours.push_back(Polyline({{10, 10}}));
    d.contours.push_back(Polyline({{10, 10}, {20, 10}, {20, 20}}, 0, true, true));
    d.contours.push_back(Spline({{30, 30}}));
    d.contours.push_back(Spline({{30, 30}, {60, 30}}));
    d.arcs.push_back(Arc(70, 25, 5, 0, 0, true));
    d.arcs.push_back(Arc(70, 25, 0, 0, 90));
    const std::string path = dir.File("c.plt");
    ASSERT_EQ(d.Write(path), 0);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("SP1\nPA10.000,39.000;PD;\nPU;\nPA10.000,39.000;PD;\nPA20.000,39.000;PA20.000,29.000;PU;\n"
                        "PA30.000,19.000;PD;\nBZ40.000,19.000,50.000,19.000,60.000,19.000;PU;\n"
                        "PA70.000,24.000;CI5.000\n;PU;\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("PM0"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 5), ";PU;\n");
}

// hp2xx reads the file and draws every stroke where the view puts it.
TEST(WriteHPGL, Hp2xxDrawsTheDrawingWhereTheViewDoes)
{
    ScratchDir dir;
    HpglDrawing d;
    d.contours.push_back(Polyline({{0, 49}, {10, 49}}));  // pins the plot's lower left at world (0, 0)
    d.contours.push_back(Polyline({{10, 10}, {40, 10}, {40, 30}}));
    d.contours.push_back(Spline({{50, 40}, {90, 40}}, {{60, 30}, {80, 30}}));
    d.arcs.push_back(Arc(25, 30, 10, 0, 90));
    d.arcs.push_back(Arc(70, 20, 8, 180, 45));
    d.arcs.push_back(Arc(85, 10, 4, 0, 0, true));
    const std::string path = dir.File("r.plt");
    ASSERT_EQ(d.Write(path), 0);
    std::string log;
    const auto paths = PenPaths(path, dir, log);
    ASSERT_FALSE(paths.empty()) << log;

    // Plotter units: 40 per millimetre of world.
    auto plotted = [&](const C2DPoint& doc) { return d.transform.ImageToWorld(doc) * 40.0; };
    EXPECT_LT(DistanceToPaths(paths, plotted(C2DPoint(25, 10))), 4.0);
    EXPECT_LT(DistanceToPaths(paths, plotted(C2DPoint(40, 20))), 4.0);
    EXPECT_LT(DistanceToPaths(paths, plotted(C2DPoint(70, 32.5))), 8.0); // the curve's middle
    for (size_t i = 0; i < d.arcs.size(); ++i)
    {
        const CVecArc& a = d.arcs[i];
        const double sweep = a.GetSweepAngle();
        const double tol = 0.03 * a.radius * 40.0;
        for (double f = 0.05; f < 1.0; f += 0.1)
            EXPECT_LT(DistanceToPaths(paths, plotted(a.PointAtAngle(a.start + f * sweep, ArcFrame::YDown))), tol)
                << i << " " << f;
        if (a.full)
            continue;
        const double rest = 2 * kPi - sweep;
        for (double f = 0.2; f < 0.85; f += 0.1)
            EXPECT_GT(DistanceToPaths(paths, plotted(a.PointAtAngle(a.end + f * rest, ArcFrame::YDown))),
                      0.2 * a.radius * 40.0)
                << i << " " << f;
    }

    const std::string png = dir.File("r.png");
    EXPECT_EQ(qftest::Run("hp2xx -q -m png -f '" + png + "' '" + path + "'", &log), 0) << log;
    EXPECT_TRUE(FileExists(png));
}

TEST(WriteHPGL, NumbersAreWrittenWithADecimalPointUnderAnyLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    ScratchDir dir;
    HpglDrawing d;
    d.contours.push_back(Polyline({{10.5, 20}, {30, 20}}));
    const std::string path = dir.File("l.plt");
    const int rc = d.Write(path);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(rc, 0);
    EXPECT_NE(ReadFile(path).find("PA10.500,29.000;PD;"), std::string::npos) << ReadFile(path);
}

// A line of no length is a dot where the pen comes down: hp2xx plots it where the view
// puts it, beside a line and in a file of its own. hp2xx fits its page to what is drawn;
// for the dot alone the image area, travelled with no pen, gives it that page, so the
// dot is not blown up to fill it.
TEST(WriteHPGL, DotsArePlottedWhereTheViewPutsThem)
{
    const C2DPoint dot(40.5, 10.5);
    for (const bool alone : {false, true})
    {
        SCOPED_TRACE(alone ? "alone" : "beside a line");
        ScratchDir dir;
        HpglDrawing d;
        if (!alone)
            d.contours.push_back(Polyline({{0, 49}, {90, 49}}));  // pins the plot's lower left at world (0, 0)
        d.contours.push_back(Polyline({dot, dot}, 0, true));
        const std::string path = dir.File("d.plt");
        ASSERT_EQ(d.Write(path), 0);
        const std::string text = ReadFile(path);
        EXPECT_NE(text.find("PA40.500,38.500;PD;\nPA40.500,38.500;PU;\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("SP0;PA0.000,-1.000;PD;PA100.000,49.000;PU;\nSP1\n") != std::string::npos, alone)
            << text;
        std::string log;
        const auto paths = PenPaths(path, dir, log);
        ASSERT_FALSE(paths.empty()) << log;
        // Plotter units: 40 per millimetre of world, from the lower left of what is
        // plotted (the image area's for the dot alone).
        const C2DPoint lowerLeft = alone ? C2DPoint(0, -1) : C2DPoint(0, 0);
        EXPECT_LT(DistanceToPaths(paths, (d.transform.ImageToWorld(dot) - lowerLeft) * 40.0), 1.0);

        const std::string png = dir.File("d.png");
        ASSERT_EQ(qftest::Run("hp2xx -q -m png -f '" + png + "' '" + path + "'", &log), 0) << log;
        // The page's size from the PNG header, before a blown-up page is read whole.
        const std::string head = ReadFile(png).substr(0, 24);
        ASSERT_EQ(head.size(), 24u);
        auto bigEndian = [&](size_t at) {
            return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
                   (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
        };
        ASSERT_LE(bigEndian(16), 2000u);
        ASSERT_LE(bigEndian(20), 2000u);
        GreyImage page;
        ASSERT_TRUE(page.LoadPng(png));
        EXPECT_GT(page.InkCount(), 0);
        EXPECT_LE(page.InkCount(), alone ? 30 : 3000);
    }
}
