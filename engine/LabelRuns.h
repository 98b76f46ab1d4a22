#pragma once
// Labelling the 4-connected regions of several classes of a class raster at once:
// runs of equal class are joined with the runs they touch in the row above by
// union-find, in bands of rows on all threads, and every region is numbered from its
// first pixel in raster order.
#include "platform/WinTypes.h"
#include "imagecore/CArray2D.h"

// How the regions found are numbered.
enum class ERunNumbering
{
    // 1, 2, 3 ... in raster order of each region's first pixel; other pixels get 0.
    FirstPixel,
    // As FirstPixel, but when pixels of the other classes exist they are one more group
    // that takes its place in that order too, and the numbers then start at 0.
    FirstPixelWithRest,
    // Class by class: the regions of class c get the numbers that follow those of the
    // classes below c, in raster order of their first pixels; other pixels get 0.
    ByClass,
};

// Whether a raster of this size has few enough pixels for LabelRuns.
bool LabelRunsFit(int rows, int cols);

// Labels the regions of the classes c with chosen[c] into labels, which is sized like
// the class raster and whose every cell is written. bands > 0 sets the number of row
// bands (never above the row count); 0 picks it from the threads free. Answers the
// number of regions, or -1 (labels untouched) when the raster does not fit.
long long LabelRuns(const CArray2D<BYTE>& classes, const bool (&chosen)[256], ERunNumbering numbering, int bands,
                    CArray2D<int>& labels);
