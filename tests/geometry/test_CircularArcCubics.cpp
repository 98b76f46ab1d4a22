/*
 * Checks CircularArcCubics, which writes a circular arc into a point list as a chain of cubic
 * Bezier pieces that share their joints, so n pieces take 3n + 1 points. Check walks that list
 * piece by piece, sampling each piece with BezierPointAt to measure its drift from the circle and
 * how many degrees its ends span around the centre. The first test drives this over a table of
 * start angles and sweeps and also checks the ends and the middle of the arc. The second test
 * feeds a zero sweep, non-finite values and a sweep of many turns.
 */
#include "geometry/C2DPointArr.h"
#include "geometry/CircularArcCubics.h"
#include "geometry/CubicBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Largest distance from the circle of any sampled curve point, relative to the radius,
// and the angle every piece turns by; false when the list is not 3n + 1 points long.
struct PieceCheck
{
    int pieces = 0;
    // Measured as a fraction of r: 0.01 at r = 40 would mean a sampled point 0.4 off the circle.
    double worstRadialError = 0.0;
    double largestPieceDeg = 0.0;
};

PieceCheck Check(const C2DPointArr& p, const C2DPoint& c, double r)
{
    PieceCheck out;
    // EXPECT_EQ only records a failure, so the integer division below still runs: 8 points would
    // read as 7 / 3 = 2 pieces, and the last point would be ignored.
    EXPECT_EQ((p.GetSize() - 1) % 3, 0);
    out.pieces = (p.GetSize() - 1) / 3;
    for (int k = 0; k < out.pieces; ++k)
    {
        // Piece k uses points 3k to 3k + 3, so its first point is the previous piece's last point.
        // For example, piece 1 uses points 3 to 6.
        const C2DPoint* seg = &p[3 * k];
        // 65 samples from t = 0 to t = 1, both ends included.
        for (int i = 0; i <= 64; ++i)
        {
            const C2DPoint q = BezierPointAt(seg, i / 64.0);
            out.worstRadialError = std::max(out.worstRadialError, std::fabs(abs(q - c) - r) / r);
        }
        const double a0 = std::atan2(seg[0].y - c.y, seg[0].x - c.x);
        const double a1 = std::atan2(seg[3].y - c.y, seg[3].x - c.x);
        // atan2 answers in (-pi, pi], so ends on either side of the branch cut differ by more than
        // pi. Folding takes the short way round: ends at 170 and -170 degrees give 340, which
        // folds to 20.
        double turn = std::fabs(a1 - a0);
        if (turn > kPi)
            turn = 2 * kPi - turn;
        out.largestPieceDeg = std::max(out.largestPieceDeg, turn * 180.0 / kPi);
    }
    return out;
}
} // namespace

TEST(CircularArcCubics, PiecesOfAtMostAQuarterTurnFollowTheCircle)
{
    struct Case
    {
        double startDeg, sweepDeg;
        int pieces;
    };
    // The expected counts follow the ceiling of |sweep| / 90 degrees, so 91 gives 2 and -200 gives
    // 3. The exception is 90.0000000001, which still takes one piece.
    const Case cases[] = {{0, 90, 1},    {0, 90.0000000001, 1}, {10, 91, 2},  {45, 360, 4}, {-30, -200, 3},
                          {170, 20, 1},  {0, 1, 1},             {300, 270, 3}, {0, -360, 4}, {5, 359.9, 4}};
    // The centre is off the origin and the radius is not 1, so an error in the offset or the scale
    // shows up.
    const C2DPoint c(12.5, -7);
    const double r = 40;
    for (const Case& t : cases)
    {
        // Both traces attach the case's angles to any failure message.
        SCOPED_TRACE(t.startDeg);
        SCOPED_TRACE(t.sweepDeg);
        C2DPointArr p;
        const double a0 = t.startDeg * kPi / 180, sweep = t.sweepDeg * kPi / 180;
        CircularArcCubics(c, r, a0, sweep, p);
        const PieceCheck k = Check(p, c, r);
        EXPECT_EQ(k.pieces, t.pieces);
        // Relative to r = 40, this allows a drift of 0.012 from the circle.
        EXPECT_LT(k.worstRadialError, 3e-4);
        EXPECT_LE(k.largestPieceDeg, 90.0 + 1e-6);
        // The ends are the arc's own.
        EXPECT_NEAR(p[0].x, c.x + r * std::cos(a0), 1e-9);
        EXPECT_NEAR(p[0].y, c.y + r * std::sin(a0), 1e-9);
        EXPECT_NEAR(p[p.GetSize() - 1].x, c.x + r * std::cos(a0 + sweep), 1e-9);
        EXPECT_NEAR(p[p.GetSize() - 1].y, c.y + r * std::sin(a0 + sweep), 1e-9);
        // The curve runs the way the sweep says: its middle is at the arc's middle angle.
        const int mid = k.pieces / 2;
        const C2DPoint m = k.pieces % 2 == 1 ? BezierPointAt(&p[3 * mid], 0.5) : p[3 * mid];
        EXPECT_NEAR(m.x, c.x + r * std::cos(a0 + sweep / 2), 1e-2);
        EXPECT_NEAR(m.y, c.y + r * std::sin(a0 + sweep / 2), 1e-2);
    }
}

TEST(CircularArcCubics, DegenerateInput)
{
    C2DPointArr p;
    // A zero sweep gives just the start point, at angle 0.5 on the circle.
    CircularArcCubics(C2DPoint(1, 2), 3, 0.5, 0.0, p);
    ASSERT_EQ(p.GetSize(), 1);
    EXPECT_NEAR(p[0].x, 1 + 3 * std::cos(0.5), 1e-12);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf})
    {
        C2DPointArr q;
        // q is shared by all four calls, so the one size check requires that none of them leaves a
        // point behind.
        CircularArcCubics(C2DPoint(0, 0), bad, 0, 1, q);
        CircularArcCubics(C2DPoint(0, 0), 1, bad, 1, q);
        CircularArcCubics(C2DPoint(0, 0), 1, 0, bad, q);
        CircularArcCubics(C2DPoint(bad, 0), 1, 0, 1, q);
        EXPECT_EQ(q.GetSize(), 0);
    }
    // A sweep of many turns is the whole circle once.
    C2DPointArr many;
    // A sweep of -1e12 radians gives 13 points, which is 4 pieces and one full circle, ending
    // where it started.
    CircularArcCubics(C2DPoint(0, 0), 1, 0.25, -1e12, many);
    ASSERT_EQ(many.GetSize(), 13);
    EXPECT_NEAR(many[12].x, many[0].x, 1e-12);
    EXPECT_NEAR(many[12].y, many[0].y, 1e-12);
    // many[1] is the first control point. Going clockwise from angle 0.25, the tangent points
    // downward in y.
    EXPECT_LT(many[1].y, many[0].y); // clockwise, as the sign says
}
