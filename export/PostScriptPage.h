#pragma once
// What the EPS and Illustrator writers share: the scale from world units to PostScript
// points, the bounding box of everything a writer puts on the page, and the way both
// write a contour's path (they differ only in how they spell it).
#include <cstdio>
#include <list>
#include <vector>

#include "geometry/C2DPoint.h"
#include "geometry/C2DPointArr.h"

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

// Document points to points on the page: the pixel-to-world transform, then the scale.
struct PsPage
{
    const CGeoTransform& transform;
    PsScale scale;
    C2DPoint Map(const C2DPoint& doc) const;
};

struct PsBoundingBox
{
    int llx = 0, lly = 0, urx = 0, ury = 0;
};

// An arc drawn as a path: Bezier pieces of at most 90 degrees (the flat list P0, C1, C2,
// P1, ...), or the two ends of a line when its mapped points lie on one; in points on
// the page. Empty when there is nothing to draw.
struct PsArcPath
{
    C2DPointArr points;
    bool curve = true;
};
PsArcPath ArcPagePath(const PsPage& page, const CVecArc& arc);

// A dot of the pen at a document point (a line of no length, a full stop): a circle of
// the pen's diameter on the page, to be filled. A stroke of no length with round caps
// is a dot too, but Ghostscript drops one thinner than a device pixel (a 0.8-point pen
// at 72 dpi) while it still draws lines of that pen.
PsArcPath DotPagePath(const PsPage& page, const C2DPoint& doc, double penWidth);

// The box, in whole points, that holds the image area (its corners mapped to the page)
// and every coordinate the writers put on the page: contour points, Bezier control
// points, every arc's circle when arcs is given and every point of arcPaths (arcs
// already drawn as paths); widened by half the line width so the stroked ink stays
// inside too.
PsBoundingBox PostScriptBoundingBox(const PsPage& page, const int* imageSize, const std::list<CVecCont>* contours,
                                    const std::vector<CVecArc>* arcs, double lineWidth,
                                    const std::vector<PsArcPath>* arcPaths = nullptr);

// How a PostScript dialect spells a path. Coordinates go out as "%.Nf" writes them, x
// and y separated by a space, the points of a curve segment too.
struct PsPathSyntax
{
    int decimals;
    const char* start;   // before the first point
    const char* moveTo;  // after the first point
    const char* lineTo;  // after each further point of a polyline
    const char* curveTo; // after the three points of each Bezier segment
};

// A contour's path: its first point moved to, then every further point drawn to with a
// line or, for a spline contour, every Bezier segment with a curve. Nothing for a
// contour without points.
void WritePsPath(FILE* f, const PsPage& page, const CVecCont& contour, const PsPathSyntax& syntax);
// An arc's path as ArcPagePath made it; nothing for an empty one.
void WritePsArcPath(FILE* f, const PsArcPath& path, const PsPathSyntax& syntax);
