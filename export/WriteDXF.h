#pragma once
// DXF (AutoCAD 2000, AC1015) writer, through dxflib.
#include <list>
#include <vector>

class CGeoTransform;
class DL_Dxf;
class DL_WriterA;
class CUnitsType;
class CVecArc;
class CVecCont;
struct CVecPoint;

// Writes contours, arcs and points on the layer "mainlayer". Returns 0 when the file is
// complete, 4 when it could not be created or written (an existing file is then left as
// it was). polylinesAsLines writes every polyline as LINE entities; with
// twoPointPolylinesAsLines only the two-point ones. Any list may be null (empty).
int WriteDXF(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
             const std::vector<CVecArc>* arcs, const std::vector<CVecPoint>* points,
             const CGeoTransform& transform, const CUnitsType& units, bool polylinesAsLines,
             bool twoPointPolylinesAsLines);

// $INSUNITS code of a unit index: inch 1, mm 4, cm 5, metre 6, anything else 0.
int DxfUnitsCode(int units);

// One contour as a polyline (or as n - 1 LINE entities with asLines), coloured with the
// nearest AutoCAD colour of its own colour.
void WriteDxfPolyline(DL_WriterA& dw, const CGeoTransform& transform, const CVecCont& contour, DL_Dxf& dxf,
                      bool asLines);
// One spline contour as a cubic SPLINE through its Bezier control points.
void WriteDxfSpline(DL_WriterA& dw, const CGeoTransform& transform, DL_Dxf& dxf, const CVecCont& contour);
