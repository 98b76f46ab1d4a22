// The last pass of the centreline route: every written polyline, spline and arc keeps
// within half a pixel of the ink, at every point and not only at samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "engine/KeepOnInk.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "tests/engine/InkGrid.h"

namespace
{
// The ink drawn from rows, with the farthest a polyline strays from it.
struct CInk : CInkGrid
{
    using CInkGrid::CInkGrid;
    double WorstOnPolyline(const CVecCont& c) const
    {
        double worst = c.Size() == 1 ? Off(c[0]) : 0.0;
        for (int k = 0; k + 1 < c.Size(); ++k)
            for (int i = 0; i <= 200; ++i)
                worst = std::max(worst, Off(c[k] + (c[k + 1] - c[k]) * (i / 200.0)));
        return worst;
    }
};

// Two 1-px lines at a shallow slope, two pixels apart, that touch only at pixel
// corners (cut from a drawing of close strokes): the ladder whose rungs a traced line
// zigzagged across.
const std::vector<std::string> kLadder = {
    "......................", "###...................", "...##.................", "##...###..............",
    "..###...###...........", "##...###...##.........", "..###...##...###......", ".....##...###...##....",
    ".......###...##...#...", "..........##...###....", "............###...#...", "...............###....",
    "......................",
};

CVecCont Polyline(const std::vector<C2DPoint>& pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    c.UpdateBox();
    return c;
}
} // namespace

TEST(KeepOnInk, DistanceIsToTheNearestInkSquareCappedAtAPixel)
{
    const CInk ink({".....", ".#...", "..#..", ".....", "....."});
    const CStrokeCheck check = ink.Check();
    struct Case
    {
        C2DPoint p;
        double off;
    };
    for (const Case& c : {Case{{1.0, 1.0}, 0.0}, Case{{1.8, 1.2}, 0.3}, Case{{1.5, 1.5}, 0.0},
                          Case{{2.0, 3.1}, 0.6}, Case{{4.0, 4.0}, 1.0}, Case{{1.0, 0.2}, 0.3}})
    {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_NEAR(DistanceOffInk(c.p, check), c.off, 1e-12);
    }
}

TEST(KeepOnInk, SegmentIsJudgedAtEveryPointNotAtSamples)
{
    const CInk ink(kLadder);
    const CStrokeCheck check = ink.Check();
    // Along one line's pixels, and corner to corner down the ladder: on the ink.
    EXPECT_TRUE(SegmentKeepsToInk({3, 2}, {4, 2}, check));
    EXPECT_TRUE(SegmentKeepsToInk({4, 2}, {5, 3}, check));
    // Across the paper between the two lines, whose middle (6, 4) lies half a pixel off
    // (beyond the bound kept for the writers' rounding): off, though both ends are ink.
    EXPECT_FALSE(SegmentKeepsToInk({7, 3}, {5, 5}, check));
}

TEST(KeepOnInk, PointsBetweenSamplesCount)
{
    // Over a one-pixel gap the worst point lies half a pixel off, the samples a quarter
    // pixel apart that straddle it a third of a pixel.
    const CInk gap({"#.#", "..."});
    EXPECT_FALSE(SegmentKeepsToInk({0, 0}, {2.1, 0}, gap.Check()));
    EXPECT_LT(gap.Off({2.1 * 4 / 9, 0}), 0.45);
    EXPECT_LT(gap.Off({2.1 * 5 / 9, 0}), 0.45);
    const CInk solid({"###", "..."});
    EXPECT_TRUE(SegmentKeepsToInk({0, 0}, {2.1, 0}, solid.Check()));
}

TEST(KeepOnInk, ZigzagAcrossPaperIsRoutedAlongTheInk)
{
    const CInk ink(kLadder);
    const CStrokeCheck check = ink.Check();
    std::list<CVecCont> contours;
    // A line that jumps between the two strokes, and one that already keeps to a stroke.
    contours.push_back(Polyline({{0, 3}, {6, 5}, {10, 4}, {15, 6}, {17, 7}}));
    contours.push_back(Polyline({{0, 1}, {2, 1}, {3, 2}, {4, 2}}));
    const CVecCont onInk = contours.back();
    std::vector<CVecArc> arcs;
    KeepPiecesOnInk(contours, arcs, check);
    ASSERT_EQ(contours.size(), 2u);
    const CVecCont& mended = contours.front();
    EXPECT_LE(ink.WorstOnPolyline(mended), 0.5);
    EXPECT_EQ(mended[0], C2DPoint(0, 3));
    EXPECT_EQ(mended[mended.Size() - 1], C2DPoint(17, 7));
    const CVecCont& kept = contours.back();
    ASSERT_EQ(kept.Size(), onInk.Size());
    for (int i = 0; i < kept.Size(); ++i)
        EXPECT_EQ(kept[i], onInk[i]);
}

