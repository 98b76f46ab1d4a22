#pragma once
// Convex hull of a growing point set, counter-clockwise, collinear points dropped. The
// turning tests are exact (ExactOrientation.h), so every added point lies inside the
// hull or on its boundary: the largest value of any convex function over the points
// (for instance the distance from a segment or the absolute value of a linear form)
// is reached at one of the hull's corners.
#include <vector>

#include "geometry/C2DPoint.h"

class C2DConvexHull
{
public:
    void Clear() { m_hull.clear(); }
    // The points must pass IsExactOrientationSafe.
    void Add(const C2DPoint& p);
    void Reset(const C2DPoint* first, const C2DPoint* last);
    const std::vector<C2DPoint>& Corners() const { return m_hull; }

private:
    bool Inside(const C2DPoint& p) const;
    // Andrew's monotone chain over m_work.
    void Rebuild();

    std::vector<C2DPoint> m_hull;
    std::vector<C2DPoint> m_work;
};
