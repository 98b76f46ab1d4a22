#pragma once
// HPGL plotter file writer. Coordinates are world units; the header's scaling points
// and user scaling map them to plotter units.
#include <list>
#include <vector>

class CGeoTransform;
class CUnitsType;
class CVecArc;
class CVecCont;
struct CImageResolution;

// Returns 0 when the file is complete, 4 when it could not be created or written, or when
// a contour point maps to a coordinate that is not finite (an existing file is then left
// as it was). Any list may be null (empty).
int WriteHPGL(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
              const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
              const CImageResolution& resolution);
