#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "ExportTestSupport.h"
#include "export/WriteAI.h"
#include "export/WriteEPS.h"

using namespace qftest;

namespace
{
struct PsDrawing
{
    int size[2] = {200, 100};
    std::list<CVecCont> contours;
    std::vector<CVecArc> arcs;
    CGeoTransform transform = SaveTransform(200, 100);
    CImageResolution resolution; // 72 dpi: one pixel is one point in pixel units

    int Eps(const std::string& path, int units = 4)
    {
        return WriteEPS(path.c_str(), size, &contours, &arcs, transform, Units(units), resolution, true);
    }
    int Ai(const std::string& path, int units = 4)
    {
        return WriteAI(path.c_str(), size, &contours, &arcs, transform, Units(units), resolution, true);
    }
};

struct Box
{
    double x0, y0, x1, y1;
};

bool ParseBox(const std::string& text, const std::string& key, Box& box)
{
    const std::string::size_type pos = text.find(key);
    if (pos == std::string::npos)
        return false;
    return std::sscanf(text.c_str() + pos + key.size(), "%lf %lf %lf %lf", &box.x0, &box.y0, &box.x1, &box.y1) == 4;
}

// Ghostscript's own measurement of the ink; false when it cannot run the file.
// The drawing is moved 1000 points into a large page first, so ink left of or below
// the origin is measured too.
bool InkBox(const std::string& path, Box& box, std::string& log)
{
    const int rc = qftest::Run("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox -dDEVICEWIDTHPOINTS=4000 "
                               "-dDEVICEHEIGHTPOINTS=4000 -dFIXEDMEDIA -c '1000 1000 translate' -f '" +
                                   path + "'",
                               &log);
    if (rc != 0 || log.find("Error") != std::string::npos || !ParseBox(log, "%%HiResBoundingBox: ", box))
        return false;
    box.x0 -= 1000;
    box.y0 -= 1000;
    box.x1 -= 1000;
    box.y1 -= 1000;
    return true;
}

// Renders the page at 72 dpi (one pixel per point) with the PostScript origin at the
// bottom-left corner of a page of the given size.
bool RenderPage(const std::string& path, int w, int h, GreyImage& image, std::string& log)
{
    const std::string pgm = path + ".pgm";
    const int rc = qftest::Run("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pgmraw -r72 -g" + std::to_string(w) + "x" +
                           std::to_string(h) + " -sOutputFile='" + pgm + "' '" + path + "'",
                       &log);
    return rc == 0 && log.find("Error") == std::string::npos && image.Load(pgm);
}
// The declared bounding box holds all the ink Ghostscript measures.
void ExpectInkInsideDeclaredBox(const std::string& text, const std::string& runnable)
{
    Box declared{}, ink{};
    std::string log;
    ASSERT_TRUE(ParseBox(text, "%%BoundingBox: ", declared)) << text;
    ASSERT_TRUE(InkBox(runnable, ink, log)) << log;
    EXPECT_LE(declared.x0, ink.x0);
    EXPECT_LE(declared.y0, ink.y0);
    EXPECT_GE(declared.x1, ink.x1);
    EXPECT_GE(declared.y1, ink.y1);
}

// Ink along each arc, where the view draws it, and none on the rest of its circle; the
// page rendered from the 200 x 100 drawing in pixel units at 72 dpi.
void ExpectInkAlongArcsOnly(const GreyImage& page, const std::vector<CVecArc>& arcs)
{
    // Page pixel of a document point: world (x, 99 - y) in points, the page's row 0 at
    // its top (y = 100 points).
    auto inkAt = [&](const C2DPoint& doc) { return page.InkNear(doc.x, 100.0 - (99.0 - doc.y), 2); };
    for (const CVecArc& a : arcs)
    {
        const double sweep = a.GetSweepAngle();
        for (double f = 0.05; f < 1.0; f += 0.1)
            EXPECT_TRUE(inkAt(a.PointAtAngle(a.start + f * sweep, ArcFrame::YDown))) << f;
        if (a.full)
            continue;
        const double rest = 2 * kPi - sweep;
        for (double f = 0.2; f < 0.85; f += 0.1)
            EXPECT_FALSE(inkAt(a.PointAtAngle(a.end + f * rest, ArcFrame::YDown))) << f;
    }
}

// An Illustrator file as PostScript that Ghostscript runs: its short operators defined
// as the ones they stand for.
std::string AiAsPostScript(const std::string& dir, const std::string& aiPath)
{
    const std::string ps = dir + "/" + "ai-as.ps";
    WriteFile(ps, "%!PS\n/m {moveto} def /L {lineto} def /C {curveto} def /S {stroke} def /F {fill} def\n"
                  "/k {setcmykcolor} def /K {setcmykcolor} def\n" +
                      ReadFile(aiPath) + "showpage\n");
    return ps;
}
// Points of an arc drawn on a 100-point-high page at 72 x 144 dpi (y: half a point a pixel)
// are inked, every 20 degrees from one angle up to another.
void ExpectArcInkedOnHalfHeightPage(const GreyImage& page, const CVecArc& a, double fromDeg, double toDeg)
{
    for (double deg = fromDeg; deg < toDeg; deg += 20)
    {
        const C2DPoint doc = a.PointAtAngle(deg * kPi / 180.0, ArcFrame::YDown);
        EXPECT_TRUE(page.InkNear(doc.x, 100.0 - (99.0 - doc.y) * 0.5, 2)) << deg;
    }
}
} // namespace

