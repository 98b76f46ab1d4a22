#include <gtest/gtest.h>

#include <clocale>

#include "ExportTestSupport.h"
#include "export/WriteSVG.h"

using namespace qftest;

namespace
{
struct SvgDrawing
{
    int size[2] = {120, 80};
    std::list<CVecCont> contours;
    std::vector<CVecArc> arcs;
    CGeoTransform transform = SaveTransform(120, 80);
    CUnitsValue stroke{4, 4, 2.0};

    int Write(const std::string& path, int units = 4, bool onePerContour = true, bool keyHoles = true)
    {
        return WriteSVG(path.c_str(), size, &contours, &arcs, transform, Units(units), stroke, onePerContour,
                        keyHoles, 0xFF19FF);
    }
};

// Where a document point lands in the rendering of a pixel-unit file: the image's y
// axis is mirrored inside the box the corners span (0 .. height), so y becomes y + 1.
C2DPoint Rendered(const C2DPoint& doc) { return C2DPoint(doc.x, doc.y + 1.0); }

std::string Render(const std::string& svg, GreyImage& image)
{
    const std::string png = svg + ".png";
    std::string out;
    const int rc = qftest::Run("rsvg-convert -o '" + png + "' '" + svg + "'", &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_TRUE(image.LoadPng(png)) << png;
    return out;
}

void ExpectXmlValid(const std::string& path)
{
    std::string out;
    EXPECT_EQ(qftest::Run("xmllint --noout '" + path + "'", &out), 0) << out;
}
} // namespace

TEST(WriteSVG, RootElementAndUnits)
{
    struct Case
    {
        int units;
        const char* root;
        const char* point;
    };
    // A point (10, 20) of a 120 x 80 image under the tests' transform is world (10, 59);
    // the image's area, document points (0, 0) to (120, 80), is world y -1 to 79.
    const Case cases[] = {
        {4, "width=\"120.000000px\" height=\"80.000000px\" viewBox=\"0.000000 -1.000000 120.000000 80.000000\"",
         "10.000000,59.000000"},
        {1, "width=\"120.000000mm\"", "10.000000,59.000000"},
        {0, "width=\"120.000000in\"", "10.000000,59.000000"},
        {3, "width=\"12000.000000cm\" height=\"8000.000000cm\"", "1000.000000,5900.000000"},
        {5, "width=\"12000.000000cm\"", "1000.000000,5900.000000"},
    };
    for (const Case& c : cases)
    {
        ScratchDir dir;
        SvgDrawing d;
        d.contours.push_back(Polyline({{10, 20}, {30, 20}}));
        const std::string path = dir.File("u.svg");
        ASSERT_EQ(d.Write(path, c.units), 0);
        const std::string text = ReadFile(path);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"no\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ", 0),
                  0u);
        EXPECT_NE(text.find(c.root), std::string::npos) << text;
        EXPECT_NE(text.find(c.point), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 12), "\n</g>\n</svg>") << text;
        ExpectXmlValid(path);
    }
}

TEST(WriteSVG, ContourElements)
{
    ScratchDir dir;
    SvgDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, RGB(0x12, 0xAB, 0xEF), true,
                                  true));
    d.contours.back().id = 4;
    d.contours.push_back(Polyline({{30, 10}, {40, 10}, {40, 20}}, RGB(255, 0, 0), true, false));
    d.contours.push_back(Polyline({{50, 50}}));
    d.contours.push_back(Polyline({{60, 60}}, 0, true));
    d.contours.push_back(Spline({{70, 70}}));
    d.contours.push_back(Spline({{70, 10}, {90, 30}}));
    const std::string path = dir.File("c.svg");
    ASSERT_EQ(d.Write(path), 0);
    const std::string text = ReadFile(path);
    // Closed square: four points, the repeated one left out; filled with its colour and
    // no pen, so that it covers exactly its own area.
    EXPECT_NE(text.find("<polygon id=\"4\" stroke=\"none\" fill=\"#12ABEF\" points=\""
                        "10.000000,69.000000 20.000000,69.000000 20.000000,59.000000 10.000000,59.000000 \" />"),
              std::string::npos)
        << text;
    // Closed but not repeating its first point: all points, not filled.
    EXPECT_NE(text.find("stroke=\"#FF0000\" stroke-width=\"2.000000\" fill=\"none\" points=\"30.000000,69.000000 "
                        "40.000000,69.000000 40.000000,59.000000 \""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<polyline id=\"0\" stroke=\"#000000\" stroke-width=\"2.000000\" fill=\"none\" "
                        "points=\"50.000000,29.000000 \" />"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<polygon id=\"0\" stroke=\"#000000\" stroke-width=\"2.000000\" fill=\"none\" points=\"\" />"),
              std::string::npos)
        << text;
    // Only the two-point spline becomes a path.
    EXPECT_EQ(Count(text, "<path"), 1) << text;
    EXPECT_NE(text.find("<path d=\"M70.000000,69.000000 C76.666667,62.333333 83.333333,55.666667 90.000000,49.000000\""),
              std::string::npos)
        << text;
    ExpectXmlValid(path);
}

