#include <gtest/gtest.h>

#include <clocale>

#include "ExportTestSupport.h"
#include "geometry/CVecPoint.h"
#include "export/WriteDXF.h"

using namespace qftest;

namespace
{
// ezdxf's reading of a file: the dump lines of dxf_dump.py.
std::string DumpDxf(const std::string& path)
{
    std::string out;
    const int rc = qftest::Run("/usr/bin/python3 " QF_SOURCE_DIR "/tests/export/dxf_dump.py '" + path + "'", &out);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

double D(const std::string& s) { return std::stod(s); }

// Midpoint of a DXF arc, which runs counter-clockwise from its start to its end angle.
C2DPoint DxfArcMid(double cx, double cy, double r, double startDeg, double endDeg)
{
    double sweep = std::fmod(endDeg - startDeg, 360.0);
    if (sweep <= 0)
        sweep += 360.0;
    const double mid = (startDeg + sweep / 2.0) * kPi / 180.0;
    return C2DPoint(cx + r * std::cos(mid), cy + r * std::sin(mid));
}

struct DxfDrawing
{
    int size[2] = {100, 50};
    std::list<CVecCont> contours;
    std::vector<CVecArc> arcs;
    std::vector<CVecPoint> points;
    CGeoTransform transform = SaveTransform(100, 50);

    int Write(const std::string& path, int units = 1, bool asLines = false, bool twoAsLines = false)
    {
        return WriteDXF(path.c_str(), size, &contours, &arcs, &points, transform, Units(units), asLines, twoAsLines);
    }
};

DxfDrawing FullDrawing()
{
    DxfDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {20, 12}, {30, 10}}, RGB(255, 0, 0)));
    d.contours.back().height = 7.5;
    d.contours.push_back(Polyline({{40, 10}, {50, 10}, {50, 20}, {40, 20}, {40, 10}}, RGB(0, 0, 255), true, true));
    d.contours.push_back(Spline({{60, 10}, {70, 20}, {80, 10}}, {{62, 18}, {66, 24}, {74, 24}, {78, 18}}, RGB(0, 255, 0)));
    d.contours.push_back(Polyline({{5, 45}, {15, 45}}));
    d.contours.push_back(Polyline({{1, 1}}));       // one point: no entity
    d.arcs.push_back(Arc(20, 35, 8, 0, 90));         // quarter arc, counter-clockwise on screen
    d.arcs.push_back(Arc(50, 35, 6, 180, 45));       // passes through angle 270 (below on screen)
    d.arcs.push_back(Arc(80, 35, 5, 0, 0, true));    // full circle
    d.arcs.push_back(Arc(10, 10, 0, 0, 90));         // radius 0: no entity
    d.points.push_back(CVecPoint(5, 5));
    d.points.push_back(CVecPoint(6, 6, 12.0));
    d.points.push_back(CVecPoint(7, 7));
    d.points.back().deleted = true;
    return d;
}
} // namespace

TEST(WriteDXF, UnitsCodes)
{
    const int expected[] = {1, 4, 5, 6, 0, 0};
    for (int u = 0; u < 6; ++u)
        EXPECT_EQ(DxfUnitsCode(u), expected[u]) << u;
    EXPECT_EQ(DxfUnitsCode(-1), 0);
    EXPECT_EQ(DxfUnitsCode(17), 0);
}

