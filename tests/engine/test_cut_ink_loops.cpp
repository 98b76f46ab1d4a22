// A centre line crosses itself only where its ink does, and ink that crosses itself goes
// round paper: the route's last pass cuts every loop of a line that holds no paper out at
// its crossing, and keeps every loop round paper, however small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "engine/CutInkLoops.h"
#include "engine/ImageInk.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"
#include "tests/engine/LineLoops.h"

namespace
{
// A solid bar 6 px high with a one-pixel pinhole at (12, 3) and an eye of 2 x 2 px at
// (20..21, 2..3); beyond the image lies paper.
const std::vector<std::string> kBar = {
    "##############################", "##############################", "####################..########",
    "############.#######..########", "##############################", "##############################",
};

CVecCont Polyline(const std::vector<C2DPoint>& pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    c.UpdateBox();
    return c;
}

// A spline whose spans are given by their four points each, joined end to start.
CVecCont Spline(const std::vector<std::vector<C2DPoint>>& spans)
{
    CVecCont c;
    c.push_back(spans[0][0]);
    for (const std::vector<C2DPoint>& q : spans)
    {
        c.Ctrl().push_back(q[1]);
        c.Ctrl().push_back(q[2]);
        c.push_back(q[3]);
    }
    c.SetSpline(true);
    c.UpdateBox();
    return c;
}

// Every drawn point of `after` lies on the drawing of `before` (within `slack`): the cut
// only leaves parts of the line out.
double FarthestFromBefore(const CVecCont& before, const CVecCont& after)
{
    const std::vector<C2DPoint> was = testloops::Drawn(before, 4096);
    double worst = 0.0;
    for (const C2DPoint& p : testloops::Drawn(after))
    {
        double best = 1e100;
        for (size_t k = 0; k + 1 < was.size(); ++k)
            best = std::min(best, SegmentDistance(p, was[k], was[k + 1]));
        worst = std::max(worst, best);
    }
    return worst;
}

struct Case
{
    const char* what;
    CVecCont line;
    bool cut;
    // Spurs kept, and the length of the longest.
    size_t spurs;
    double spurLength;
    // The line runs out and back along one line, the passages overlapping without crossing.
    bool fold = false;
};
} // namespace

