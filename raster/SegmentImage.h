#pragma once
// Segmentation of a colour or grey raster into flat regions: smoothing, optional tolerance
// blur, palette reduction, region growing from the gradient minima, merging of close regions,
// a majority clean-up of the borders and painting each region with its mean colour.
#include <cstdint>
#include <vector>

#include "engine/CProgress.h"
#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"

// Segments and repaints image in place; labels (may be null) receives the final label matrix
// (rows = stored image rows). A stopped progress object ends the work after the current stage.
// Images narrower or lower than 3 pixels have no interior to grow regions in and stay as they
// are after the smoothing stages.
void SegmentImage(CxRaster& image, double sigma, int blurRadius, int colorTolerance,
                  int gradientThreshold, CArray2D<int>* labels, CProgress* progress);

// Labels every pixel by flooding from the minima of the colour gradient, level by level.
// gradient receives the gradient as the flooding used it (values below the threshold 0,
// values above 255 in steps of 4, the frame 32767).
void RegionGrowing(CArray2D<int>& labels, CArray2D<int16_t>& gradient, const CxRaster& image,
                   int gradientThreshold, CProgress* progress);

// markers = values' size; minimumValue at interior cells no greater than any 8-neighbour,
// otherValue elsewhere (the frame included).
void RegionalMinima(const CArray2D<int16_t>& values, CArray2D<uint8_t>& markers,
                    uint8_t minimumValue, uint8_t otherValue);

// Sorts values[0..count-1] ascending and returns the most frequent one (the smallest among
// equally frequent ones). 0 for count < 1.
int MostFrequentValue(int* values, int count);

// Where a window x window neighbourhood holds exactly two labels (or one), the cell takes the
// more frequent one. Cells within window / 2 of the border are kept.
void MajorityFilter(CArray2D<int>& labels, int window);

// Plain mean colour of each label as 0x00BBGGRR, rounded; colours gets MaxLabel + 1 entries.
// Nothing when the matrix and the image differ in size.
void RegionMeanColors(const CxRaster& image, const CArray2D<int>& labels,
                      std::vector<uint32_t>& colors);
