#include "export/FiniteContours.h"

#include <cmath>

#include "geometry/CGeoTransform.h"
#include "geometry/CVecCont.h"

namespace
{
// True when finite(p) holds for every point written for the contours: their points and,
// for a spline contour with a pair of control points per segment, those too.
template <class Finite>
bool AllWrittenPoints(const std::list<CVecCont>* contours, Finite finite)
{
    if (!contours)
        return true;
    for (const CVecCont& c : *contours)
    {
        for (const C2DPoint& p : c)
            if (!finite(p))
                return false;
        if (!c.spline || c.Size() == 0 || c.ctrl.size() != 2 * (static_cast<size_t>(c.Size()) - 1))
            continue;
        for (const C2DPoint& p : c.ctrl)
            if (!finite(p))
                return false;
    }
    return true;
}
} // namespace

bool ContoursMapToFinite(const std::list<CVecCont>* contours, const CGeoTransform& transform, double sx, double sy)
{
    return AllWrittenPoints(contours, [&](const C2DPoint& p) {
        const C2DPoint w = transform.ImageToWorld(p);
        return std::isfinite(w.x * sx) && std::isfinite(w.y * sy);
    });
}

bool ContoursAreFinite(const std::list<CVecCont>* contours)
{
    return AllWrittenPoints(contours, [](const C2DPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}
