#pragma once
// ILDA laser frame writer: the contours and arcs as one frame of an ILDA image data
// file, each drawn lit and the beam blanked while it travels between them. The format
// has no curves: an arc, a circle or a spline's cubic is drawn through points along it,
// at most one travel step (700 units) and 22.5 degrees apart. Points (CVecPoint) are not written; no
// pixel-to-world transform is applied.
#include <array>
#include <cstdint>
#include <list>
#include <vector>

class CVecArc;
class CVecCont;

enum IldaResult : int
{
    IldaWritten = 0,
    IldaNotWritten = 1,        // cannot be created or written, or a contour point is not
                               // finite; an existing file is kept
    IldaCut = 2,               // written, but only the first 65535 points
    IldaFormatNotSupported = 3 // neither 5 (true colour) nor 1 (indexed); nothing written
};

// format: 5 true-colour points or 1 indexed points (with paletteFlag a two-colour
// palette section is written first and lit points use index 1).
// Contours first, then arcs; either list may be null.
int WriteILDA(const char* path, const std::list<CVecCont>* contours, const std::vector<CVecArc>* arcs, int format,
              bool paletteFlag);

// Record builders (big-endian coordinates). Status bit 7 marks the last point of the
// frame, bit 6 a blanked point.
using IldaTrueColourRecord = std::array<uint8_t, 8>;
using IldaIndexedRecord = std::array<uint8_t, 6>;
IldaTrueColourRecord IldaTrueColourPoint(int16_t x, int16_t y, bool blanked, uint32_t colour, bool last);
IldaIndexedRecord IldaIndexedPoint(int16_t x, int16_t y, bool blanked, bool paletteFlag, bool last);
template <std::size_t N>
void SetLastPoint(std::array<uint8_t, N>& record, bool last)
{
    if (last)
        record[4] |= 0x80;
    else
        record[4] &= 0x7F;
}