TEST(WriteEPS, HeaderAndOperators)
{
    ScratchDir dir;
    PsDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {20, 10}, {20, 20}, {10, 10}}, RGB(255, 0, 0), true, true));
    d.contours.push_back(Spline({{30, 30}}));
    d.contours.push_back(Spline({{40, 40}, {50, 50}}));
    const std::string path = dir.File("bad\nshowpage\rname.eps");
    ASSERT_EQ(d.Eps(path), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Quillforge\n%%Title: badshowpagename.eps\n"
                         "%%BoundingBox: ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("%%Pages: 1\n%%Page: 1 1\n1 setlinecap\n1 setlinejoin\n0.800000 setlinewidth\n"),
              std::string::npos);
    EXPECT_NE(text.find("1.000 0.000 0.000 setrgbcolor\nnewpath 10.000000 89.000000 moveto\n20.000000 89.000000 "
                        "lineto\n20.000000 79.000000 lineto\n10.000000 89.000000 lineto\nfill stroke\n"),
              std::string::npos)
        << text;
    // A one-point spline: colour, moveto and the closing operator only.
    EXPECT_NE(text.find("0.000 0.000 0.000 setrgbcolor\nnewpath 30.000000 69.000000 moveto\nstroke\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "curveto\n"), 1);
    EXPECT_EQ(text.substr(text.size() - 15), "showpage\n%%EOF\n");
}

TEST(WriteEPS, MillimetreScale)
{
    ScratchDir dir;
    PsDrawing d;
    d.contours.push_back(Polyline({{1, 99}, {2, 99}}));
    const std::string path = dir.File("mm.eps");
    ASSERT_EQ(d.Eps(path, 1), 0);
    EXPECT_NE(ReadFile(path).find("newpath 2.834646 0.000000 moveto\n5.669291 0.000000 lineto\n"),
              std::string::npos);
}

// Every arc and contour, even those reaching outside the image, lies inside the
// declared bounding box, as Ghostscript measures the ink.
TEST(WriteEPS, BoundingBoxHoldsEverythingDrawn)
{
    ScratchDir dir;
    PsDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {190, 90}}));
    d.arcs.push_back(Arc(0, 0, 30, 0, 0, true));         // reaches above and left of the image
    d.arcs.push_back(Arc(200, 100, 25, 270, 90));        // reaches right and below
    d.contours.push_back(Spline({{150, 50}, {160, 50}}, {{150, -40}, {160, -40}})); // control points above
    const std::string path = dir.File("bbox.eps");
    ASSERT_EQ(d.Eps(path), 0);
    const std::string text = ReadFile(path);
    Box declared{}, ink{};
    ASSERT_TRUE(ParseBox(text, "%%BoundingBox: ", declared)) << text;
    std::string log;
    ASSERT_TRUE(InkBox(path, ink, log)) << log;
    EXPECT_LE(declared.x0, ink.x0);
    EXPECT_LE(declared.y0, ink.y0);
    EXPECT_GE(declared.x1, ink.x1);
    EXPECT_GE(declared.y1, ink.y1);
    // The ink does reach outside the image area: the box really had to grow.
    EXPECT_LT(ink.x0, 0.0);
    EXPECT_GT(ink.y1, 100.0);
    EXPECT_GT(ink.x1, 200.0);
    EXPECT_LT(ink.y0, 0.0);
}

