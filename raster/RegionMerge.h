#pragma once
// Merging of neighbouring labelled regions by mean colour or size. A label matrix has the
// image's height x width with row r = the image's stored row r; labels index the statistics.
#include <vector>

#include "engine/CProgress.h"
#include "imagecore/CxRaster.h"
#include "imagecore/CArray2D.h"
#include "raster/RegionStats.h"

// Merge rules of RegionMerge.
enum RegionMergeMode {
  MergeCloseColors = 0,   // mean colours within the colour threshold
  MergeEqualColors = 1,   // identical mean colours; diagonal contacts of image count as well
  MergeSmallerRegion = 2, // the smaller pixel count within the size threshold
  MergeEitherSmall = 3,   // either pixel count within the size threshold
  MergeRatioSplit = 4     // exactly one region's extra / count below the ratio threshold
};

// Merges regions pass after pass until a pass merges nothing, then rewrites every label to the
// region that absorbed it; the smaller label absorbs. The absorbing regions' statistics hold
// the sums of everything they absorbed. image supplies the palette indices for the diagonal
// contacts of mode 1 (ignored when it is not an 8-bit image of the matrix's size). Labels
// beyond the statistics get zeroed entries; a matrix with negative labels is left alone.
// A stopped progress object ends the merging before a pass without relabelling.
void RegionMerge(const CxRaster& image, CArray2D<int>& labels, std::vector<RegionStats>& stats,
                 int mode, double colorThreshold, int sizeThreshold, double ratioThreshold,
                 CProgress* progress);

// stats gets largest + 1 entries; each pixel adds its red, green and blue bytes and 1.0 to its
// label's sums. Nothing is added when the matrix and the image differ in size; pixels whose
// label lies outside 0..largest are skipped.
void RegionStatsFromImage(const CxRaster& image, const CArray2D<int>& labels, int largest,
                          std::vector<RegionStats>& stats);

// Joins neighbours of identical mean colour, then absorbs regions of at most minimumSize
// pixels, and writes into target (8 bits, the source's size) the palette index nearest to
// each pixel's region colour. Mismatched sizes change nothing.
void MergeSmallRegions(const CxRaster& source, CxRaster& target, CArray2D<int>& labels,
                       int largest, int minimumSize, const std::vector<RGBQUAD>& palette);

// Labels the palette regions of the image (reduced to 256 colours first when above 8 bits),
// merges them by mode and then by size, and paints each region with its mean colour.
void SegmentByPalette(CxRaster& image, int mode, double colorThreshold, int sizeThreshold,
                      CArray2D<int>& labels);

// Gives the interior pixels of regions of at most minimumSize pixels the label and target
// palette index of their most similar labelled 4-neighbour, growing inward until done or until
// a scan reaches no further pixel (those keep label 0 and their index).
void RemoveSmallRegions(const CxRaster& source, CxRaster& target, CArray2D<int>& labels,
                        int largest, int minimumSize);
