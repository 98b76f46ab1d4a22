// The lengths of the two arms of a cubic Bezier segment whose ends and arm directions are
// fixed, fitted by least squares to points at given parameters: the arms x0 and x3 of
// C1 = P0 + x0 d0 and C2 = P3 + x3 d3 that bring the curve's point at each t nearest the
// point given for it. The curve is linear in the two lengths, so two normal equations
// settle them.
#pragma once

#include "geometry/C2DPoint.h"

class CCubicArmsLeastSquares
{
public:
    // d0 is the direction of the first arm from p0, d3 that of the second arm from p3 (both
    // pointing into the curve); a zero direction leaves that arm at length 0.
    CCubicArmsLeastSquares(const C2DPoint& p0, const C2DPoint& p3, const C2DPoint& d0, const C2DPoint& d3)
        : p0_(p0), p3_(p3), d0_(d0), d3_(d3)
    {
    }

    // One point and the parameter of the curve it stands for. Inline: the fits add every
    // point of a span once a round.
    void Add(const C2DPoint& q, double t)
    {
        const double r = 1.0 - t;
        const double b0 = r * r * r, b1 = 3.0 * r * r * t, b2 = 3.0 * r * t * t, b3 = t * t * t;
        // What the arms have to make up: the point less the curve with both arms at length 0.
        const C2DPoint rest = q - p0_ * (b0 + b1) - p3_ * (b2 + b3);
        const C2DPoint g0 = d0_ * b1, g3 = d3_ * b2;
        m00_ += Dot(g0, g0);
        m03_ += Dot(g0, g3);
        m33_ += Dot(g3, g3);
        r0_ += Dot(g0, rest);
        r3_ += Dot(g3, rest);
    }

    // The two lengths; with one arm's terms all zero (a zero direction, or no point inside
    // the span) only the other arm is fitted and this one is 0. False when neither arm can
    // be fitted, or when the points cannot tell the two arms apart (the determinant is
    // within rounding of zero against the diagonal). Inline with Add: the fit then never
    // leaves the caller's registers, where an out-of-line call would make it keep every sum
    // in memory across its loop.
    bool Solve(double& x0, double& x3) const
    {
        const bool has0 = m00_ > 0.0, has3 = m33_ > 0.0;
        if (has0 && has3)
        {
            const double det = m00_ * m33_ - m03_ * m03_;
            if (!(det > 1e-12 * m00_ * m33_))
                return false;
            x0 = (m33_ * r0_ - m03_ * r3_) / det;
            x3 = (m00_ * r3_ - m03_ * r0_) / det;
            return true;
        }
        if (has0)
        {
            x0 = r0_ / m00_;
            x3 = 0.0;
            return true;
        }
        if (has3)
        {
            x0 = 0.0;
            x3 = r3_ / m33_;
            return true;
        }
        return false;
    }

private:
    C2DPoint p0_, p3_, d0_, d3_;
    double m00_ = 0.0, m03_ = 0.0, m33_ = 0.0, r0_ = 0.0, r3_ = 0.0;
};
