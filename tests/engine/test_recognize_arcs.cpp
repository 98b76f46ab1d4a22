#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <list>
#include <random>
#include <vector>

#include "engine/CProgress.h"
#include "engine/RecognizeArcs.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kMinAngle = 75.0 * kPi / 180.0;
constexpr double kMinLength = 50.0;

void AddPoint(CVecCont& c, const C2DPoint& p, bool round)
{
    const C2DPoint q = round ? C2DPoint(std::floor(p.x + 0.5), std::floor(p.y + 0.5)) : p;
    if (c.Size() == 0 || c.back() != q)
        c.push_back(q);
}

// Points about one pixel apart along the arc from angle a0 to a1 (counter-clockwise
// when a1 > a0), last point included.
void AddArc(CVecCont& c, const C2DPoint& centre, double r, double a0, double a1, bool round)
{
    const int steps = std::max(2, static_cast<int>(std::fabs(a1 - a0) * r));
    for (int i = 0; i <= steps; ++i)
    {
        const double a = a0 + (a1 - a0) * i / steps;
        AddPoint(c, centre + C2DPoint(r * std::cos(a), r * std::sin(a)), round);
    }
}

void AddLine(CVecCont& c, const C2DPoint& a, const C2DPoint& b, bool round)
{
    const int steps = std::max(1, static_cast<int>(abs(b - a)));
    for (int i = 0; i <= steps; ++i)
        AddPoint(c, a + (b - a) * (double(i) / steps), round);
}

double Degrees(double a) { return a * 180.0 / kPi; }

bool AlwaysStop(int) { return false; }
} // namespace

TEST(RecognizeArcs, SampledCircleBecomesOneFullCircle)
{
    const C2DPoint centre(60.3, 45.7);
    CVecCont c;
    AddArc(c, centre, 30.0, 0.0, 2.0 * kPi, true);
    c.push_back(c.front());
    std::list<CVecCont> list{c};
    std::vector<CVecArc> arcs(3); // arcs of an earlier call are dropped
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].full);
    EXPECT_DOUBLE_EQ(arcs[0].GetSweepAngle(), 2.0 * kPi);
    EXPECT_NEAR(arcs[0].cx, centre.x, 0.5);
    EXPECT_NEAR(arcs[0].cy, centre.y, 0.5);
    EXPECT_NEAR(arcs[0].radius, 30.0, 0.5);
    EXPECT_EQ(arcs[0].id, 0);
    EXPECT_TRUE(arcs[0].userData.empty());
    EXPECT_TRUE(list.empty());
}

TEST(RecognizeArcs, ArcWithStraightTails)
{
    // Tail along y = 0 into a 120-degree counter-clockwise arc about (40, 40), then a
    // tail along the tangent at its end.
    const C2DPoint centre(40.0, 40.0);
    const double a0 = -kPi / 2.0, a1 = a0 + 2.0 * kPi / 3.0;
    CVecCont c;
    c.widthCount = 4;
    c.widthSum = 4; // W = 1
    AddLine(c, C2DPoint(0, 0), C2DPoint(40, 0), false);
    AddArc(c, centre, 40.0, a0, a1, false);
    const C2DPoint end = centre + C2DPoint(40.0 * std::cos(a1), 40.0 * std::sin(a1));
    AddLine(c, end, end + C2DPoint(-std::sin(a1), std::cos(a1)) * 40.0, false);
    std::list<CVecCont> list{c};
    std::vector<CVecArc> arcs;
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    // Every start is tried against every end, and the first start whose longest
    // passing run sweeps far enough wins. With a tolerance of a whole pixel that start
    // lies a little way up the first tail (a tangent tail stays within a pixel of the
    // circle for a while), so the arc is pulled a few pixels towards it and stops
    // short of the far end.
    ASSERT_EQ(arcs.size(), 1u);
    const CVecArc& arc = arcs[0];
    EXPECT_FALSE(arc.full);
    EXPECT_NEAR(arc.cx, 40.0, 5.0);
    EXPECT_NEAR(arc.cy, 40.0, 5.0);
    EXPECT_NEAR(arc.radius, 40.0, 5.0);
    EXPECT_GE(Degrees(arc.GetSweepAngle()), 75.0);
    EXPECT_LE(Degrees(arc.GetSweepAngle()), 125.0);
    EXPECT_NEAR(Degrees(arc.start), -90.0, 15.0);
    // The two tails stay contours and share the arc's end points.
    ASSERT_EQ(list.size(), 2u);
    const CVecCont& before = list.front();
    const CVecCont& after = list.back();
    EXPECT_EQ(before.front(), C2DPoint(0, 0));
    EXPECT_EQ(after.back(), c.back());
    EXPECT_NEAR(Distance(before.back(), arc.StartPoint()), 0.0, 1.5);
    EXPECT_NEAR(Distance(after.front(), arc.EndPoint()), 0.0, 1.5);
    EXPECT_EQ(before.widthSum, 4);
    EXPECT_EQ(after.widthCount, 4);
    EXPECT_EQ(before.box, before.GetBox());
}

