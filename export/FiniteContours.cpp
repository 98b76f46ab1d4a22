#include "export/FiniteContours.h"

#include <cmath>

#include "geometry/CGeoTransform.h"
#include "geometry/CVecCont.h"

namespace
{
bool MapsToFinite(const C2DPoint& p, const CGeoTransform& transform, double sx, double sy)
{
    const C2DPoint w = transform.ImageToWorld(p);
    return std::isfinite(w.x * sx) && std::isfinite(w.y * sy);
}
} // namespace

bool ContoursMapToFinite(const std::list<CVecCont>* contours, const CGeoTransform& transform, double sx, double sy)
{
    if (!contours)
        return true;
    for (const CVecCont& c : *contours)
    {
        for (const C2DPoint& p : c)
            if (!MapsToFinite(p, transform, sx, sy))
                return false;
        // A spline's control points are written only when there is a pair per segment.
        if (!c.spline || c.Size() == 0 || c.ctrl.size() != 2 * (static_cast<size_t>(c.Size()) - 1))
            continue;
        for (const C2DPoint& p : c.ctrl)
            if (!MapsToFinite(p, transform, sx, sy))
                return false;
    }
    return true;
}