TEST(WriteSVG, UserDataIsEscaped)
{
    ScratchDir dir;
    SvgDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {20, 10}}));
    d.contours.back().userData = "a\"/><script>x</script><x y=\"&";
    d.arcs.push_back(Arc(50, 40, 10, 0, 90));
    d.arcs.back().userData = "<b>&amp;\n";
    d.contours.push_back(Polyline({{10, 30}, {20, 30}}));
    d.contours.back().userData = "caf\xe9 \x01";
    const std::string path = dir.File("u.svg");
    ASSERT_EQ(d.Write(path), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_NE(text.find("user_data=\"a&quot;/&gt;&lt;script&gt;x&lt;/script&gt;&lt;x y=&quot;&amp;\" />"),
              std::string::npos)
        << text;
    // An arc's user data follows its stroke width after a single space.
    EXPECT_NE(text.find("stroke-width=\"2.000000\" user_data=\"&lt;b&gt;&amp;amp;&#10;\" />"), std::string::npos)
        << text;
    ExpectXmlValid(path);
    std::string out;
    EXPECT_EQ(qftest::Run("xmllint --xpath 'count(//*[local-name()=\"polyline\"])' '" + path + "'", &out), 0);
    EXPECT_EQ(Words(out), std::vector<std::string>{"2"}) << out;
    EXPECT_NE(text.find("user_data=\"caf\xEF\xBF\xBD \" />"), std::string::npos) << text;
}

TEST(WriteSVG, ArcFlags)
{
    struct Case
    {
        double start, end;
        const char* flags;
    };
    // Counter-clockwise on screen is counter-clockwise in the y-up drawing: sweep flag 1.
    const Case cases[] = {{0, 90, " 0,1 "}, {0, 270, " 1,1 "}, {350, 10, " 0,1 "}, {90, 0, " 1,1 "}};
    for (const Case& c : cases)
    {
        ScratchDir dir;
        SvgDrawing d;
        d.arcs.push_back(Arc(60, 40, 20, c.start, c.end));
        const std::string path = dir.File("a.svg");
        ASSERT_EQ(d.Write(path), 0);
        const std::string text = ReadFile(path);
        EXPECT_NE(text.find(std::string("A20.000000,20.000000 0") + c.flags), std::string::npos)
            << c.start << " " << c.end << "\n"
            << text;
    }
}

// rsvg-convert draws every stroke where the view puts it, and nothing elsewhere.
TEST(WriteSVG, RenderingLiesOnTheSourceStrokes)
{
    ScratchDir dir;
    SvgDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {50, 10}, {50, 30}}));
    d.contours.push_back(Spline({{10, 60}, {40, 40}, {70, 60}}));
    d.arcs.push_back(Arc(90, 30, 15, 0, 90));   // upper right quarter on screen
    d.arcs.push_back(Arc(90, 60, 8, 0, 0, true));
    const std::string path = dir.File("r.svg");
    ASSERT_EQ(d.Write(path), 0);
    GreyImage image;
    Render(path, image);
    ASSERT_EQ(image.width, 120);
    ASSERT_EQ(image.height, 80);

    auto inkAt = [&](const C2DPoint& doc) { return image.InkNear(Rendered(doc).x, Rendered(doc).y, 2); };
    for (double t = 0; t <= 1.0; t += 0.1)
    {
        EXPECT_TRUE(inkAt(C2DPoint(10 + 40 * t, 10))) << t;
        EXPECT_TRUE(inkAt(C2DPoint(50, 10 + 20 * t))) << t;
    }
    EXPECT_TRUE(inkAt(C2DPoint(40, 40)));  // the spline's vertices and segment middles
    EXPECT_TRUE(inkAt(C2DPoint(25, 50)));
    EXPECT_TRUE(inkAt(C2DPoint(55, 50)));
    EXPECT_FALSE(inkAt(C2DPoint(40, 55)));
    const CVecArc& quarter = d.arcs[0];
    for (double deg = 5; deg < 90; deg += 10)
        EXPECT_TRUE(inkAt(quarter.PointAtAngle(deg * kPi / 180.0, ArcFrame::YDown))) << deg;
    // The other three quarters of that circle stay empty.
    for (double deg = 120; deg < 340; deg += 20)
        EXPECT_FALSE(inkAt(quarter.PointAtAngle(deg * kPi / 180.0, ArcFrame::YDown))) << deg;
    for (double deg = 0; deg < 360; deg += 30)
        EXPECT_TRUE(inkAt(d.arcs[1].PointAtAngle(deg * kPi / 180.0, ArcFrame::YDown))) << deg;
    // Nothing where nothing was drawn.
    EXPECT_FALSE(image.InkNear(25, 35, 3));
    EXPECT_FALSE(image.InkNear(110, 75, 2));
}