TEST(KeepOnInk, VertexOffTheInkMovesOntoItsBorder)
{
    const CInk ink({".......", ".#####.", "......."});
    std::list<CVecCont> contours;
    contours.push_back(Polyline({{1, 1}, {3, 2.2}, {5, 1}}));
    std::vector<CVecArc> arcs;
    KeepPiecesOnInk(contours, arcs, ink.Check());
    const CVecCont& c = contours.front();
    EXPECT_LE(ink.WorstOnPolyline(c), 0.5);
    EXPECT_NEAR(c[1].x, 3.0, 1e-12);
    EXPECT_NEAR(c[1].y, 1.75, 1e-12);
}

TEST(KeepOnInk, SplineSpanAndArcOffTheInkBecomeLinesOnIt)
{
    // A 1-px ring of radius 6 round (8, 8) and a straight 1-px bar along row 16.
    std::vector<std::string> rows(18, std::string(17, '.'));
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 17; ++x)
            if (std::fabs(std::hypot(x - 8.0, y - 8.0) - 6.0) < 0.5 || (y == 16 && x >= 2 && x <= 14))
                rows[y][x] = '#';
    const CInk ink(rows);
    const CStrokeCheck check = ink.Check();
    std::list<CVecCont> contours;
    CVecCont bulge = Polyline({{2, 16}, {14, 16}});
    bulge.ctrl.push_back(C2DPoint(6, 13));
    bulge.ctrl.push_back(C2DPoint(10, 13));
    bulge.SetSpline(true);
    contours.push_back(bulge);
    // The ring's arc drawn a pixel and a half too wide, on the side away from the bar.
    std::vector<CVecArc> arcs = {CVecArc(C2DPoint(8, 8), 7.5, -2.0, 0.0, false),
                                 CVecArc(C2DPoint(8, 8), 6.0, 0.5, 2.5, false)};
    KeepPiecesOnInk(contours, arcs, check);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_DOUBLE_EQ(arcs[0].radius, 6.0);
    ASSERT_EQ(contours.size(), 2u);
    const CVecCont& span = contours.front();
    ASSERT_TRUE(span.IsSpline());
    ASSERT_EQ(span.ctrl.size(), static_cast<size_t>(2 * (span.Size() - 1)));
    for (int k = 0; k + 1 < span.Size(); ++k)
    {
        // Straight now: the controls at the thirds of the chord.
        EXPECT_LT(abs(span.ctrl[2 * k] - (span[k] + (span[k + 1] - span[k]) / 3.0)), 1e-9);
        EXPECT_LE(ink.Off(span[k]), 0.5);
    }
    EXPECT_LE(ink.WorstOnPolyline(span), 0.5);
    const CVecCont& fromArc = contours.back();
    EXPECT_LE(ink.WorstOnPolyline(fromArc), 0.5);
    EXPECT_GT(fromArc.Size(), 2);
}

TEST(KeepOnInk, LineOverPaperBetweenSeparateInkIsBroken)
{
    // Two bars with three pixels of paper between them: no ink joins them, so the
    // line stops before the gap and starts again after it.
    const CInk ink({"...........", ".####...###", "..........."});
    std::list<CVecCont> contours;
    contours.push_back(Polyline({{1, 1}, {10, 1}}));
    std::vector<CVecArc> arcs;
    KeepPiecesOnInk(contours, arcs, ink.Check());
    ASSERT_EQ(contours.size(), 2u);
    for (const CVecCont& c : contours)
    {
        EXPECT_GE(c.Size(), 2);
        EXPECT_LE(ink.WorstOnPolyline(c), 0.5);
    }
    EXPECT_EQ(contours.front()[0], C2DPoint(1, 1));
    EXPECT_EQ(contours.back()[contours.back().Size() - 1], C2DPoint(10, 1));

    // Where gaps were closed on purpose the bridge stays, one line end to end.
    std::list<CVecCont> bridged;
    bridged.push_back(Polyline({{1, 1}, {10, 1}}));
    KeepPiecesOnInk(bridged, arcs, ink.Check(), true);
    ASSERT_EQ(bridged.size(), 1u);
    EXPECT_EQ(bridged.front()[0], C2DPoint(1, 1));
    EXPECT_EQ(bridged.front()[bridged.front().Size() - 1], C2DPoint(10, 1));
}

