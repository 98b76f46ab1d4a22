/*
 * Tests SolveQuadratic's result codes and root order, then the line fitting.
 * FitLineTotalLeastSquares fits a line to separate x and y arrays, returns two points on it and
 * fills in the sum of squared distances. LineDeviation measures any given line the same way, which
 * lets a test compare the fit against other directions. FitLineToRange fits a slice of a polyline
 * and reports the fitted segment as a box's corners.
 */
#include "geometry/C2DPolyline.h"
#include "geometry/FitLineTotalLeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST(SolveQuadratic, ResultCodes)
{
    double r1 = 0, r2 = 0;
    // The code reads as follows: -2 when only c is nonzero, -3 when all are zero, and -1 for a
    // linear equation, with r1 = -c / b = 2.
    EXPECT_EQ(SolveQuadratic(0, 0, 1, r1, r2), -2);
    EXPECT_EQ(SolveQuadratic(0, 0, 0, r1, r2), -3);
    EXPECT_EQ(SolveQuadratic(0, 2, -4, r1, r2), -1);
    EXPECT_EQ(r1, 2.0);
    EXPECT_EQ(SolveQuadratic(1, -2, 1, r1, r2), 1);
    EXPECT_EQ(r1, 1.0);
    EXPECT_EQ(r2, 1.0);
    // The roots -1 ± 2i come back as the real part -1 in r1 and the imaginary part 2 in r2.
    EXPECT_EQ(SolveQuadratic(1, 2, 5, r1, r2), 0);
    EXPECT_EQ(r1, -1.0);
    EXPECT_EQ(r2, 2.0);
    // Two real roots come back larger first: 2, then 1.
    EXPECT_EQ(SolveQuadratic(1, -3, 2, r1, r2), 2);
    EXPECT_DOUBLE_EQ(r1, 2.0);
    EXPECT_DOUBLE_EQ(r2, 1.0);
    // The stable pair keeps the small root accurate.
    EXPECT_EQ(SolveQuadratic(1, 1e8, 1, r1, r2), 2);
    EXPECT_NEAR(r2 * 1e8, -1.0, 1e-9);
}

TEST(FitLine, ExactLineHasNoError)
{
    // These points lie on y = 2x + 1.
    const double xs[] = {0, 1, 2, 3, 4}, ys[] = {1, 3, 5, 7, 9};
    C2DPoint a, b;
    double sumSq = -1;
    EXPECT_NEAR(FitLineTotalLeastSquares(xs, ys, 5, a, b, sumSq), 0.0, 1e-12);
    EXPECT_NEAR(sumSq, 0.0, 1e-20);
    EXPECT_NEAR((b - a).y / (b - a).x, 2.0, 1e-12);
}

TEST(FitLine, VerticalAndHorizontalRuns)
{
    // All x values are equal, so y cannot be written as a function of x. The fit must still return
    // a vertical line exactly at x = 3.
    const double xs[] = {3, 3, 3, 3}, ys[] = {0, 1, 2, 5};
    C2DPoint a, b;
    double sumSq = 0;
    EXPECT_EQ(FitLineTotalLeastSquares(xs, ys, 4, a, b, sumSq), 0.0);
    EXPECT_EQ(a.x, 3.0);
    EXPECT_EQ(b.x, 3.0);
    const double hx[] = {0, 1, 2, 5}, hy[] = {4, 4, 4, 4};
    EXPECT_EQ(FitLineTotalLeastSquares(hx, hy, 4, a, b, sumSq), 0.0);
    EXPECT_EQ(a.y, 4.0);
    EXPECT_EQ(b.y, 4.0);
}

TEST(FitLine, MinimisesPerpendicularDistances)
{
    // Property: no other direction through the centroid has a smaller sum of squares.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> xs, ys;
    for (int i = 0; i < 40; ++i)
    {
        const double t = i * 0.5;
        xs.push_back(2 + t * 0.6 + noise(rng));
        // The points follow direction (0.6, 0.8), with noise of 0.3 in each coordinate.
        ys.push_back(-1 + t * 0.8 + noise(rng));
    }
    C2DPoint a, b;
    double best = 0;
    FitLineTotalLeastSquares(xs.data(), ys.data(), 40, a, b, best);
    for (int k = 0; k < 360; ++k)
    {
        // Half a turn in 0.5 degree steps covers every direction, since a line and its reverse are
        // the same line.
        const double ang = k * 3.141592653589793 / 360;
        double other = 0;
        LineDeviation(a, a + C2DPoint(std::cos(ang), std::sin(ang)), xs.data(), ys.data(), 40, other);
        EXPECT_GE(other, best - 1e-9);
    }
}

TEST(FitLine, FitLineToRangeProjectsTheEnds)
{
    // The (9, 9) points lie outside indices 1 to 4, and the fit ignores them: only x from 0 to 3
    // and y = ±0.1 are fitted.
    const C2DPolyline p{{9, 9}, {0, 0.1}, {1, -0.1}, {2, 0.1}, {3, -0.1}, {9, 9}};
    C2DBox seg;
    double sumSq = 0;
    const double worst = FitLineToRange(p, 1, 4, seg, sumSq);
    EXPECT_NEAR(worst, 0.1, 0.05);
    EXPECT_NEAR(seg.x0, 0.0, 0.05);
    EXPECT_NEAR(seg.x1, 3.0, 0.05);
    EXPECT_NEAR(seg.y0, 0.0, 0.1);
    // A range running past the end fits nothing and returns 0.
    EXPECT_EQ(FitLineToRange(p, 4, 99, seg, sumSq), 0.0); // out of range: nothing fitted
}