TEST(CutInkLoops, CutsLoopsOverSolidInkAndKeepsLoopsRoundPaper)
{
    CxRaster image;
    MakeBw(image, kBar);
    ASSERT_TRUE(image.IsValid());
    const CImageInk ink(image);
    const std::vector<Case> cases = {
        // A hook back across the line over solid ink, as a detour round a sliver of paper
        // or a middle placed beside a junction's makes it.
        {"hook over solid ink", Polyline({{1, 1}, {4.3, 1}, {4.6, 1.6}, {4, 1.4}, {3.8, 0.7}, {3, 4.5}, {9, 4.5}}), true, 0,
         0.0},
        {"loop over solid ink", Polyline({{1, 1}, {6, 1}, {7, 4}, {5, 3}, {4, 0.5}, {3, 4.5}, {9, 4.5}}), true, 1,
         abs(C2DPoint(6, 1) - C2DPoint(4.2, 1)) + abs(C2DPoint(7, 4) - C2DPoint(6, 1))},
        // A stroke's end traced out and back, the two passages crossing on the way.
        {"spur traced out and back", Polyline({{1, 2}, {10, 2.4}, {17, 2.2}, {10, 2.1}, {1, 2.6}}), true, 1, 10.0},
        {"two loops over solid ink",
         Polyline({{1, 2}, {5, 2}, {5, 4}, {3, 3.5}, {6, 1.5}, {9, 1}, {10, 4}, {8, 3}, {11, 1}, {14, 1}}), true, 2,
         0.0},
        {"closed line with a loop over solid ink",
         Polyline({{2, 1}, {8, 1}, {8, 4}, {6, 3}, {7, 0.5}, {7, 5}, {2, 5}, {2, 1}}), true, 1, 0.0},
        {"spline loop over solid ink",
         Spline({{{1, 4}, {5, 4}, {9, 1}, {7, 0.5}}, {{7, 0.5}, {5, 0}, {5, 4}, {10, 4.5}}}), true, 1, 0.0},
        {"spline span looping on itself over solid ink", Spline({{{1, 2}, {13, 5}, {-3, 5}, {9, 2}}}), true, 1, 0.0},
        // Out and back along one row: the passages overlap but never cross. The shorter
        // passage is cut and the longer keeps its part beyond the other as a spur.
        {"out and back along a row, back shorter", Polyline({{1, 1}, {6, 1}, {9, 1}, {4, 1}, {4, 4}, {9, 4}}), true, 1,
         5.0, true},
        {"out and back along a row, passages as long", Polyline({{1, 4}, {1, 1}, {6, 1}, {1, 1}, {4, 4}}), true, 1, 5.0,
         true},
        {"out and back along a row, back longer", Polyline({{3, 4}, {3, 1}, {8, 1}, {1, 1}, {1, 4}}), true, 1, 5.0, true},
        // As the centre-line route's Bezier fit draws a stroke's end: a straight span out
        // along the row and a span with uneven controls back over it.
        {"spline spans out and back along a row",
         Spline({{{1, 4}, {1, 2}, {2, 1}, {3, 1}},
                 {{3, 1}, {5, 1}, {7, 1}, {9, 1}},
                 {{9, 1}, {6, 1}, {2.5, 1}, {2.5, 1}},
                 {{2.5, 1}, {1, 1.5}, {0.5, 3}, {0.5, 4.5}}}),
         true, 1, 6.0, true},
        // The same shapes round paper stay: an eye of the ink, a pinhole the cleaning
        // fills, a pixel centre on the loop's very edge, the paper beyond the image.
        {"loop round an eye", Polyline({{17, 4}, {23, 4}, {23, 1}, {19, 1}, {19, 5}}), false, 0, 0.0},
        {"loop round a pinhole", Polyline({{10, 4.5}, {14, 4.5}, {13, 2}, {11, 2}, {12, 5}}), false, 0, 0.0},
        {"paper on the loop's edge", Polyline({{10, 4}, {14, 4}, {13, 3}, {12, 3}, {12.5, 5}}), false, 0, 0.0},
        {"loop round paper beyond the image", Polyline({{25, 1}, {30, 1}, {30, -0.4}, {27, -0.4}, {27, 3}}), false, 0,
         0.0},
        {"out and back along a row over a pinhole", Polyline({{9, 4.5}, {9, 3}, {14, 3}, {10, 3}, {10, 5}}), false, 0, 0.0,
         true},
        {"spline loop round an eye", Spline({{{17, 4}, {25, 4}, {23, 0}, {20, 1}}, {{20, 1}, {18, 2}, {19, 5}, {19, 5}}}),
         false, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.fold)
        {
            ASSERT_EQ(!testloops::LoopsOverInk(c.line, kBar).empty(), c.cut) << "the case is not what it says";
        }
        std::list<CVecCont> contours = {c.line};
        CutLoopsOverInk(contours, ink);
        ASSERT_EQ(contours.size(), 1 + c.spurs);
        const CVecCont& out = contours.front();
        EXPECT_EQ(out.front(), c.line.front());
        EXPECT_EQ(out.back(), c.line.back());
        if (!c.cut)
        {
            EXPECT_EQ(out.Size(), c.line.Size());
            EXPECT_TRUE(std::equal(out.begin(), out.end(), c.line.begin()));
            continue;
        }
        // Whatever is left runs along the line as it was (a spline within the hundredth of
        // a pixel its crossing is found to): it keeps to the ink the line kept to, and the
        // line and its spurs together are shorter by at least a pixel.
        double length = 0.0, longestSpur = 0.0;
        for (const CVecCont& piece : contours)
        {
            EXPECT_TRUE(testloops::LoopsOverInk(piece, kBar).empty());
            EXPECT_EQ(piece.IsSpline(), c.line.IsSpline());
            if (piece.IsSpline())
            {
                EXPECT_EQ(piece.Ctrl().size(), static_cast<size_t>(2 * (piece.Size() - 1)));
            }
            EXPECT_LT(FarthestFromBefore(c.line, piece), c.line.IsSpline() ? 0.02 : 1e-9);
            for (int k = 0; k + 1 < piece.Size(); ++k)
            {
                EXPECT_NE(piece[k], piece[k + 1]) << "a point repeated at " << k;
            }
            length += testloops::Length(piece);
            if (&piece != &out)
                longestSpur = std::max(longestSpur, testloops::Length(piece));
        }
        EXPECT_LT(length, testloops::Length(c.line) - 1.0);
        if (c.spurLength > 0.0)
        {
            EXPECT_NEAR(longestSpur, c.spurLength, 0.5);
        }
    }
}