TEST(WriteEPS, GhostscriptDrawsTheArcsWhereTheViewDoes)
{
    ScratchDir dir;
    PsDrawing d;
    d.arcs.push_back(Arc(60, 50, 30, 0, 90));
    d.arcs.push_back(Arc(150, 50, 20, 180, 45));
    const std::string path = dir.File("arcs.eps");
    ASSERT_EQ(d.Eps(path), 0);
    GreyImage page;
    std::string log;
    ASSERT_TRUE(RenderPage(path, 200, 100, page, log)) << log;
    ExpectInkAlongArcsOnly(page, d.arcs);
}

TEST(WriteEPS, UnequalResolutionsStretchTheArcLikeEveryPoint)
{
    ScratchDir dir;
    PsDrawing d;
    d.resolution.Set(72, 144); // y: half a point per pixel
    d.arcs.push_back(Arc(100, 50, 40, 0, 180));
    const std::string path = dir.File("aniso.eps");
    ASSERT_EQ(d.Eps(path), 0);
    EXPECT_NE(ReadFile(path).find(" scale 0 0 "), std::string::npos);
    GreyImage page;
    std::string log;
    ASSERT_TRUE(RenderPage(path, 200, 100, page, log)) << log;
    ExpectArcInkedOnHalfHeightPage(page, d.arcs[0], 10, 180);
    Box ink{}, declared{};
    ASSERT_TRUE(InkBox(path, ink, log)) << log;
    ASSERT_TRUE(ParseBox(ReadFile(path), "%%BoundingBox: ", declared));
    EXPECT_GE(declared.y1, ink.y1);
    EXPECT_LE(declared.y0, ink.y0);
}

TEST(WriteEPS, NumbersAreWrittenWithADecimalPointUnderAnyLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    ScratchDir dir;
    PsDrawing d;
    d.contours.push_back(Polyline({{10.5, 20}, {30, 20}}));
    const std::string path = dir.File("l.eps");
    const int rc = d.Eps(path);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(rc, 0);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("newpath 10.500000 79.000000 moveto"), std::string::npos) << text;
    Box ink{};
    std::string log;
    EXPECT_TRUE(InkBox(path, ink, log)) << log;
}

