#include "engine/SimplifyWithFixedNodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/C2DBox.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"

namespace
{
// Convex hull of the window's inner points, counter-clockwise, collinear points dropped.
class CWindowHull
{
public:
    void Clear() { m_hull.clear(); }

    void Add(const C2DPoint& p)
    {
        if (m_hull.size() >= 3 && Inside(p))
            return;
        m_work.assign(m_hull.begin(), m_hull.end());
        m_work.push_back(p);
        Rebuild();
    }

    void Reset(const C2DPoint* first, const C2DPoint* last)
    {
        m_work.assign(first, last);
        Rebuild();
    }

    double MaxDistance(const C2DBox& chord) const
    {
        double worst = -1.0;
        for (const C2DPoint& p : m_hull)
            worst = std::max(worst, chord.DistanceTo(p));
        return worst;
    }

private:
    bool Inside(const C2DPoint& p) const
    {
        const size_t h = m_hull.size();
        for (size_t i = 0; i < h; ++i)
        {
            const C2DPoint& a = m_hull[i];
            const C2DPoint& b = m_hull[(i + 1) % h];
            if (Cross(b - a, p - a) < 0.0)
                return false;
        }
        return true;
    }

    // Andrew's monotone chain over m_work.
    void Rebuild()
    {
        std::sort(m_work.begin(), m_work.end());
        m_work.erase(std::unique(m_work.begin(), m_work.end()), m_work.end());
        m_hull.clear();
        if (m_work.size() <= 2)
        {
            m_hull = m_work;
            return;
        }
        m_hull.resize(2 * m_work.size());
        size_t k = 0;
        for (const C2DPoint& p : m_work)
        {
            while (k >= 2 && Cross(m_hull[k - 1] - m_hull[k - 2], p - m_hull[k - 2]) <= 0.0)
                --k;
            m_hull[k++] = p;
        }
        const size_t lower = k + 1;
        for (size_t i = m_work.size() - 1; i-- > 0;)
        {
            const C2DPoint& p = m_work[i];
            while (k >= lower && Cross(m_hull[k - 1] - m_hull[k - 2], p - m_hull[k - 2]) <= 0.0)
                --k;
            m_hull[k++] = p;
        }
        m_hull.resize(k - 1);
    }

    std::vector<C2DPoint> m_hull;
    std::vector<C2DPoint> m_work;
};

bool IsFixed(const C2DPointArr* fixed, const C2DPoint& p) { return fixed && fixed->ContainsSorted(p); }

bool AllFinite(const std::vector<C2DPoint>& v)
{
    for (const C2DPoint& p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return true;
}
} // namespace

void SimplifyWithFixedNodes(CVecCont& contour, double tolerance, const C2DPointArr* fixed)
{
    std::vector<C2DPoint>& v = contour.Vector();
    const size_t n = v.size();
    // Short contours have no window to speed up; points that are not numbers have no
    // hull. Both take the plain form.
    if (n <= 3 || !AllFinite(v))
    {
        contour.Simplify(tolerance, fixed);
        return;
    }
    std::vector<C2DPoint> kept;
    kept.reserve(n);
    kept.push_back(v[0]);
    CWindowHull hull;
    size_t anchor = 0;
    for (size_t j = 2; j < n; ++j)
    {
        if (IsFixed(fixed, v[j - 1]))
        {
            kept.push_back(v[j - 1]);
            anchor = j - 1;
            hull.Clear();
            continue;
        }
        hull.Add(v[j - 1]);
        const C2DBox chord(v[anchor], v[j]);
        if (!(hull.MaxDistance(chord) > tolerance))
            continue;
        // The window fails: the exact scan picks the point that stays (the later one
        // on equal distances).
        double worst = -1.0;
        size_t worstIndex = anchor + 1;
        for (size_t i = anchor + 1; i < j; ++i)
        {
            const double d = chord.DistanceTo(v[i]);
            if (d >= worst)
            {
                worst = d;
                worstIndex = i;
            }
        }
        if (worst > tolerance)
        {
            kept.push_back(v[worstIndex]);
            anchor = worstIndex;
            hull.Reset(v.data() + anchor + 1, v.data() + j);
        }
    }
    kept.push_back(v[n - 1]);
    v.swap(kept);
    contour.RemoveDuplicatePoints();
}
