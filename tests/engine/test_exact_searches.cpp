// The arc search and the Bezier span growth skip work to be fast. These tests hold
// them to plain, literal versions of the two searches (written here, trying every run
// and growing one vertex at a time) on random and drawn contours: every arc and every
// segment must come out bit for bit the same.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <list>
#include <random>
#include <vector>

#include "engine/FitBezier.h"
#include "engine/RecognizeArcs.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
constexpr double kPi = 3.141592653589793;

// ---- literal arc search -------------------------------------------------------------

struct CArcRun
{
    CVecArc arc;
    int s;
    int e;
};

// For s = 0, 1, ... every end from s + 3 up; the latest passing run is the best; it is
// judged after missLimit failures or at the last end, and the search resumes behind
// the index where it was judged.
std::vector<CArcRun> PlainArcSearch(const CVecCont& c, double minAngle, double minLength, double q, double missLimit)
{
    std::vector<CArcRun> out;
    const int n = c.Size();
    const double w = c.GetAverageWidth();
    int s = 0;
    while (s < n - 3)
    {
        bool found = false;
        double misses = 0;
        CArcRun best{};
        int next = s + 1;
        for (int i = s + 3; i <= n - 1; ++i)
        {
            CVecArc arc;
            if (TestArc(c, s, i, minLength, w, q, arc))
            {
                best = CArcRun{arc, s, i};
                misses = 0;
                found = true;
                continue;
            }
            misses += 1;
            if ((misses >= missLimit || i == n - 1) && found)
            {
                misses = 0;
                found = false;
                if (best.arc.GetSweepAngle() >= minAngle)
                {
                    out.push_back(best);
                    next = i + 1;
                    break;
                }
            }
        }
        if (next == s + 1 && found && best.arc.GetSweepAngle() >= minAngle)
        {
            out.push_back(best);
            next = n;
        }
        s = next;
    }
    return out;
}

void AddPoint(CVecCont& c, const C2DPoint& p)
{
    if (c.Size() == 0 || c.back() != p)
        c.push_back(p);
}

C2DPoint Rounded(const C2DPoint& p) { return C2DPoint(std::floor(p.x + 0.5), std::floor(p.y + 0.5)); }

// A wandering line: pixel-spaced steps whose heading drifts, sometimes bends hard,
// sometimes holds a constant turn (an arc) for a while.
CVecCont RandomTrace(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = 6 + static_cast<int>(u(rng) * 45);
    const double stepLen = u(rng) < 0.3 ? 1.0 + 6.0 * u(rng) : 1.0;
    const bool round = u(rng) < 0.5;
    CVecCont c;
    C2DPoint p(100 * u(rng), 100 * u(rng));
    double heading = 2 * kPi * u(rng);
    double turn = 0.0;
    for (int i = 0; i < n; ++i)
    {
        AddPoint(c, round ? Rounded(p) : p);
        if (u(rng) < 0.1)
            turn = (u(rng) - 0.5) * 0.4;
        heading += turn + (u(rng) < 0.05 ? (u(rng) - 0.5) * 3.0 : (u(rng) - 0.5) * 0.2);
        p += C2DPoint(std::cos(heading), std::sin(heading)) * stepLen;
    }
    if (u(rng) < 0.15 && c.Size() > 3)
        c.push_back(c.front());
    const int width = 1 + static_cast<int>(u(rng) * 4);
    c.widthCount = u(rng) < 0.2 ? 0 : 10;
    c.widthSum = c.widthCount * width;
    return c;
}

// Drawn shapes: arcs with straight tails, circles, half rings, noisy and rounded to
// pixels the way traced skeletons are.
CVecCont DrawnTrace(std::mt19937& rng, int kind)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double r = 12.0 + 40.0 * u(rng);
    const C2DPoint centre(60.0 + 20.0 * u(rng), 60.0 + 20.0 * u(rng));
    const double noise = 0.6 * u(rng);
    const double a0 = 2 * kPi * u(rng);
    const double sweep = kind == 1 ? 2 * kPi : (kind == 2 ? kPi : 0.6 + 2.5 * u(rng));
    const double dir = u(rng) < 0.5 ? 1.0 : -1.0;
    CVecCont c;
    auto onCircle = [&](double a) { return centre + C2DPoint(std::cos(a), std::sin(a)) * r; };
    auto noisy = [&](const C2DPoint& p) {
        return Rounded(p + C2DPoint((u(rng) - 0.5) * noise, (u(rng) - 0.5) * noise));
    };
    const double step = 1.0 / r * (1.0 + 3.0 * (kind == 0 ? u(rng) : 0.0));
    const int steps = static_cast<int>(sweep / step);
    const C2DPoint tangent0(-std::sin(a0) * dir, std::cos(a0) * dir);
    const double tail = kind == 0 ? 5.0 + 20.0 * u(rng) : 0.0;
    for (double t = tail; t > 0.0; t -= 1.5)
        AddPoint(c, noisy(onCircle(a0) - tangent0 * t));
    for (int i = 0; i <= steps; ++i)
        AddPoint(c, noisy(onCircle(a0 + dir * sweep * i / steps)));
    const double a1 = a0 + dir * sweep;
    const C2DPoint tangent1(-std::sin(a1) * dir, std::cos(a1) * dir);
    for (double t = 1.5; t <= tail; t += 1.5)
        AddPoint(c, noisy(onCircle(a1) + tangent1 * t));
    if (kind == 1 && c.Size() > 3)
        c.push_back(c.front());
    c.widthCount = 10;
    c.widthSum = 10 * (1 + static_cast<int>(u(rng) * 3));
    return c;
}