// The pass works contour by contour: a line that only touches another, or crosses
// another, is no loop, and dots stay as they are.
TEST(CutInkLoops, LeavesCrossingsOfTwoLinesAndDotsAlone)
{
    CxRaster image;
    MakeBw(image, kBar);
    const CImageInk ink(image);
    CVecCont dot;
    dot.push_back(C2DPoint(3, 3));
    dot.closed = true;
    std::list<CVecCont> contours = {Polyline({{1, 1}, {8, 4}}), Polyline({{1, 4}, {8, 1}}), dot};
    const std::list<CVecCont> before = contours;
    CutLoopsOverInk(contours, ink);
    ASSERT_EQ(contours.size(), before.size());
    auto b = before.begin();
    for (const CVecCont& c : contours)
    {
        EXPECT_EQ(c.Size(), b->Size());
        EXPECT_TRUE(std::equal(c.begin(), c.end(), b->begin()));
        ++b;
    }
}

namespace
{
// Farthest a drawn line strays from the squares of the ink pixels.
double FarthestOffInk(const CVecCont& c, const std::vector<std::string>& rows)
{
    const std::vector<C2DPoint> d = testloops::Drawn(c);
    double worst = 0.0;
    for (size_t k = 0; k + 1 < d.size() || k == 0; ++k)
        for (int i = 0; i <= 16; ++i)
        {
            const C2DPoint p = k + 1 < d.size() ? d[k] + (d[k + 1] - d[k]) * (i / 16.0) : d[k];
            double best = 1e100;
            for (long y = std::lround(p.y) - 2; y <= std::lround(p.y) + 2; ++y)
                for (long x = std::lround(p.x) - 2; x <= std::lround(p.x) + 2; ++x)
                    if (!testloops::IsPaper(rows, x, y))
                        best = std::min(best, std::hypot(std::max(0.0, std::fabs(p.x - x) - 0.5),
                                                         std::max(0.0, std::fabs(p.y - y) - 0.5)));
            worst = std::max(worst, best);
        }
    return worst;
}
} // namespace

// A tangle of 1-px strokes (found by the engine's fuzz target) whose centre lines, under
// every option set, looped over solid ink: placed on their middles beside a junction,
// mended round slivers of paper, curves fitted through both.
TEST(CutInkLoops, TangleOfThinStrokesGivesNoLoopOverInkUnderAnyOptions)
{
    const std::vector<std::string> rows = ReadPlainPbm("centre-tangle-of-1px-strokes-18x18.pbm");
    CxRaster image;
    MakeBw(image, rows);
    ASSERT_TRUE(image.IsValid());
    struct Options
    {
        const char* name;
        bool smooth, bezier, arcs, smart;
    };
    for (const Options& set : {Options{"plain", false, false, false, false}, Options{"smooth", true, false, false, false},
                               Options{"Bezier", true, true, false, false}, Options{"arcs", true, false, true, false},
                               Options{"smart trace", true, false, false, true},
                               Options{"smart trace, Bezier", true, true, false, true}})
    {
        SCOPED_TRACE(set.name);
        CVecEngine engine;
        CVecOptions& o = engine.m_options;
        o.VecMode = 0;
        o.IsSmooth = set.smooth;
        o.IsBezier = set.bezier;
        o.IsArcRecognize = set.arcs;
        o.IsSmartTrace = set.smart;
        o.SmoothTolerance = 0.3125;
        o.MinArcLength = 6.0;
        o.MinAngle = 1.3089969754219055;
        o.BridgeContLen = 3.0;
        o.DeadEndContLen = 3.0;
        o.AzimutBase = 15.0;
        o.MaxGapLen = 10.0;
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_FALSE(engine.m_contours.empty());
        double length = 0.0;
        for (const CVecCont& c : engine.m_contours)
        {
            const std::vector<std::vector<C2DPoint>> loops = testloops::LoopsOverInk(c, rows);
            EXPECT_TRUE(loops.empty()) << "a line of " << c.Size() << " points loops over ink at ("
                                       << (loops.empty() ? 0.0 : loops[0][0].x) << ", "
                                       << (loops.empty() ? 0.0 : loops[0][0].y) << ")";
            if (!set.smart)
            {
                EXPECT_LE(FarthestOffInk(c, rows), 0.5 + 1e-9);
            }
            length += testloops::Length(c);
        }
        // The loops are a pixel or two long: cutting them leaves the lines' length within
        // a few pixels of the 37-42 px (73 px with smart trace) they are drawn with loops.
        EXPECT_GT(length, set.smart ? 68.0 : 34.0);
    }
}

