#pragma once
// Adobe Illustrator writer: Illustrator's short path operators and CMYK colours. The
// format has no arc operator: arcs and circles are stroked as Bezier pieces of at most
// 90 degrees.
#include <list>
#include <vector>

class CGeoTransform;
class CUnitsType;
class CVecArc;
class CVecCont;
struct CImageResolution;

// Returns 0 when the file is complete, 4 when it could not be created or written, or when
// a contour point maps to a coordinate that is not finite (an existing file is then left
// as it was). The last argument is not used.
int WriteAI(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
            const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
            const CImageResolution& resolution, bool unused);

struct CmykColour
{
    double c, m, y, k;
};
// Naive RGB to CMYK with the grey component moved into K.
CmykColour RgbToCmyk(unsigned colour);
