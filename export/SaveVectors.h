#pragma once
// The one entry of the vector export: gives the objects unique ids, puts the format's
// extension on the path and calls the writer of the format code (SaveFormatCode.h).
#include <list>
#include <string>
#include <vector>

#include "export/SaveFormatCode.h"

class CGeoTransform;
class CUnitsType;
class CVecArc;
class CVecCont;
struct CImageResolution;
struct CUnitsValue;
struct CVecPoint;

// imageSize is {width, height} in pixels. The lists are the caller's: when two objects share an
// id, later holders' ids are rewritten. Returns a SaveResult: SaveOk; SaveFileNotWritten when the writer could
// not create or complete the file (an existing file of that name is left as it was);
// SaveIldaOverflow when the ILDA frame was cut at 65535 points; SaveFormatNotSupported
// for a code without a writer (nothing is written). A report line is appended to report
// when one is given. The two DXF line choices reach the DXF writer only: every polyline as
// LINE entities, or only the two-point ones.
struct DxfLineOptions
{
    bool polylinesAsLines = false;
    bool twoPointPolylinesAsLines = false;
};
int SaveVectors(const char* path, int formatCode, const int* imageSize, std::list<CVecCont>* contours,
                std::vector<CVecArc>* arcs, std::vector<CVecPoint>* points, const CGeoTransform& transform,
                const CUnitsType& units, const CImageResolution& resolution, const CUnitsValue& strokeWidth,
                std::string* report = nullptr, const DxfLineOptions& dxfLines = DxfLineOptions());

// The path with its extension replaced by the format's; the path unchanged for a code
// without an extension.
std::string SaveVectorsOutputPath(const std::string& path, int formatCode);