TEST(KeepOnInk, LineIsNeverMendedIntoALonePoint)
{
    // One ink pixel in a corner; everything else is paper, and no ink lies within
    // reach of the pieces below.
    std::vector<std::string> rows(8, std::string(16, '.'));
    rows[0][0] = '#';
    const CInk ink(rows);
    struct Case
    {
        const char* name;
        std::vector<C2DPoint> points;
        bool spline;
        size_t left;
    };
    const Case cases[] = {
        // Ink at neither end nor between: nothing of the line is left.
        {"line over paper", {{7, 4}, {12, 4}}, false, 0},
        {"spline over paper", {{7, 4}, {12, 4}}, true, 0},
        {"closed line over paper", {{7, 4}, {12, 4}, {12, 6}, {7, 4}}, false, 0},
        // A dot is a line of no length and stays one.
        {"dot", {{9, 5}}, false, 1},
        // From the ink out onto the paper: a piece of line stays, never its lone start.
        {"line leaving the ink", {{0, 0}, {0.4, 0}, {12, 6}}, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVecCont line = Polyline(c.points);
        if (c.spline)
        {
            for (size_t k = 0; k + 1 < c.points.size(); ++k)
            {
                line.ctrl.push_back(c.points[k] + (c.points[k + 1] - c.points[k]) / 3.0);
                line.ctrl.push_back(c.points[k] + (c.points[k + 1] - c.points[k]) * (2.0 / 3.0));
            }
            line.SetSpline(true);
        }
        std::list<CVecCont> contours = {line};
        std::vector<CVecArc> arcs;
        KeepPiecesOnInk(contours, arcs, ink.Check());
        EXPECT_EQ(contours.size(), c.left);
        for (const CVecCont& piece : contours)
        {
            EXPECT_EQ(piece.Size() == 1, c.points.size() == 1);
            if (piece.IsSpline())
            {
                EXPECT_EQ(piece.ctrl.size(), static_cast<size_t>(2 * (piece.Size() - 1)));
            }
        }
    }
}

TEST(KeepOnInk, PiecesThatCannotBeJudgedAreOffTheInk)
{
    // A solid block: every finite point near it is on the ink, so only the unjudgeable
    // coordinates below can make a piece fail.
    const CInk ink(std::vector<std::string>(8, std::string(8, '#')));
    const CStrokeCheck check = ink.Check();
    const double nan = std::nan("");
    const double huge = 2.0e6;
    const C2DPoint a(2, 2), b(5, 5);
    EXPECT_TRUE(SegmentKeepsToInk(a, b, check));
    EXPECT_FALSE(SegmentKeepsToInk(a, C2DPoint(nan, 3), check));
    EXPECT_FALSE(SegmentKeepsToInk(a, C2DPoint(huge, 3), check));

    const C2DPoint onInk[4] = {a, {3, 3}, {4, 4}, b};
    EXPECT_TRUE(CubicKeepsToInk(onInk, check));
    // One control NaN with the other legs of no length (a curve that seems not to move),
    // a control leg of two million pixels, and both controls NaN.
    const C2DPoint nanLeg[4] = {a, a, {nan, 2}, a};
    const C2DPoint hugeLeg[4] = {a, {huge, 2}, {4, 4}, b};
    const C2DPoint nanControls[4] = {a, {nan, nan}, {nan, nan}, b};
    EXPECT_FALSE(CubicKeepsToInk(nanLeg, check));
    EXPECT_FALSE(CubicKeepsToInk(hugeLeg, check));
    EXPECT_FALSE(CubicKeepsToInk(nanControls, check));
}

TEST(KeepOnInk, LineThroughAnUnjudgeablePointBreaksThere)
{
    const CInk ink(std::vector<std::string>(8, std::string(8, '#')));
    std::list<CVecCont> contours;
    contours.push_back(Polyline({{1, 1}, {5, 1}, {3.0e6, 3}, {5, 6}, {1, 6}}));
    std::vector<CVecArc> arcs;
    KeepPiecesOnInk(contours, arcs, ink.Check());
    // Whatever is kept keeps to the ink, finite and near it.
    ASSERT_FALSE(contours.empty());
    for (const CVecCont& c : contours)
    {
        EXPECT_LE(ink.WorstOnPolyline(c), 0.5);
        for (int i = 0; i < c.Size(); ++i)
            EXPECT_LT(std::fabs(c[i].x) + std::fabs(c[i].y), 100.0);
    }
}
