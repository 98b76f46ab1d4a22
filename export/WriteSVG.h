#pragma once
// SVG writer: one element per contour (or one compound path per outer contour with its
// holes), then one circle or arc path per arc.
#include <list>
#include <vector>

class CGeoTransform;
class CUnitsType;
class CVecArc;
class CVecCont;
struct CUnitsValue;

// Returns 0 when the file is complete, 4 when it could not be created or written, or when
// a contour point maps to a coordinate that is not finite (an existing file is then left
// as it was). Any list may be null (empty).
int WriteSVG(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
             const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
             const CUnitsValue& strokeWidth, bool oneElementPerContour, bool keyColourHolesOnlyInParent,
             int keyColour);

// Groups for compound paths: group i holds contour i when it has no parent, and every
// contour whose smallest enclosing closed filled contour is contour i. A hole of the key
// colour goes only into its parent's group when keyColourHolesOnlyInParent is set;
// otherwise a hole is also its own group.
void GroupContoursByNesting(const std::list<CVecCont>& contours, bool keyColourHolesOnlyInParent,
                            int keyColour, std::vector<std::vector<const CVecCont*>>& groups);
