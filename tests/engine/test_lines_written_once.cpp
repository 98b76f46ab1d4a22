// Every stroke is written once: no two lines of the centreline route's result run along
// each other end to end, either way round. A plotter draws each written line, so a
// doubled one is drawn twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/EngineTestRasters.h"
#include "tests/engine/GraphTestSupport.h"

namespace
{
// Closer than this all along, two lines draw one.
constexpr double kSame = 0.5;

// The line as drawn, a tenth of a pixel apart or closer: its segments, or its spans.
std::vector<C2DPoint> Drawn(const CVecCont& c)
{
    std::vector<C2DPoint> out;
    const int n = c.Size();
    const bool spline = c.IsSpline() && static_cast<int>(c.Ctrl().size()) >= 2 * (n - 1);
    for (int k = 0; k + 1 < n; ++k)
    {
        const size_t uk = static_cast<size_t>(k);
        const C2DPoint seg[4] = {c[uk], spline ? c.Ctrl()[2 * uk] : c[uk], spline ? c.Ctrl()[2 * uk + 1] : c[uk + 1],
                                 c[uk + 1]};
        const double reach = abs(seg[1] - seg[0]) + abs(seg[2] - seg[1]) + abs(seg[3] - seg[2]);
        const int steps = std::max(1, static_cast<int>(std::ceil(reach / 0.1)));
        for (int i = 0; i < steps; ++i)
            out.push_back(spline ? BezierPointAt(seg, static_cast<double>(i) / steps)
                                 : seg[0] + (seg[3] - seg[0]) * (static_cast<double>(i) / steps));
    }
    if (n > 0)
        out.push_back(c.back());
    return out;
}

double Distance(const C2DPoint& p, const std::vector<C2DPoint>& line)
{
    double best = 1e100;
    for (size_t i = 0; i + 1 < line.size(); ++i)
    {
        const C2DPoint d = line[i + 1] - line[i];
        const double len2 = Dot(d, d);
        const double t = len2 > 0.0 ? std::clamp(Dot(p - line[i], d) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, abs(p - (line[i] + d * t)));
    }
    return line.size() == 1 ? abs(p - line[0]) : best;
}

bool RunsAlong(const std::vector<C2DPoint>& a, const std::vector<C2DPoint>& b)
{
    return std::all_of(a.begin(), a.end(), [&](const C2DPoint& p) { return Distance(p, b) <= kSame; });
}

// Pairs of written lines (not dots) that cover one path, both ways round.
std::vector<std::string> DoubledLines(const std::list<CVecCont>& contours)
{
    std::vector<const CVecCont*> lines;
    for (const CVecCont& c : contours)
        if (c.Size() >= 2 && !c.IsDot())
            lines.push_back(&c);
    std::vector<std::vector<C2DPoint>> drawn;
    for (const CVecCont* c : lines)
        drawn.push_back(Drawn(*c));
    std::vector<std::string> doubled;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (RunsAlong(drawn[i], drawn[j]) && RunsAlong(drawn[j], drawn[i]))
                doubled.push_back("lines " + std::to_string(i) + " and " + std::to_string(j) + " from (" +
                                  std::to_string(lines[i]->front().x) + ", " + std::to_string(lines[i]->front().y) +
                                  ")");
    return doubled;
}

struct OptionSet
{
    const char* name;
    bool bezier, smart, arcs;
};

void PrintTo(const OptionSet& s, std::ostream* os) { *os << s.name; }

class LinesWrittenOnce : public ::testing::TestWithParam<OptionSet>
{
};

// Two 2-px strokes a pixel apart (a crop of a drawing of close strokes): where a stair
// step of one meets the other, the cleaning bridges the gap and the two skeletons make
// a ladder. The ladder's rails came out as one line written two or more times.
TEST_P(LinesWrittenOnce, TwoStrokesAPixelApartGiveNoDoubledLine)
{
    const OptionSet& set = GetParam();
    const std::vector<std::string> rows = ReadPlainPbm("centre-two-strokes-one-pixel-between-19x22.pbm");
    CxRaster image;
    MakeBw(image, rows);
    ASSERT_TRUE(image.IsValid());
    CVecEngine engine;
    CVecOptions& o = engine.m_options;
    o.VecMode = 0;
    o.IsBezier = set.bezier;
    o.IsSmartTrace = set.smart;
    o.IsArcRecognize = set.arcs;
    if (set.smart)
    {
        // The Drawing preset's tracing options.
        o.SmoothTolerance = 1.5;
        o.MinIsoContLen = 3.0;
        o.DeadEndContLen = 3.0;
        o.BridgeContLen = 3.0;
        o.MaxGapLen = 10.0;
        o.AzimutBase = 15.0;
    }
    VectorizeCenterline(engine, image, {}, nullptr);
    ASSERT_FALSE(engine.m_contours.empty());
    const std::vector<std::string> doubled = DoubledLines(engine.m_contours);
    EXPECT_TRUE(doubled.empty()) << doubled.size() << " doubled, first " << doubled.front();

    // Nothing of the strokes is lost with the second copy: every ink pixel has a line
    // within half the pair's width of 5 px (a pixel's centre is at its column and row).
    std::vector<std::vector<C2DPoint>> drawn;
    for (const CVecCont& c : engine.m_contours)
        if (c.Size() >= 1)
            drawn.push_back(Drawn(c));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
        {
            if (rows[y][x] != '#')
                continue;
            double best = 1e100;
            for (const std::vector<C2DPoint>& line : drawn)
                best = std::min(best, Distance(C2DPoint(static_cast<double>(x), static_cast<double>(y)), line));
            EXPECT_LE(best, 2.5) << "ink (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Options, LinesWrittenOnce,
                         ::testing::Values(OptionSet{"polylines", false, false, false},
                                           OptionSet{"Bezier", true, false, false},
                                           OptionSet{"smart trace and arcs", false, true, true},
                                           OptionSet{"smart trace, Bezier", true, true, false}));

// Ribs between the same two end points: one goes when they run within half a pixel of
// each other all along, either way round; both stay when they part (two halves of a
// ring), and ribs that only share an end stay.
TEST(RemoveDoubledRibs, DropsOneOfTwoRibsAlongOnePathOnly)
{
    struct Case
    {
        const char* name;
        std::vector<C2DPoint> a, b;
        bool dropped;
    };
    const C2DPoint o(0, 0), e(10, 0);
    const std::vector<Case> cases = {
        {"same line", {o, e}, {o, e}, true},
        {"reversed", {o, e}, {e, o}, true},
        {"bent within half a pixel", {o, e}, {o, C2DPoint(5, 0.4), e}, true},
        {"bent within half a pixel, reversed", {o, C2DPoint(4, -0.3), e}, {e, C2DPoint(6, 0.2), o}, true},
        {"halves of a ring", {o, C2DPoint(5, 2), e}, {o, C2DPoint(5, -2), e}, false},
        {"bent a pixel off", {o, e}, {o, C2DPoint(5, 1), e}, false},
        {"sharing one end", {o, e}, {o, C2DPoint(10, 0.4)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A third line leads on from the far end, so that neither rib ends free.
        const std::vector<C2DPoint> onward = {e, C2DPoint(20, 0)};
        std::list<CVecCont> contours;
        for (const std::vector<C2DPoint>* pts : {&c.a, &c.b, &onward})
        {
            contours.emplace_back();
            for (const C2DPoint& p : *pts)
                contours.back().push_back(p);
        }
        CContGraf g;
        g.BuildFromContours(contours);
        g.RemoveDoubledRibs();
        ExpectConsistent(g);
        EXPECT_EQ(g.RibCount(), c.dropped ? 2u : 3u);
        EXPECT_EQ(NonEmptyContours(contours), c.dropped ? 2 : 3);
    }
}
} // namespace
