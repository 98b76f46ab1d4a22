/*
 * Checks CVecCont::Simplify against ReferenceSimplify, which follows a window from the last kept
 * point. Whenever some point lies beyond the tolerance from the window's chord, it keeps the
 * farthest such point and starts anew from it. The two are compared on random shapes, on a table
 * of edge cases, and on a long straight run timed for speed. Fixed points come in a sorted
 * C2DPointArr and are kept wherever they occur. The file also tests OrientationSign on nearly
 * collinear points and C2DConvexHull as it grows point by point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/C2DBox.h"
#include "geometry/C2DConvexHull.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"
#include "geometry/ExactOrientation.h"
#include "geometry/SimplifyPolyline.h"

namespace
{
// The simplification written the slow, obvious way: every window is measured in full.
// The fast contour operation must give exactly this.
std::vector<C2DPoint> ReferenceSimplify(std::vector<C2DPoint> v, double t, const C2DPointArr* fixed)
{
    // binary_search needs fixed to be sorted, which is why the callers sort it. Matching is by
    // value, so every copy of a fixed point counts as fixed.
    auto isFixed = [&](const C2DPoint& p) {
        return fixed && std::binary_search(fixed->begin(), fixed->end(), p);
    };
    const size_t n = v.size();
    if (n <= 2)
        return v;
    if (n == 3)
    {
        // With three points, the middle one goes when it lies within t of the segment joining the
        // outer two and is not fixed.
        if (C2DBox(v[0], v[2]).DistanceTo(v[1]) <= t && !isFixed(v[1]))
            v.erase(v.begin() + 1);
        return v;
    }
    std::vector<C2DPoint> kept{v[0]};
    // a is the index of the last kept point, where the window starts. j is the window's far end,
    // and the window's interior is a + 1 to j - 1.
    size_t a = 0;
    for (size_t j = 2; j < n; ++j)
    {
        // A fixed point just before j is kept and becomes the start, with no distance test.
        if (isFixed(v[j - 1]))
        {
            kept.push_back(v[j - 1]);
            a = j - 1;
            continue;
        }
        const C2DBox chord(v[a], v[j]);
        double worst = -1.0;
        size_t worstIndex = a + 1;
        for (size_t i = a + 1; i < j; ++i)
        {
            const double d = chord.DistanceTo(v[i]);
            // With >=, a tie goes to the later point: distances 0.6 and 0.6 keep the second.
            if (d >= worst)
            {
                worst = d;
                worstIndex = i;
            }
        }
        // The farthest point, not j - 1, becomes the new start. Points after it up to j - 1 are
        // measured again by the next window.
        if (worst > t)
        {
            kept.push_back(v[worstIndex]);
            a = worstIndex;
        }
    }
    kept.push_back(v[n - 1]);
    const C2DPoint last = kept.back();
    // Only consecutive duplicates are removed, and only when more than two points were kept, so
    // [(0,0),(1,0),(1,0),(2,0)] becomes [(0,0),(1,0),(2,0)]. If the list collapses to one point,
    // the last point is added again so that two remain.
    if (kept.size() > 2)
    {
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        if (kept.size() == 1)
            kept.push_back(last);
    }
    return kept;
}

CVecCont ContourOf(const std::vector<C2DPoint>& pts)
{
    CVecCont c;
    for (const C2DPoint& p : pts)
        c.push_back(p);
    return c;
}

// One random test shape per kind; every kind stresses a different path of the window.
std::vector<C2DPoint> RandomShape(std::mt19937& rng, int kind, int n)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<C2DPoint> v;
    // The origin is a whole number in [-1000, 1000) and the step (dx, dy) lies in [-1.5, 1.5),
    // which gives slants with rounding.
    const double ox = std::floor(unit(rng) * 2000.0) - 1000.0, oy = std::floor(unit(rng) * 2000.0) - 1000.0;
    const double dx = unit(rng) * 3.0 - 1.5, dy = unit(rng) * 3.0 - 1.5;
    for (int i = 0; i < n; ++i)
    {
        const double s = i;
        switch (kind)
        {
        case 0: v.emplace_back(ox + s, oy); break;                            // axis run
        case 1: v.emplace_back(ox + s * dx, oy + s * dy); break;              // rounded slant
        case 2: v.emplace_back(ox + s, oy + std::floor(s / 3.0)); break;      // staircase
        // Two points on one side are 2 apart, and the opposite point between them lies exactly 1.0
        // from their chord. So the tolerances 0.5 and 1.0 land on the boundary of the window test.
        case 3: v.emplace_back(ox + s, oy + (i % 2 ? 0.5 : -0.5)); break;     // zigzag on t
        case 4: v.emplace_back(ox + s, oy + (unit(rng) - 0.5) * 4.0); break;  // noise
        // Only 36 grid cells are used, so repeats and returns to earlier points are common.
        case 5: v.emplace_back(std::floor(unit(rng) * 6.0), std::floor(unit(rng) * 6.0)); break;  // duplicates
        case 6:  // closed ring of integer points
        {
            const double a = 2.0 * M_PI * s / n;
            v.emplace_back(std::round(ox + 40.0 * std::cos(a)), std::round(oy + 40.0 * std::sin(a)));
            break;
        }
        // The 1e-9 noise keeps the points off the line by less than every nonzero tolerance except
        // 1e-10.
        case 7: v.emplace_back(ox + s * dx, oy + s * dy + (unit(rng) - 0.5) * 1e-9); break;  // near line
        default:  // long gentle arc with tiny steps
        {
            const double a = 0.002 * s;
            // Steps of 0.002 radians on radius 500 put points about 1 apart on a slowly bending
            // arc.
            v.emplace_back(ox + 500.0 * std::cos(a), oy + 500.0 * std::sin(a));
            break;
        }
        }
        // A 5% chance of repeating the vertex just added. Kind 5 is skipped, since it already
        // repeats.
        if (kind != 5 && unit(rng) < 0.05)
            v.push_back(v.back());  // repeated vertex
    }
    if (kind == 6 && !v.empty())
        v.push_back(v.front());
    return v;
}
} // namespace

TEST(SimplifyPolyline, MatchesTheFullScanOnRandomShapes)
{
    std::mt19937 rng(2024);
    const double tolerances[] = {0.0, 1e-10, 0.25, 0.5, 1.0, 1.5, 3.0};
    for (int round = 0; round < 1500; ++round)
    {
        const int kind = round % 9;
        // n runs from 1 to 120, and every 97th round adds 2000 for a long case.
        const int n = 1 + static_cast<int>(rng() % 120) + (round % 97 == 0 ? 2000 : 0);
        const std::vector<C2DPoint> pts = RandomShape(rng, kind, n);
        C2DPointArr fixed;
        if (round % 3 == 1)
            for (size_t i = 0; i < pts.size(); i += 5 + rng() % 11)
                fixed.push_back(pts[i]);
        // Both implementations get the same sorted list; the reference's binary_search depends on
        // the order.
        std::sort(fixed.begin(), fixed.end());
        // Rounds cycle kinds mod 9, fixed lists mod 3 and tolerances mod 7, so the combinations
        // vary across the 1500 rounds.
        const double t = tolerances[round % 7];
        const C2DPointArr* f = round % 3 == 1 ? &fixed : nullptr;
        CVecCont c = ContourOf(pts);
        c.Simplify(t, f);
        ASSERT_EQ(c.Vector(), ReferenceSimplify(pts, t, f)) << "round " << round << " kind " << kind;
    }
}

TEST(SimplifyPolyline, MatchesTheFullScanOnTableCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<C2DPoint>> inputs = {
        {},
        {{1, 1}},
        {{0, 0}, {1, 1}},
        {{0, 0}, {1, 0.5}, {2, 0}},
        {{0, 0}, {1, 0.1}, {2, 0}, {3, 0}},
        {{0, 0}, {5, 5}, {10, 0}, {5, -5}, {0, 0}},                  // closed
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},                    // all equal
        {{0, 0}, {1, nan}, {2, 0}, {3, 1}, {4, 0}},                  // not a number
        {{0, 0}, {1, inf}, {2, 0}, {3, 1}, {4, 0}},
        {{0, 0}, {1e200, 1}, {2e200, 0}, {3e200, 1e200}, {4, 0}},    // out of the exact range
        {{0, 0}, {1e-300, 1}, {2, 1e-310}, {3, 1}, {4, 0}},
    };
    C2DPointArr fixed;
    // This matches the second point of the fifth input, where it blocks the only removal.
    fixed.push_back(C2DPoint(1, 0.1));
    for (const auto& in : inputs)
        for (double t : {0.0, 0.5, 2.0})
            for (const C2DPointArr* f : {static_cast<const C2DPointArr*>(nullptr), static_cast<const C2DPointArr*>(&fixed)})
            {
                CVecCont c = ContourOf(in);
                c.Simplify(t, f);
                const std::vector<C2DPoint> want = ReferenceSimplify(in, t, f);
                // ASSERT stops before the loop can index past the shorter result.
                ASSERT_EQ(c.Size(), static_cast<int>(want.size()));
                for (size_t i = 0; i < want.size(); ++i)
                {
                    // NaN never equals itself: compare the bits.
                    EXPECT_EQ(std::memcmp(&c[static_cast<int>(i)], &want[i], sizeof(C2DPoint)), 0);
                }
            }
}

TEST(SimplifyPolyline, LongStraightRunIsFast)
{
    // A full scan of every window costs about n^2 / 2 distances on a straight run.
    std::vector<C2DPoint> pts;
    for (int i = 0; i < 100000; ++i)
        pts.emplace_back(0.3 * i + 7.0, 0.7 * i - 3.0 + (i / 3) % 2 * 0.25);
    CVecCont c = ContourOf(pts);
    const auto t0 = std::chrono::steady_clock::now();
    c.Simplify(1.0, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(c.Size(), 2);
    EXPECT_LT(seconds, 30.0);  // the old full scan took minutes here under the sanitizers
}

TEST(ExactOrientation, DecidesNearlyCollinearPointsExactly)
{
    // 0.1 + 0.2 is not 0.3 in doubles: the third point lies just off the line.
    const C2DPoint a(0.1, 0.1), b(0.2, 0.2);
    // Each point has equal coordinates, so all three lie exactly on y = x and the sign is 0.
    EXPECT_EQ(OrientationSign(a, b, C2DPoint(0.3, 0.3)), 0);
    // Near 1e17 doubles are 16 apart, so 1e17 + 16 is the next value up. The point sits one step
    // above y = x (+1) or to the right of it (-1).
    EXPECT_EQ(OrientationSign(C2DPoint(0, 0), C2DPoint(1, 1), C2DPoint(1e17, 1e17 + 16)), 1);
    EXPECT_EQ(OrientationSign(C2DPoint(0, 0), C2DPoint(1, 1), C2DPoint(1e17 + 16, 1e17)), -1);
    // A point one unit in the last place off a long slanted segment.
    const C2DPoint p(1.0, 3.0), q(4.0, 12.0);
    // q is 3 * p, so the line is y = 3x. (2, 6) lies on it, and the next double above 6 lies just
    // to its left.
    const C2DPoint off(2.0, std::nextafter(6.0, 7.0));
    EXPECT_EQ(OrientationSign(p, q, off), 1);
    EXPECT_EQ(OrientationSign(p, q, C2DPoint(2.0, 6.0)), 0);
    EXPECT_FALSE(IsExactOrientationSafe(C2DPoint(1e101, 0)));
    EXPECT_FALSE(IsExactOrientationSafe(C2DPoint(std::nan(""), 0)));
    EXPECT_TRUE(IsExactOrientationSafe(C2DPoint(0, -1e-100)));
}

TEST(C2DConvexHull, HoldsEveryAddedPoint)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    C2DConvexHull hull;
    std::vector<C2DPoint> added;
    for (int i = 0; i < 400; ++i)
    {
        // Points on a slanted line with rounding noise, then a cloud.
        const C2DPoint p = i < 200 ? C2DPoint(0.1 * i, 0.3 * i) : C2DPoint(u(rng), u(rng));
        hull.Add(p);
        added.push_back(p);
        const auto& h = hull.Corners();
        for (const C2DPoint& q : added)
            for (size_t k = 0; h.size() >= 3 && k < h.size(); ++k)
                ASSERT_GE(OrientationSign(h[k], h[(k + 1) % h.size()], q), 0) << i;
    }
    // Reset with a one-point range leaves a hull of that single corner.
    hull.Reset(added.data(), added.data() + 1);
    EXPECT_EQ(hull.Corners().size(), 1u);
    hull.Clear();
    EXPECT_TRUE(hull.Corners().empty());
}
