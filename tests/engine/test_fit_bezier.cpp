#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "engine/FitBezier.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"

namespace
{
CVecCont Contour(const std::vector<C2DPoint>& pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    return c;
}

// Largest distance from the given points to the flattened spline of c.
double MaxDistanceToSpline(const CVecCont& c, const std::vector<C2DPoint>& pts)
{
    C2DPointArr flat;
    flat.push_back(c[0]);
    for (int k = 0; k + 1 < c.Size(); ++k)
    {
        const C2DPoint seg[4] = {c[k], c.ctrl[2 * k], c.ctrl[2 * k + 1], c[k + 1]};
        for (int j = 1; j <= 200; ++j)
            flat.push_back(BezierPointAt(seg, j / 200.0));
    }
    double worst = 0.0;
    for (const C2DPoint& p : pts)
        worst = std::max(worst, flat.DistanceToPolyline(p));
    return worst;
}

std::vector<C2DPoint> SineSamples(int n, double amplitude, double period)
{
    std::vector<C2DPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(i, amplitude * std::sin(2.0 * 3.141592653589793 * i / period));
    return pts;
}
} // namespace

TEST(FitBezier, TwoPointsGiveOneStraightSegment)
{
    CVecCont c = Contour({{0, 0}, {10, 5}});
    FitBezierContour(c, 1.0, c);
    ASSERT_EQ(c.Size(), 2);
    ASSERT_EQ(c.ctrl.Size(), 2);
    EXPECT_TRUE(c.spline);
    // Both end tangents of an open polyline are zero, so the arms collapse.
    EXPECT_EQ(c.ctrl[0], C2DPoint(0, 0));
    EXPECT_EQ(c.ctrl[1], C2DPoint(10, 5));
}

TEST(FitBezier, DensifySteps)
{
    struct Case
    {
        double tol;
        double edge;
        int expectedPoints; // points of the densified three-point polyline (second edge length 1)
    };
    const Case cases[] = {
        {1.5, 4.0, 5},   // int(4 / 1.5 + 1) = 3 pieces
        {1.5, 1.5, 3},   // exactly the step: left whole
        {0.5, 4.0, 7},   // step 1.0: int(4 + 1) = 5 pieces
        {0.5, 0.75, 3},  // shorter than the step of 1.0
    };
    for (const Case& k : cases)
    {
        CVecCont c = Contour({{0, 0}, {k.edge, 0}, {k.edge, 1}});
        std::vector<int> index;
        DensifyPolyline(c, k.tol, index);
        EXPECT_EQ(c.Size(), k.expectedPoints) << k.tol << " " << k.edge;
        ASSERT_EQ(index.size(), 3u);
        EXPECT_EQ(index[0], 0);
        EXPECT_EQ(index[2], c.Size() - 1);
        EXPECT_EQ(c[index[1]], C2DPoint(k.edge, 0));
    }
    // Two points are never densified.
    CVecCont two = Contour({{0, 0}, {100, 0}});
    std::vector<int> index;
    DensifyPolyline(two, 1.0, index);
    EXPECT_EQ(two.Size(), 2);
    EXPECT_EQ(index, (std::vector<int>{0, 1}));
}

TEST(FitBezier, StraightPolylineBecomesOneSegment)
{
    std::vector<C2DPoint> pts;
    for (int i = 0; i <= 300; ++i)
        pts.emplace_back(i * 0.5, i * 0.25);
    CVecCont c = Contour(pts);
    FitBezierContour(c, 0.5, c);
    ASSERT_EQ(c.Size(), 2);
    EXPECT_EQ(c[0], pts.front());
    EXPECT_EQ(c[1], pts.back());
}

TEST(FitBezier, SmoothCurveStaysWithinTolerance)
{
    const std::vector<C2DPoint> pts = SineSamples(200, 20.0, 80.0);
    for (double tol : {0.5, 1.0, 2.0})
    {
        CVecCont c = Contour(pts);
        FitBezierContour(c, tol, c);
        ASSERT_GE(c.Size(), 2);
        EXPECT_TRUE(c.spline);
        EXPECT_EQ(c.ctrl.Size(), 2 * (c.Size() - 1));
        EXPECT_EQ(c.front(), pts.front());
        EXPECT_EQ(c.back(), pts.back());
        EXPECT_LT(c.Size(), 40) << "the fit should need far fewer segments than points";
        // The fit measures with a nearest-point search of 0.1 precision.
        EXPECT_LE(MaxDistanceToSpline(c, pts), tol + 0.1) << tol;
    }
}