TEST(RecognizeArcs, ClosedContourJoinsPiecesAcrossClosingPoint)
{
    // A "D": half the diameter, the half circle, the other half of the diameter.
    CVecCont c;
    AddLine(c, C2DPoint(0, 0), C2DPoint(40, 0), false);
    AddArc(c, C2DPoint(0, 0), 40.0, 0.0, kPi, false);
    AddLine(c, C2DPoint(-40, 0), C2DPoint(0, 0), false);
    ASSERT_TRUE(c.IsClosed());
    std::list<CVecCont> list{c};
    std::vector<CVecArc> arcs;
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(Degrees(arcs[0].GetSweepAngle()), 180.0, 15.0);
    ASSERT_EQ(list.size(), 1u);
    const CVecCont& rest = list.front();
    // The joined piece runs from the arc's end through the old closing point to its start.
    EXPECT_NEAR(Distance(rest.front(), arcs[0].EndPoint()), 0.0, 1.5);
    EXPECT_NEAR(Distance(rest.back(), arcs[0].StartPoint()), 0.0, 1.5);
    int zeros = 0;
    for (const C2DPoint& p : rest)
        zeros += p == C2DPoint(0, 0);
    EXPECT_EQ(zeros, 1);
}

TEST(RecognizeArcs, RunsThatMustNotBecomeArcs)
{
    struct Case
    {
        const char* name;
        CVecCont contour;
        double minAngle;
        double minLength;
    };
    std::vector<Case> cases;
    {
        CVecCont three;
        AddArc(three, C2DPoint(0, 0), 10.0, 0.0, 0.3, false);
        three.resize(3);
        cases.push_back({"three points", three, 0.0, 0.0});
    }
    {
        CVecCont small;
        AddArc(small, C2DPoint(0, 0), 5.0, 0.0, 2.0 * kPi, false);
        small.push_back(small.front());
        cases.push_back({"shorter than the minimum length", small, kMinAngle, kMinLength});
    }
    {
        CVecCont flat;
        AddArc(flat, C2DPoint(0, 0), 60.0, 0.0, kPi / 3.0, false);
        cases.push_back({"sweep below the minimum angle", flat, kMinAngle, kMinLength});
    }
    {
        CVecCont line;
        AddLine(line, C2DPoint(0, 0), C2DPoint(200, 0), false);
        cases.push_back({"straight line", line, kMinAngle, kMinLength});
    }
    cases.push_back({"empty contour", CVecCont(), kMinAngle, kMinLength});
    for (const Case& k : cases)
    {
        std::list<CVecCont> list{k.contour};
        std::vector<CVecArc> arcs;
        RecognizeArcs(list, k.minAngle, k.minLength, 0.0, 0.05, 10000.0, arcs, nullptr);
        EXPECT_TRUE(arcs.empty()) << k.name;
        ASSERT_EQ(list.size(), 1u) << k.name;
        EXPECT_EQ(list.front().Vector(), k.contour.Vector()) << k.name;
    }
}

TEST(RecognizeArcs, SmallerMinimumAngleAcceptsFlatArc)
{
    CVecCont flat;
    AddArc(flat, C2DPoint(0, 0), 60.0, 0.0, kPi / 3.0, false);
    std::list<CVecCont> list{flat};
    std::vector<CVecArc> arcs;
    RecognizeArcs(list, 0.5, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(Degrees(arcs[0].GetSweepAngle()), 60.0, 3.0);
    EXPECT_NEAR(arcs[0].radius, 60.0, 0.5);
    // Covered from first to last point: no piece is left.
    EXPECT_TRUE(list.empty());
}

TEST(RecognizeArcs, UntouchedContoursStayAheadOfPieces)
{
    CVecCont line;
    AddLine(line, C2DPoint(0, 100), C2DPoint(100, 100), false);
    CVecCont arcWithTail;
    AddArc(arcWithTail, C2DPoint(0, 0), 40.0, 0.0, kPi, false);
    AddLine(arcWithTail, C2DPoint(-40, 0), C2DPoint(-40, -40), false);
    std::list<CVecCont> list{arcWithTail, line};
    std::vector<CVecArc> arcs;
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().Vector(), line.Vector());
    EXPECT_EQ(list.back().back(), C2DPoint(-40, -40));
}