TEST(WriteSVG, GroupingPutsHolesIntoTheirSmallestParent)
{
    std::list<CVecCont> contours;
    // 0: a hole of the key colour inside 2 (listed before its parent)
    contours.push_back(Polyline({{12, 12}, {14, 12}, {14, 14}, {12, 14}, {12, 12}}, 0xFF19FF, true, true));
    // 1: outer
    contours.push_back(Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 0, true, true));
    // 2: inner, inside 1
    contours.push_back(Polyline({{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}}, 0, true, true));
    // 3: a hole of another colour inside 1
    contours.push_back(Polyline({{60, 60}, {70, 60}, {70, 70}, {60, 70}, {60, 60}}, RGB(1, 2, 3), true, true));
    // 4: an open line inside 1 is nobody's hole
    contours.push_back(Polyline({{50, 50}, {55, 55}}));
    std::vector<std::vector<const CVecCont*>> groups;
    GroupContoursByNesting(contours, true, 0xFF19FF, groups);
    std::vector<const CVecCont*> c;
    for (const CVecCont& x : contours)
        c.push_back(&x);
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_TRUE(groups[0].empty());
    EXPECT_EQ(groups[1], (std::vector<const CVecCont*>{c[1], c[2], c[3]}));
    EXPECT_EQ(groups[2], (std::vector<const CVecCont*>{c[0], c[2]}));
    EXPECT_EQ(groups[3], (std::vector<const CVecCont*>{c[3]}));
    EXPECT_EQ(groups[4], (std::vector<const CVecCont*>{c[4]}));

    GroupContoursByNesting(contours, false, 0xFF19FF, groups);
    EXPECT_EQ(groups[0], (std::vector<const CVecCont*>{c[0]}));
}

TEST(WriteSVG, CompoundPathsFillWithTheEvenOddRule)
{
    ScratchDir dir;
    SvgDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {70, 10}, {70, 70}, {10, 70}, {10, 10}}, 0, true, true));
    d.contours.push_back(Polyline({{30, 30}, {50, 30}, {50, 50}, {30, 50}, {30, 30}}, 0xFF19FF, true, true));
    const std::string path = dir.File("g.svg");
    ASSERT_EQ(d.Write(path, 4, false, true), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(Count(text, "<path"), 1) << text;
    EXPECT_NE(text.find("fill=\"#000000\" fill-rule=\"evenodd\""), std::string::npos) << text;
    ExpectXmlValid(path);
    GreyImage image;
    Render(path, image);
    EXPECT_TRUE(image.Ink(20, 21));   // inside the outer square
    EXPECT_FALSE(image.Ink(40, 41));  // inside the hole
}

// A closed outline in a compound path is stroked all round, its last edge (back to the
// first point, which the path does not repeat) included; an open one is not closed.
TEST(WriteSVG, CompoundPathsCloseClosedOutlines)
{
    ScratchDir dir;
    SvgDrawing d;
    d.contours.push_back(Polyline({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}}, 0, true, false));
    d.contours.push_back(Polyline({{70, 10}, {110, 10}, {110, 50}, {70, 50}}, 0, true, false)); // no repeat
    d.contours.push_back(Polyline({{70, 60}, {110, 60}, {110, 75}}));                          // open
    const std::string path = dir.File("closed.svg");
    ASSERT_EQ(d.Write(path, 4, false, true), 0);
    const std::string text = ReadFile(path);
    EXPECT_EQ(Count(text, " Z \""), 2) << text;
    ExpectXmlValid(path);
    GreyImage image;
    Render(path, image);
    auto inkAt = [&](const C2DPoint& doc) { return image.InkNear(Rendered(doc).x, Rendered(doc).y, 1); };
    for (double y = 15; y < 50; y += 5)
    {
        EXPECT_TRUE(inkAt(C2DPoint(10, y))) << y; // the closing edge of the first square
        EXPECT_TRUE(inkAt(C2DPoint(70, y))) << y; // and of the second
    }
    EXPECT_FALSE(inkAt(C2DPoint(90, 67.5))); // the open line's ends stay apart
}

