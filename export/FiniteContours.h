#pragma once
// Whether a drawing's contours can be written as numbers a reader accepts.
#include <list>

class CGeoTransform;
class CVecCont;

// True when every point a writer puts out for the contours (their points and, for a
// spline contour, its control points) maps through the transform, times (sx, sy), to
// finite coordinates. A text format has no spelling for "nan" or "inf": a reader
// rejects the file or drops what it cannot parse, so such a drawing is not written.
bool ContoursMapToFinite(const std::list<CVecCont>* contours, const CGeoTransform& transform, double sx = 1.0,
                         double sy = 1.0);

// The same for the contours' own coordinates, for a writer that maps them itself.
bool ContoursAreFinite(const std::list<CVecCont>* contours);
