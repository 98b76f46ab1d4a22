#pragma once
// The extent of the image area in world units, as the DXF, SVG and HPGL headers give it.
#include "geometry/C2DBox.h"

class CGeoTransform;

// The box of the corners (0, 0), (right, 0), (right, bottom) and (0, bottom) through the
// forward affine without the row flip, each mapped corner times scale. The affine's input
// has pixel centres on whole numbers (see CGeoTransform.h): with right and bottom one
// less than the image size this is the span of the pixel centres.
C2DBox ImageCornersExtent(const CGeoTransform& transform, double right, double bottom, double scale = 1.0);

// The world box of the image's area, the document points (0, 0) to (width, height): the
// same corners half a pixel further out than ImageCornersExtent's.
C2DBox ImageAreaExtent(const CGeoTransform& transform, double width, double height, double scale = 1.0);
