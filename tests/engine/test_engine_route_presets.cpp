// The centreline route end to end with the option sets of the built-in presets and
// with every stage switched on, over drawings of different kinds: every result lies
// inside the image, is finite, and does not depend on the thread count. Built with
// the sanitizers, these runs also catch any stage that reaches into a contour an
// earlier stage has already erased (the graph's ribs point into the result list,
// which arc recognition and smoothing thin out).
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/CVecEngine.h"
#include "engine/CenterlineRoute.h"
#include "geometry/CVecArc.h"
#include "imagecore/CxRaster.h"

namespace
{
struct Stroke
{
    std::vector<C2DPoint> points;  // a polyline
    double halfWidth;
};

struct Picture
{
    std::string name;
    int w, h;
    std::vector<Stroke> strokes;
};

double DistanceToSegment(double x, double y, const C2DPoint& a, const C2DPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

void Render(const Picture& p, CxRaster& image)
{
    image.Create(static_cast<DWORD>(p.w), static_cast<DWORD>(p.h), 1, 0);
    image.SetPaletteColor(0, static_cast<BYTE>(255), static_cast<BYTE>(255), static_cast<BYTE>(255));
    image.SetPaletteColor(1, static_cast<BYTE>(0), static_cast<BYTE>(0), static_cast<BYTE>(0));
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            bool ink = false;
            for (const Stroke& s : p.strokes)
            {
                for (size_t i = 0; i + 1 < s.points.size() && !ink; ++i)
                    ink = DistanceToSegment(x, y, s.points[i], s.points[i + 1]) <= s.halfWidth;
                if (ink)
                    break;
            }
            image.SetPixelIndex(x, y, static_cast<BYTE>(ink ? 1 : 0));
        }
}

Stroke Line(double x0, double y0, double x1, double y1, double hw)
{
    return {{C2DPoint(x0, y0), C2DPoint(x1, y1)}, hw};
}

Stroke Ring(double cx, double cy, double r, double hw, double from = 0.0, double sweep = 2 * M_PI)
{
    Stroke s{{}, hw};
    const int n = 96;
    for (int i = 0; i <= n; ++i)
    {
        const double a = from + sweep * i / n;
        s.points.push_back(C2DPoint(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return s;
}

// Roads and rivers: wandering polylines that cross each other, of several widths.
Picture Tangle(int size, unsigned seed)
{
    Picture p{"tangle", size, size, {}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 14; ++k)
    {
        Stroke s{{}, 0.8 + 2.2 * u(rng)};
        double x = u(rng) * size, y = u(rng) * size, heading = u(rng) * 2 * M_PI;
        for (int i = 0; i < 40; ++i)
        {
            s.points.push_back(C2DPoint(x, y));
            heading += (u(rng) - 0.5) * 0.8;
            x = std::max(2.0, std::min(size - 3.0, x + 6.0 * std::cos(heading)));
            y = std::max(2.0, std::min(size - 3.0, y + 6.0 * std::sin(heading)));
        }
        p.strokes.push_back(s);
    }
    // A few blocks outlined by thin streets, and some stray dots.
    for (int k = 0; k < 3; ++k)
    {
        const double x = 20 + k * 55, y = 30 + k * 40;
        p.strokes.push_back({{C2DPoint(x, y), C2DPoint(x + 40, y), C2DPoint(x + 40, y + 30), C2DPoint(x, y + 30),
                              C2DPoint(x, y)},
                             1.0});
    }
    for (int k = 0; k < 10; ++k)
        p.strokes.push_back(Line(u(rng) * size, u(rng) * size, u(rng) * size + 0.1, u(rng) * size, 0.6));
    return p;
}

std::vector<Picture> Pictures()
{
    std::vector<Picture> out;
    out.push_back({"line", 100, 80, {Line(10, 20, 90, 70, 1.5)}});
    out.push_back({"rectangle",
                   100,
                   90,
                   {{{C2DPoint(15, 15), C2DPoint(85, 15), C2DPoint(85, 75), C2DPoint(15, 75), C2DPoint(15, 15)}, 2.0}}});
    out.push_back({"circle", 110, 100, {Ring(55, 50, 36, 1.8)}});
    out.push_back({"T", 100, 100, {Line(12, 80, 88, 80, 2.0), Line(50, 80, 50, 12, 2.0)}});
    out.push_back({"X", 100, 100, {Line(15, 15, 85, 85, 1.6), Line(15, 85, 85, 15, 1.6)}});
    out.push_back({"text",
                   160,
                   70,
                   {{{C2DPoint(8, 60), C2DPoint(8, 10), C2DPoint(30, 10)}, 1.5},
                    {{C2DPoint(38, 60), C2DPoint(50, 10), C2DPoint(62, 60)}, 1.5},
                    Line(43, 35, 57, 35, 1.5),
                    Ring(88, 35, 16, 1.5, 0.6, 5.0),
                    {{C2DPoint(112, 60), C2DPoint(134, 60), C2DPoint(112, 10), C2DPoint(134, 10)}, 1.5},
                    Ring(148, 50, 6, 1.2)}});
    out.push_back({"arcs and corners",
                   150,
                   120,
                   {Ring(40, 40, 25, 1.5, 0.0, M_PI), Ring(110, 60, 30, 2.5, 1.0, 4.0),
                    {{C2DPoint(10, 100), C2DPoint(60, 101), C2DPoint(61, 70), C2DPoint(140, 71)}, 1.2}}});
    out.push_back(Tangle(200, 5));
    out.push_back(Tangle(160, 11));
    return out;
}

struct OptionSet
{
    std::string name;
    CVecOptions options;
};

// The centreline-relevant values of the preset files, with the route forced to mode 0.
CVecOptions Preset(bool bezier, double deadEnd, double tolerance, double gap, double minArcLength, bool arcs,
                   bool ortho)
{
    CVecOptions o;
    o.VecMode = 0;
    o.IsSmartTrace = true;
    o.IsSmooth = true;
    o.IsBezier = bezier;
    o.SmoothTolerance = tolerance;
    o.BridgeContLen = 3.0;
    o.DeadEndContLen = deadEnd;
    o.AzimutBase = 15.0;
    o.MaxGapLen = gap;
    o.MinIsoContLen = 3.0;
    o.IsWidthLimitMode = false;
    o.WidthLimit = 64;
    o.IsArcRecognize = arcs;
    o.MinAngle = 1.3089969;
    o.MinArcLength = minArcLength;
    o.IsOrtho = ortho;
    o.IsSnapToGrid = false;
    o.GridStep = 1.0;
    return o;
}

std::vector<OptionSet> OptionSets()
{
    std::vector<OptionSet> sets = {
        {"Drawing", Preset(false, 3.0, 1.5, 10.0, 50.0, true, true)},
        {"LineArt", Preset(false, 5.0, 1.5, 10.0, 50.0, false, false)},
        {"LineArt Splines", Preset(true, 5.0, 1.5, 10.0, 50.0, false, false)},
        {"Map", Preset(false, 3.0, 1.5, 10.0, 50.0, false, false)},
        {"Outline", Preset(false, 0.0, 1.2, 0.0, 0.0, false, false)},
        {"Outline Splines", Preset(true, 0.0, 1.5, 0.0, 0.0, false, false)},
        {"Photo", Preset(true, 0.0, 1.2, 0.0, 0.0, false, false)},
    };
    // Every stage on: arcs (short ones too), ortho, grid snap and a width limit.
    CVecOptions all = Preset(false, 3.0, 1.5, 10.0, 8.0, true, true);
    all.MinAngle = 0.3;
    all.IsSnapToGrid = true;
    all.GridStep = 1.0;
    sets.push_back({"everything", all});
    CVecOptions limited = all;
    limited.IsWidthLimitMode = true;
    limited.WidthLimit = 3;
    limited.GridStep = 2.0;
    sets.push_back({"everything, width limit", limited});
    CVecOptions curves = all;
    curves.IsBezier = true;
    sets.push_back({"everything with splines", curves});
    CVecOptions rough = all;
    rough.IsSmooth = false;
    rough.AzimutBase = 4.0;
    rough.BridgeContLen = 8.0;
    rough.MaxGapLen = 25.0;
    sets.push_back({"everything, rough", rough});
    // Straight pieces: the ribs keep no contour, and every later stage must cope.
    CVecOptions pieces = all;
    pieces.LeastSquareApprox = true;
    sets.push_back({"everything, straight pieces", pieces});
    pieces.IsSmooth = false;
    sets.push_back({"everything, straight pieces unsmoothed", pieces});
    return sets;
}

struct Result
{
    std::vector<std::vector<C2DPoint>> points;
    std::vector<std::vector<C2DPoint>> controls;
    std::vector<bool> closed;
    std::vector<double> arcs;
};

bool GoOn(int) { return true; }

Result RunRoute(const CVecOptions& options, CxRaster& image, int threads)
{
    omp_set_num_threads(threads);
    CVecEngine engine;
    engine.m_options = options;
    // Pixel units: the grid step is a step in pixels.
    engine.m_transform.SetImage(image.GetWidth(), image.GetHeight(), 96.0, 96.0, 4);
    VectorizeCenterline(engine, image, {}, &GoOn);
    Result r;
    for (const CVecCont& c : engine.m_contours)
    {
        r.points.push_back(c.Vector());
        r.controls.push_back(std::vector<C2DPoint>(c.Ctrl().begin(), c.Ctrl().end()));
        r.closed.push_back(c.closed);
    }
    for (const CVecArc& a : engine.m_arcs)
        r.arcs.insert(r.arcs.end(), {a.cx, a.cy, a.radius, a.start, a.end, a.full ? 1.0 : 0.0});
    EXPECT_EQ(engine.Progress().CurrentStep(), engine.Progress().StepCount());
    EXPECT_TRUE(engine.Progress().IsStopped());
    return r;
}

bool Inside(const C2DPoint& p, int w, int h, double margin)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -margin && p.y >= -margin && p.x <= w - 1 + margin &&
           p.y <= h - 1 + margin;
}
} // namespace

TEST(CenterlinePresets, EveryPresetAndEveryStageOnDrawingsStaysInsideAndIsDeterministic)
{
    const int saved = omp_get_max_threads();
    for (const Picture& picture : Pictures())
    {
        CxRaster image;
        Render(picture, image);
        for (const OptionSet& set : OptionSets())
        {
            SCOPED_TRACE(picture.name + " / " + set.name);
            const Result one = RunRoute(set.options, image, 1);
            const Result four = RunRoute(set.options, image, 4);
            EXPECT_TRUE(one.points == four.points);
            EXPECT_TRUE(one.controls == four.controls);
            EXPECT_TRUE(one.closed == four.closed);
            EXPECT_TRUE(one.arcs == four.arcs);
            // A drawing may become arcs alone (a clean circle), never nothing; only the
            // width limit drops strokes wider than itself whole.
            if (!set.options.IsWidthLimitMode)
            {
                EXPECT_FALSE(one.points.empty() && one.arcs.empty());
            }
            // A grid node may lie half a step outside the image.
            const double margin = 0.5 + (set.options.IsSnapToGrid ? set.options.GridStep * 0.5 : 0.0);
            for (size_t i = 0; i < one.points.size(); ++i)
            {
                EXPECT_FALSE(one.points[i].empty());
                for (const C2DPoint& p : one.points[i])
                    EXPECT_TRUE(Inside(p, picture.w, picture.h, margin)) << p.x << "," << p.y;
                // A spline stays on the picture between its vertices (a curve near the
                // border may bulge a little past it), and its arms are no longer than
                // their chords.
                const std::vector<C2DPoint>& v = one.points[i];
                const std::vector<C2DPoint>& ctrl = one.controls[i];
                for (size_t k = 0; k + 1 < v.size() && 2 * k + 1 < ctrl.size(); ++k)
                {
                    const C2DPoint &a = v[k], &b = v[k + 1], &c0 = ctrl[2 * k], &c1 = ctrl[2 * k + 1];
                    const double chord = std::hypot(b.x - a.x, b.y - a.y);
                    EXPECT_LE(std::hypot(c0.x - a.x, c0.y - a.y), chord + 1e-9);
                    EXPECT_LE(std::hypot(c1.x - b.x, c1.y - b.y), chord + 1e-9);
                    for (double t : {0.25, 0.5, 0.75})
                    {
                        const double u = 1.0 - t;
                        const C2DPoint q(u * u * u * a.x + 3 * u * u * t * c0.x + 3 * u * t * t * c1.x + t * t * t * b.x,
                                         u * u * u * a.y + 3 * u * u * t * c0.y + 3 * u * t * t * c1.y + t * t * t * b.y);
                        EXPECT_TRUE(Inside(q, picture.w, picture.h, margin + 1.0)) << q.x << "," << q.y;
                    }
                }
            }
            for (size_t k = 0; k < one.arcs.size(); k += 6)
            {
                EXPECT_TRUE(std::isfinite(one.arcs[k + 2]) && one.arcs[k + 2] > 0.0);
                // The centre of a gentle arc may lie far outside; its ends may not.
                const double cx = one.arcs[k], cy = one.arcs[k + 1], r = one.arcs[k + 2];
                for (double a : {one.arcs[k + 3], one.arcs[k + 4]})
                    EXPECT_TRUE(Inside(C2DPoint(cx + r * std::cos(a), cy + r * std::sin(a)), picture.w, picture.h,
                                       margin + 3.0));
            }
            if (set.options.IsBezier)
            {
                EXPECT_TRUE(one.arcs.empty());
            }
        }
    }
    omp_set_num_threads(saved);
}
