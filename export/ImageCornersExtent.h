#pragma once
// The extent of the image area in world units, as the DXF, SVG and HPGL headers give it.
#include "geometry/C2DBox.h"

class CGeoTransform;

// The box of the corners (0, 0), (right, 0), (right, bottom) and (0, bottom) through the
// forward affine without the row flip, each mapped corner times scale. The headers have
// always measured the image this way, so their extents stay as they were.
C2DBox ImageCornersExtent(const CGeoTransform& transform, double right, double bottom, double scale = 1.0);