// Loops shallower than the hundredth of a pixel the drawn spline's chords keep to: the two
// passages cross between chords that do not, or next to the point two chords share.
TEST(CutInkLoops, CutsLoopsHiddenBetweenTheChords)
{
    // The top left of a drawing's ink (the rest of its 28 x 28 is solid ink): 1-px teeth
    // on 1-px bars.
    const std::vector<std::string> teeth = {
        "....####", "####...#", ".#.#.#.#", ".#.#.#.#", ".#.#.###", "##.#####", ".#.####.", ".#####.#",
    };
    struct HiddenCase
    {
        const char* what;
        const std::vector<std::string>& rows;
        CVecCont line;
    };
    const std::vector<HiddenCase> cases = {
        // As the route drew it (found by the engine's fuzz target): a fitted span ends
        // at (2.43, 2.62) and the ink check's straight detour turns back from there up
        // the tooth, a right angle and more than half of one again; the span crosses the
        // detour 0.075 px before the joint, 0.005 px deep, inside the span's last chord.
        {"a detour turning back at a joint", teeth,
         Spline({{{1.0, 0.25}, {1.2222, 0.3836}, {1.4444, 0.5172}, {1.6667, 0.6508}},
                 {{1.6667, 0.6508}, {2.1333, 1.1063}, {2.9509, 1.3021}, {3.0, 1.9524}},
                 {{3.0, 1.9524}, {3.0231, 2.2582}, {2.2855, 2.3514}, {2.4329, 2.6204}},
                 {{2.4329, 2.6204}, {2.2886, 2.0802}, {2.1443, 1.5401}, {2.0, 1.0}},
                 {{2.0, 1.0}, {1.9552, 1.7628}, {1.9105, 2.5256}, {1.8657, 3.2884}},
                 {{1.8657, 3.2884}, {2.0970, 3.4898}, {1.1505, 3.6878}, {1.2986, 3.9563}}})},
        // Out along a row, round and back: the way back dips 0.0075 px below the row
        // between two of its chords, both of which stay above it.
        {"a way back grazing the way out", kBar,
         Spline({{{1, 2}, {11.0 / 3.0, 2}, {19.0 / 3.0, 2}, {9, 2}},
                 {{9, 2}, {10, 3}, {10, 4}, {9, 5}},
                 {{9, 5}, {7, 1.0}, {3, 0.98}, {1, 5}}})},
    };
    for (const HiddenCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(testloops::LoopsOverInk(c.line, c.rows).empty()) << "the case is not what it says";
        CxRaster image;
        MakeBw(image, c.rows);
        ASSERT_TRUE(image.IsValid());
        std::list<CVecCont> contours = {c.line};
        CutLoopsOverInk(contours, CImageInk(image));
        EXPECT_EQ(contours.front().front(), c.line.front());
        EXPECT_EQ(contours.front().back(), c.line.back());
        for (const CVecCont& piece : contours)
        {
            const std::vector<std::vector<C2DPoint>> loops = testloops::LoopsOverInk(piece, c.rows);
            EXPECT_TRUE(loops.empty()) << "a loop over ink at (" << (loops.empty() ? 0.0 : loops[0][0].x) << ", "
                                       << (loops.empty() ? 0.0 : loops[0][0].y) << ")";
            ASSERT_TRUE(piece.IsSpline());
            EXPECT_EQ(piece.Ctrl().size(), static_cast<size_t>(2 * (piece.Size() - 1)));
            EXPECT_LT(FarthestFromBefore(c.line, piece), 0.02);
        }
    }
}

