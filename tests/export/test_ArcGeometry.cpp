/*
 * Checks that arcs mapped from document to world coordinates keep their geometry in every export
 * format. MapArcToWorld is tested directly for its view convention, the kinds it answers and very
 * large radii. Each test arc is then written under each transform by the DXF, SVG, EPS and HPGL
 * writers, and small parsers find the arc's middle in each file's text and compare it with the
 * transformed middle of the document arc. A last test checks that an arc the transform flattens is
 * written as a straight segment.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "export/MapArcToWorld.h"
#include "export/WriteDXF.h"
#include "export/WriteEPS.h"
#include "export/WriteHPGL.h"
#include "export/WriteSVG.h"

using namespace qftest;

namespace
{
// Points per millimetre (72 / 25.4). EpsMid divides by it to bring EPS coordinates back to world
// units.
constexpr double kMmToPoints = 2.834645669291339;

// Starts from the 200 by 100 save transform and replaces its stored affine with forward. A
// document point (x, y) then enters as (x - 0.5, y - 0.5), so {0.5, 1, 0, 3, 0, 0} gives X = x and
// Y = 3.
CGeoTransform Affine(const CAffine6& forward)
{
    CGeoTransform t = SaveTransform(200, 100);
    t.storedSetA = forward;
    t.mode = CGeoTransform::FromStoredSetA;
    t.Update();
    return t;
}

// Transforms to test under: the document's save, a rotation with scale and offset, and
// one that mirrors (world y pointing the other way), which reverses every arc.
std::vector<CGeoTransform> Transforms()
{
    return {SaveTransform(200, 100), Affine({100.0, 0.8, -0.6, 50.0, 0.6, 0.8}), Affine({5.0, 2.0, 0.0, 7.0, 0.0, -2.0})};
}

std::vector<CVecArc> TestArcs()
{
    // The cases cover a start angle past the end angle (90 to 0, 200 to 80), a wrap through zero
    // (350 to 20), a negative start (-170) and a half circle (10 to 190).
    return {Arc(60, 40, 20, 0, 90), Arc(60, 40, 20, 90, 0), Arc(120, 50, 15, 200, 80), Arc(120, 50, 15, 350, 20),
            Arc(30, 70, 10, -170, 170), Arc(100, 30, 25, 10, 190)};
}

double Angle(const C2DPoint& v) { return std::atan2(v.y, v.x); }
C2DPoint OnCircle(const C2DPoint& c, double r, double a) { return C2DPoint(c.x + r * std::cos(a), c.y + r * std::sin(a)); }

// Reads the one ARC line of the dump: words 2 and 3 are the centre, 4 the radius, 5 and 6 the
// start and end in degrees. The sentinel 1e9 makes the caller's checks fail when the count is
// wrong.
C2DPoint DxfMid(const std::string& dump)
{
    const auto arcs = LinesStartingWith(dump, "ARC");
    EXPECT_EQ(arcs.size(), 1u) << dump;
    if (arcs.size() != 1)
        return C2DPoint(1e9, 1e9);
    const auto& w = arcs[0];
    const C2DPoint c(std::stod(w[2]), std::stod(w[3]));
    const double s = std::stod(w[5]), e = std::stod(w[6]);
    // DXF arcs run counterclockwise, so the sweep is brought into (0, 360]. For example, 350 to 20
    // gives fmod(-330) = -330, then 30, and the middle is at 5 degrees.
    double sweep = std::fmod(e - s, 360.0);
    if (sweep <= 0)
        sweep += 360.0;
    return OnCircle(c, std::stod(w[4]), (s + sweep / 2) * kPi / 180.0);
}

// The midpoint of an SVG elliptical arc with equal radii, from its endpoint form.
C2DPoint SvgMid(const std::string& text)
{
    double sx, sy, rx, ry, ex, ey;
    unsigned large, sweep;
    const std::string::size_type pos = text.find(" M");
    if (pos == std::string::npos ||
        std::sscanf(text.c_str() + pos, " M%lf,%lf A%lf,%lf 0 %u,%u %lf,%lf", &sx, &sy, &rx, &ry, &large, &sweep, &ex,
                    &ey) != 8)
    {
        ADD_FAILURE() << text;
        return C2DPoint(1e9, 1e9);
    }
    // Equal radii are assumed, so rx serves as r. (x1, y1) is half the chord, and the centre lies
    // on the chord's bisector at coef times that half-chord turned by 90 degrees.
    const double r = rx;
    const double x1 = (sx - ex) / 2, y1 = (sy - ey) / 2;
    const double d2 = x1 * x1 + y1 * y1;
    // The clamp at zero keeps rounding from taking a square root of a negative number when the
    // chord is a diameter.
    double coef = std::sqrt(std::max(0.0, (r * r - d2) / d2));
    // Equal large-arc and sweep flags put the centre on the other side of the chord.
    if (large == sweep)
        coef = -coef;
    const C2DPoint c(coef * y1 + (sx + ex) / 2, -coef * x1 + (sy + ey) / 2);
    const double t1 = Angle(C2DPoint(sx, sy) - c);
    double dt = Angle(C2DPoint(ex, ey) - c) - t1;
    // Sweep flag 1 needs a positive angle step and flag 0 a negative one, so dt is shifted by a
    // full turn to match before it is halved.
    if (sweep == 1 && dt < 0)
        dt += 2 * kPi;
    if (sweep == 0 && dt > 0)
        dt -= 2 * kPi;
    return OnCircle(c, r, t1 + dt / 2);
}

C2DPoint EpsMid(const std::string& text)
{
    // " arc" also matches " arcn". The number group is taken from the nearest "newpath " before
    // it.
    const std::string::size_type end = text.find(" arc");
    const std::string::size_type start = text.rfind("newpath ", end);
    double cx, cy, r, a1, a2;
    char op[8] = {};
    if (end == std::string::npos || start == std::string::npos ||
        std::sscanf(text.c_str() + start, "newpath %lf %lf %lf %lf %lf %7s", &cx, &cy, &r, &a1, &a2, op) != 6)
    {
        ADD_FAILURE() << text;
        return C2DPoint(1e9, 1e9);
    }
    // arc draws counterclockwise, so its sweep is made nonnegative; arcn draws clockwise, so its
    // sweep is made nonpositive. Equal angles leave a sweep of 0 either way.
    double sweep = a2 - a1;
    if (std::string(op) == "arc")
        while (sweep < 0)
            sweep += 360;
    else
        while (sweep > 0)
            sweep -= 360;
    const C2DPoint mid = OnCircle(C2DPoint(cx, cy), r, (a1 + sweep / 2) * kPi / 180.0);
    return mid * (1.0 / kMmToPoints);
}

C2DPoint HpglMid(const std::string& text)
{
    // The pen's position before AA is the arc's start, so the radius is its distance from the
    // centre. The middle lies half the AA angle further on.
    const std::string::size_type pos = text.find("PU;PA");
    double ex, ey, cx, cy, a;
    if (pos == std::string::npos ||
        std::sscanf(text.c_str() + pos, "PU;PA%lf,%lf;PD;AA%lf,%lf,%lf;", &ex, &ey, &cx, &cy, &a) != 5)
    {
        ADD_FAILURE() << text;
        return C2DPoint(1e9, 1e9);
    }
    const C2DPoint c(cx, cy);
    const C2DPoint e(ex, ey);
    return OnCircle(c, e.DistanceTo(c), Angle(e - c) + a / 2 * kPi / 180.0);
}
} // namespace

TEST(MapArcToWorld, ArcPointsFollowTheViewConvention)
{
    const CVecArc a = Arc(10, 20, 5, 0, 90);
    const C2DPoint p0 = ArcPointAt(a, 0);
    const C2DPoint p90 = ArcPointAt(a, kPi / 2);
    EXPECT_NEAR(p0.x, 15, 1e-12);
    EXPECT_NEAR(p0.y, 20, 1e-12);
    EXPECT_NEAR(p90.x, 10, 1e-12);
    // With y pointing down, the 90 degree point is at cy - r, so the middle at 45 degrees has y =
    // 20 - 5 sin(pi/4).
    EXPECT_NEAR(p90.y, 15, 1e-12); // above the centre on screen
    const C2DPoint mid = ArcMidPoint(a);
    EXPECT_NEAR(mid.x, 10 + 5 * std::cos(kPi / 4), 1e-12);
    EXPECT_NEAR(mid.y, 20 - 5 * std::sin(kPi / 4), 1e-12);
}

TEST(MapArcToWorld, KindsAndDirection)
{
    const CGeoTransform save = SaveTransform(200, 100);
    CWorldArc w = MapArcToWorld(Arc(60, 40, 20, 0, 90), save);
    EXPECT_EQ(w.kind, CWorldArc::Arc);
    EXPECT_TRUE(w.ccw);
    EXPECT_NEAR(w.centre.x, 60, 1e-9);
    // The save transform maps y to 100 - 1 - y, so the centre's y of 40 becomes 99 - 40 = 59.
    EXPECT_NEAR(w.centre.y, 59, 1e-9);
    EXPECT_NEAR(w.radius, 20, 1e-9);
    EXPECT_NEAR(w.sweep, kPi / 2, 1e-9);

    // World Y growing with the document's downward y turns the drawing over.
    w = MapArcToWorld(Arc(60, 40, 20, 0, 90), Affine({0, 1, 0, 0, 0, 1}));
    EXPECT_FALSE(w.ccw);
    EXPECT_NEAR(w.sweep, kPi / 2, 1e-9);

    w = MapArcToWorld(Arc(60, 40, 20, 0, 0, true), save);
    EXPECT_EQ(w.kind, CWorldArc::Circle);
    EXPECT_NEAR(w.radius, 20, 1e-9);

    EXPECT_EQ(MapArcToWorld(Arc(60, 40, 0, 0, 90), save).kind, CWorldArc::None);
    EXPECT_EQ(MapArcToWorld(Arc(60, 40, -3, 0, 90), save).kind, CWorldArc::None);
    EXPECT_EQ(MapArcToWorld(Arc(60, 40, std::nan(""), 0, 90), save).kind, CWorldArc::None);
    // Here X = Y = x - 0.5, so all three mapped points fall on one line.
    EXPECT_EQ(MapArcToWorld(Arc(60, 40, 20, 0, 90), Affine({0, 1, 0, 0, 1, 0})).kind, CWorldArc::Line);
    EXPECT_EQ(MapArcToWorld(Arc(60, 40, 20, 30, 30), save).kind, CWorldArc::Line); // no sweep at all
}

// The circle through an arc's three mapped points is found for arcs of any finite
// size: squaring the distances between them must not overflow into a centre that is
// not a number (which the writers then printed as "nan").
TEST(MapArcToWorld, HugeArcsKeepTheirCircle)
{
    const CGeoTransform identity = Affine({0, 1, 0, 0, 0, 1});
    // The centre is scaled with r, so the 0.5 shift of the affine is lost in rounding, and ratios
    // to r can be checked at 1e-9.
    for (double r : {1e100, 1e160, 1e200, 1e300})
    {
        const CVecArc arc = Arc(0.5 * r, 0.25 * r, r, 10, 100);
        const CWorldArc w = MapArcToWorld(arc, identity);
        ASSERT_EQ(w.kind, CWorldArc::Arc) << r;
        EXPECT_NEAR(w.radius / r, 1.0, 1e-9) << r;
        EXPECT_NEAR(w.centre.x / r, 0.5, 1e-9) << r;
        EXPECT_NEAR(w.centre.y / r, 0.25, 1e-9) << r;
        EXPECT_NEAR(w.sweep, kPi / 2, 1e-9) << r;
    }
}

// Every writer puts the middle of every arc at the same world point, under transforms
// that keep and that reverse the orientation.
TEST(ArcGeometry, MidpointsAgreeAcrossAllFormats)
{
    const int size[2] = {200, 100};
    const CImageResolution resolution;
    const CUnitsValue stroke(4, 1, 0.2);
    int caseNo = 0;
    for (const CGeoTransform& t : Transforms())
    {
        for (const CVecArc& arc : TestArcs())
        {
            ++caseNo;
            SCOPED_TRACE("case " + std::to_string(caseNo));
            // Each case gets its own folder, which is removed when the iteration ends.
            ScratchDir dir;
            const std::vector<CVecArc> arcs{arc};
            const C2DPoint expected = t.ImageToWorld(arc.MiddlePoint(ArcFrame::YDown));

            const std::string dxf = dir.File("a.dxf");
            ASSERT_EQ(WriteDXF(dxf.c_str(), size, nullptr, &arcs, nullptr, t, Units(1), false, false), 0);
            std::string dump;
            // The DXF is read back by a Python script, so this test needs /usr/bin/python3.
            ASSERT_EQ(qftest::Run("/usr/bin/python3 " QF_SOURCE_DIR "/tests/export/dxf_dump.py '" + dxf + "'", &dump), 0) << dump;
            const C2DPoint dxfMid = DxfMid(dump);
            EXPECT_NEAR(dxfMid.x, expected.x, 1e-6);
            EXPECT_NEAR(dxfMid.y, expected.y, 1e-6);

            const std::string svg = dir.File("a.svg");
            ASSERT_EQ(WriteSVG(svg.c_str(), size, nullptr, &arcs, t, Units(1), stroke, true, true, 0), 0);
            const C2DPoint svgMid = SvgMid(ReadFile(svg));
            // Six decimals of the end points; a half circle's centre is ill-conditioned
            // in the end-point form, so allow for that rounding.
            EXPECT_NEAR(svgMid.x, expected.x, 1e-2);
            EXPECT_NEAR(svgMid.y, expected.y, 1e-2);

            const std::string eps = dir.File("a.eps");
            ASSERT_EQ(WriteEPS(eps.c_str(), size, nullptr, &arcs, t, Units(1), resolution, true), 0);
            const C2DPoint epsMid = EpsMid(ReadFile(eps));
            // The tolerances follow each format's printed precision. HPGL numbers carry three
            // decimals, as the line test below expects.
            EXPECT_NEAR(epsMid.x, expected.x, 1e-4);
            EXPECT_NEAR(epsMid.y, expected.y, 1e-4);

            const std::string plt = dir.File("a.plt");
            ASSERT_EQ(WriteHPGL(plt.c_str(), size, nullptr, &arcs, t, Units(1), resolution), 0);
            const C2DPoint hpglMid = HpglMid(ReadFile(plt));
            EXPECT_NEAR(hpglMid.x, expected.x, 2e-3);
            EXPECT_NEAR(hpglMid.y, expected.y, 2e-3);
        }
    }
}

TEST(ArcGeometry, CollinearArcIsALineInEveryFormat)
{
    const int size[2] = {200, 100};
    const CGeoTransform flat = Affine({0.5, 1, 0, 3, 0, 0}); // X = document x, Y = 3 everywhere
    const std::vector<CVecArc> arcs{Arc(60, 40, 20, 0, 90)};
    ScratchDir dir;
    const std::string svg = dir.File("a.svg"), eps = dir.File("a.eps"), plt = dir.File("a.plt");
    ASSERT_EQ(WriteSVG(svg.c_str(), size, nullptr, &arcs, flat, Units(1), CUnitsValue(4, 1, 0.2), true, true, 0), 0);
    ASSERT_EQ(WriteEPS(eps.c_str(), size, nullptr, &arcs, flat, Units(1), CImageResolution(), true), 0);
    ASSERT_EQ(WriteHPGL(plt.c_str(), size, nullptr, &arcs, flat, Units(1), CImageResolution()), 0);
    // The arc's ends, (80, 40) and (60, 20), both map to Y = 3, and x is kept.
    EXPECT_NE(ReadFile(svg).find("d=\" M80.000000,3.000000 L60.000000,3.000000 \""), std::string::npos) << ReadFile(svg);
    EXPECT_NE(ReadFile(eps).find(" moveto ") , std::string::npos);
    EXPECT_EQ(ReadFile(eps).find(" arc"), std::string::npos);
    EXPECT_NE(ReadFile(plt).find("PU;PA80.000,3.000;PD;PA60.000,3.000;PU;"), std::string::npos) << ReadFile(plt);
    EXPECT_EQ(ReadFile(plt).find("AA"), std::string::npos);
}
