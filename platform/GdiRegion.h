#pragma once
// A small stand-in for GDI regions: a region is a set of rectangles, reached through a
// handle. Only what raster code needs: make a rectangle region, union or copy one region
// into another, delete it, and read it back. Handles live in a process-wide table, so a
// deleted or unknown handle is refused instead of being dereferenced.
#include <cstddef>
#include <vector>

#include "platform/WinRect.h"

struct GdiRegionTag;
using HRGN = GdiRegionTag*;

// Combine modes; only union and copy are carried out.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Region kinds answered by CombineRgn.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// A region covering left <= x < right, top <= y < bottom; corners are put in order and an
// empty rectangle gives an empty region.
HRGN CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom);

// dest = src1 | src2 (RGN_OR) or dest = src1 (RGN_COPY); dest may be src1 or src2.
// Answers the kind of the result, RGN_ERROR for an unknown handle or mode.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);

// Releases a region; false for a null or unknown handle.
bool DeleteObject(HRGN region);

// The rectangles of a region, in the order they were added; false for an unknown handle.
bool GetRegionRects(HRGN region, std::vector<RECT>& rects);

// True when the pixel (x, y) lies in one of the region's rectangles.
bool PtInRegion(HRGN region, LONG x, LONG y);

// Number of live region handles (lets tests prove that nothing leaks).
size_t GdiRegionCount();
