/*
 * These tests check the georeferencing code. They cover unit indices and names, dpi per unit,
 * value conversion between units, and CGeoTransform in each way it gets its affine: fresh
 * identity, image size with or without control points, one, two or many control points, degenerate
 * fits, stored sets A and B, and image-size mode. ImageToWorld takes a document point, shifts it
 * back half a pixel and applies `forward`, while Apply feeds the affine directly. SetImage,
 * AddControlPoint and Update refit `forward`, `inverse` and the residuals, so tests read those
 * fields only after such a call. Mapped values are expected to snap to the 1e-6 grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"

namespace {

// Reports whether all six coefficients are finite, so that an inverse of a singular or NaN-bearing
// affine can be checked for NaN and infinity in one call.
bool AllFinite(const CAffine6& v)
{
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

}  // namespace

TEST(CUnitsType, OnlyKnownIndicesAreKept)
{
    struct Case { int in; int stored; };
    // Indices 0 to 5 are kept as given, while 6, -1 and 1000 are all stored as 0.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {6, 0}, {-1, 0}, {1000, 0}};
    for (const Case& c : cases) {
        CUnitsType t;
        // Storing 4 first shows that an out-of-range index resets the type to 0 rather than
        // leaving the previous value in place.
        t.SetType(4);
        t.SetType(c.in);
        EXPECT_EQ(t.GetType(), c.stored) << c.in;
    }
    CUnitsType t;
    EXPECT_EQ(t.GetType(), 0);
    EXPECT_EQ(t.GetShortName(), "inch");
    t.SetType(3);
    EXPECT_EQ(t.GetShortName(), "m");
    t.SetType(5);
    EXPECT_EQ(t.GetShortName(), "lon/lat");
}

TEST(CUnitsType, NamesReplaceWhatTheVectorHeld)
{
    // Pre-filling nine "old" entries proves the call replaces the contents rather than appending
    // to them, leaving exactly six names.
    std::vector<std::string> names(9, "old");
    GetUnitsTypeNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"inch", "mm", "cm", "meter", "pixel", "geo (lon/lat)"}));
}

TEST(CImageResolution, SetAndPerUnit)
{
    CImageResolution r;
    EXPECT_FALSE(r.given);
    EXPECT_EQ(r.dpiX, 72.0);
    // Set(0, 0) leaves `given` false and both dpi values at 72. In the next call a non-positive y
    // keeps 72 while x = 300 is taken and `given` becomes true.
    r.Set(0, 0);
    EXPECT_FALSE(r.given);
    EXPECT_EQ(r.dpiX, 72.0);
    EXPECT_EQ(r.dpiY, 72.0);
    r.Set(300, 0);
    EXPECT_TRUE(r.given);
    EXPECT_EQ(r.dpiX, 300.0);
    EXPECT_EQ(r.dpiY, 72.0);
    r.Set(72, -5);
    // Per-unit pixel counts divide dpi by the unit's length in inches: 72 / 25.4 for unit 1, 72 /
    // 2.54 for unit 2 and 72 / 0.0254 for unit 3. Unit 0 gives dpi itself, and 4, 5 and negative
    // indices give 1.
    EXPECT_DOUBLE_EQ(r.GetXPerUnit(1), 72 / 25.4);
    EXPECT_DOUBLE_EQ(r.GetXPerUnit(2), 72 / 2.54);
    EXPECT_DOUBLE_EQ(r.GetYPerUnit(3), 72 / 0.0254);
    EXPECT_EQ(r.GetXPerUnit(0), 72.0);
    EXPECT_EQ(r.GetXPerUnit(4), 1.0);
    EXPECT_EQ(r.GetYPerUnit(5), 1.0);
    EXPECT_EQ(r.GetYPerUnit(-2), 1.0);

    // Any type with GetXDpi and GetYDpi will do here. The zero y dpi falls back to 72 just as Set
    // does.
    struct FakeImage { int GetXDpi() const { return 150; } int GetYDpi() const { return 0; } };
    r.SetFromImage(FakeImage{});
    EXPECT_TRUE(r.given);
    EXPECT_EQ(r.dpiX, 150.0);
    EXPECT_EQ(r.dpiY, 72.0);
}

TEST(CUnitsValue, Conversions)
{
    CUnitsValue stroke(4, 1, 0.2);
    // The expectations fit value × factor(second index) ÷ factor(first index). Here that is 0.2 ×
    // 3.543307 ÷ 1 = 0.7086614, and below 1.0 × 90 ÷ 3.543307.
    EXPECT_NEAR(stroke.GetConverted(), 0.7086614, 1e-12);
    EXPECT_EQ(stroke.units, 4);
    EXPECT_EQ(stroke.valueUnits, 1);
    EXPECT_EQ(stroke.value, 0.2);
    CUnitsValue v;
    EXPECT_DOUBLE_EQ(v.Convert(2, 3, 7.5), 7.5);  // metre borrows the centimetre factor
    EXPECT_DOUBLE_EQ(v.Convert(1, 0, 1.0), 90.0 / 3.543307);
    // An unknown index such as 99 gets the same factor 35.43307 that metre and centimetre share.
    EXPECT_EQ(UnitsScaleFactor(99), 35.43307);
}

TEST(CGeoTransform, FreshTransformMapsPixelCentresOntoTheAffinesInput)
{
    CGeoTransform t;
    // A default transform is in mode 1 with units 0 and an identity storedSetA.
    EXPECT_EQ(t.mode, 1);
    EXPECT_EQ(t.units, 0);
    EXPECT_EQ(t.storedSetA, CGeoTransform::Identity());
    // The centre of pixel (3, 4) is document point (3.5, 4.5) and affine input (3, 4).
    const C2DPoint w = t.ImageToWorld(C2DPoint(3.5, 4.5));
    EXPECT_EQ(w.x, 3.0);
    EXPECT_EQ(w.y, 4.0);
}

// The document's save (no control points): the image's bottom-left corner is world 0, y
// grows upward and pixel edges land exactly on whole units, in pixels and in mm; engine
// points (rows counted up from the bottom, centres on whole numbers) reach the same world.
TEST(CGeoTransform, FitWithoutControlPointsPutsPixelEdgesOnWholeUnits)
{
    const int w = 640, h = 480;
    CGeoTransform px;
    px.SetImage(w, h, 72, 72, 4);
    for (const C2DPoint& corner : {C2DPoint(0, 0), C2DPoint(10, 20), C2DPoint(w, h), C2DPoint(37, 401)})
    {
        const C2DPoint p = px.ImageToWorld(corner);
        EXPECT_EQ(p.x, corner.x);
        // Pixel corner (x, y) maps to world (x, h - y), so (10, 20) lands on (10, 460).
        EXPECT_EQ(p.y, h - corner.y);
    }
    const C2DPoint centre = px.ImageToWorld(C2DPoint(10.5, 20.5));
    EXPECT_EQ(centre.x, 10.5);
    EXPECT_EQ(centre.y, h - 20.5);
    // Engine point of the same pixel: column 10, stored row h - 1 - 20.
    const C2DPoint engine = px.EngineToWorld(C2DPoint(10, h - 1 - 20));
    EXPECT_EQ(engine.x, 10.5);
    EXPECT_EQ(engine.y, h - 20.5);
    // The inverse must give back engine row h - 1 - 20 = 459 within 1e-12.
    const C2DPoint back = px.WorldToEngine(engine);
    EXPECT_NEAR(back.x, 10, 1e-12);
    EXPECT_NEAR(back.y, h - 1 - 20, 1e-12);
    // DocumentFromEngine adds half a pixel and flips the row: (10, 459) with h = 480 gives (10.5,
    // 480 - 1 - 459 + 0.5) = (10.5, 20.5).
    EXPECT_EQ(CGeoTransform::DocumentFromEngine(C2DPoint(10, h - 1 - 20), h).x, 10.5);
    EXPECT_EQ(CGeoTransform::DocumentFromEngine(C2DPoint(10, h - 1 - 20), h).y, 20.5);

    // 254 dpi in mm: ten pixels a millimetre; every tenth pixel edge is a whole mm,
    // written without round-off.
    CGeoTransform mm;
    mm.SetImage(w, h, 254, 254, 1);
    for (int k = 0; k <= w; k += 10)
    {
        // Taking k % h keeps y inside the 480 rows while k walks to 640; for example, k = 490
        // gives y = 10 and world y = 47.
        const C2DPoint p = mm.ImageToWorld(C2DPoint(k, k % h));
        EXPECT_EQ(p.x, k / 10) << k;
        EXPECT_EQ(p.y, (h - k % h) / 10) << k;
    }
}

TEST(CGeoTransform, OneControlPointUsesResolution)
{
    CGeoTransform t;
    // With one point, the point fixes the offset and the resolution fixes the scale. Moving 2834
    // pixels right adds 1000 to world x, and moving 2834 pixels up (smaller y) adds 1000 to world
    // y.
    t.SetImage(100, 100, 72, 72, 1);
    t.AddControlPoint(CGeoControlPoint(10, 20, 500, 600));
    ASSERT_EQ(t.controlPoints.size(), 1u);
    const C2DPoint p0 = t.Apply(C2DPoint(10, 20));
    EXPECT_NEAR(p0.x, 500, 1e-9);
    EXPECT_NEAR(p0.y, 600, 1e-9);
    const C2DPoint p1 = t.Apply(C2DPoint(10 + 2834, 20));
    EXPECT_NEAR(p1.x, 1500, 1e-9);
    const C2DPoint p2 = t.Apply(C2DPoint(10, 20 - 2834));
    EXPECT_NEAR(p2.y, 1600, 1e-9);
}

TEST(CGeoTransform, TwoControlPointsGiveAConformalMap)
{
    CGeoTransform t;
    t.SetImage(100, 100, 72, 72, 0);
    // A pair that is neither axis-parallel nor at 45 degrees in world space.
    t.AddControlPoint(CGeoControlPoint(0, 0, 1000, 2000));
    t.AddControlPoint(CGeoControlPoint(30, 40, 1100, 1950));
    ASSERT_EQ(t.controlPoints.size(), 2u);
    // Two points give a map that reproduces both of them within 1e-7.
    for (const CGeoControlPoint& cp : t.controlPoints) {
        const C2DPoint p = t.Apply(C2DPoint(cp.x, cp.y));
        EXPECT_NEAR(p.x, cp.X, 1e-7);
        EXPECT_NEAR(p.y, cp.Y, 1e-7);
    }
    // Right angles and lengths ratios survive: the image perpendicular maps to a
    // world perpendicular.
    const C2DPoint o = t.Apply(C2DPoint(0, 0));
    const C2DPoint u = t.Apply(C2DPoint(30, 40));
    // (40, -30) is (30, 40) turned through a right angle, so its image must be perpendicular and
    // of equal length.
    const C2DPoint v = t.Apply(C2DPoint(40, -30));
    const double ux = u.x - o.x, uy = u.y - o.y, vx = v.x - o.x, vy = v.y - o.y;
    EXPECT_NEAR(ux * vx + uy * vy, 0.0, 1e-6);
    EXPECT_NEAR(std::hypot(ux, uy), std::hypot(vx, vy), 1e-6);
}

TEST(CGeoTransform, DegenerateFitsStayUsable)
{
    // Collinear, coincident and far-off collinear control points.
    const std::vector<std::vector<CGeoControlPoint>> sets = {
        {{0, 0, 0, 0}, {1, 1, 5, 5}, {2, 2, 10, 10}},
        {{7, 7, 1, 1}, {7, 7, 2, 2}},
        {{1000000, 1000000, 0, 0}, {1000001, 1000001, 1, 1}, {1000003, 1000003, 3, 3},
         {1000004, 1000004, 9, 2}},
    };
    // All three sets lie on the line y = x, and the second holds one spot twice. None of them
    // fixes an affine, so `forward` stays identity while the inverse and the round trip must stay
    // finite.
    for (const auto& set : sets) {
        CGeoTransform t;
        t.SetImage(50, 50, 96, 96, 4);
        for (const CGeoControlPoint& cp : set)
            t.AddControlPoint(cp);
        EXPECT_EQ(t.forward, CGeoTransform::Identity());
        EXPECT_TRUE(AllFinite(t.inverse));
        const C2DPoint back = t.WorldToImage(t.ImageToWorld(C2DPoint(3.5, 4.5)));
        EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
    }
}

TEST(CGeoTransform, SingularStoredSetGivesNoNaN)
{
    CGeoTransform t;
    t.storedSetA = CAffine6{1, 2, 4, 3, 1, 2};  // a*e - b*d = 0
    t.mode = CGeoTransform::FromStoredSetA;
    t.Update();
    EXPECT_EQ(t.forward, t.storedSetA);
    EXPECT_TRUE(AllFinite(t.inverse));
    // A NaN coefficient in set B must not reach `forward` or `inverse`.
    t.storedSetB = CAffine6{0, NAN, 0, 0, 0, 1};
    t.mode = CGeoTransform::FromStoredSetB;
    t.Update();
    EXPECT_TRUE(AllFinite(t.forward));
    EXPECT_TRUE(AllFinite(t.inverse));
    // Inverting the all-zero affine yields identity.
    EXPECT_EQ(InvertAffine(CAffine6{0, 0, 0, 0, 0, 0}), CGeoTransform::Identity());
}

TEST(CGeoTransform, ResidualsNeedMoreThanThreePoints)
{
    CGeoTransform t;
    t.AddControlPoint({0, 0, 0, 0});
    t.AddControlPoint({10, 0, 10, 0});
    // Three points determine an affine exactly, so rms stays 0 even though the scales disagree;
    // the expected return of ComputeResiduals here is 1.
    t.AddControlPoint({0, 10, 0, 13});  // inconsistent scale, still exact with three
    EXPECT_EQ(t.rms, 0.0);
    EXPECT_EQ(t.ComputeResiduals(), 1);
    // A fourth point overdetermines the fit, which gives one residual per point and a positive
    // rms.
    t.AddControlPoint({10, 10, 10, 10});
    EXPECT_GT(t.rms, 0.0);
    EXPECT_GT(t.maxResidual, 0.0);
    EXPECT_EQ(t.residuals.size(), 4u);
    const int worst = t.GetWorstControlPoint();
    ASSERT_GE(worst, 0);
    EXPECT_EQ(t.GetResidual(worst), t.maxResidual);
    // Out-of-range indices on either side give -3.0.
    EXPECT_EQ(t.GetResidual(4), -3.0);
    EXPECT_EQ(t.GetResidual(-1), -3.0);
    t.RemoveControlPoint(0);
    EXPECT_EQ(t.controlPoints.size(), 3u);
    EXPECT_EQ(t.residuals.size(), 3u);
    // Removing an index past the end is expected to leave the transform usable; ClearControlPoints
    // then leaves no worst point, so the result is -1.
    t.RemoveControlPoint(17);
    t.ClearControlPoints();
    EXPECT_EQ(t.GetWorstControlPoint(), -1);
}

// A fit from control points carries round-off (38.0000000000001492 for 38); mapped
// values within 1e-9 of a multiple of 1e-6 come out as that multiple, others as they are.
TEST(CGeoTransform, MappedValuesCarryNoRoundOff)
{
    const int w = 1000, h = 700;
    CGeoTransform t;
    t.SetImage(w, h, 72, 72, 1);
    // The points make Apply(x, y) = (0.3 (x + 0.5), 0.3 (h - 0.5 - y)), so ImageToWorld(x, y) =
    // (0.3 x, 0.3 (h - y)).
    t.AddControlPoint(CGeoControlPoint(0, 0, 0.5 * 0.3, (h - 0.5) * 0.3));
    t.AddControlPoint(CGeoControlPoint(w, 0, (w + 0.5) * 0.3, (h - 0.5) * 0.3));
    t.AddControlPoint(CGeoControlPoint(0, h, 0.5 * 0.3, -0.5 * 0.3));
    t.AddControlPoint(CGeoControlPoint(w, h, (w + 0.5) * 0.3, -0.5 * 0.3));
    int exact = 0;
    for (int k = 0; k <= 100; ++k)
    {
        // Pixel corner (10k, 7k): world (3k, 0.3 * (700 - 7k)), a multiple of 0.1.
        const C2DPoint p = t.ImageToWorld(C2DPoint(10 * k, 7 * k));
        EXPECT_EQ(p.x, std::round(30.0 * k) / 10.0) << k;
        EXPECT_EQ(p.y, std::round(10.0 * 0.3 * (h - 7 * k)) / 10.0) << k;
        exact += p.x == 3.0 * k;
    }
    EXPECT_GT(exact, 0);
    // 3.0370370367: no multiple of 1e-6 within 1e-9, left as fitted.
    EXPECT_NEAR(t.ImageToWorld(C2DPoint(10.123456789, 0)).x, 10.123456789 * 0.3, 1e-12);
    EXPECT_NE(t.ImageToWorld(C2DPoint(10.123456789, 0)).x, 3.037037);
}

TEST(CGeoTransform, WorldToImageTruncates)
{
    CGeoTransform t;
    // The centre of the pixel that the truncated inverse names.
    EXPECT_EQ(t.WorldToImage(C2DPoint(2.9, 0)).x, 2.5);
    EXPECT_EQ(t.WorldToImage(C2DPoint(2.9, 0)).y, 0.5);
    // Truncation goes toward zero, not down, so -0.5 gives 0.5 rather than -0.5.
    EXPECT_EQ(t.WorldToImage(C2DPoint(-0.5, 0)).x, 0.5);
    int x = 0, y = 0;
    // Halves round away from zero, giving 3 and -3.
    t.WorldToPixelRounded(C2DPoint(2.5, -2.5), x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -3);
    t.WorldToPixelRounded(C2DPoint(1e300, NAN), x, y);  // saturates instead of overflowing
    EXPECT_EQ(y, 0);
}

TEST(CGeoTransform, ImageSizeMode)
{
    CGeoTransform t;
    t.mode = CGeoTransform::FromImageSize;
    t.AddControlPoint({1, 2, 3, 4});  // switches back to mode 1
    EXPECT_EQ(t.mode, 1);
    t.mode = CGeoTransform::FromImageSize;
    // 254 pixels at 254 dpi is one inch, which is 25.4 mm in units 1.
    t.SetImage(254, 508, 254, 254, 1);  // 1 inch x 2 inches = 25.4 mm x 50.8 mm
    EXPECT_NEAR(t.widthInUnits, 25.4, 1e-9);
    EXPECT_NEAR(t.heightInUnits, 50.8, 1e-9);
    EXPECT_EQ(t.controlPoints.size(), 1u);  // the real points are put back
    // The image's corners, half a pixel outside the centres of its corner pixels.
    const C2DPoint top = t.Apply(C2DPoint(-0.5, -0.5));
    EXPECT_NEAR(top.x, 0.0, 1e-9);
    EXPECT_NEAR(top.y, 50.8, 1e-9);
    const C2DPoint right = t.Apply(C2DPoint(253.5, 507.5));
    EXPECT_NEAR(right.x, 25.4, 1e-9);
    EXPECT_NEAR(right.y, 0.0, 1e-9);
    // The exact comparison relies on snapping, which turns the fitted corner into exactly 25.4 and
    // 0.
    EXPECT_EQ(t.ImageToWorld(C2DPoint(254, 508)).x, 25.4);
    EXPECT_EQ(t.ImageToWorld(C2DPoint(254, 508)).y, 0.0);
    double w = 0, h = 0;
    t.GetExtentInWorld(w, h);
    EXPECT_NEAR(w, 25.4, 1e-9);
    // Changing units re-expresses the stored size, so 25.4 mm becomes 2.54 cm.
    t.SetUnits(2);
    EXPECT_NEAR(t.widthInUnits, 2.54, 1e-9);
}

TEST(CGeoTransform, CopyKeepsEverything)
{
    CGeoTransform t;
    t.SetImage(20, 30, 100, 200, 2);
    for (const CGeoControlPoint& cp : {CGeoControlPoint(0, 0, 5, 5), CGeoControlPoint(10, 0, 15, 6),
                                       CGeoControlPoint(0, 10, 4, 16), CGeoControlPoint(9, 9, 14, 15)})
        t.AddControlPoint(cp);
    CGeoTransform copy;
    copy = t;
    EXPECT_EQ(copy.forward, t.forward);
    EXPECT_EQ(copy.inverse, t.inverse);
    EXPECT_EQ(copy.residuals, t.residuals);
    EXPECT_EQ(copy.controlPoints.size(), 4u);
    // lastRow is the image height minus one, which is 30 - 1 = 29.
    EXPECT_EQ(copy.lastRow, 29);
    EXPECT_EQ(copy.resolution.dpiY, 200.0);
}

// For random well-conditioned affines and random points: world and back is the
// identity (exact inverse), and WorldToImage truncates exactly as documented.
TEST(CGeoTransform, RoundTripProperty)
{
    // A fixed seed keeps the 200 random affines repeatable.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<double> coef(-50.0, 50.0);
    std::uniform_real_distribution<double> scale(0.2, 20.0);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_int_distribution<int> pix(0, 4000);
    // Fractions of 0.6 to 0.9 put p - 0.5 between 0.1 and 0.4 past a whole number, so the 1e-7
    // inverse error cannot move the truncated value across a boundary.
    std::uniform_real_distribution<double> frac(0.6, 0.9);
    for (int trial = 0; trial < 200; ++trial) {
        const double s = scale(rng), r = angle(rng), shear = 0.3 * coef(rng) / 50.0;
        CGeoTransform t;
        t.SetImage(4001, 4001, 72, 72, 4);
        t.storedSetA = CAffine6{coef(rng), s * std::cos(r), -s * std::sin(r) + shear, coef(rng),
                                s * std::sin(r), s * std::cos(r)};
        t.mode = CGeoTransform::FromStoredSetA;
        t.Update();
        for (int k = 0; k < 20; ++k) {
            const C2DPoint p(pix(rng) + frac(rng), pix(rng) + frac(rng));
            const C2DPoint w = t.ImageToWorld(p);
            const C2DPoint exact = t.WorldToImageExact(w);
            EXPECT_NEAR(exact.x, p.x - 0.5, 1e-7);
            EXPECT_NEAR(exact.y, p.y - 0.5, 1e-7);
            const C2DPoint back = t.WorldToImage(w);
            EXPECT_EQ(back.x, std::trunc(p.x - 0.5) + 0.5);
            EXPECT_EQ(back.y, std::trunc(p.y - 0.5) + 0.5);
        }
    }
}

TEST(CGeoTransform, FitRecoversAnAffineFromManyPoints)
{
    const CAffine6 truth{12.5, 0.75, 0.1, -40.0, -0.2, -0.5};
    CGeoTransform t;
    t.SetImage(1000, 1000, 72, 72, 1);
    for (int i = 0; i < 6; ++i) {
        // Because % binds like * from the left, y = 900 - (97 i² mod 800), giving 900, 803, 512,
        // 827, 148 and 875. These are non-collinear points, so the six fit exactly.
        const int x = 100 + 150 * i, y = 900 - 97 * i * i % 800;
        // CAffine6 is ordered so that X = [0] + [1] x + [2] y and Y = [3] + [4] x + [5] y.
        t.AddControlPoint({x, y, truth[0] + truth[1] * x + truth[2] * y, truth[3] + truth[4] * x + truth[5] * y});
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(t.forward[static_cast<size_t>(k)], truth[static_cast<size_t>(k)], 1e-9) << k;
    EXPECT_NEAR(t.rms, 0.0, 1e-9);
}

// Mapped values snap to the 1e-6 grid exactly as std::round would put them there, for
// points at every pixel fraction, ties of the grid and the largest values that snap.
TEST(CGeoTransform, SnappedValuesAreWhatStdRoundGives)
{
    const auto reference = [](double v) {
        if (!(std::fabs(v) < 1e6))
            return v;
        const double r = std::round(v * 1e6) / 1e6;
        // Values within 1e-9 of the nearest 1e-6 multiple take that multiple. Adding 0.0 turns
        // -0.0 into +0.0, which the sign check below then demands; NaN and magnitudes of 1e6 or
        // more pass through unchanged.
        return std::fabs(r - v) <= 1e-9 ? r + 0.0 : v;
    };
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-1.1e6, 1.1e6);
    std::uniform_int_distribution<long long> grid(-999999999999LL, 999999999999LL);
    // The fixed cases cover signed zeros, exact grid ties, the 1e6 limit and the double just below
    // it, NaN and both infinities.
    std::vector<double> values = {0.0, -0.0, 0.5e-6, -0.5e-6, 1.5e-6, 999999.9999995, -999999.9999995, 1e6, -1e6,
                                  std::nextafter(1e6, 0.0), NAN, INFINITY, -INFINITY};
    for (int i = 0; i < 1000000; ++i)
    {
        // Each tie sits half a grid step between two multiples of 1e-6, and its neighbour toward
        // zero lies just inside the lower multiple.
        const double tie = (static_cast<double>(grid(random)) + 0.5) / 1e6;
        // Grid values are offset by -1e-9 to 1e-9 in steps of 1e-10, straddling the snap window.
        // Dividing by 4096 adds small magnitudes to the test.
        const double near = static_cast<double>(grid(random)) / 1e6 + 1e-10 * (static_cast<int>(random() % 21) - 10);
        values.insert(values.end(), {coordinate(random), tie, std::nextafter(tie, 0.0), near, near / 4096});
    }
    CGeoTransform t;  // identity: ImageToWorld(p) maps p - 0.5
    for (double v : values)
    {
        const C2DPoint w = t.ImageToWorld(C2DPoint(v + 0.5, 0.5));
        // Adding and removing 0.5 reproduces the rounding of the half-pixel shift in ImageToWorld,
        // so the reference rounds exactly the input the transform sees.
        const double u = v + 0.5 - 0.5;
        const double expected = reference(u);
        ASSERT_TRUE((std::isnan(expected) && std::isnan(w.x)) ||
                    (w.x == expected && std::signbit(w.x) == std::signbit(expected)))
            << std::hexfloat << v;
    }
}