TEST(WriteAI, CmykColours)
{
    struct Case
    {
        COLORREF colour;
        double c, m, y, k;
    };
    const Case cases[] = {{RGB(255, 255, 255), 0, 0, 0, 0},
                          {RGB(0, 0, 0), 0, 0, 0, 1},
                          {RGB(255, 0, 0), 0, 1, 1, 0},
                          {RGB(0, 128, 255), 1, 1 - 128.0 / 255.0, 0, 0},
                          {RGB(128, 128, 128), 0, 0, 0, 1 - 128.0 / 255.0}};
    for (const Case& c : cases)
    {
        const CmykColour k = RgbToCmyk(c.colour);
        EXPECT_NEAR(k.c, c.c, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(k.m, c.m, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(k.y, c.y, 1e-12) << std::hex << c.colour;
        EXPECT_NEAR(k.k, c.k, 1e-12) << std::hex << c.colour;
    }
}

TEST(WriteAI, FileStructure)
{
    ScratchDir dir;
    PsDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {20, 10}}, RGB(255, 255, 255)));
    d.contours.push_back(Polyline({{30, 30}, {40, 30}, {40, 40}, {30, 30}}, 0, true, true));
    d.contours.push_back(Spline({{50, 50}, {60, 60}}));
    d.contours.push_back(Polyline({{210, -5}, {220, -5}})); // outside the image
    d.arcs.push_back(Arc(100, 50, 10, 0, 90, false, RGB(255, 0, 0))); // one Bezier piece
    const std::string path = dir.File("x.ai");
    ASSERT_EQ(d.Ai(path), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator (TM)\n%%BoundingBox: ", 0), 0u) << text;
    EXPECT_NE(text.find("%%BeginComments\n%%EndComments\n%%BeginProlog\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n"),
              std::string::npos);
    EXPECT_NE(text.find("0.0000 0.0000 0.0000 0.0000 K\n10.0000 89.0000 m\n20.0000 89.0000 L\nS\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0.0000 0.0000 0.0000 1.0000 k\n30.0000 69.0000 m\n"), std::string::npos) << text;
    EXPECT_NE(text.find("L\nF\n"), std::string::npos);
    // The spline's segment and the quarter arc's piece, stroked after the contours.
    EXPECT_EQ(Count(text, " C\n"), 2);
    EXPECT_NE(text.find("0.0000 1.0000 1.0000 0.0000 K\n110.0000 49.0000 m\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 16), "%%Trailer\n%%EOF\n") << text;
    Box declared{};
    ASSERT_TRUE(ParseBox(text, "%%BoundingBox: ", declared));
    EXPECT_LE(declared.x0, 0);
    EXPECT_LE(declared.y0, 0);
    EXPECT_GE(declared.x1, 220);
    EXPECT_GE(declared.y1, 104); // 99 + 5 for the contour above the image
}

// Ghostscript draws an Illustrator file once the short operators are defined as the
// PostScript ones they stand for: every contour where the view puts it, the filled one
// filled, the spline curved, and all the ink inside the declared box.
TEST(WriteAI, GhostscriptDrawsTheContoursWhereTheViewDoes)
{
    ScratchDir dir;
    PsDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {60, 10}}, RGB(255, 0, 0)));
    d.contours.push_back(Polyline({{80, 20}, {120, 20}, {120, 60}, {80, 20}}, RGB(0, 0, 255), true, true));
    d.contours.push_back(Spline({{140, 80}, {190, 80}}, {{150, 60}, {180, 60}}, RGB(0, 128, 0)));
    d.contours.push_back(Polyline({{210, -5}, {240, -5}})); // above the image
    const std::string ai = dir.File("x.ai");
    ASSERT_EQ(d.Ai(ai), 0);
    const std::string text = ReadFile(ai);
    const std::string ps = AiAsPostScript(dir.Path(), ai);

    const int pageW = 260, pageH = 120;
    GreyImage page;
    std::string log;
    ASSERT_TRUE(RenderPage(ps, pageW, pageH, page, log)) << log;
    // World (x, 99 - y) in points; the page's row 0 at its top.
    auto inkAt = [&](double x, double y) { return page.InkNear(x, pageH - (99.0 - y), 2); };
    for (double x = 12; x < 60; x += 6)
        EXPECT_TRUE(inkAt(x, 10)) << x;
    EXPECT_TRUE(inkAt(110, 30));  // inside the filled triangle
    EXPECT_FALSE(inkAt(90, 50));  // outside it
    EXPECT_TRUE(inkAt(165, 65));  // the curve's middle, as the view's Bezier has it
    EXPECT_FALSE(inkAt(165, 80)); // not the straight chord
    EXPECT_TRUE(inkAt(225, -5));
    ExpectInkInsideDeclaredBox(text, ps);
}

// Illustrator has no arc operator: arcs and circles come as Bezier pieces, and
// Ghostscript draws them where the view does (the EPS writer's arcs as reference), the
// rest of each circle empty, everything inside the declared box.
TEST(WriteAI, GhostscriptDrawsTheArcsWhereTheViewDoes)
{
    ScratchDir dir;
    PsDrawing d;
    d.arcs.push_back(Arc(60, 50, 30, 0, 90, false, RGB(200, 0, 0)));
    d.arcs.push_back(Arc(150, 50, 20, 180, 45, false, RGB(0, 0, 200))); // 225 degrees: three pieces
    d.arcs.push_back(Arc(100, 30, 12, 0, 0, true));                      // a circle: four pieces
    const std::string ai = dir.File("arcs.ai");
    ASSERT_EQ(d.Ai(ai), 0);
    const std::string text = ReadFile(ai);
    EXPECT_EQ(Count(text, " C\n"), 1 + 3 + 4) << text;
    EXPECT_EQ(Count(text, "\nS\n"), 3) << text;
    const std::string ps = AiAsPostScript(dir.Path(), ai);
    GreyImage page;
    std::string log;
    ASSERT_TRUE(RenderPage(ps, 200, 100, page, log)) << log;
    ExpectInkAlongArcsOnly(page, d.arcs);

    // The same drawing as EPS, with PostScript's own arc operator, inks the same pixels
    // (give or take the anti-aliasing of a curve drawn two ways).
    const std::string eps = dir.File("arcs.eps");
    ASSERT_EQ(d.Eps(eps), 0);
    GreyImage reference;
    ASSERT_TRUE(RenderPage(eps, 200, 100, reference, log)) << log;
    int differ = 0, inked = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
        {
            inked += reference.Ink(x, y) ? 1 : 0;
            differ += (reference.Ink(x, y) && !page.InkNear(x, y, 1)) || (page.Ink(x, y) && !reference.InkNear(x, y, 1));
        }
    EXPECT_GT(inked, 150);
    EXPECT_LT(differ, inked / 50);
    ExpectInkInsideDeclaredBox(text, ps);
}

