#include "export/ImageCornersExtent.h"

#include "export/CGeoTransform.h"

C2DBox ImageCornersExtent(const CGeoTransform& transform, double right, double bottom, double scale)
{
    const C2DPoint corners[4] = {C2DPoint(0, 0), C2DPoint(right, 0), C2DPoint(right, bottom), C2DPoint(0, bottom)};
    C2DBox box(1e100, 1e100, -1e100, -1e100);
    for (const C2DPoint& corner : corners)
        box.Extend(transform.Apply(corner) * scale);
    return box;
}

C2DBox ImageAreaExtent(const CGeoTransform& transform, double width, double height, double scale)
{
    const C2DPoint corners[4] = {C2DPoint(0, 0), C2DPoint(width, 0), C2DPoint(width, height), C2DPoint(0, height)};
    C2DBox box(1e100, 1e100, -1e100, -1e100);
    for (const C2DPoint& corner : corners)
        box.Extend(transform.ImageToWorld(corner) * scale);
    return box;
}
