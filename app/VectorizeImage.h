#pragma once
// The vectorise driver: runs the engine on a 1-bit raster and appends its results to the
// document's containers with the y axis flipped.
#include <list>
#include <vector>

#include "engine/CVecOptions.h"
#include "geometry/CGeoTransform.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "imagecore/CxRaster.h"

// Runs the route of options.VecMode (0 centreline, 1 outline, anything else none) with the
// pixel-to-world transform of the image's size and resolution in the given unit (an index
// outside 0..5 means inch), then appends the results flipped. Answers true, touching
// nothing, when the image is not 1 bit per pixel; false after a run. Throws std::bad_alloc,
// touching nothing, when the engine found no memory for its matrix of the picture: an
// empty result would pass for a drawing without ink.
bool VectorizeImage(std::vector<CVecArc>& arcs, CxRaster& image, const CVecOptions& options, int unitsIndex,
                    std::list<CVecCont>& contours);

// The pixel-to-world transform of a run: the image's size and its own resolution, in the
// unit of the index (an index outside 0..5 means inch). Grid snapping works in this unit.
CGeoTransform RunTransform(const CxRaster& image, int unitsIndex);

// Appends copies of the engine's results taken to document coordinates,
// CGeoTransform::DocumentFromEngine (x' = x + 0.5, y' = height - 0.5 - y), for every
// point, control point and arc centre; every other field is kept.
void AppendFlipped(const std::list<CVecCont>& fromContours, const std::vector<CVecArc>& fromArcs, int height,
                   std::list<CVecCont>& contours, std::vector<CVecArc>& arcs);
// The same, moving the contours over instead of copying them; fromContours ends empty.
void AppendFlipped(std::list<CVecCont>&& fromContours, const std::vector<CVecArc>& fromArcs, int height,
                   std::list<CVecCont>& contours, std::vector<CVecArc>& arcs);