TEST(WriteDXF, EzdxfReadsTheDrawingAsWritten)
{
    ScratchDir dir;
    DxfDrawing d = FullDrawing();
    const std::string path = dir.File("full.dxf");
    ASSERT_EQ(d.Write(path), 0);
    const std::string dump = DumpDxf(path);

    const auto audit = LinesStartingWith(dump, "AUDIT");
    ASSERT_EQ(audit.size(), 1u) << dump;
    EXPECT_EQ(audit[0][1], "0") << dump;  // no errors
    EXPECT_EQ(audit[0][2], "0") << dump;  // and nothing a reader had to repair

    EXPECT_NE(dump.find("HEADER $INSUNITS 4"), std::string::npos) << dump;
    EXPECT_NE(dump.find("HEADER $USERI1 1"), std::string::npos) << dump;
    // The extents span the pixel centres: document points (0.5, 0.5) to (99.5, 49.5).
    EXPECT_NE(dump.find("HEADER $EXTMIN 0.5 -0.5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("HEADER $EXTMAX 99.5 48.5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("LAYER mainlayer"), std::string::npos) << dump;

    // Polylines: the points as the contour holds them, row-flipped, never flagged closed.
    const auto polys = LinesStartingWith(dump, "LWPOLYLINE");
    ASSERT_EQ(polys.size(), 3u) << dump;
    EXPECT_EQ(polys[0][1], "1");   // red
    EXPECT_EQ(polys[0][2], "0");
    EXPECT_DOUBLE_EQ(D(polys[0][3]), 7.5); // the contour's height
    ASSERT_EQ(polys[0][4], "3");
    const double firstExpected[] = {10, 39, 20, 37, 30, 39};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(D(polys[0][5 + i]), firstExpected[i]);
    EXPECT_EQ(polys[1][1], "5");   // blue
    EXPECT_EQ(polys[1][2], "0");
    EXPECT_EQ(polys[1][4], "5");
    EXPECT_EQ(polys[2][1], "7");   // black
    EXPECT_EQ(polys[2][4], "2");

    // The spline: 7 control points, knots clamped with each joint repeated three times.
    const auto splines = LinesStartingWith(dump, "SPLINE");
    ASSERT_EQ(splines.size(), 1u);
    const auto& s = splines[0];
    EXPECT_EQ(s[1], "3");  // green
    EXPECT_EQ(s[2], "3");  // degree
    ASSERT_EQ(s[3], "11");
    const double knots[] = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    for (int i = 0; i < 11; ++i)
        EXPECT_DOUBLE_EQ(D(s[4 + i]), knots[i]) << i;
    ASSERT_EQ(s[15], "7");
    const C2DPoint ctrl[] = {{60, 10}, {62, 18}, {66, 24}, {70, 20}, {74, 24}, {78, 18}, {80, 10}};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(D(s[16 + 2 * i]), ctrl[i].x, 1e-9) << i;
        EXPECT_NEAR(D(s[17 + 2 * i]), 49 - ctrl[i].y, 1e-9) << i;
    }

    // The curve a reader evaluates is the chain of Bezier segments the view draws.
    const auto curve = LinesStartingWith(dump, "SPLINECURVE");
    ASSERT_EQ(curve.size(), 1u);
    ASSERT_EQ(curve[0].size(), 35u);
    for (int k = 0; k <= 16; ++k)
    {
        const double t = k / 16.0;
        const int seg = t < 0.5 ? 0 : 1;
        const double u = (t - 0.5 * seg) * 2.0;
        const C2DPoint* p = &ctrl[3 * seg];
        const double a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u), c = 3 * u * u * (1 - u),
                     e = u * u * u;
        const C2DPoint onScreen = p[0] * a + p[1] * b + p[2] * c + p[3] * e;
        EXPECT_NEAR(D(curve[0][1 + 2 * k]), onScreen.x, 1e-9) << k;
        EXPECT_NEAR(D(curve[0][2 + 2 * k]), 49 - onScreen.y, 1e-9) << k;
    }

    // Arcs: centre and radius mapped; the arc passes where the view draws it.
    const auto arcs = LinesStartingWith(dump, "ARC");
    ASSERT_EQ(arcs.size(), 2u) << dump;
    for (int i = 0; i < 2; ++i)
    {
        const CVecArc& a = d.arcs[static_cast<size_t>(i)];
        const auto& w = arcs[static_cast<size_t>(i)];
        EXPECT_EQ(w[1], "256");
        EXPECT_NEAR(D(w[2]), a.cx, 1e-9);
        EXPECT_NEAR(D(w[3]), 49 - a.cy, 1e-9);
        EXPECT_NEAR(D(w[4]), a.radius, 1e-9);
        const C2DPoint mid = DxfArcMid(D(w[2]), D(w[3]), D(w[4]), D(w[5]), D(w[6]));
        const C2DPoint expected = d.transform.ImageToWorld(a.MiddlePoint(ArcFrame::YDown));
        EXPECT_NEAR(mid.x, expected.x, 1e-6) << i;
        EXPECT_NEAR(mid.y, expected.y, 1e-6) << i;
    }
    // The quarter arc from 0 to 90 degrees, the other from 180 through 270 to 45.
    EXPECT_NEAR(std::fmod(D(arcs[0][5]) + 180.0, 360.0) - 180.0, 0.0, 1e-9);
    EXPECT_NEAR(D(arcs[0][6]), 90.0, 1e-9);
    EXPECT_NEAR(D(arcs[1][5]), 180.0, 1e-9);
    EXPECT_NEAR(D(arcs[1][6]), 45.0, 1e-9);

    const auto circles = LinesStartingWith(dump, "CIRCLE");
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_DOUBLE_EQ(D(circles[0][2]), 80);
    EXPECT_DOUBLE_EQ(D(circles[0][3]), 14);
    EXPECT_NEAR(D(circles[0][4]), 5, 1e-9);

    const auto points = LinesStartingWith(dump, "POINT");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(D(points[0][2]), 5);
    EXPECT_DOUBLE_EQ(D(points[0][3]), 44);
    EXPECT_DOUBLE_EQ(D(points[0][4]), 0);  // no height
    EXPECT_DOUBLE_EQ(D(points[1][4]), 12);

    EXPECT_TRUE(LinesStartingWith(dump, "LINE").empty());
    EXPECT_TRUE(LinesStartingWith(dump, "OTHER").empty()) << dump;
}

