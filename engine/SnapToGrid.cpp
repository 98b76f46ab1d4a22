// Grid snap of the skeleton graph: every contour point, top and dot goes to world
// coordinates (the world the document's save writes), to the nearest node of a square
// grid there, and back to pixels.
#include "engine/CContGraf.h"

#include <cmath>

#include "geometry/CGeoTransform.h"

namespace
{
template <class Map>
void MapGraph(std::list<CRibData>& ribs, std::list<CTopData>& tops, std::vector<C2DPoint>& dots, Map map)
{
    for (CRibData& r : ribs)
    {
        if (!r.contour)
            continue;
        for (C2DPoint& p : *r.contour)
            p = map(p);
        if (r.contour->spline)
            for (C2DPoint& p : r.contour->ctrl)
                p = map(p);
    }
    for (CTopData& t : tops)
    {
        const C2DPoint p = map(C2DPoint(t.x, t.y));
        t.x = p.x;
        t.y = p.y;
    }
    for (C2DPoint& p : dots)
        p = map(p);
}
} // namespace

void CContGraf::ToWorld(const CGeoTransform& transform)
{
    MapGraph(m_ribs, m_tops, m_dots, [&](const C2DPoint& p) { return transform.EngineToWorld(p); });
}

void CContGraf::ToPixel(const CGeoTransform& transform)
{
    // Untruncated: the graph must come back where it went out unless the snap moved it.
    MapGraph(m_ribs, m_tops, m_dots, [&](const C2DPoint& p) { return transform.WorldToEngine(p); });
}

void CContGraf::SnapToGrid(double step)
{
    if (!(step > 0.0))
        return;
    for (CRibData& r : m_ribs)
    {
        if (!r.contour || r.contour->Size() < 1)
            continue;
        for (C2DPoint& p : *r.contour)
        {
            p.x = SnapValue(p.x, step);
            p.y = SnapValue(p.y, step);
        }
    }
    for (CTopData& t : m_tops)
    {
        t.x = SnapValue(t.x, step);
        t.y = SnapValue(t.y, step);
    }
    for (C2DPoint& p : m_dots)
    {
        p.x = SnapValue(p.x, step);
        p.y = SnapValue(p.y, step);
    }
}

void CContGraf::SnapGraphToGrid(const CGeoTransform& transform, double step)
{
    // Without a grid the round trip could only add rounding noise.
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    ToWorld(transform);
    SnapToGrid(step);
    ToPixel(transform);
}
