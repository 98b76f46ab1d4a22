#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/CurvesProvedSimple.h"
#include "engine/KeepFromCrossing.h"
#include "geometry/CVecCont.h"
#include "geometry/ClosedPolylineCrossing.h"
#include "geometry/CubicBezier.h"

using outline_shape::CrossingChords;
using outline_shape::DrawnCrossesItself;
using outline_shape::ProveSpansSimple;
using outline_shape::SpanProof;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// A closed chain of cubic spans through the points, each span's control points a third of
// the way to its neighbours along the given tangents (Catmull-Rom), or straight when
// `straight` is set.
CVecCont Chain(const std::vector<C2DPoint>& pts, bool straight = false)
{
    CVecCont c;
    c.spline = true;
    const size_t n = pts.size();
    for (size_t k = 0; k <= n; ++k)
        c.push_back(pts[k % n]);
    for (size_t k = 0; k < n; ++k)
    {
        const C2DPoint &p0 = pts[(k + n - 1) % n], &p1 = pts[k], &p2 = pts[(k + 1) % n], &p3 = pts[(k + 2) % n];
        c.ctrl.push_back(straight ? p1 : p1 + (p2 - p0) / 6.0);
        c.ctrl.push_back(straight ? p2 : p2 - (p3 - p1) / 6.0);
    }
    return c;
}

// The outline as judged in full: every span cut into all its chords.
bool AllChordsCross(const CVecCont& c)
{
    std::vector<C2DPoint> drawn{c[0]};
    for (int k = 0; k + 1 < c.GetSize(); ++k)
    {
        const C2DPoint seg[4] = {c[static_cast<size_t>(k)], c.ctrl[static_cast<size_t>(2 * k)],
                                 c.ctrl[static_cast<size_t>(2 * k + 1)], c[static_cast<size_t>(k + 1)]};
        const int n = CrossingChords(seg);
        if (n == 0)
            return true;
        for (int i = 1; i < n; ++i)
            drawn.push_back(BezierPointAt(seg, static_cast<double>(i) / n));
        drawn.push_back(seg[3]);
    }
    return ClosedPolylineCrossesItself(drawn);
}

// Two spans between the same two points, bulging apart.
CVecCont Lens()
{
    CVecCont c;
    c.spline = true;
    for (const C2DPoint& p : {C2DPoint(0, 0), C2DPoint(10, 0), C2DPoint(0, 0)})
        c.push_back(p);
    for (const C2DPoint& p : {C2DPoint(3, 3), C2DPoint(7, 3), C2DPoint(7, -3), C2DPoint(3, -3)})
        c.ctrl.push_back(p);
    return c;
}

// An arched stroke: one span over 60 px rising 5.25 px, and back `gap` higher a span whose
// control points rise by `back` (7 for the same arch), joined by straight ends.
CVecCont Arch(double gap, double back = 7.0)
{
    CVecCont c;
    c.spline = true;
    for (const C2DPoint& p : {C2DPoint(0, 0), C2DPoint(60, 0), C2DPoint(60, gap), C2DPoint(0, gap), C2DPoint(0, 0)})
        c.push_back(p);
    for (const C2DPoint& p : {C2DPoint(20, 7), C2DPoint(40, 7), C2DPoint(60, 0), C2DPoint(60, gap),
                              C2DPoint(40, back + gap), C2DPoint(20, back + gap), C2DPoint(0, gap), C2DPoint(0, 0)})
        c.ctrl.push_back(p);
    return c;
}

// A span bulging 19 px to the right of its chord, and spans back that zigzag across that
// chord within the bulge, one of them turning through more than half a circle (so it is
// judged by its chords): the bulge drawn as its bare chord would cross them.
CVecCont BulgeOverZigzag()
{
    CVecCont c;
    c.spline = true;
    const std::vector<C2DPoint> pts = {{0, 0}, {0, 10}, {-5, 9.95}, {10, 5}, {-5, 0.05}, {0, 0}};
    for (const C2DPoint& p : pts)
        c.push_back(p);
    const std::vector<C2DPoint> ctrl = {{25, 1}, {25, 9},    {0, 10},    {-5, 9.95}, {-8, 9.95},
                                        {5, 4},  {10, 5},    {-5, 0.05}, {-5, 0.05}, {0, 0}};
    for (const C2DPoint& p : ctrl)
        c.ctrl.push_back(p);
    return c;
}

