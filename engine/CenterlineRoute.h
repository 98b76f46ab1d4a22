#pragma once
// Vectorisation mode 0: the ink is thinned to a one-pixel skeleton, the skeleton is
// traced into a graph of lines, and the lines are joined, cleaned, optionally snapped,
// arc-recognised, smoothed or curve-fitted and straightened.
//
// These work on an engine passed in; they read and write its public run data
// (options, transform, progress, matrix, chains and results).
#include <list>
#include <vector>

#include "engine/CProgress.h"
#include "platform/WinTypes.h"

class CVecArc;
class CVecCont;
class CVecEngine;
class CxRaster;

// Entry of mode 0. 1-bit images run the centreline route, 2- to 8-bit images one run
// per listed colour, other depths nothing. Contours whose two ends coincide come back
// closed. A run that the callback stopped leaves the engine without results. The
// progress object's stop flag is set on return.
void VectorizeCenterline(CVecEngine& engine, CxRaster& image, const std::vector<RGBQUAD>& colors,
                         ProgressCallback callback);

// Sets the closed flag of every contour whose first and last points are equal; other
// contours, empty ones among them, keep their flag.
void MarkClosedContours(std::list<CVecCont>& contours);

// The route on a 1-bit image. With skeletonOnly it ends after the skeleton chains and
// leaves the matrix (with layer numbers) and the chain list in the engine. Answers
// false when the callback stopped the run at the end of a stage; the engine is then
// empty. The close that ends a skeleton-only run and the last close of a full run
// only report: nothing is left to cancel there.
bool CenterlineRoute(CVecEngine& engine, CxRaster& image, bool skeletonOnly, ProgressCallback callback);

// One run per colour of a 2- to 8-bit image: the pixels of the colour become a mask
// that a private engine vectorises; its results come back in that colour. Answers
// true: the callback hears one step per colour, but its answers cancel nothing.
bool ColorCenterlineRoute(CVecEngine& engine, CxRaster& image, const std::vector<RGBQUAD>& colors,
                          ProgressCallback callback);

// One colour layer through a private engine with this engine's options and transform;
// its contours and arcs get the colour and are appended to the given containers.
void VectorizeColorLayer(const CVecEngine& engine, CxRaster& mask, COLORREF color, std::list<CVecCont>& contours,
                         std::vector<CVecArc>& arcs);