TEST(RecognizeArcs, StopThroughProgressKeepsEveryContour)
{
    CVecCont circle;
    AddArc(circle, C2DPoint(0, 0), 30.0, 0.0, 2.0 * kPi, true);
    circle.push_back(circle.front());
    {
        CProgress progress;
        progress.Start(1, &AlwaysStop);
        std::list<CVecCont> list{circle};
        std::vector<CVecArc> arcs;
        RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, &progress);
        EXPECT_TRUE(arcs.empty());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front().Vector(), circle.Vector());
    }
    {
        CProgress unstarted; // no steps: the stage stops too
        std::list<CVecCont> list{circle};
        std::vector<CVecArc> arcs;
        RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, &unstarted);
        EXPECT_TRUE(arcs.empty());
        EXPECT_EQ(list.size(), 1u);
    }
}

TEST(RecognizeArcs, CircleEstimateAndCost)
{
    CVecCont c;
    for (int i = 0; i < 8; ++i)
        c.push_back(C2DPoint(10.0 * std::cos(i * kPi / 4.0), 10.0 * std::sin(i * kPi / 4.0)));
    c.push_back(c.front());
    C2DPoint centre;
    double r = 0.0;
    bool full = false;
    ASSERT_TRUE(EstimateCircle(c, 0, 8, centre, r, full));
    EXPECT_TRUE(full);
    EXPECT_NEAR(centre.x, 10.0 / 9.0, 1e-9); // the closing point counts twice
    ASSERT_TRUE(EstimateCircle(c, 0, 4, centre, r, full));
    EXPECT_FALSE(full);
    EXPECT_NEAR(centre.x, 0.0, 1e-9);
    EXPECT_NEAR(r, 10.0, 1e-9);
    EXPECT_NEAR(CircleCost(c, 0, 1, C2DPoint(0, 0), 10.0), (100.0 - 100.0 * std::pow(std::cos(kPi / 8), 2)) / 3.0,
                1e-9);
    CVecCont line;
    AddLine(line, C2DPoint(0, 0), C2DPoint(10, 0), false);
    EXPECT_FALSE(EstimateCircle(line, 0, 10, centre, r, full));
    EXPECT_FALSE(EstimateCircle(line, 0, 30, centre, r, full));
    CVecArc arc;
    EXPECT_FALSE(TestArc(line, 5, 2, 0.0, 1.0, 0.05, arc));
}

TEST(RecognizeArcs, LongContoursStayFast)
{
    // A long wiggly line, a long staircase and a gentle curve: none is an arc at 75
    // degrees. Every start is tried against every end, so the runs that cannot pass
    // must be turned down cheaply.
    CVecCont wiggle, stairs, gentle;
    for (int i = 0; i < 400; ++i)
        wiggle.push_back(C2DPoint(i, 3.0 * std::sin(i * 0.3) + ((i * 7919) % 13) * 0.05));
    for (int i = 0; i < 400; ++i)
        stairs.push_back(C2DPoint(i, i / 3));
    AddArc(gentle, C2DPoint(0, 0), 800.0, 0.0, 0.5, true);
    std::list<CVecCont> list{wiggle, stairs, gentle};
    std::vector<CVecArc> arcs;
    const auto t0 = std::chrono::steady_clock::now();
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 60.0);
    EXPECT_TRUE(arcs.empty());
    EXPECT_EQ(list.size(), 3u);
}

