/*
 * Maps the four corners of an image rectangle into world units and returns their bounding box,
 * scaled; ImageCornersExtent sends them through Apply, ImageAreaExtent through ImageToWorld, and
 * both share MappedCornersBox.
 */
#include "export/ImageCornersExtent.h"

#include "geometry/CGeoTransform.h"

namespace
{
// The box of the corners of (0, 0)-(right, bottom), each taken through map and times scale.
template <class Map>
C2DBox MappedCornersBox(double right, double bottom, double scale, Map map)
{
    const C2DPoint corners[4] = {C2DPoint(0, 0), C2DPoint(right, 0), C2DPoint(right, bottom), C2DPoint(0, bottom)};
    // Starts inverted so the first corner sets every side.
    C2DBox box(1e100, 1e100, -1e100, -1e100);
    for (const C2DPoint& corner : corners)
        box.Extend(map(corner) * scale);
    return box;
}
} // namespace

C2DBox ImageCornersExtent(const CGeoTransform& transform, double right, double bottom, double scale)
{
    return MappedCornersBox(right, bottom, scale, [&](const C2DPoint& p) { return transform.Apply(p); });
}

C2DBox ImageAreaExtent(const CGeoTransform& transform, double width, double height, double scale)
{
    return MappedCornersBox(width, height, scale, [&](const C2DPoint& p) { return transform.ImageToWorld(p); });
}
