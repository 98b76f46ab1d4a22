#include "geometry/ExactOrientation.h"

#include <cmath>

namespace
{
// Error-free transformations: the rounded result plus the exact rounding error.
inline void TwoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

inline void TwoDiff(double a, double b, double& d, double& e)
{
    d = a - b;
    const double bv = a - d;
    const double av = d + bv;
    e = (a - av) + (bv - b);
}

inline void TwoProduct(double a, double b, double& p, double& e)
{
    p = a * b;
    e = std::fma(a, b, -p);
}

// A sum of non-overlapping doubles, smallest first; zeros may sit in between.
class CExpansion
{
public:
    void Add(double b)
    {
        if (b == 0.0)
            return;
        double q = b;
        for (int i = 0; i < m_n; ++i)
        {
            double s, e;
            TwoSum(q, m_c[i], s, e);
            m_c[i] = e;
            q = s;
        }
        m_c[m_n++] = q;
    }

    void AddProduct(double a, double b)
    {
        if (a == 0.0 || b == 0.0)
            return;
        double p, e;
        TwoProduct(a, b, p, e);
        Add(e);
        Add(p);
    }

    // The sign of the whole sum is the sign of its largest non-zero part.
    int Sign() const
    {
        for (int i = m_n; i-- > 0;)
        {
            if (m_c[i] > 0.0)
                return 1;
            if (m_c[i] < 0.0)
                return -1;
        }
        return 0;
    }

private:
    double m_c[17] = {};
    int m_n = 0;
};

int ExactSign(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c)
{
    // (b - a) and (c - a) split exactly into a rounded part and its error.
    double bx, bxe, by, bye, cx, cxe, cy, cye;
    TwoDiff(b.x, a.x, bx, bxe);
    TwoDiff(b.y, a.y, by, bye);
    TwoDiff(c.x, a.x, cx, cxe);
    TwoDiff(c.y, a.y, cy, cye);
    CExpansion sum;
    const double left[2] = {bx, bxe}, leftY[2] = {cy, cye};
    const double right[2] = {-by, -bye}, rightX[2] = {cx, cxe};
    for (double u : left)
        for (double v : leftY)
            sum.AddProduct(u, v);
    for (double u : right)
        for (double v : rightX)
            sum.AddProduct(u, v);
    return sum.Sign();
}
} // namespace

bool IsExactOrientationSafe(const C2DPoint& p)
{
    for (double v : {p.x, p.y})
    {
        const double m = std::fabs(v);
        if (!(m == 0.0 || (m >= 1e-100 && m <= 1e100)))
            return false;
    }
    return true;
}

int OrientationSign(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c)
{
    const double left = (b.x - a.x) * (c.y - a.y);
    const double right = (b.y - a.y) * (c.x - a.x);
    const double det = left - right;
    // The rounded value is trusted when it is far enough from zero: a few units in the
    // last place of the terms bound every rounding error made above.
    const double bound = 8.0 * 2.220446049250313e-16 * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (det < -bound)
        return -1;
    return ExactSign(a, b, c);
}