TEST(RecognizeArcs, SparseTracesAreSearchedOverEveryRun)
{
    // Traces reach this stage simplified, with few and long edges.
    CVecCont polygon;
    for (int i = 0; i < 24; ++i)
        polygon.push_back(C2DPoint(100.0 + 30.0 * std::cos(i * kPi / 12.0), 50.0 + 30.0 * std::sin(i * kPi / 12.0)));
    polygon.push_back(polygon.front());
    std::list<CVecCont> list{polygon};
    std::vector<CVecArc> arcs;
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].full);
    EXPECT_NEAR(arcs[0].cx, 100.0, 0.5);
    EXPECT_NEAR(arcs[0].cy, 50.0, 0.5);
    EXPECT_NEAR(arcs[0].radius, 30.0, 0.5);
    EXPECT_TRUE(list.empty());

    // A sparse half circle between two long straight edges, clockwise this time.
    CVecCont open;
    open.push_back(C2DPoint(-100, 0));
    for (int i = 0; i <= 12; ++i)
        open.push_back(C2DPoint(-30.0 * std::cos(i * kPi / 12.0), 30.0 * std::sin(i * kPi / 12.0)));
    open.push_back(C2DPoint(100, 0));
    std::list<CVecCont> openList{open};
    RecognizeArcs(openList, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_FALSE(arcs[0].full);
    EXPECT_NEAR(arcs[0].radius, 30.0, 0.5);
    EXPECT_NEAR(Degrees(arcs[0].GetSweepAngle()), 180.0, 1.0);
    // Clockwise points: the arc runs from the last arc point's angle (0) to the first's (180).
    EXPECT_NEAR(Degrees(arcs[0].start), 0.0, 1.0);
    EXPECT_NEAR(std::fabs(Degrees(arcs[0].end)), 180.0, 1.0);
    ASSERT_EQ(openList.size(), 2u);
    EXPECT_EQ(openList.front().Vector(), (std::vector<C2DPoint>{{-100, 0}, {-30, 0}}));
}

TEST(RecognizeArcs, LongCleanArcAndNoisyArcsWithTails)
{
    // A clean 195-degree arc of radius 100: well over a hundred points.
    CVecCont arc195;
    AddArc(arc195, C2DPoint(150, 150), 100.0, 0.0, 195.0 * kPi / 180.0, false);
    ASSERT_GT(arc195.Size(), 300);
    std::list<CVecCont> list{arc195};
    std::vector<CVecArc> arcs;
    RecognizeArcs(list, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].cx, 150.0, 0.5);
    EXPECT_NEAR(arcs[0].cy, 150.0, 0.5);
    EXPECT_NEAR(arcs[0].radius, 100.0, 0.5);
    EXPECT_NEAR(Degrees(arcs[0].GetSweepAngle()), 195.0, 2.0);
    EXPECT_TRUE(list.empty());

    // Noisy arcs of 90 to 270 degrees with straight tangent tails, one contour each:
    // all but at most one are found (a noisy run can fail the circle estimate), with
    // centre and radius within a pixel and a half.
    std::mt19937 rng(36);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::list<CVecCont> noisy;
    std::vector<double> radii;
    for (int i = 0; i < 12; ++i)
    {
        const double r = 20.0 + 40.0 * u(rng);
        const double a0 = 2 * kPi * u(rng), sweep = kPi * (0.5 + u(rng));
        const C2DPoint centre(100.0, 100.0);
        CVecCont c;
        const C2DPoint start = centre + C2DPoint(std::cos(a0), std::sin(a0)) * r;
        const C2DPoint t0(-std::sin(a0), std::cos(a0));
        AddLine(c, start - t0 * 15.0, start, false);
        // Points about 3 pixels apart, as a simplified trace has them.
        const int steps = static_cast<int>(sweep * r / 3.0);
        for (int k = 0; k <= steps; ++k)
        {
            const double a = a0 + sweep * k / steps;
            const C2DPoint jitter((u(rng) - 0.5) * 0.6, (u(rng) - 0.5) * 0.6);
            AddPoint(c, centre + C2DPoint(std::cos(a), std::sin(a)) * r + jitter, false);
        }
        const double a1 = a0 + sweep;
        const C2DPoint end = centre + C2DPoint(std::cos(a1), std::sin(a1)) * r;
        AddLine(c, end, end + C2DPoint(-std::sin(a1), std::cos(a1)) * 15.0, false);
        c.widthCount = 10;
        c.widthSum = 20;
        noisy.push_back(c);
        radii.push_back(r);
    }
    RecognizeArcs(noisy, kMinAngle, kMinLength, 0.0, 0.05, 10000.0, arcs, nullptr);
    EXPECT_GE(arcs.size(), radii.size() - 1);
    for (const CVecArc& a : arcs)
    {
        double nearest = 1e9;
        for (double r : radii)
            nearest = std::min(nearest, std::fabs(a.radius - r));
        EXPECT_LT(nearest, 1.5) << a.radius;
        EXPECT_NEAR(a.cx, 100.0, 1.5);
        EXPECT_NEAR(a.cy, 100.0, 1.5);
    }
}
