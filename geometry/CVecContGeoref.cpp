// Georeferencing of a contour: the members that need the pixel-to-world transform.
#include "geometry/CVecCont.h"

#include "geometry/CGeoTransform.h"

void CVecCont::ToWorld(const CGeoTransform& transform)
{
    for (C2DPoint& p : m_v)
        p = transform.ImageToWorld(p);
    if (spline)
        for (C2DPoint& p : ctrl)
            p = transform.ImageToWorld(p);
}

void CVecCont::ToPixel(const CGeoTransform& transform)
{
    for (C2DPoint& p : m_v)
        p = transform.WorldToImage(p);
    if (spline)
        for (C2DPoint& p : ctrl)
            p = transform.WorldToImage(p);
}