TEST(WriteDXF, PolylinesAsLines)
{
    struct Case
    {
        bool all, two;
        size_t lines, polylines;
    };
    // Contours of 3 and 2 points.
    const Case cases[] = {{false, false, 0, 2}, {true, false, 3, 0}, {false, true, 1, 1}, {true, true, 3, 0}};
    for (const Case& c : cases)
    {
        ScratchDir dir;
        DxfDrawing d;
        d.contours.push_back(Polyline({{10, 10}, {20, 12}, {30, 10}}));
        d.contours.push_back(Polyline({{5, 45}, {15, 45}}));
        const std::string path = dir.File("lines.dxf");
        ASSERT_EQ(d.Write(path, 1, c.all, c.two), 0);
        const std::string dump = DumpDxf(path);
        EXPECT_EQ(LinesStartingWith(dump, "LINE").size(), c.lines) << c.all << c.two;
        EXPECT_EQ(LinesStartingWith(dump, "LWPOLYLINE").size(), c.polylines) << c.all << c.two;
    }
}

// A line of no length (a full stop) stays a line of no length, which CAD programs show
// as a point: ezdxf reads it where the view puts it, as the polyline or the line the
// flags ask for, beside a line and in a file of its own, whose extents stay the image's.
TEST(WriteDXF, DotsAreLinesOfNoLength)
{
    const C2DPoint dot(40.5, 20.5);
    for (const bool alone : {false, true})
        for (const bool twoAsLines : {false, true})
        {
            SCOPED_TRACE(std::string(alone ? "alone" : "beside a line") + (twoAsLines ? ", as LINE" : ""));
            ScratchDir dir;
            DxfDrawing d;
            if (!alone)
                d.contours.push_back(Polyline({{10, 10}, {20, 12}, {30, 10}}));
            d.contours.push_back(Polyline({dot, dot}, 0, true));
            const std::string path = dir.File("dot.dxf");
            ASSERT_EQ(d.Write(path, 1, false, twoAsLines), 0);
            const std::string dump = DumpDxf(path);
            EXPECT_NE(dump.find("AUDIT 0 0\n"), std::string::npos) << dump;
            EXPECT_NE(dump.find("HEADER $EXTMIN 0.5 -0.5"), std::string::npos) << dump;
            EXPECT_NE(dump.find("HEADER $EXTMAX 99.5 48.5"), std::string::npos) << dump;
            // World (40.5, 49 - 20.5).
            const std::string at = twoAsLines ? "LINE 7 40.5 28.5 0.0 40.5 28.5 0.0\n"
                                              : "LWPOLYLINE 7 0 0.0 2 40.5 28.5 40.5 28.5\n";
            EXPECT_NE(dump.find(at), std::string::npos) << dump;
        }
}

