// The centreline route: its stage list, the stop protocol, the closing pass, the
// per-colour route, and centre lines traced from drawn strokes checked against the
// geometry that drew them.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "geometry/CGeoTransform.h"
#include "imagecore/CxRaster.h"
#include "tests/engine/DrawingPresetOptions.h"
#include "tests/engine/EngineTestRasters.h"

namespace
{
struct Segment
{
    double x0, y0, x1, y1;
};
struct Circle
{
    double cx, cy, r;
};

// Ideal centre lines of a drawing.
struct Drawing
{
    std::string name;
    std::vector<Segment> segments;
    std::vector<Circle> circles;

    double Distance(double x, double y) const
    {
        double best = 1e100;
        for (const Segment& s : segments)
        {
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0.0;
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy));
        }
        for (const Circle& c : circles)
            best = std::min(best, std::fabs(std::hypot(x - c.cx, y - c.cy) - c.r));
        return best;
    }

    // Points along the ideal lines, every unit of length.
    std::vector<std::pair<double, double>> Samples() const
    {
        std::vector<std::pair<double, double>> out;
        for (const Segment& s : segments)
        {
            const double len = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
            const int n = static_cast<int>(len);
            for (int i = 0; i <= n; ++i)
                out.push_back({s.x0 + (s.x1 - s.x0) * i / n, s.y0 + (s.y1 - s.y0) * i / n});
        }
        for (const Circle& c : circles)
        {
            const int n = static_cast<int>(2 * M_PI * c.r);
            for (int i = 0; i < n; ++i)
                out.push_back({c.cx + c.r * std::cos(2 * M_PI * i / n), c.cy + c.r * std::sin(2 * M_PI * i / n)});
        }
        return out;
    }
};

void PrintTo(const Drawing& d, std::ostream* os) { *os << d.name; }

// Ink wherever a pixel centre lies within halfWidth of the ideal lines. Entry 0 is
// white and entry 1 black, or the other way round with inkBit 0.
void Draw(const Drawing& d, int w, int h, double halfWidth, CxRaster& image, int inkBit = 1)
{
    image.Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 1, 0);
    const BYTE white = 255, black = 0;
    image.SetPaletteColor(inkBit == 1 ? 0 : 1, white, white, white);
    image.SetPaletteColor(inkBit == 1 ? 1 : 0, black, black, black);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelIndex(x, y, static_cast<BYTE>(d.Distance(x, y) <= halfWidth ? inkBit : 1 - inkBit));
}

double DistanceToContours(const std::list<CVecCont>& contours, double x, double y)
{
    double best = 1e100;
    for (const CVecCont& c : contours)
    {
        const auto& v = c.Vector();
        for (size_t i = 0; i < v.size(); ++i)
        {
            const C2DPoint a = v[i];
            const C2DPoint b = i + 1 < v.size() ? v[i + 1] : a;
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        }
    }
    return best;
}

std::vector<Drawing> Drawings()
{
    return {
        {"line", {{10, 20, 90, 70}}, {}},
        {"rectangle", {{15, 15, 85, 15}, {85, 15, 85, 75}, {85, 75, 15, 75}, {15, 75, 15, 15}}, {}},
        {"circle", {}, {{50, 48, 32}}},
        {"T", {{12, 80, 88, 80}, {50, 80, 50, 12}}, {}},
        {"X", {{15, 15, 85, 85}, {15, 85, 85, 15}}, {}},
        // Letter-like strokes: an L, a right-angled V and a Z side by side. (A sharper V
        // would merge its thick arms near the apex, where the skeleton rightly follows
        // the bisector rather than either arm.)
        {"text",
         {{8, 80, 8, 20}, {8, 20, 30, 20}, {32, 62, 50, 44}, {50, 44, 68, 62}, {70, 80, 92, 80}, {92, 80, 70, 20},
          {70, 20, 92, 20}},
         {}},
    };
}

CVecOptions LineOptions()
{
    CVecOptions o;
    o.VecMode = 0;
    return o;
}
} // namespace

class CenterlineDrawing : public ::testing::TestWithParam<Drawing>
{
};