// The box holds every control point written, also where a piece's handles reach past
// the circle's own box, and unequal resolutions stretch the arc like every other point.
TEST(WriteAI, ArcPiecesStayInsideTheBoxAndStretchLikeThePage)
{
    ScratchDir dir;
    PsDrawing d;
    d.resolution.Set(72, 144); // y: half a point per pixel
    d.arcs.push_back(Arc(100, 50, 40, 45, 315));
    d.arcs.push_back(Arc(190, 5, 30, 0, 0, true)); // reaches past the image's corner
    const std::string ai = dir.File("wide.ai");
    ASSERT_EQ(d.Ai(ai), 0);
    const std::string text = ReadFile(ai);
    Box declared{};
    ASSERT_TRUE(ParseBox(text, "%%BoundingBox: ", declared)) << text;
    std::istringstream in(text);
    int coordinates = 0;
    for (std::string line; std::getline(in, line);)
    {
        const std::vector<std::string> w = Words(line);
        if (w.empty() || (w.back() != "m" && w.back() != "C" && w.back() != "L"))
            continue;
        for (size_t i = 0; i + 1 < w.size(); i += 2)
        {
            const double x = std::stod(w[i]), y = std::stod(w[i + 1]);
            EXPECT_GE(x, declared.x0);
            EXPECT_LE(x, declared.x1);
            EXPECT_GE(y, declared.y0);
            EXPECT_LE(y, declared.y1);
            ++coordinates;
        }
    }
    EXPECT_EQ(coordinates, 1 + 3 * 3 + 1 + 3 * 4);

    const std::string ps = AiAsPostScript(dir.Path(), ai);
    GreyImage page;
    std::string log;
    ASSERT_TRUE(RenderPage(ps, 240, 100, page, log)) << log;
    ExpectArcInkedOnHalfHeightPage(page, d.arcs[0], 55, 310);
}

// A line of no length (a full stop, closed and filled as a careless caller may leave it)
// is drawn by Ghostscript as a dot of the pen where the view puts it, beside a line and
// in a file of its own, in both dialects, at 72 dpi, where a pen of less than a pixel
// still draws lines but no stroke of no length.
TEST(WriteEPS, DotsAreDrawnInBothDialects)
{
    const C2DPoint dot(40.5, 40.5);
    for (const bool ai : {false, true})
        for (const bool alone : {false, true})
        {
            SCOPED_TRACE(std::string(ai ? "ai" : "eps") + (alone ? ", alone" : ", beside a line"));
            ScratchDir dir;
            PsDrawing d;
            if (!alone)
                d.contours.push_back(Polyline({{10, 10}, {100, 10}}));
            d.contours.push_back(Polyline({dot, dot}, RGB(0, 0, 0), true, true));
            const std::string path = dir.File(ai ? "d.ai" : "d.eps");
            ASSERT_EQ(ai ? d.Ai(path) : d.Eps(path), 0);
            const std::string text = ReadFile(path);
            EXPECT_EQ(Count(text, ai ? " C\n" : " curveto\n"), 4) << text;
            const std::string ps = ai ? AiAsPostScript(dir.Path(), path) : path;
            GreyImage page;
            std::string log;
            ASSERT_TRUE(RenderPage(ps, 200, 100, page, log)) << log;
            // World (x, 99 - y) in points; the page's row 0 at its top (y = 100 points).
            EXPECT_TRUE(page.Ink(static_cast<int>(dot.x), static_cast<int>(100.0 - (99.0 - dot.y))));
            EXPECT_LE(page.InkCount(), alone ? 4 : 300);
            ExpectInkInsideDeclaredBox(text, ps);
        }
}