// The route end to end on drawings the fuzz target found, with the options it found each
// under (Bezier curves, smoothing): a detour turning back at a joint (the first case
// above), and a closed line traced from a junction out along a spur and back, whose
// loops over ink, once cut, left a closed line retracing itself 0.07 px out and back and
// a spur ending in a hook 0.002 px back from its turn.
TEST(CutInkLoops, RouteOnFoundDrawingsGivesNoLoopOverInk)
{
    struct Drawing
    {
        const char* fixture;
        double tolerance, minArc;
    };
    for (const Drawing& d : {Drawing{"centre-turn-back-at-joint-28x28.pbm", 1.1875, 50.0},
                             Drawing{"centre-closed-rib-out-and-back-47x47.pbm", 4.125, 25.0}})
    {
        SCOPED_TRACE(d.fixture);
        const std::vector<std::string> rows = ReadPlainPbm(d.fixture);
        CxRaster image;
        MakeBw(image, rows);
        ASSERT_TRUE(image.IsValid());
        CVecEngine engine;
        SetFuzzCentrelineOptions(engine.m_options, d.tolerance);
        engine.m_options.IsBezier = true;
        engine.m_options.MinArcLength = d.minArc;
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_FALSE(engine.m_contours.empty());
        for (const CVecCont& c : engine.m_contours)
        {
            const std::vector<std::vector<C2DPoint>> loops = testloops::LoopsOverInk(c, rows);
            EXPECT_TRUE(loops.empty()) << "a line of " << c.Size() << " points loops over ink at ("
                                       << (loops.empty() ? 0.0 : loops[0][0].x) << ", "
                                       << (loops.empty() ? 0.0 : loops[0][0].y) << ")";
            EXPECT_LE(FarthestOffInk(c, rows), 0.5 + 1e-9);
            // A closed line goes round paper: one of more than a point holds some.
            if (c.Size() > 2 && c.front() == c.back())
            {
                EXPECT_TRUE(testloops::HoldsPaper(testloops::Drawn(c), rows))
                    << "a closed line of " << c.Size() << " points at (" << c[0].x << ", " << c[0].y
                    << ") goes round no paper";
            }
        }
    }
}

// A closed line that runs out and back along one way, its second half its first reversed,
// holds no paper: it goes on as its way out, an open line, or goes as a hook when that
// reaches less than a pixel. Over paper it stays as it is.
TEST(CutInkLoops, OpensClosedLinesRetracingThemselves)
{
    CxRaster image;
    MakeBw(image, kBar);
    const CImageInk ink(image);
    struct RetraceCase
    {
        const char* what;
        CVecCont line;
        // Points of what is left (0: nothing), and whether it stays closed.
        int points;
        bool closed;
    };
    const std::vector<RetraceCase> cases = {
        {"polyline out and back along a row", Polyline({{2, 2}, {5, 2}, {9, 2}, {5, 2}, {2, 2}}), 3, false},
        {"spline out and back", Spline({{{2, 4}, {4, 3}, {6, 3}, {8, 2}}, {{8, 2}, {6, 3}, {4, 3}, {2, 4}}}), 2, false},
        // As a cut left it at a junction: two spans 0.07 px out and back, the controls of the
        // way back the way out's reversed but for rounding.
        {"spline hook at a junction",
         Spline({{{5.5, 2}, {5.5, 2}, {5.497376532507161, 2.022343198147336}, {5.491991953982339, 2.068201858583752}},
                 {{5.491991953982339, 2.068201858583752}, {5.497376555046241, 2.022343006189526}, {5.5, 2}, {5.5, 2}}}),
         0, false},
        // As a cut left it where a line ran out and back along one flat span: each passage
        // was cut at a parameter of its own, and their controls lie 0.0013 px apart.
        {"spline hook cut on each passage apart",
         Spline({{{5.5, 2.5}, {5.5, 2.5}, {5.533169581154901, 2.4703492481191525}, {5.593340312694416, 2.416561790778786}},
                 {{5.593340312694416, 2.416561790778786}, {5.5321829897484065, 2.4712311759573495}, {5.5, 2.5}, {5.5, 2.5}}}),
         0, false},
        {"polyline out and back over a pinhole", Polyline({{9, 3}, {15, 3}, {9, 3}}), 3, true},
        {"closed line round solid ink, not retracing itself", Polyline({{2, 1}, {8, 1}, {8, 4}, {2, 4}, {2, 1}}), 5, true},
    };
    for (const RetraceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::list<CVecCont> contours = {c.line};
        CutLoopsOverInk(contours, ink);
        if (c.points == 0)
        {
            EXPECT_TRUE(contours.empty());
            continue;
        }
        ASSERT_EQ(contours.size(), 1u);
        const CVecCont& out = contours.front();
        ASSERT_EQ(out.Size(), c.points);
        EXPECT_EQ(out.front() == out.back(), c.closed);
        EXPECT_EQ(out.IsSpline(), c.line.IsSpline());
        if (out.IsSpline())
        {
            EXPECT_EQ(out.Ctrl().size(), static_cast<size_t>(2 * (out.Size() - 1)));
        }
        for (int k = 0; k < out.Size(); ++k)
        {
            EXPECT_EQ(out[k], c.line[k]);
        }
        EXPECT_LT(FarthestFromBefore(c.line, out), c.line.IsSpline() ? 0.02 : 1e-9);
    }
}