TEST(FitBezier, NonPositiveToleranceOrTooFewPointsLeaveContourUnchanged)
{
    const std::vector<C2DPoint> pts = SineSamples(30, 5.0, 20.0);
    for (double tol : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        CVecCont c = Contour(pts);
        FitBezierContour(c, tol, c);
        EXPECT_EQ(c.Vector(), pts);
        EXPECT_FALSE(c.spline);
        EXPECT_TRUE(c.ctrl.empty());
    }
    CVecCont one = Contour({{3, 4}});
    FitBezierContour(one, 1.0, one);
    EXPECT_EQ(one.Size(), 1);
    EXPECT_FALSE(one.spline);
    CVecCont empty;
    FitBezierContour(empty, 1.0, empty);
    EXPECT_EQ(empty.Size(), 0);
}

TEST(FitBezier, SeparateTargetGetsTheFit)
{
    const std::vector<C2DPoint> pts = SineSamples(60, 5.0, 40.0);
    CVecCont source = Contour(pts);
    CVecCont target;
    target.color = 0x123456;
    FitBezierContour(source, 1.0, target);
    EXPECT_TRUE(target.spline);
    EXPECT_EQ(target.front(), pts.front());
    EXPECT_EQ(target.back(), pts.back());
    EXPECT_EQ(target.color, 0x123456u);
}

TEST(FitBezier, TangentEstimate)
{
    std::vector<C2DPoint> line;
    for (int i = 0; i < 20; ++i)
        line.emplace_back(i, 0);
    EXPECT_EQ(EstimateTangent(line.data(), 20, 0), C2DPoint(0, 0));
    EXPECT_EQ(EstimateTangent(line.data(), 20, 19), C2DPoint(0, 0));
    EXPECT_EQ(EstimateTangent(line.data(), 20, 10), C2DPoint(1, 0));
    EXPECT_EQ(EstimateTangent(line.data(), 20, 25), C2DPoint(0, 0));
    EXPECT_EQ(EstimateTangent(nullptr, 0, 0), C2DPoint(0, 0));
}

TEST(FitBezier, ClosedContourIsSmoothAcrossClosingPoint)
{
    std::vector<C2DPoint> pts;
    for (int i = 0; i < 120; ++i)
    {
        const double a = 2.0 * 3.141592653589793 * i / 120.0;
        pts.emplace_back(40.0 * std::cos(a), 40.0 * std::sin(a));
    }
    pts.push_back(pts.front());
    CVecCont c = Contour(pts);
    FitBezierContour(c, 0.5, c);
    ASSERT_GE(c.Size(), 3);
    EXPECT_EQ(c.front(), c.back());
    const C2DPoint out = (c.ctrl.front() - c.front()).Normalized();
    const C2DPoint in = (c.back() - c.ctrl.back()).Normalized();
    EXPECT_NEAR(out.x, in.x, 1e-9);
    EXPECT_NEAR(out.y, in.y, 1e-9);
    EXPECT_GT(abs(out), 0.5);
    EXPECT_LE(MaxDistanceToSpline(c, pts), 0.6);
}

TEST(FitBezier, SegmentAndDeviationGuards)
{
    const C2DPoint pts[3] = {{0, 0}, {1, 1}, {2, 0}};
    CBezierSegment seg;
    FitBezierSegment(pts, 3, 0, 2, seg, 0.7);
    EXPECT_EQ(seg.p0, C2DPoint(0, 0));
    EXPECT_EQ(seg.p3, C2DPoint(2, 0));
    EXPECT_GT(BezierMaxDeviation(pts, 3, 0, 2, seg), 0.5);
    EXPECT_EQ(BezierMaxDeviation(pts, 3, 0, 1, seg), 0.0);
    EXPECT_EQ(BezierMaxDeviation(pts, 3, -1, 2, seg), 0.0);
    EXPECT_EQ(BezierMaxDeviation(pts, 3, 0, 5, seg), 0.0);
    // Indices outside the polyline leave the end points as they were.
    CBezierSegment kept;
    kept.p0 = C2DPoint(7, 7);
    FitBezierSegment(pts, 3, -4, 1, kept, 0.7);
    EXPECT_EQ(kept.p0, C2DPoint(7, 7));
    EXPECT_EQ(kept.p3, C2DPoint(1, 1));
    std::vector<CBezierSegment> segs;
    int k = 5;
    const int index[2] = {0, 2};
    FitBezierSpans(pts, 3, index, 2, segs, k, 70.0, 0.0);
    EXPECT_EQ(k, 0);
}

