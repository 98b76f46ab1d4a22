#pragma once
// Page geometry shared by the EPS and Illustrator writers: the scale from world units
// to PostScript points and the bounding box of everything a writer puts on the page.
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"

class CGeoTransform;
class CVecArc;
class CVecCont;
struct CImageResolution;

struct PsScale
{
    double x = 0.8;
    double y = 0.8;
    C2DPoint Apply(const C2DPoint& world) const { return C2DPoint(world.x * x, world.y * y); }
};

// Points per world unit: inch 72, mm/cm/metre by their length in points, pixel
// 72 / dpi (0.8 when a dpi is 0), geographic and anything else 0.8.
PsScale PostScriptScale(int units, const CImageResolution& resolution);

struct PsBoundingBox
{
    int llx = 0, lly = 0, urx = 0, ury = 0;
};

// The box, in whole points, that holds the image area (its corners mapped to the page)
// and every coordinate the writers put on the page: contour points, Bezier control
// points and, when arcs is given, every arc's circle; widened by half the line width so
// the stroked ink stays inside too.
PsBoundingBox PostScriptBoundingBox(const int* imageSize, const std::list<CVecCont>* contours,
                                    const std::vector<CVecArc>* arcs, const CGeoTransform& transform,
                                    const PsScale& scale, double lineWidth);