struct CArcCase
{
    double minAngle;
    double minLength;
    double missLimit;
};

// RecognizeArcs on one contour against the literal search: the same arcs, bit for bit,
// and pieces that are the runs between them.
void ExpectSameArcs(const CVecCont& c, const CArcCase& k, int label)
{
    SCOPED_TRACE(testing::Message() << "contour " << label << " points " << c.Size() << " minAngle " << k.minAngle
                                    << " minLength " << k.minLength << " missLimit " << k.missLimit);
    const std::vector<CArcRun> want = PlainArcSearch(c, k.minAngle, k.minLength, 0.05, k.missLimit);
    std::list<CVecCont> list{c};
    std::vector<CVecArc> got;
    RecognizeArcs(list, k.minAngle, k.minLength, 0.0, 0.05, k.missLimit, got, nullptr);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(got[i].cx, want[i].arc.cx);
        EXPECT_EQ(got[i].cy, want[i].arc.cy);
        EXPECT_EQ(got[i].radius, want[i].arc.radius);
        EXPECT_EQ(got[i].start, want[i].arc.start);
        EXPECT_EQ(got[i].end, want[i].arc.end);
        EXPECT_EQ(got[i].full, want[i].arc.full);
    }
    if (want.empty())
    {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front().Vector(), c.Vector());
        return;
    }
    // The pieces are the runs between the arcs, sharing the arcs' end points (a closed
    // contour joins two of them across its closing point, checked elsewhere).
    if (c.front() == c.back())
        return;
    std::vector<int> breaks{0};
    for (const CArcRun& run : want)
    {
        breaks.push_back(run.s);
        breaks.push_back(run.e);
    }
    breaks.push_back(c.Size() - 1);
    auto piece = list.begin();
    for (size_t j = 0; j + 1 < breaks.size(); j += 2)
    {
        if (breaks[j] >= breaks[j + 1])
            continue;
        ASSERT_NE(piece, list.end());
        const std::vector<C2DPoint> run(c.Vector().begin() + breaks[j], c.Vector().begin() + breaks[j + 1] + 1);
        EXPECT_EQ(piece->Vector(), run);
        ++piece;
    }
    EXPECT_EQ(piece, list.end());
}

// ---- literal span growth ------------------------------------------------------------

// Grows each span one vertex at a time while BezierMaxDeviation stays below T; on the
// first failure halves between the start and the failing vertex.
int PlainBezierSpans(const std::vector<C2DPoint>& pts, const std::vector<int>& q, double tol,
                     std::vector<CBezierSegment>& seg)
{
    const int count = static_cast<int>(pts.size());
    const int m = static_cast<int>(q.size());
    seg.assign(pts.size(), CBezierSegment());
    auto fits = [&](int a, int b, CBezierSegment& out) {
        FitBezierSegment(pts.data(), count, a, b, out, 0.7);
        return BezierMaxDeviation(pts.data(), count, a, b, out) < tol;
    };
    int s = 0, i = 1, k = 0;
    for (;;)
    {
        const int target = q[static_cast<size_t>(i)];
        int e = target;
        if (!fits(s, target, seg[static_cast<size_t>(k)]))
        {
            int g = s, u = target, h = (g + u) / 2;
            for (;;)
            {
                if (fits(s, h, seg[static_cast<size_t>(k)]))
                {
                    const int mid = (u + h) / 2;
                    if (mid == h)
                        break;
                    g = h;
                    h = mid;
                }
                else
                {
                    u = h;
                    h = (g + h) / 2;
                }
            }
            e = h;
        }
        if (e == target)
        {
            if (i == m - 1)
                return k + 1;
            ++i;
            continue;
        }
        ++k;
        s = e;
    }
}