TEST_P(CenterlineDrawing, CentreLinesLieOnTheDrawnGeometry)
{
    const Drawing& d = GetParam();
    for (double halfWidth : {0.5, 1.5, 2.5})
    {
        CxRaster image;
        Draw(d, 100, 100, halfWidth, image);
        CVecEngine engine;
        engine.m_options = LineOptions();
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_FALSE(engine.m_contours.empty()) << d.name << " " << halfWidth;
        for (const CVecCont& c : engine.m_contours)
            for (const C2DPoint& p : c.Vector())
                EXPECT_LE(d.Distance(p.x, p.y), 1.0) << d.name << " w" << halfWidth << " at " << p.x << "," << p.y;
        // The whole drawing is traced: every ideal point away from the stroke ends has
        // a traced line within reach. Smoothing keeps vertices on the skeleton but lets
        // a chord stray from it by up to half the line width (at least 0.6 here).
        const double chordTolerance = 1.0 + std::max(0.6, 0.5 * (2 * halfWidth + 1));
        for (auto [x, y] : d.Samples())
        {
            bool nearEnd = false;
            for (const Segment& s : d.segments)
                nearEnd = nearEnd || std::hypot(x - s.x0, y - s.y0) < halfWidth + 3 ||
                          std::hypot(x - s.x1, y - s.y1) < halfWidth + 3;
            if (!nearEnd)
            {
                EXPECT_LE(DistanceToContours(engine.m_contours, x, y), chordTolerance)
                    << d.name << " w" << halfWidth << " ideal " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, CenterlineDrawing, ::testing::ValuesIn(Drawings()),
                         [](const ::testing::TestParamInfo<Drawing>& info) { return info.param.name; });

TEST(CenterlineRoute, ClosedFiguresComeBackClosed)
{
    for (const Drawing& d : {Drawings()[1], Drawings()[2]})
    {
        CxRaster image;
        Draw(d, 100, 100, 1.5, image);
        CVecEngine engine;
        engine.m_options = LineOptions();
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_EQ(engine.m_contours.size(), 1u) << d.name;
        EXPECT_TRUE(engine.m_contours.front().closed) << d.name;
    }
    CxRaster image;
    Draw(Drawings()[0], 100, 100, 1.5, image);
    CVecEngine engine;
    VectorizeCenterline(engine, image, {}, nullptr);
    for (const CVecCont& c : engine.m_contours)
        EXPECT_FALSE(c.closed);
}

// Small rings (the bowl of a letter o 5 and 8 px across) under the Drawing preset with
// the smoothing tolerance raised: the simplification of the ring's skeleton loop left
// its start alone (the ring was lost) or a line there and back (cut into a sliver and a
// stroke). Each stays one closed figure with area, on its ink.
TEST(CenterlineRoute, SmallRingsStayRingsAtAnySmoothingTolerance)
{
    const std::vector<std::vector<std::string>> rings = {
        {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."},
        {"..........", "...####...", "..##..##..", ".##....##.", ".#......#.", ".#......#.", ".##....##.",
         "..##..##..", "...####...", ".........."},
    };
    for (size_t k = 0; k < rings.size(); ++k)
        for (const double tolerance : {1.5, 3.0, 5.0, 8.0})
        {
            SCOPED_TRACE("ring " + std::to_string(k) + ", tolerance " + std::to_string(tolerance));
            const std::vector<std::string>& rows = rings[k];
            CxRaster image;
            MakeBw(image, rows);
            CVecEngine engine;
            engine.m_options = DrawingOptions();
            engine.m_options.SmoothTolerance = tolerance;
            VectorizeCenterline(engine, image, {}, nullptr);
            ASSERT_EQ(engine.m_contours.size(), 1u);
            const CVecCont& ring = engine.m_contours.front();
            EXPECT_TRUE(ring.closed);
            double area = 0.0;
            for (int i = 0; i + 1 < ring.Size(); ++i)
                area += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
            EXPECT_GE(std::fabs(area) * 0.5, 2.0);
            for (int i = 0; i < ring.Size(); ++i)
            {
                bool near = false;
                for (size_t y = 0; y < rows.size(); ++y)
                    for (size_t x = 0; x < rows[y].size(); ++x)
                        near = near || (rows[y][x] == '#' && std::fabs(ring[i].x - static_cast<double>(x)) <= 1.0 &&
                                        std::fabs(ring[i].y - static_cast<double>(y)) <= 1.0);
                EXPECT_TRUE(near) << ring[i].x << "," << ring[i].y;
            }
        }
}

TEST(CenterlineRoute, ClosingPassComparesEndsExactlyAndSkipsEmptyContours)
{
    std::list<CVecCont> contours(4);
    auto it = contours.begin();
    ++it; // the first stays empty
    it->Vector() = {{1, 2}, {5, 6}, {1, 2}};
    ++it;
    it->Vector() = {{1, 2}, {5, 6}, {1, 2.0000001}};
    ++it;
    it->Vector() = {{3, 3}};
    MarkClosedContours(contours);
    std::vector<bool> closed;
    for (const CVecCont& c : contours)
        closed.push_back(c.closed);
    EXPECT_EQ(closed, (std::vector<bool>{false, true, false, true}));
}

namespace
{
CProgress* g_watched = nullptr;
int g_stopAfter = -1;   // the stage whose close the callback refuses
int g_closes = 0;

bool StopAfterStage(int)
{
    // Inner loops report too, but only a stage close moves the current step.
    const int closed = g_watched->CurrentStep();
    g_closes = std::max(g_closes, closed);
    return closed != g_stopAfter + 1;
}

bool AlwaysGoOn(int) { return true; }
} // namespace

TEST(CenterlineRoute, StageListFollowsTheOptions)
{
    struct Case
    {
        bool snap, arc, ortho, bezier;
        std::vector<std::string> extra;
    };
    const std::vector<std::string> base = {"0. Analyze image noise level", "1. Init matrix", "2. Scelet first layer",
                                           "3. Scelet rest layers", "4. Vectorizing", "5. Create graph"};
    const std::vector<Case> cases = {
        {false, false, false, false, {"7. Tracing", "8. Smoothing"}},
        {true, false, false, false, {"6. Snap to grid", "7. Tracing", "8. Smoothing"}},
        {false, true, true, false, {"7. Tracing", "8. Smoothing", "9. ArcRec", "10. OrthoRec"}},
        {false, true, false, true, {"7. Tracing", "8. Smoothing", "9. ArcRec"}},
        {false, false, true, true, {"7. Tracing", "8. Smoothing"}},
    };
    for (const Case& c : cases)
    {
        CxRaster image;
        Draw(Drawings()[2], 100, 100, 1.5, image);
        CVecEngine engine;
        engine.m_options.IsSnapToGrid = c.snap;
        engine.m_options.GridStep = 0.01;
        engine.m_options.IsArcRecognize = c.arc;
        engine.m_options.MinAngle = 0.5;
        engine.m_options.MinArcLength = 10;
        engine.m_options.IsOrtho = c.ortho;
        engine.m_options.IsBezier = c.bezier;
        VectorizeCenterline(engine, image, {}, &AlwaysGoOn);
        std::vector<std::string> expected = base;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(engine.Progress().Names(), expected);
        // Every listed entry is closed by the end of the run.
        EXPECT_EQ(engine.Progress().CurrentStep(), engine.Progress().StepCount());
        // The circle comes back as a contour or, with arc recognition, as an arc.
        EXPECT_FALSE(engine.m_contours.empty() && engine.m_arcs.empty());
        if (c.bezier)
        {
            EXPECT_TRUE(engine.m_arcs.empty());
        }
        EXPECT_TRUE(engine.Progress().IsStopped());
    }
}

TEST(CenterlineRoute, SkeletonOnlyRunListsFiveStagesAndKeepsTheChains)
{
    CxRaster image;
    Draw(Drawings()[3], 100, 100, 1.5, image);
    CVecEngine engine;
    EXPECT_TRUE(CenterlineRoute(engine, image, true, nullptr));
    EXPECT_EQ(engine.Progress().StepCount(), 5);
    EXPECT_FALSE(engine.m_chains.empty());
    EXPECT_NE(engine.Cells(), nullptr);
    EXPECT_TRUE(engine.m_contours.empty());
}

TEST(CenterlineRoute, ACallbackThatStopsAtAnyStageEndLeavesNothing)
{
    CxRaster image;
    Draw(Drawings()[4], 100, 100, 1.5, image);
    // The third set lists "9. ArcRec" without running it, so the route's last close
    // is the one that ends the list; a stop there comes after all the work.
    struct Flags
    {
        bool arcs, ortho, bezier;
    };
    for (const Flags f : {Flags{false, false, false}, Flags{true, true, false}, Flags{true, false, true}})
    {
        CVecEngine probe;
        probe.m_options.IsArcRecognize = f.arcs;
        probe.m_options.IsOrtho = f.ortho;
        probe.m_options.IsBezier = f.bezier;
        VectorizeCenterline(probe, image, {}, nullptr);
        const int stages = probe.Progress().StepCount();
        ASSERT_FALSE(probe.m_contours.empty());
        for (int stop = 0; stop < stages; ++stop)
        {
            CVecEngine engine;
            engine.m_options = probe.m_options;
            g_watched = &engine.Progress();
            g_stopAfter = stop;
            g_closes = 0;
            VectorizeCenterline(engine, image, {}, &StopAfterStage);
            if (f.arcs && f.bezier && stop == stages - 1)
            {
                // The entry that Bezier output skipped is closed by the route's last
                // close, whose answer cancels nothing: every stage has run by then.
                EXPECT_FALSE(engine.m_contours.empty());
                EXPECT_EQ(g_closes, stages);
                continue;
            }
            EXPECT_TRUE(engine.m_contours.empty()) << "stopped after stage " << stop;
            EXPECT_TRUE(engine.m_arcs.empty()) << "stopped after stage " << stop;
            EXPECT_TRUE(engine.m_chains.empty());
            EXPECT_EQ(engine.Cells(), nullptr);
            EXPECT_EQ(g_closes, stop + 1) << "the run ends at the refused close";
            EXPECT_TRUE(engine.Progress().IsStopped());
        }
    }
    g_watched = nullptr;
}

TEST(CenterlineRoute, StopAfterInitMatrixByName)
{
    CxRaster image;
    Draw(Drawings()[1], 100, 100, 1.5, image);
    CVecEngine engine;
    g_watched = &engine.Progress();
    g_stopAfter = 1;
    VectorizeCenterline(engine, image, {}, &StopAfterStage);
    ASSERT_GE(engine.Progress().Names().size(), 2u);
    EXPECT_EQ(engine.Progress().Names()[1], "1. Init matrix");
    EXPECT_TRUE(engine.m_contours.empty());
    EXPECT_TRUE(engine.m_arcs.empty());
    g_watched = nullptr;
}

TEST(CenterlineRoute, UnsupportedDepthYieldsNothingButSetsTheStopFlag)
{
    CxRaster image(20, 20, 24);
    CVecEngine engine;
    engine.m_contours.emplace_back();
    VectorizeCenterline(engine, image, {}, nullptr);
    EXPECT_TRUE(engine.m_contours.empty());
    EXPECT_TRUE(engine.m_arcs.empty());
    EXPECT_TRUE(engine.Progress().IsStopped());
}

TEST(CenterlineRoute, PaletteOrderDoesNotChangeTheResult)
{
    for (const Drawing& d : Drawings())
    {
        std::vector<std::vector<C2DPoint>> results[2];
        for (int inkBit : {0, 1})
        {
            CxRaster image;
            Draw(d, 100, 100, 1.5, image, inkBit);
            CVecEngine engine;
            VectorizeCenterline(engine, image, {}, nullptr);
            for (const CVecCont& c : engine.m_contours)
                results[inkBit].push_back(c.Vector());
        }
        EXPECT_EQ(results[0].size(), results[1].size()) << d.name;
        for (size_t i = 0; i < std::min(results[0].size(), results[1].size()); ++i)
            EXPECT_TRUE(results[0][i] == results[1][i]) << d.name;
    }
}

TEST(CenterlineRoute, SameResultForAnyThreadCount)
{
    // A noisy drawing so that the noise filter runs too.
    CxRaster image;
    Draw(Drawings()[5], 100, 100, 2.0, image);
    for (int i = 0; i < 400; ++i)
        image.SetPixelIndex((i * 37) % 100, (i * 61) % 100, static_cast<BYTE>(i & 1));
    const int saved = omp_get_max_threads();
    for (bool full : {false, true})
        for (bool bezier : {false, true})
        {
            std::vector<std::vector<C2DPoint>> results[2];
            std::vector<double> radii[2];
            int k = 0;
            for (int threads : {1, 8})
            {
                omp_set_num_threads(threads);
                CVecEngine engine;
                CVecOptions& o = engine.m_options;
                o.IsBezier = bezier;
                o.IsSmartTrace = full;
                o.IsArcRecognize = full;
                o.MinAngle = 0.5;
                o.MinArcLength = 10;
                o.IsOrtho = full;
                o.MaxGapLen = full ? 3.0 : 0.0;
                VectorizeCenterline(engine, image, {}, nullptr);
                for (const CVecCont& c : engine.m_contours)
                {
                    results[k].push_back(c.Vector());
                    results[k].push_back(c.Ctrl().Vector());
                }
                for (const CVecArc& a : engine.m_arcs)
                    radii[k].push_back(a.radius);
                ++k;
            }
            ASSERT_EQ(results[0].size(), results[1].size());
            for (size_t i = 0; i < results[0].size(); ++i)
                EXPECT_TRUE(results[0][i] == results[1][i]) << full << bezier;
            EXPECT_EQ(radii[0], radii[1]);
        }
    omp_set_num_threads(saved);
}

TEST(ColorCenterlineRoute, EachLayerKeepsItsColour)
{
    // A 4-bit image: white background, a red line and a blue line.
    CxRaster image(100, 100, 4);
    image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    image.SetPaletteColor(1, static_cast<BYTE>(255), static_cast<BYTE>(0), static_cast<BYTE>(0));
    image.SetPaletteColor(2, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(255));
    const Drawing red{"red", {{10, 20, 90, 20}}, {}}, blue{"blue", {{20, 40, 20, 90}}, {}};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.SetPixelIndex(x, y, red.Distance(x, y) <= 1.5 ? 1 : blue.Distance(x, y) <= 1.5 ? 2 : 0);
    RGBQUAD redQ{}, blueQ{};
    redQ.rgbRed = 255;
    blueQ.rgbBlue = 255;
    CVecEngine engine;
    VectorizeCenterline(engine, image, {redQ, blueQ}, &AlwaysGoOn);
    int reds = 0, blues = 0;
    for (const CVecCont& c : engine.m_contours)
    {
        ASSERT_FALSE(c.Vector().empty());
        const C2DPoint p = c.Vector().front();
        if (c.color == 0x0000FF)
        {
            ++reds;
            EXPECT_LE(red.Distance(p.x, p.y), 1.0);
        }
        else if (c.color == 0xFF0000)
        {
            ++blues;
            EXPECT_LE(blue.Distance(p.x, p.y), 1.0);
        }
        else
            ADD_FAILURE() << "colour " << c.color;
    }
    EXPECT_EQ(reds, 1);
    EXPECT_EQ(blues, 1);
    EXPECT_TRUE(engine.Progress().IsStopped());
}

TEST(ColorCenterlineRoute, NothingForOneBitImagesOrNoColours)
{
    CxRaster image(20, 20, 4);
    CVecEngine engine;
    EXPECT_TRUE(ColorCenterlineRoute(engine, image, {}, nullptr));
    EXPECT_TRUE(engine.m_contours.empty());
    CxRaster bw(20, 20, 1);
    RGBQUAD black{};
    EXPECT_TRUE(ColorCenterlineRoute(engine, bw, {black}, nullptr));
    EXPECT_TRUE(engine.m_contours.empty());
}

TEST(ColorCenterlineRoute, StopAnswersCancelNoLayer)
{
    CxRaster image(60, 60, 8);
    image.SetGrayPalette();
    for (int x = 5; x < 55; ++x)
        for (int y = 28; y < 31; ++y)
            image.SetPixelIndex(x, y, 200);
    RGBQUAD c{};
    c.rgbRed = c.rgbGreen = c.rgbBlue = 200;
    CVecEngine engine;
    g_watched = &engine.Progress();
    g_stopAfter = 0;
    VectorizeCenterline(engine, image, {c}, &StopAfterStage);
    EXPECT_EQ(engine.m_contours.size(), 1u);
    EXPECT_EQ(engine.Progress().CurrentStep(), engine.Progress().StepCount());
    g_watched = nullptr;
    CVecEngine goOn;
    VectorizeCenterline(goOn, image, {c}, &AlwaysGoOn);
    EXPECT_EQ(goOn.m_contours.size(), 1u);
}

namespace
{
// A block, a short one-pixel stroke and one isolated pixel: 1 isolated pixel among
// 200 ink pixels is a noise level of 0.5; four more block pixels make it 0.49.
std::vector<std::string> NoiseThresholdRows(bool extra)
{
    std::vector<std::string> rows(40, std::string(60, '.'));
    for (int y = 5; y < 21; ++y)
        for (int x = 5; x < 17; ++x)
            rows[y][x] = '#';
    rows[10][17] = '#';
    if (extra)
        for (int y = 11; y < 15; ++y)
            rows[y][17] = '#';
    for (int x = 30; x < 36; ++x)
        rows[30][x] = '#';
    rows[10][50] = '#';
    return rows;
}

bool StrokeTraced(const std::vector<std::string>& rows)
{
    CxRaster image(60, 40, 1);
    image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    image.SetPaletteColor(1, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.SetPixelIndex(x, y, rows[y][x] == '#' ? 1 : 0);
    CVecEngine engine;
    VectorizeCenterline(engine, image, {}, nullptr);
    for (const CVecCont& c : engine.m_contours)
        for (const C2DPoint& p : c.Vector())
            if (p.y > 27 && p.x > 27 && p.x < 38)
                return true;
    return false;
}
} // namespace

TEST(CenterlineRoute, NoiseLevelOfHalfAPercentRunsTheNoiseFilter)
{
    // The filter votes the short thin stroke away; without it the stroke is traced.
    EXPECT_FALSE(StrokeTraced(NoiseThresholdRows(false)));
    EXPECT_TRUE(StrokeTraced(NoiseThresholdRows(true)));
}

TEST(CenterlineRoute, WidthLimitOfOnePeelsOneLayerAndClearsTheRest)
{
    CxRaster image;
    Draw({"bar", {{10, 30, 80, 30}}, {}}, 100, 60, 6.0, image);
    CVecEngine engine;
    engine.m_options.IsWidthLimitMode = true;
    engine.m_options.WidthLimit = 1;
    ASSERT_TRUE(CenterlineRoute(engine, image, true, nullptr));
    EXPECT_EQ(engine.m_layer, 1);
    CArray2D<BYTE> layers;
    engine.GetLayerRaster(layers);
    int maxLayer = 0;
    for (size_t i = 0; i < layers.Size(); ++i)
        maxLayer = std::max<int>(maxLayer, layers.Data()[i]);
    EXPECT_LE(maxLayer, 1);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const CellIndex i = engine.PointToIndex(x, y);
            if (engine.Cells()[i] == 1)
            {
                EXPECT_EQ(engine.NeighbourCode(i), 0xAA) << x << "," << y;
            }
        }
}

TEST(CenterlineRoute, StraightStrokeBecomesOneShortPolyline)
{
    const Drawing line = Drawings()[0];
    CxRaster image;
    Draw(line, 100, 100, 1.5, image);
    CVecEngine engine;
    VectorizeCenterline(engine, image, {}, nullptr);
    ASSERT_EQ(engine.m_contours.size(), 1u);
    const CVecCont& c = engine.m_contours.front();
    EXPECT_LE(c.Size(), 4);
    EXPECT_FALSE(c.IsSpline());
    const C2DPoint a = c.Vector().front(), b = c.Vector().back();
    const Segment& s = line.segments[0];
    const double ends = std::min(std::hypot(a.x - s.x0, a.y - s.y0) + std::hypot(b.x - s.x1, b.y - s.y1),
                                 std::hypot(a.x - s.x1, a.y - s.y1) + std::hypot(b.x - s.x0, b.y - s.y0));
    EXPECT_LE(ends, 8.0);
}

TEST(CenterlineRoute, BezierOutputGivesSplinesThroughTheSkeleton)
{
    CxRaster image;
    const Drawing circle = Drawings()[2];
    Draw(circle, 100, 100, 1.5, image);
    CVecEngine engine;
    engine.m_options.IsSmooth = true;
    engine.m_options.IsBezier = true;
    VectorizeCenterline(engine, image, {}, nullptr);
    ASSERT_FALSE(engine.m_contours.empty());
    for (const CVecCont& c : engine.m_contours)
    {
        EXPECT_TRUE(c.IsSpline());
        for (const C2DPoint& p : c.Vector())
            EXPECT_LE(circle.Distance(p.x, p.y), 1.0);
    }
}

TEST(CenterlineRoute, BezierCurvesCostFewPointsAndKeepToTheInk)
{
    // A drawing of five free-hand strokes 1 to 6 pixels wide (each a baseline with two
    // waves across it) and a few straight ones: with Bezier output on, the curves cost
    // at most a fifth more points than the polylines, and no point of any curve lies
    // more than half a pixel off the ink.
    struct Stroke
    {
        double x0, y0, x1, y1, amplitude, period, phase, half;
    };
    const Stroke strokes[] = {{20, 30, 300, 40, 8, 90, 0.3, 0.5},
                              {20, 80, 300, 70, 14, 120, 1.0, 1.0},
                              {30, 130, 290, 135, 10, 150, 2.0, 1.5},
                              {30, 180, 280, 170, 18, 200, 0.7, 2.0},
                              {40, 230, 290, 225, 12, 160, 1.7, 3.0},
                              {8, 8, 8, 252, 0, 1, 0, 1.0},
                              {8, 252, 312, 252, 0, 1, 0, 1.0},
                              {312, 252, 312, 8, 0, 1, 0, 1.5},
                              {60, 100, 120, 160, 0, 1, 0, 0.5},
                              {80, 100, 140, 160, 0, 1, 0, 0.5},
                              {100, 100, 160, 160, 0, 1, 0, 0.5}};
    const int w = 320, h = 260;
    std::vector<char> inked(static_cast<size_t>(w * h), 0);
    for (const Stroke& s : strokes)
    {
        const double len = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        const C2DPoint normal(-(s.y1 - s.y0) / len, (s.x1 - s.x0) / len);
        std::vector<C2DPoint> line;
        for (int i = 0; i <= 600; ++i)
        {
            const double t = i / 600.0, along = 2 * M_PI * t * len;
            const double off = s.amplitude * (std::sin(along / s.period + s.phase) +
                                              0.4 * std::sin(along / (0.45 * s.period) + 2 * s.phase));
            line.push_back(C2DPoint(s.x0 + (s.x1 - s.x0) * t, s.y0 + (s.y1 - s.y0) * t) + normal * off);
        }
        double lx = w, hx = 0, ly = h, hy = 0;
        for (const C2DPoint& p : line)
            lx = std::min(lx, p.x), hx = std::max(hx, p.x), ly = std::min(ly, p.y), hy = std::max(hy, p.y);
        for (int y = std::max(0, static_cast<int>(ly - 4)); y < std::min(h, static_cast<int>(hy + 5)); ++y)
            for (int x = std::max(0, static_cast<int>(lx - 4)); x < std::min(w, static_cast<int>(hx + 5)); ++x)
                for (size_t k = 0; k + 1 < line.size() && !inked[static_cast<size_t>(y * w + x)]; ++k)
                {
                    const C2DPoint p(x, y), d = line[k + 1] - line[k];
                    const double t = std::max(0.0, std::min(1.0, Dot(p - line[k], d) / Dot(d, d)));
                    inked[static_cast<size_t>(y * w + x)] = abs(p - (line[k] + d * t)) <= s.half;
                }
    }
    CxRaster image;
    DrawBw(image, w, h, [&](int x, int y) { return inked[static_cast<size_t>(y * w + x)] != 0; });
    // Distance from p to the nearest ink pixel's square (engine pixel (x, y) covers
    // [x - 0.5, x + 0.5] squared), up to 2.
    auto offInk = [&](const C2DPoint& p) {
        double best = 2.0;
        const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h && inked[static_cast<size_t>(y * w + x)])
                    best = std::min(best, std::hypot(std::max(0.0, std::fabs(p.x - x) - 0.5),
                                                     std::max(0.0, std::fabs(p.y - y) - 0.5)));
        return best;
    };
    long long points[2] = {0, 0};
    for (bool bezier : {false, true})
    {
        CVecEngine engine;
        engine.m_options = LineOptions();
        engine.m_options.IsBezier = bezier;
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_FALSE(engine.m_contours.empty());
        int splines = 0;
        for (const CVecCont& c : engine.m_contours)
        {
            points[bezier] += c.Size();
            if (!c.IsSpline())
                continue;
            ++splines;
            ASSERT_EQ(c.Ctrl().size(), 2 * static_cast<size_t>(c.Size() - 1));
            for (int k = 0; k + 1 < c.Size(); ++k)
            {
                const C2DPoint q[4] = {c[k], c.Ctrl()[2 * static_cast<size_t>(k)],
                                       c.Ctrl()[2 * static_cast<size_t>(k) + 1], c[k + 1]};
                for (int i = 0; i <= 200; ++i)
                {
                    const double t = i / 200.0, u = 1 - t;
                    const C2DPoint p = q[0] * (u * u * u) + q[1] * (3 * u * u * t) + q[2] * (3 * u * t * t) +
                                       q[3] * (t * t * t);
                    EXPECT_LE(offInk(p), 0.5) << "at " << p.x << "," << p.y;
                }
            }
        }
        EXPECT_EQ(splines > 0, bezier);
    }
    EXPECT_LE(static_cast<double>(points[1]), 1.2 * static_cast<double>(points[0]))
        << points[1] << " points with Bezier output, " << points[0] << " without";
}

TEST(CenterlineRoute, RandomImagesWithEveryOptionStayInsideTheImage)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 24; ++round)
    {
        const int w = 20 + round * 3, h = 15 + (round * 7) % 40;
        const int percent = 5 + (round * 11) % 60;
        CxRaster image(static_cast<DWORD>(w), static_cast<DWORD>(h), 1);
        image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
        image.SetPaletteColor(1, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
        std::uniform_int_distribution<int> d(0, 99);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.SetPixelIndex(x, y, d(rng) < percent ? 1 : 0);
        CVecEngine engine;
        CVecOptions& o = engine.m_options;
        o.IsSmartTrace = round % 2 == 0;
        o.IsArcRecognize = round % 3 == 0;
        o.MinAngle = 0.5;
        o.MinArcLength = 5;
        o.IsOrtho = round % 4 < 2;
        o.IsBezier = round % 5 == 0;
        o.IsWidthLimitMode = round % 6 == 0;
        o.WidthLimit = 3;
        o.MaxGapLen = 2.0;
        o.BridgeContLen = 2.0;
        o.DeadEndContLen = 2.0;
        o.AzimutBase = 5.0;
        o.IsSnapToGrid = round % 7 == 0;
        o.GridStep = 1.0;
        engine.m_transform.SetImage(w, h, 96.0, 96.0, 4);
        VectorizeCenterline(engine, image, {}, &AlwaysGoOn);
        for (const CVecCont& c : engine.m_contours)
            for (const C2DPoint& p : c.Vector())
            {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << round;
                EXPECT_GE(p.x, -2.0) << round;
                EXPECT_GE(p.y, -2.0) << round;
                EXPECT_LE(p.x, w + 1.0) << round;
                EXPECT_LE(p.y, h + 1.0) << round;
            }
        EXPECT_EQ(engine.Progress().CurrentStep(), engine.Progress().StepCount()) << round;
    }
}

TEST(ColorCenterlineRoute, SameResultForAnyThreadCount)
{
    // Tall enough for the colour masks to be made in parallel.
    CxRaster image(300, 300, 8);
    image.SetGrayPalette();
    const Drawing a{"a", {{10, 20, 290, 280}, {10, 150, 290, 150}}, {}}, b{"b", {}, {{150, 150, 90}}};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            image.SetPixelIndex(x, y, a.Distance(x, y) <= 1.5 ? 40 : b.Distance(x, y) <= 2.0 ? 90 : 255);
    RGBQUAD c40{}, c90{};
    c40.rgbRed = c40.rgbGreen = c40.rgbBlue = 40;
    c90.rgbRed = c90.rgbGreen = c90.rgbBlue = 90;
    const int saved = omp_get_max_threads();
    std::vector<std::pair<COLORREF, std::vector<C2DPoint>>> results[2];
    int k = 0;
    for (int threads : {1, 8})
    {
        omp_set_num_threads(threads);
        CVecEngine engine;
        VectorizeCenterline(engine, image, {c40, c90}, nullptr);
        for (const CVecCont& c : engine.m_contours)
            results[k].push_back({c.color, c.Vector()});
        ++k;
    }
    omp_set_num_threads(saved);
    EXPECT_FALSE(results[0].empty());
    EXPECT_TRUE(results[0] == results[1]);
}

TEST(CenterlineRoute, SkeletonOnlyRunKeepsItsChainsWhateverTheLastAnswer)
{
    CxRaster image;
    Draw(Drawings()[3], 100, 100, 1.5, image);
    CVecEngine engine;
    g_watched = &engine.Progress();
    g_stopAfter = 4; // refuse the close of "4. Vectorizing", the run's last
    EXPECT_TRUE(CenterlineRoute(engine, image, true, &StopAfterStage));
    g_watched = nullptr;
    EXPECT_FALSE(engine.m_chains.empty());
    EXPECT_NE(engine.Cells(), nullptr);
}

TEST(CenterlineRoute, CirclesAndHalfRingsBecomeArcs)
{
    // A ring and, beside it, the upper half of a ring, both 3 pixels wide.
    const double ringX = 55, ringY = 60, ringR = 40;
    const double halfX = 145, halfY = 75, halfR = 45;
    auto distance = [&](double x, double y) {
        const double ring = std::fabs(std::hypot(x - ringX, y - ringY) - ringR);
        double half = std::fabs(std::hypot(x - halfX, y - halfY) - halfR);
        if (y > halfY)
            half = std::min(std::hypot(x - halfX + halfR, y - halfY), std::hypot(x - halfX - halfR, y - halfY));
        return std::min(ring, half);
    };
    CxRaster image;
    const int w = 200, h = 120;
    DrawBw(image, w, h, [&](int x, int y) { return distance(x, y) <= 1.5; });
    CVecEngine engine;
    engine.m_options = LineOptions();
    engine.m_options.IsArcRecognize = true;
    engine.m_options.MinAngle = 1.0;
    engine.m_options.MinArcLength = 20.0;
    VectorizeCenterline(engine, image, {}, nullptr);
    const CVecArc* ring = nullptr;
    const CVecArc* half = nullptr;
    for (const CVecArc& a : engine.m_arcs)
        (std::hypot(a.cx - ringX, a.cy - ringY) < 10 ? ring : half) = &a;
    ASSERT_EQ(engine.m_arcs.size(), 2u);
    ASSERT_TRUE(ring && half);
    EXPECT_TRUE(ring->full);
    EXPECT_NEAR(ring->cx, ringX, 1.0);
    EXPECT_NEAR(ring->cy, ringY, 1.0);
    EXPECT_NEAR(ring->radius, ringR, 1.0);
    EXPECT_FALSE(half->full);
    EXPECT_NEAR(half->cx, halfX, 1.0);
    EXPECT_NEAR(half->cy, halfY, 1.0);
    EXPECT_NEAR(half->radius, halfR, 1.0);
    EXPECT_GT(half->GetSweepAngle(), 0.8 * M_PI);
    EXPECT_LT(half->GetSweepAngle(), 1.1 * M_PI);
}

// Open arcs of one stroke each come back as one arc on the drawn circle, end to end:
// the arc is held to the stroke's middle, and one fitted to the line's vertices and
// chords alone lies too far off it to pass.
TEST(CenterlineRoute, DrawnOpenArcsBecomeOneArcOnTheirCircle)
{
    struct Case
    {
        double r, halfWidth, startDeg, sweepDeg;
    };
    const Case cases[] = {{100, 1.5, 0, 90}, {100, 1.5, 30, 180}, {50, 1.5, 100, 330}, {50, 0.5, 300, 120}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("radius " + std::to_string(c.r) + " half width " + std::to_string(c.halfWidth) + " from " +
                     std::to_string(c.startDeg) + " sweep " + std::to_string(c.sweepDeg));
        const int size = static_cast<int>(2 * c.r) + 40;
        const double cx = size / 2 - 0.2, cy = size / 2 + 0.2;
        const double a0 = c.startDeg * M_PI / 180, sweep = c.sweepDeg * M_PI / 180;
        CxRaster image;
        DrawBw(image, size, size, [&](int x, int y) {
            const double along = std::fmod(std::atan2(y - cy, x - cx) - a0 + 4 * M_PI, 2 * M_PI);
            return along <= sweep && std::fabs(std::hypot(x - cx, y - cy) - c.r) <= c.halfWidth;
        });
        CVecEngine engine;
        engine.m_options = DrawingOptions();
        VectorizeCenterline(engine, image, {}, nullptr);
        ASSERT_EQ(engine.m_arcs.size(), 1u);
        const CVecArc& a = engine.m_arcs.front();
        EXPECT_FALSE(a.full);
        EXPECT_NEAR(a.cx, cx, 0.5);
        EXPECT_NEAR(a.cy, cy, 0.5);
        EXPECT_NEAR(a.radius, c.r, 0.5);
        EXPECT_NEAR(a.GetSweepAngle(), sweep, 10 * M_PI / 180);
        // The arc runs where the stroke does: its middle lies on the drawn one.
        const double mid = a.start + 0.5 * a.GetSweepAngle();
        const double drawnMid = a0 + 0.5 * sweep;
        EXPECT_NEAR(std::cos(mid), std::cos(drawnMid), 0.1);
        EXPECT_NEAR(std::sin(mid), std::sin(drawnMid), 0.1);
    }
}

// With smoothing off the lines are simplified as the smoothing stage does at its
// finest, at half the tolerance: a gently curved stroke keeps within about that of its
// middle, with fewer vertices the larger the tolerance and never fewer than with
// smoothing on. (At a fixed quarter pixel a half ring took 113 points at any tolerance.)
TEST(CenterlineRoute, SmoothingOffSimplifiesAtHalfTheTolerance)
{
    // The upper half of a ring of radius 100, 3 px wide.
    const double cx = 110, cy = 110, r = 100;
    CxRaster image;
    DrawBw(image, 220, 120, [&](int x, int y) { return y <= cy && std::fabs(std::hypot(x - cx, y - cy) - r) <= 1.5; });
    size_t previous = 0;
    for (double tolerance : {0.8, 1.2, 2.0})
    {
        size_t points[2] = {0, 0};
        for (bool smooth : {false, true})
        {
            SCOPED_TRACE("tolerance " + std::to_string(tolerance) + (smooth ? ", smoothing on" : ", smoothing off"));
            CVecEngine engine;
            engine.m_options = LineOptions();
            engine.m_options.IsSmooth = smooth;
            engine.m_options.SmoothTolerance = tolerance;
            VectorizeCenterline(engine, image, {}, nullptr);
            ASSERT_EQ(engine.m_contours.size(), 1u);
            const auto& v = engine.m_contours.front().Vector();
            points[smooth] = v.size();
            if (smooth)
                continue;
            // Away from the flat ends, every point within half the tolerance of the
            // middle, give or take the pixel steps of the measured middles.
            double worst = 0.0;
            for (size_t i = 0; i + 1 < v.size(); ++i)
                for (int k = 0; k <= 20; ++k)
                {
                    const C2DPoint p = v[i] + (v[i + 1] - v[i]) * (k / 20.0);
                    if (p.y < cy - 5)
                        worst = std::max(worst, std::fabs(std::hypot(p.x - cx, p.y - cy) - r));
                }
            EXPECT_LE(worst, 0.5 * tolerance + 0.3);
        }
        EXPECT_GE(points[0], points[1]);
        if (previous > 0)
        {
            EXPECT_LT(points[0], previous);
        }
        previous = points[0];
        // Chords whose sagitta is half the tolerance: the fewest a simplification at
        // that tolerance can take; the pixel steps of the middles cost some more.
        const double fewest = M_PI * r / std::sqrt(4.0 * r * tolerance) + 1.0;
        if (tolerance >= 1.2)
        {
            EXPECT_LE(static_cast<double>(points[0]), 3.0 * fewest);
        }
    }
}

TEST(CenterlineRoute, ThickBarStaysCentredThroughATangleOnItsSide)
{
    // A 4-pixel bar (columns 15-18, centre 16.5) that handwriting strokes cross and touch
    // on one side, cut from a generated drawing: the skeleton's junctions lie off the
    // bar's middle, and the bar's line must still run down the middle away from them
    // rather than lean over to a junction along its whole length.
    const std::string bar = "...............####.....................";
    std::vector<std::string> rows(13, bar);
    const std::vector<std::string> tangle = {
        "...............####............##.......",
        "...............####............##.......",
        "...............####...........###.......",
        "...............####...........###.......",
        "...............####...........##........",
        "...............####..........###........",
        "...............####..........##.........",
        "...............####.........###.........",
        "...............####.....###.###.........",
        "##.#..........######...#######..........",
        "#####........#######...##.###...........",
        "#####.......#########.###...............",
        ".#####.....###.######.###...............",
        "...###....###..######.##................",
        "....##...###...#########................",
        "........###....#########................",
        "........###....########.................",
        ".......###.....#####.##.................",
        "......###......####.###.................",
        "......##.......####.###.................",
    };
    rows.insert(rows.end(), tangle.begin(), tangle.end());
    rows.insert(rows.end(), 66, bar);
    rows.insert(rows.end(), 6, std::string(bar.size(), '.'));
    CxRaster image;
    MakeBw(image, rows);
    CVecEngine engine;
    engine.m_options = LineOptions();
    VectorizeCenterline(engine, image, {}, nullptr);
    int checked = 0;
    for (const CVecCont& c : engine.m_contours)
    {
        const auto& v = c.Vector();
        for (size_t i = 0; i + 1 < v.size(); ++i)
        {
            const int steps = 1 + static_cast<int>(4.0 * std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y));
            for (int k = 0; k <= steps; ++k)
            {
                const double x = v[i].x + (v[i + 1].x - v[i].x) * k / steps;
                const double y = v[i].y + (v[i + 1].y - v[i].y) * k / steps;
                if (std::fabs(x - 16.5) >= 3.0 || !((y > 1 && y < 11) || (y > 36 && y < 97)))
                    continue;
                ++checked;
                EXPECT_LE(std::fabs(x - 16.5), 0.75) << x << "," << y;
            }
        }
    }
    EXPECT_GT(checked, 200);
}

// A skeleton of one cell is judged on the ink whether or not the grid snap runs: a full
// stop (a round blob 5 px across) is kept as a line of no length at its middle, on a
// grid node when snapped, and goes when it is narrower than MinIsoContLen, as a short
// isolated line would; a short diagonal stroke that thinned to one cell is no dot but a
// line of its own, held to MinIsoContLen as lines are.
TEST(CenterlineRoute, OneCellSkeletonsAreJudgedOnTheInkWithAndWithoutTheSnap)
{
    CxRaster image;
    MakeBw(image, {
                      "..............",
                      "..##..........",
                      "..#.....###...",
                      ".##....#####..",
                      ".......#####..",
                      ".......#####..",
                      "........###...",
                      "..............",
                      "..............",
                  });
    struct Case
    {
        bool snap;
        double minLength;
        bool kept;
    };
    const Case cases[] = {{false, 0.0, true}, {true, 0.0, true}, {false, 5.0, true},
                          {false, 6.0, false}, {true, 6.0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.snap ? "snapped" : "") + " MinIsoContLen " + std::to_string(c.minLength));
        CVecEngine engine;
        engine.m_options.IsSmartTrace = true;
        engine.m_options.MinIsoContLen = c.minLength;
        engine.m_options.IsSnapToGrid = c.snap;
        engine.m_options.GridStep = 2.0;
        engine.m_transform.SetImage(14, 9, 96.0, 96.0, 4);
        VectorizeCenterline(engine, image, {}, nullptr);
        std::vector<C2DPoint> dots;
        int strokeLines = 0;
        for (const CVecCont& k : engine.m_contours)
        {
            if (k.IsDot())
            {
                dots.push_back(k[0]);
                continue;
            }
            // The stroke's own line, on its ink, while it is no shorter than the minimum.
            ++strokeLines;
            for (int i = 0; i < k.Size(); ++i)
            {
                const C2DPoint& p = k[i];
                EXPECT_TRUE(p.x >= 0.5 && p.x <= 3.5 && p.y >= 0.5 && p.y <= 3.5) << p.x << "," << p.y;
            }
        }
        EXPECT_EQ(strokeLines, c.minLength == 0.0 ? 1 : 0);
        ASSERT_EQ(dots.size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        if (!c.snap)
        {
            EXPECT_EQ(dots[0], C2DPoint(9.0, 4.0));
            continue;
        }
        const C2DPoint world = engine.m_transform.EngineToWorld(dots[0]);
        EXPECT_NEAR(std::remainder(world.x, 2.0), 0.0, 1e-9);
        EXPECT_NEAR(std::remainder(world.y, 2.0), 0.0, 1e-9);
        EXPECT_LE(abs(dots[0] - C2DPoint(9.0, 4.0)), std::sqrt(2.0));
    }
}