// A closed line as the route brought it to the cut (found by the engine's fuzz target): from
// a junction out along a spur and back, with hooks round the ink check's detours. Cut at
// its crossings it left a closed line 0.07 px out and back, and a spur whose last chord
// ran past the curve's turn, ending in a hook 0.002 px long across its way out.
TEST(CutInkLoops, ClosedLineOutAndBackLeavesNoHookNorRetracedLine)
{
    const std::vector<std::string> rows = ReadPlainPbm("centre-closed-rib-out-and-back-47x47.pbm");
    CxRaster image;
    MakeBw(image, rows);
    ASSERT_TRUE(image.IsValid());
    const double x = 23.0 + 3.1 / 11.0, y = 21.0 + 9.44 / 11.0;
    const CVecCont line =
        Spline({{{23.5, 20}, {23.5, 20}, {x, y}, {x, y}},
                {{x, y}, {23.187878787878791, 21.238787878787878}, {23.093939393939394, 20.619393939393941}, {23, 20}},
                {{23, 20}, {22.666666666666668, 20.666666666666668}, {22.333333333333332, 21.333333333333332}, {22, 22}},
                {{22, 22}, {22.390909090909094, 22.262424242424242}, {22.781818181818185, 22.524848484848487},
                 {23.172727272727279, 22.787272727272729}},
                {{23.172727272727279, 22.787272727272729}, {23.172727272727279, 22.787272727272729},
                 {23.025454545454551, 24.041545454545453}, {23.06363636363637, 23.716363636363635}},
                {{23.06363636363637, 23.716363636363635}, {23.101818181818189, 23.391181818181817},
                 {23.172727272727279, 22.787272727272725}, {23.172727272727279, 22.787272727272725}},
                {{23.172727272727279, 22.787272727272725}, {22.781818181818185, 22.191515151515151},
                 {22.390909090909094, 21.595757575757574}, {22, 21}},
                {{22, 21}, {22.333333333333332, 20.666666666666668}, {22.666666666666668, 20.333333333333332}, {23, 20}},
                {{23, 20}, {23.093939393939394, 20.619393939393941}, {23.187878787878791, 21.238787878787878}, {x, y}},
                {{x, y}, {x, y}, {23.5, 20}, {23.5, 20}}});
    ASSERT_FALSE(testloops::LoopsOverInk(line, rows).empty()) << "the case is not what it says";
    std::list<CVecCont> contours = {line};
    CutLoopsOverInk(contours, CImageInk(image));
    ASSERT_FALSE(contours.empty());
    double length = 0.0;
    for (const CVecCont& piece : contours)
    {
        // Drawn in 512 chords a span: the hook is a hundredth of a span long.
        const std::vector<std::vector<C2DPoint>> loops = testloops::LoopsOverInk(piece, rows, 512);
        EXPECT_TRUE(loops.empty()) << "a loop over ink at (" << (loops.empty() ? 0.0 : loops[0][0].x) << ", "
                                   << (loops.empty() ? 0.0 : loops[0][0].y) << ")";
        EXPECT_FALSE(piece.Size() > 2 && piece.front() == piece.back() &&
                     !testloops::HoldsPaper(testloops::Drawn(piece), rows))
            << "a closed line of " << piece.Size() << " points goes round no paper";
        EXPECT_LT(FarthestFromBefore(line, piece), 0.02);
        length += testloops::Length(piece);
    }
    // The spur out to (23.06, 23.72) and its hooks round the detours stay: about 5.5 px.
    EXPECT_GT(length, 4.0);
}