TEST(WriteDXF, UnitsInTheHeader)
{
    struct Case
    {
        int units;
        const char* insunits;
        const char* useri1;
    };
    const Case cases[] = {{0, "1", "0"}, {2, "5", "2"}, {3, "6", "3"}, {4, "0", "4"}, {5, "0", "5"}};
    for (const Case& c : cases)
    {
        ScratchDir dir;
        DxfDrawing d;
        const std::string path = dir.File("units.dxf");
        ASSERT_EQ(d.Write(path, c.units), 0);
        const std::string dump = DumpDxf(path);
        EXPECT_NE(dump.find(std::string("HEADER $INSUNITS ") + c.insunits + "\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find(std::string("HEADER $USERI1 ") + c.useri1 + "\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find("AUDIT 0 0\n"), std::string::npos) << dump;
    }
}

TEST(WriteDXF, EmptyDrawingIsACompleteDocument)
{
    ScratchDir dir;
    const std::string path = dir.File("empty.dxf");
    CGeoTransform t = SaveTransform(10, 10);
    const int size[2] = {10, 10};
    ASSERT_EQ(WriteDXF(path.c_str(), size, nullptr, nullptr, nullptr, t, Units(1), false, false), 0);
    const std::string dump = DumpDxf(path);
    EXPECT_NE(dump.find("AUDIT 0 0\n"), std::string::npos) << dump;
    EXPECT_EQ(LinesStartingWith(dump, "LWPOLYLINE").size() + LinesStartingWith(dump, "ARC").size() +
                  LinesStartingWith(dump, "POINT").size(),
              0u);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(text.size() - 4), "EOF\n");
}

// A transform that flattens the drawing onto a line leaves no arc to write: the arc's
// points are collinear and it becomes a line between its end points, never a record
// with stale values.
TEST(WriteDXF, ArcCollinearAfterMappingBecomesALine)
{
    ScratchDir dir;
    DxfDrawing d;
    d.transform.storedSetA = {0.5, 1.0, 0.0, 3.0, 0.0, 0.0}; // X = document x, Y = 3
    d.transform.mode = CGeoTransform::FromStoredSetA;
    d.transform.Update();
    d.arcs.push_back(Arc(20, 25, 10, 0, 90));
    const std::string path = dir.File("flat.dxf");
    ASSERT_EQ(d.Write(path), 0);
    const std::string dump = DumpDxf(path);
    EXPECT_TRUE(LinesStartingWith(dump, "ARC").empty()) << dump;
    const auto lines = LinesStartingWith(dump, "LINE");
    ASSERT_EQ(lines.size(), 1u) << dump;
    EXPECT_DOUBLE_EQ(D(lines[0][2]), 30);
    EXPECT_DOUBLE_EQ(D(lines[0][3]), 3);
    EXPECT_DOUBLE_EQ(D(lines[0][5]), 20);
    EXPECT_DOUBLE_EQ(D(lines[0][6]), 3);
}

TEST(WriteDXF, NumbersAreWrittenWithADecimalPointUnderAnyLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    ScratchDir dir;
    DxfDrawing d = FullDrawing();
    const std::string path = dir.File("locale.dxf");
    const int rc = d.Write(path);
    const std::string after = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(after, "de_DE.UTF-8"); // the program's own locale is left as it was
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\n7.5"), std::string::npos);
    EXPECT_EQ(text.find("\n7,5"), std::string::npos);
    const std::string dump = DumpDxf(path);
    EXPECT_NE(dump.find("AUDIT 0 0\n"), std::string::npos) << dump;
}

TEST(WriteDXF, FailsWithFourWhenTheFileCannotBeCreated)
{
    ScratchDir dir;
    DxfDrawing d = FullDrawing();
    EXPECT_EQ(d.Write(dir.File("missing/x.dxf")), 4);
    EXPECT_EQ(WriteDXF(nullptr, d.size, nullptr, nullptr, nullptr, d.transform, Units(1), false, false), 4);
    EXPECT_TRUE(dir.Entries().empty());
}

// Coordinates no DXF number can hold fail the save instead of crashing it or writing
// garbage; a file of that name that was there before stays.
TEST(WriteDXF, UnwritableCoordinatesFailTheSave)
{
    for (double bad : {1e250, -1e250, std::nan(""), HUGE_VAL})
    {
        ScratchDir dir;
        DxfDrawing d = FullDrawing();
        d.contours.push_back(Polyline({{10, 10}, {bad, 10}}));
        const std::string path = dir.File("bad.dxf");
        WriteFile(path, "old");
        EXPECT_EQ(d.Write(path), 4) << bad;
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.dxf"});
    }
}