// A stroke 2 px wide with round ends, each end two quarter circles (control points at 0.55
// of the radius): each end turns through half a circle over two spans.
CVecCont Stadium()
{
    CVecCont c;
    c.spline = true;
    const double k = 0.55;
    const std::vector<C2DPoint> pts = {{0, 0}, {20, 0}, {21, 1}, {20, 2}, {0, 2}, {-1, 1}, {0, 0}};
    const std::vector<C2DPoint> ctrl = {{0, 0},  {20, 0},      {20 + k, 0}, {21, 1 - k}, {21, 1 + k}, {20 + k, 2},
                                        {20, 2}, {0, 2},       {-k, 2},     {-1, 1 + k}, {-1, 1 - k}, {-k, 0}};
    for (const C2DPoint& p : pts)
        c.push_back(p);
    for (const C2DPoint& p : ctrl)
        c.ctrl.push_back(p);
    return c;
}

// De Casteljau's cut of a cubic at t.
void SplitAt(const C2DPoint* p, double t, C2DPoint* left, C2DPoint* right)
{
    const C2DPoint a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t, c = p[2] + (p[3] - p[2]) * t;
    const C2DPoint d = a + (b - a) * t, e = b + (c - b) * t, f = d + (e - d) * t;
    left[0] = p[0], left[1] = a, left[2] = d, left[3] = f;
    right[0] = f, right[1] = e, right[2] = c, right[3] = p[3];
}

// A thin stroke's outline: down one side and back up the other `gap` apart, each side
// wavy with its own phase, the ends round.
std::vector<C2DPoint> Stroke(double length, double gap, double wave, double phase, int pieces)
{
    std::vector<C2DPoint> pts;
    for (int i = 0; i <= pieces; ++i)
    {
        const double x = length * i / pieces;
        pts.emplace_back(x, wave * std::sin(x / 7.0));
    }
    pts.emplace_back(length + gap, 0.5 * gap + wave * std::sin(length / 7.0));
    for (int i = pieces; i >= 0; --i)
    {
        const double x = length * i / pieces;
        pts.emplace_back(x, gap + wave * std::sin(x / 7.0 + phase));
    }
    pts.emplace_back(-gap, 0.5 * gap + wave * std::sin(phase));
    return pts;
}
} // namespace

// The proof clears the spans of smooth outlines, of polygons, of round stroke ends (two
// quarter circles, cut in halves), and of thin strokes whose sides run within a fraction of a
// pixel of each other (cutting spans at chord points where the control hulls overlap). It leaves to their chords a figure of eight's crossing spans, a
// turn straight back, a loop of two spans, and a span that turns through more than half a
// circle inside another's bulge, where the bulge is judged through the chord points it was
// cut at. The outline is judged the same either way.
TEST(CurvesProvedSimple, ClearsSimpleOutlinesAndKeepsCrossingsJudged)
{
    std::vector<C2DPoint> circle, eight, square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 12; ++i)
    {
        const double a = 2.0 * kPi * i / 12;
        circle.emplace_back(50.0 * std::cos(a), 50.0 * std::sin(a));
        eight.emplace_back(40.0 * std::sin(a), 20.0 * std::sin(2.0 * a));
    }
    struct Case
    {
        std::string name;
        CVecCont outline;
        bool anyCut;   // the proof leaves a span to its chords
        bool crosses;  // the outline crosses itself
    };
    const std::vector<Case> cases = {
        {"circle", Chain(circle), false, false},
        {"square as straight spans", Chain(square, true), false, false},
        {"thin wavy stroke, sides 0.3 px apart", Chain(Stroke(60.0, 0.3, 2.0, 0.0, 12)), false, false},
        {"figure of eight", Chain(eight), true, true},
        {"a turn straight back", Chain({{0, 0}, {10, 0}, {5, 0}, {5, 5}}, true), true, true},
        {"two spans", Lens(), true, false},
        {"arched stroke, sides 0.3 px apart", Arch(0.3), false, false},
        {"arched stroke, sides crossing", Arch(0.3, 6.0), true, true},
        {"bulge over a zigzag", BulgeOverZigzag(), true, false},
        {"stroke with round ends", Stadium(), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpanProof proof;
        const int cut = ProveSpansSimple(c.outline, proof);
        EXPECT_EQ(cut > 0, c.anyCut) << cut;
        EXPECT_EQ(AllChordsCross(c.outline), c.crosses);
        EXPECT_EQ(DrawnCrossesItself(c.outline), c.crosses);
    }
    // The arch's sides lie within each other's control hulls: the proof cuts them at chord
    // points to part them.
    SpanProof proof;
    ASSERT_EQ(ProveSpansSimple(Arch(0.3), proof), 0);
    EXPECT_FALSE(proof.keep.empty());
}

