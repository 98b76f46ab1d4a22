#include "geometry/SegmentDistance.h"

#include "geometry/C2DBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
struct SegmentCase
{
    C2DPoint p, a, b;
    double distance;
};

// The foot inside the segment, beyond each end, on the segment, and a segment of one point.
const SegmentCase kCases[] = {
    {{1, 2}, {0, 0}, {4, 0}, 2.0},         // foot inside
    {{-3, 4}, {0, 0}, {4, 0}, 5.0},        // behind a: the distance to a
    {{7, -4}, {0, 0}, {4, 0}, 5.0},        // beyond b: the distance to b
    {{2, 0}, {0, 0}, {4, 0}, 0.0},         // on the segment
    {{0, 0}, {3, 3}, {3, 3}, std::sqrt(18.0)}, // a point segment is its point
    {{5, 0}, {0, 0}, {3, 4}, 4.0},         // slanted: 5 * sin of the angle between them
    {{4, 4}, {4, 4}, {0, 0}, 0.0},         // at an end
};
} // namespace

TEST(SegmentDistance, TableOfCases)
{
    for (const SegmentCase& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " to " << c.a.x << "," << c.a.y << " - "
                                        << c.b.x << "," << c.b.y);
        EXPECT_NEAR(SegmentDistance(c.p, c.a, c.b), c.distance, 1e-12);
        EXPECT_NEAR(SegmentDistanceSq(c.p, c.a, c.b), c.distance * c.distance, 1e-12);
        // Either direction of the segment is the same segment.
        EXPECT_NEAR(SegmentDistance(c.p, c.b, c.a), c.distance, 1e-12);
    }
}

// The ends are at distance 0 exactly: a clamped parameter of 0 or 1 gives the end itself.
TEST(SegmentDistance, EndsExactly)
{
    const C2DPoint a(0.1, 0.7), b(13.3, -2.9);
    EXPECT_EQ(SegmentDistanceSq(a, a, b), 0.0);
    EXPECT_EQ(SegmentDistanceSq(b, a, b), 0.0);
}

// The same distance as the box's segment reading (by projection on the unit direction),
// to rounding, on random points and segments.
TEST(SegmentDistance, AgreesWithC2DBoxSegment)
{
    std::mt19937 rng(43);
    std::uniform_real_distribution<double> coord(-50.0, 50.0);
    for (int i = 0; i < 2000; ++i)
    {
        const C2DPoint p(coord(rng), coord(rng)), a(coord(rng), coord(rng)), b(coord(rng), coord(rng));
        EXPECT_NEAR(SegmentDistance(p, a, b), C2DBox(a, b).DistanceTo(p), 1e-9);
    }
}