TEST(WriteSVG, NumbersAreWrittenWithADecimalPointUnderAnyLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale installed";
    ScratchDir dir;
    SvgDrawing d;
    d.contours.push_back(Polyline({{10.5, 20.25}, {30, 20}}));
    const std::string path = dir.File("l.svg");
    const int rc = d.Write(path);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(rc, 0);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("10.500000,58.750000"), std::string::npos) << text;
    EXPECT_EQ(text.find("0,500000"), std::string::npos) << text;
    EXPECT_NE(text.find("stroke-width=\"2.000000\""), std::string::npos) << text;
}

// Under a georeference far from the origin the drawing still lies inside the view box:
// the mirror runs about the middle of the box, not about y = 0.
TEST(WriteSVG, GeoreferencedDrawingStaysInsideTheViewBox)
{
    ScratchDir dir;
    SvgDrawing d;
    // World (1000 + x, 5080 - y) for a document point of the 120 x 80 image: the
    // affine's input has pixel centres on whole numbers, half a pixel before the
    // document's, and counts rows down from the top.
    d.transform.storedSetA = {1000.5, 1.0, 0.0, 5079.5, 0.0, -1.0};
    d.transform.mode = CGeoTransform::FromStoredSetA;
    d.transform.Update();
    d.contours.push_back(Polyline({{10, 10}, {50, 10}, {50, 30}}));
    const std::string path = dir.File("geo.svg");
    ASSERT_EQ(d.Write(path), 0);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("viewBox=\"1000.000000 5000.000000 120.000000 80.000000\""), std::string::npos) << text;
    EXPECT_NE(text.find("matrix(1,0,0,-1,0,10080.000000)"), std::string::npos) << text;
    GreyImage image;
    Render(path, image);
    ASSERT_EQ(image.width, 120);
    EXPECT_TRUE(image.InkNear(30, 11, 2));
    EXPECT_TRUE(image.InkNear(50, 21, 2));
    EXPECT_GT(image.InkCount(), 100);
}

// A line of no length (a full stop, closed as the centreline route marks it) is drawn by
// rsvg-convert as a dot of the pen where the view puts it, beside a line and in a file
// of its own, one element per contour and grouped.
TEST(WriteSVG, DotsAreDrawnWhereTheViewPutsThem)
{
    const C2DPoint dot(40.5, 40.5);
    for (const bool alone : {false, true})
        for (const bool onePerContour : {true, false})
        {
            SCOPED_TRACE(std::string(alone ? "alone" : "beside a line") + (onePerContour ? "" : ", grouped"));
            ScratchDir dir;
            SvgDrawing d;
            if (!alone)
                d.contours.push_back(Polyline({{10, 10}, {100, 10}}));
            d.contours.push_back(Polyline({dot, dot}, RGB(0, 0, 0), true));
            d.contours.back().id = 9;
            const std::string path = dir.File("d.svg");
            ASSERT_EQ(d.Write(path, 4, onePerContour), 0);
            const std::string text = ReadFile(path);
            EXPECT_NE(text.find("<path id=\"9\" d=\"M40.500000,38.500000 L40.500000,38.500000\" stroke=\"#000000\" "
                                "stroke-width=\"2.000000\" stroke-linecap=\"round\" fill=\"none\" />"),
                      std::string::npos)
                << text;
            ExpectXmlValid(path);
            GreyImage image;
            Render(path, image);
            // The document point lands on the same point of the rendering (pixel (i, j)
            // covering [i, i + 1] x [j, j + 1]), and the pen's dot covers no more than
            // the pixels round it.
            EXPECT_TRUE(image.Ink(static_cast<int>(dot.x), static_cast<int>(dot.y)));
            EXPECT_LE(image.InkCount(), alone ? 9 : 400);
        }
}