// Whatever the proof clears, the outline is judged as it is by all its chords: on random
// thin strokes whose sides wave out of phase, touching, crossing or passing within a hair of
// each other, on random jagged loops, on loops whose control points are thrown far round
// their ends (curls, hairpins, cusps), on a curl cut in two spans, and on outlines with spans
// far out or not finite.
TEST(CurvesProvedSimple, JudgesAsAllChordsDo)
{
    std::mt19937 rng(43);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int crossing = 0, simple = 0, cleared = 0;
    for (int trial = 0; trial < 3200; ++trial)
    {
        CVecCont c;
        if (trial % 4 == 3)
        {
            // One cubic with a curl, or nearly one, cut in two spans at a random point and
            // closed by two straight spans below it.
            const double w = 4.0 + 30.0 * unit(rng), h = 4.0 + 20.0 * unit(rng), cut = 0.2 + 0.6 * unit(rng);
            const C2DPoint curl[4] = {C2DPoint(0, 0), C2DPoint(w, h), C2DPoint(-0.5 * w + 20.0 * unit(rng), h),
                                      C2DPoint(10.0 * unit(rng), 0)};
            C2DPoint a[4], b[4];
            SplitAt(curl, cut, a, b);
            const C2DPoint low(0.5 * (curl[0].x + curl[3].x), -5.0 - 10.0 * unit(rng));
            c.spline = true;
            for (const C2DPoint& p : {a[0], a[3], b[3], low, a[0]})
                c.push_back(p);
            for (const C2DPoint& p : {a[1], a[2], b[1], b[2], b[3], low, low, a[0]})
                c.ctrl.push_back(p);
        }
        else if (trial % 4 == 2)
        {
            // Control points thrown far round their ends: curls, hairpins and cusps.
            const int n = 3 + static_cast<int>(6 * unit(rng));
            const double reach = 2.0 + 14.0 * unit(rng);
            c.spline = true;
            for (int i = 0; i <= n; ++i)
            {
                const double a = 2.0 * kPi * (i % n + 0.5 * unit(rng)) / n;
                c.push_back(i == n ? c[0] : C2DPoint(20.0 * std::cos(a), 20.0 * std::sin(a)));
            }
            for (int i = 0; i < n; ++i)
                for (const int end : {i, i + 1})
                {
                    const double a = 2.0 * kPi * unit(rng), r = reach * unit(rng);
                    c.ctrl.push_back(c[static_cast<size_t>(end)] + C2DPoint(r * std::cos(a), r * std::sin(a)));
                }
        }
        else if (trial % 4 == 0)
        {
            const double gap = 0.05 + 1.5 * unit(rng);
            c = Chain(Stroke(20.0 + 60.0 * unit(rng), gap, 2.0 * unit(rng), 3.0 * unit(rng), 3 + trial % 11),
                      trial % 6 == 0);
        }
        else
        {
            std::vector<C2DPoint> pts;
            const int n = 3 + static_cast<int>(12 * unit(rng));
            for (int i = 0; i < n; ++i)
            {
                const double a = 2.0 * kPi * (i + 0.8 * unit(rng)) / n, r = 5.0 + 20.0 * unit(rng);
                pts.emplace_back(1000.0 + r * std::cos(a), 2000.0 + r * std::sin(a));
            }
            c = Chain(pts, trial % 5 == 0);
        }
        const bool full = AllChordsCross(c);
        ASSERT_EQ(DrawnCrossesItself(c), full) << "trial " << trial;
        SpanProof proof;
        cleared += c.GetSize() - 1 - ProveSpansSimple(c, proof);
        (full ? crossing : simple) += 1;
    }
    // Both answers are well represented, and most spans are cleared.
    EXPECT_GT(crossing, 200);
    EXPECT_GT(simple, 200);
    EXPECT_GT(cleared, 5000);

    for (const double far : {1e7, 1e20, std::nan(""), HUGE_VAL})
    {
        CVecCont c = Chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        c.ctrl[3] = C2DPoint(far, 5.0);
        EXPECT_EQ(DrawnCrossesItself(c), AllChordsCross(c)) << far;
    }
}