CVecCont RandomPolyline(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    CVecCont c;
    const int n = 2 + static_cast<int>(u(rng) * 30);
    C2DPoint p(0, 0);
    double heading = 2 * kPi * u(rng);
    const double turnScale = u(rng) < 0.5 ? 0.3 : 1.5;
    for (int i = 0; i < n; ++i)
    {
        c.push_back(p);
        heading += (u(rng) - 0.5) * turnScale;
        p += C2DPoint(std::cos(heading), std::sin(heading)) * (0.5 + 8.0 * u(rng));
    }
    if (u(rng) < 0.2 && n > 3)
        c.push_back(c.front());
    return c;
}

void ExpectSameSpans(CVecCont c, double tol, int label)
{
    SCOPED_TRACE(testing::Message() << "polyline " << label << " points " << c.Size() << " tolerance " << tol);
    std::vector<int> q;
    DensifyPolyline(c, tol, q);
    const std::vector<C2DPoint> pts = c.Vector();
    std::vector<CBezierSegment> want, got(pts.size());
    const int wantCount = PlainBezierSpans(pts, q, tol, want);
    int gotCount = 0;
    FitBezierSpans(pts.data(), static_cast<int>(pts.size()), q.data(), static_cast<int>(q.size()), got, gotCount,
                   70.0, tol);
    ASSERT_EQ(gotCount, wantCount);
    for (int j = 0; j < gotCount; ++j)
    {
        const CBezierSegment& a = got[static_cast<size_t>(j)];
        const CBezierSegment& b = want[static_cast<size_t>(j)];
        EXPECT_TRUE(a.p0 == b.p0 && a.p3 == b.p3 && a.c1 == b.c1 && a.c2 == b.c2) << "segment " << j;
    }
}
} // namespace

TEST(ExactSearches, ArcSearchMatchesThePlainSearch)
{
    std::mt19937 rng(20261212);
    const CArcCase cases[] = {{1.3, 20.0, 10000.0}, {0.3, 0.0, 10000.0}, {0.8, 10.0, 4.0}};
    int label = 0;
    for (int i = 0; i < 240; ++i)
    {
        const CVecCont c = RandomTrace(rng);
        ExpectSameArcs(c, cases[i % 3], label++);
    }
    for (int i = 0; i < 60; ++i)
    {
        const CVecCont c = DrawnTrace(rng, i % 3);
        ExpectSameArcs(c, cases[(i / 3) % 3], label++);
    }
}

TEST(ExactSearches, ArcSearchOfAWholeListIsTheSameForAnyThreadCount)
{
    // Contours are searched side by side; the arcs and the rewritten list must come
    // out in the order of a search on one thread.
    std::mt19937 rng(5150);
    std::list<CVecCont> one;
    for (int i = 0; i < 150; ++i)
        one.push_back(i % 2 ? DrawnTrace(rng, i % 3) : RandomTrace(rng));
    std::list<CVecCont> four = one;
    std::vector<CVecArc> arcsOne, arcsFour;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    RecognizeArcs(one, 0.8, 10.0, 0.0, 0.05, 10000.0, arcsOne, nullptr);
    omp_set_num_threads(4);
    RecognizeArcs(four, 0.8, 10.0, 0.0, 0.05, 10000.0, arcsFour, nullptr);
    omp_set_num_threads(saved);
    EXPECT_GT(arcsOne.size(), 20u);
    ASSERT_EQ(arcsOne.size(), arcsFour.size());
    for (size_t i = 0; i < arcsOne.size(); ++i)
        EXPECT_TRUE(arcsOne[i].cx == arcsFour[i].cx && arcsOne[i].cy == arcsFour[i].cy &&
                    arcsOne[i].radius == arcsFour[i].radius && arcsOne[i].start == arcsFour[i].start)
            << i;
    ASSERT_EQ(one.size(), four.size());
    auto it = four.begin();
    for (const CVecCont& c : one)
        EXPECT_EQ(c.Vector(), (it++)->Vector());
}

TEST(ExactSearches, BezierGrowthMatchesOneVertexAtATime)
{
    std::mt19937 rng(7);
    const double tolerances[] = {0.3, 1.2, 2.5};
    int label = 0;
    for (int i = 0; i < 300; ++i)
        ExpectSameSpans(RandomPolyline(rng), tolerances[i % 3], label++);
    // Drawn shapes too: densified circles and arcs with tails.
    for (int i = 0; i < 30; ++i)
        ExpectSameSpans(DrawnTrace(rng, i % 3), tolerances[i % 3], label++);
}
