/*
 * Keeps the hull in m_hull and rebuilds it from scratch whenever a point arrives outside it; a
 * point inside or on the boundary of a hull with three or more corners is dropped without work.
 * Add and Reset both stage their points in m_work, which Rebuild sorts, deduplicates and runs the
 * monotone chain over, popping any turn that is not strictly to the left.
 */
#include "geometry/C2DConvexHull.h"

#include <algorithm>

#include "geometry/ExactOrientation.h"

void C2DConvexHull::Add(const C2DPoint& p)
{
    // Inside treats an orientation of zero as inside, so a point on an edge never changes the
    // hull.
    if (m_hull.size() >= 3 && Inside(p))
        return;
    m_work.assign(m_hull.begin(), m_hull.end());
    m_work.push_back(p);
    Rebuild();
}

void C2DConvexHull::Reset(const C2DPoint* first, const C2DPoint* last)
{
    m_work.assign(first, last);
    Rebuild();
}

bool C2DConvexHull::Inside(const C2DPoint& p) const
{
    const size_t h = m_hull.size();
    for (size_t i = 0; i < h; ++i)
    {
        const C2DPoint& a = m_hull[i];
        // The last corner's edge wraps back to corner 0.
        const C2DPoint& b = m_hull[i + 1 == h ? 0 : i + 1];
        if (OrientationSign(a, b, p) < 0)
            return false;
    }
    return true;
}

void C2DConvexHull::Rebuild()
{
    std::sort(m_work.begin(), m_work.end());
    m_work.erase(std::unique(m_work.begin(), m_work.end()), m_work.end());
    m_hull.clear();
    if (m_work.size() <= 2)
    {
        m_hull = m_work;
        return;
    }
    // Each point enters the lower and the upper chain at most once, so 2n slots suffice.
    m_hull.resize(2 * m_work.size());
    size_t k = 0;
    for (const C2DPoint& p : m_work)
    {
        while (k >= 2 && OrientationSign(m_hull[k - 2], m_hull[k - 1], p) <= 0)
            --k;
        m_hull[k++] = p;
    }
    // The upper pass may never pop into the lower chain, which keeps at least one point beyond it.
    const size_t lower = k + 1;
    // Starts at the second-to-last point, since the last one already ends the lower chain.
    for (size_t i = m_work.size() - 1; i-- > 0;)
    {
        const C2DPoint& p = m_work[i];
        while (k >= lower && OrientationSign(m_hull[k - 2], m_hull[k - 1], p) <= 0)
            --k;
        m_hull[k++] = p;
    }
    // The upper chain ends on the first point again, so that repeat is dropped.
    m_hull.resize(k - 1);
}
