/*
 * Fits a straight line to points by total least squares, which minimises perpendicular distances.
 * Coordinate sums give the centroid and two stationary directions through it. LineDeviation
 * measures each candidate line, and the one with the smaller sum of squared distances wins.
 * FitLineToRange copies a polyline range into coordinate arrays, fits it, and projects the range's
 * end points onto the line to make a segment. Each fit returns the largest perpendicular distance.
 */
#include "geometry/FitLineTotalLeastSquares.h"

#include "geometry/C2DPointArr.h"

#include <cmath>
#include <vector>

// Return codes: -3 when all coefficients are zero, -2 when there is no solution, -1 for one linear
// root in r1, 1 for a double root, 0 for complex roots r1 ± i r2, and 2 for two real roots.
int SolveQuadratic(double a, double b, double c, double& r1, double& r2)
{
    if (a == 0.0)
    {
        if (b == 0.0)
            return c != 0.0 ? -2 : -3;
        r1 = -c / b;
        return -1;
    }
    const double g = b * b - 4.0 * a * c;
    if (g == 0.0)
    {
        r1 = r2 = -b / (2.0 * a);
        return 1;
    }
    if (g < 0.0)
    {
        r1 = -b / (2.0 * a);
        r2 = std::sqrt(-g) / (2.0 * a);
        return 0;
    }
    // The stable pair: never subtract two nearly equal numbers.
    const double q = b >= 0.0 ? b + std::sqrt(g) : b - std::sqrt(g);
    // r2 = -2c/q, so r1 * r2 = c/a. For t^2 - 1: q = 2, r1 = -1, r2 = 1.
    r1 = -q / (2.0 * a);
    r2 = c / (-q / 2.0);
    return 2;
}

double LineDeviation(const C2DPoint& a, const C2DPoint& b, const double* xs, const double* ys, int count,
                     double& sumSq)
{
    const C2DPoint u = (b - a).Normalized();
    double worst = 0.0;
    sumSq = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // The distance is the cross product of p - a with the unit direction u.
        const double d = std::fabs((xs[i] - a.x) * u.y - (ys[i] - a.y) * u.x);
        sumSq += d * d;
        if (d > worst)
            worst = d;
    }
    return worst;
}

double FitLineTotalLeastSquares(const double* xs, const double* ys, int count, C2DPoint& a, C2DPoint& b,
                                double& sumSq)
{
    sumSq = 0.0;
    if (count <= 0)
    {
        a = b = C2DPoint(0.0, 0.0);
        return 0.0;
    }
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int i = 0; i < count; ++i)
    {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        syy += ys[i] * ys[i];
        sxy += xs[i] * ys[i];
    }
    const double m = count;
    // This is m^2 times the covariance; zero means x and y are uncorrelated.
    const double d = m * sxy - sx * sy;
    const C2DPoint centroid(sx / m, sy / m);
    const C2DPoint horizontal = centroid + C2DPoint(1.0, 0.0);
    const C2DPoint vertical = centroid + C2DPoint(0.0, 1.0);

    if (d != 0.0)
    {
        // The stationary slopes k solve k^2 - B k - 1 = 0; their reciprocals t = 1 / k
        // solve t^2 + B t - 1 = 0, which never has a zero root.
        const double bq = ((sx * sx - sy * sy) - m * sxx + m * syy) / d;
        double t1 = 0.0, t2 = 0.0;
        SolveQuadratic(1.0, bq, -1.0, t1, t2);
        // The direction (1, 1/t) is (1, k), with k the slope.
        const C2DPoint b1 = centroid + C2DPoint(1.0, 1.0 / t1);
        const C2DPoint b2 = centroid + C2DPoint(1.0, 1.0 / t2);
        double s1 = 0.0, s2 = 0.0;
        const double w1 = LineDeviation(centroid, b1, xs, ys, count, s1);
        const double w2 = LineDeviation(centroid, b2, xs, ys, count, s2);
        a = centroid;
        if (s1 < s2)
        {
            b = b1;
            sumSq = s1;
            return w1;
        }
        b = b2;
        sumSq = s2;
        return w2;
    }
    a = centroid;
    // Equal variances with no covariance make every direction equally good, so horizontal is
    // taken.
    if (m * syy + (sx * sx - sy * sy) - m * sxx == 0.0)
    {
        b = horizontal;
        return LineDeviation(a, b, xs, ys, count, sumSq);
    }
    double sh = 0.0, sv = 0.0;
    const double wh = LineDeviation(centroid, horizontal, xs, ys, count, sh);
    const double wv = LineDeviation(centroid, vertical, xs, ys, count, sv);
    if (sh < sv)
    {
        b = horizontal;
        sumSq = sh;
        return wh;
    }
    b = vertical;
    sumSq = sv;
    return wv;
}

double FitLineToRange(const C2DPointArr& poly, int first, int last, C2DBox& segment, double& sumSq)
{
    std::vector<double> xs, ys;
    return FitLineToRange(poly, first, last, segment, sumSq, xs, ys);
}

// The caller's vectors are resized, not reallocated, so their capacity carries across calls.
double FitLineToRange(const C2DPointArr& poly, int first, int last, C2DBox& segment, double& sumSq,
                      std::vector<double>& xs, std::vector<double>& ys)
{
    const int count = last - first + 1;
    sumSq = 0.0;
    // An out-of-range or empty range gives an empty box and deviation 0.
    if (first < 0 || last >= poly.Size() || count <= 0)
    {
        segment = C2DBox();
        return 0.0;
    }
    xs.resize(static_cast<size_t>(count));
    ys.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        xs[static_cast<size_t>(i)] = poly[static_cast<size_t>(first + i)].x;
        ys[static_cast<size_t>(i)] = poly[static_cast<size_t>(first + i)].y;
    }
    C2DPoint a, b;
    const double worst = FitLineTotalLeastSquares(xs.data(), ys.data(), count, a, b, sumSq);
    const C2DBox line(a, b);
    const C2DPoint p0 = line.Project(poly[static_cast<size_t>(first)]);
    const C2DPoint p1 = line.Project(poly[static_cast<size_t>(last)]);
    segment = C2DBox(p0, p1);
    return worst;
}
