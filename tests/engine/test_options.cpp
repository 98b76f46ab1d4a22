/*
 * Checks half-away-from-zero rounding, the defaults of a point and of the options record, and how
 * options records and doubles compare. The comparison tests show that doubles in the options
 * record match within a small relative tolerance, and that zero matches only zero.
 */
#include <gtest/gtest.h>

#include "engine/CVecOptions.h"
#include "geometry/CVecPoint.h"
#include "geometry/RoundToInt.h"

TEST(RoundToInt, HalvesGoAwayFromZero)
{
    struct Case { double in; int out; };
    // Each half goes outward: 2.5 gives 3 and -2.5 gives -3. The 1e6 + 0.5 case checks that large
    // values round the same way.
    const Case cases[] = {{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.4, 0}, {0.5, 1}, {-0.5, -1},
                          {1.49999, 1}, {-1.5, -2}, {0.0, 0}, {1e6 + 0.5, 1000001}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(CVecPoint, StartsWithoutHeightAndNotDeleted)
{
    CVecPoint p;
    // A new point's height is 1e100, and HasHeight reads that value as no height; the constructor
    // with a third value gives the point a height.
    EXPECT_EQ(p.height, 1e100);
    EXPECT_FALSE(p.HasHeight());
    EXPECT_FALSE(p.deleted);
    CVecPoint q(1.0, 2.0, 5.0);
    EXPECT_TRUE(q.HasHeight());
}

TEST(CVecOptions, RecordDefaults)
{
    CVecOptions o;
    EXPECT_TRUE(o.PresetName.empty());
    EXPECT_FALSE(o.IsPredefined);
    EXPECT_DOUBLE_EQ(o.SmoothTolerance, 1.2);
    EXPECT_TRUE(o.IsSmooth);
    EXPECT_EQ(o.WidthLimit, 0);
    EXPECT_EQ(o.MinIsoContLen, 0.0);
    EXPECT_EQ(o.GridStep, 0.0);
}

TEST(CVecOptions, EqualRecordsCompareEqualEvenWithZeroDoubles)
{
    CVecOptions a, b;
    EXPECT_TRUE(a == b);  // MinIsoContLen and friends are 0 in both
    a.PresetName = b.PresetName = "Drawing";
    a.RasterPreprocessingMode = b.RasterPreprocessingMode = 7;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.RasterPreprocessingMode, 7);
    EXPECT_EQ(b.RasterPreprocessingMode, 7);
}

TEST(CVecOptions, DifferencesAreSeen)
{
    CVecOptions base;
    base.PresetName = "Map";
    auto differs = [&](auto change) {
        CVecOptions o = base;
        change(o);
        // Both orders are compared, so an operator that sees the change from one side only would
        // still fail.
        return !(o == base) && !(base == o);
    };
    EXPECT_TRUE(differs([](CVecOptions& o) { o.LeastSquareApprox = true; }));
    // The preset name is compared case by case, so "map" differs from "Map".
    EXPECT_TRUE(differs([](CVecOptions& o) { o.PresetName = "map"; }));
    EXPECT_TRUE(differs([](CVecOptions& o) { o.WidthLimit = 3; }));
    EXPECT_TRUE(differs([](CVecOptions& o) { o.GridStep = 0.01; }));
    EXPECT_TRUE(differs([](CVecOptions& o) { o.MinAngle = 1.0; }));
    EXPECT_TRUE(differs([](CVecOptions& o) { o.SmoothTolerance = 1.25; }));
    EXPECT_TRUE(differs([](CVecOptions& o) { o.IsOrtho = true; }));
    // A change of 0.05 percent, 1.2 to 1.2006, is within the tolerance, while 1.25, about 4
    // percent, is not.
    EXPECT_FALSE(differs([](CVecOptions& o) { o.SmoothTolerance = 1.2 * 1.0005; }));
}

TEST(RelativeEqual, Cases)
{
    EXPECT_TRUE(RelativeEqual(0.0, 0.0));
    EXPECT_TRUE(RelativeEqual(5.0, 5.0));
    // There is no absolute tolerance near zero, so 1e-9 and 0.0 differ in either order.
    EXPECT_FALSE(RelativeEqual(1e-9, 0.0));
    EXPECT_FALSE(RelativeEqual(0.0, 1e-9));
    // A gap of 0.9 in 1000 is within the relative tolerance; a gap of 2 is not.
    EXPECT_TRUE(RelativeEqual(1000.0, 1000.9));
    EXPECT_FALSE(RelativeEqual(1000.0, 1002.0));
}