TEST(FitBezier, LongContoursStayFast)
{
    // A long straight run and a long wave, every point a vertex. Spans grow one vertex
    // at a time, so a span that fits all the way costs the square of its length; the
    // checks of the points that fit must keep that cheap. Timed by the thread's own CPU
    // time: wall time grows with whatever else the machine runs beside the tests.
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    std::vector<C2DPoint> straight;
    for (int i = 0; i < 300; ++i)
        straight.emplace_back(i, 0.3 * (i % 2));
    CVecCont a = Contour(straight);
    const double t0 = cpuSeconds();
    FitBezierContour(a, 1.0, a);
    const std::vector<C2DPoint> wave = SineSamples(1200, 30.0, 400.0);
    CVecCont b = Contour(wave);
    FitBezierContour(b, 1.0, b);
    EXPECT_LT(cpuSeconds() - t0, 20.0);
    EXPECT_LE(a.Size(), 3);
    EXPECT_EQ(a.back(), straight.back());
    EXPECT_GT(b.Size(), 6);
    // Check one period of the wave against its own segments.
    std::vector<C2DPoint> period(wave.begin(), wave.begin() + 400);
    CVecCont head;
    for (int k = 0; k < b.Size() && (k == 0 || b[k - 1].x < 400.0); ++k)
    {
        head.push_back(b[k]);
        if (k > 0)
        {
            head.ctrl.push_back(b.ctrl[2 * (k - 1)]);
            head.ctrl.push_back(b.ctrl[2 * (k - 1) + 1]);
        }
    }
    EXPECT_LE(MaxDistanceToSpline(head, period), 1.1);
}

// The span test settles most samples on a short path down the nearest-point search's
// tree; every span it accepts must still be one the full search accepts.
TEST(FitBezier, EveryAcceptedSpanPassesTheFullDeviationTest)
{
    unsigned state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    for (int round = 0; round < 40; ++round)
    {
        // A wandering traced line with pixel jitter, a few sharp turns among the bends.
        CVecCont c;
        double x = 0.0, y = 0.0, heading = next() * 6.28;
        const int n = 20 + round * 5;
        for (int i = 0; i < n; ++i)
        {
            c.push_back(C2DPoint(std::round(x) + (next() - 0.5) * 0.6, std::round(y) + (next() - 0.5) * 0.6));
            heading += (next() - 0.5) * (i % 17 == 16 ? 2.5 : 0.4);
            const double step = 1.0 + next() * 3.0;
            x += step * std::cos(heading);
            y += step * std::sin(heading);
        }
        const double tol = 0.4 + 0.1 * (round % 12);
        std::vector<int> vertexIndex;
        DensifyPolyline(c, tol, vertexIndex);
        const int count = c.Size();
        std::vector<CBezierSegment> segments(static_cast<size_t>(count));
        int k = 0;
        FitBezierSpans(c.GetData(), count, vertexIndex.data(), static_cast<int>(vertexIndex.size()), segments, k,
                       70.0, tol);
        ASSERT_GE(k, 1) << round;
        int a = 0;
        for (int j = 0; j < k; ++j)
        {
            const CBezierSegment& s = segments[static_cast<size_t>(j)];
            ASSERT_EQ(s.p0, c[a]) << round << " segment " << j;
            int b = a + 1;
            while (b < count - 1 && !(c[b] == s.p3))
                ++b;
            ASSERT_EQ(s.p3, c[b]) << round << " segment " << j;
            EXPECT_LT(BezierMaxDeviation(c.GetData(), count, a, b, s), tol) << round << " segment " << j;
            a = b;
        }
        EXPECT_EQ(a, count - 1) << round;
    }
}
