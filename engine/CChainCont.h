#pragma once
// A chain-code record: a start position and a run of one-pixel moves. Outlines walk
// pixel corners with the four edge moves (3 down, 5 right, 7 up, 1 left); skeleton
// chains walk pixel centres with all eight moves. The direction codes are those of
// ChainDirections.h.
#include <string>
#include <vector>

#include "engine/CMatrixPos.h"
#include "platform/WinTypes.h"

class C2DPointArr;
class CVecCont;
struct C2DPoint;

class CChainCont
{
public:
    std::vector<BYTE> codes;
    CellIndex startCell = 0;
    int startX = 0, startY = 0;
    int curX = 0, curY = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    BYTE inner = 0;
    BYTE halfPixel = 0;
    double widthSum = 0.0;
    int color = 0;
    std::string text;

    // Appends a move; keeps the current position and the box.
    void AddCode(int code);
    // Empties the codes and puts start, current position and box on (x, y).
    void Reset(int x, int y, CellIndex cell);

    void SetColor(int c) { color = c; }
    bool GetHalfPixel() const { return halfPixel != 0; }
    void SetHalfPixel() { halfPixel = 1; }
    void ClearHalfPixel() { halfPixel = 0; }
    void AddWidth(double w) { widthSum += w; }
    double GetWidthSum() const { return widthSum; }
    size_t CodeCount() const { return codes.size(); }

    // Number of pixels enclosed by an outline (a hole counts its own pixels).
    long long Area() const;
    // One matrix cell per code: the inside cell (side 0) or the cell |side| steps
    // across the edge, outward for negative sides.
    void CellList(int columns, std::vector<CellIndex>& out, int side) const;
    // Rotates an inner outline so that its closing run of upward moves comes first.
    void NormalizeHoleStart(int imageWidth);
    void Reverse();
    void Append(const CChainCont& other);
    CIntPoint PointAt(long long n, bool fromStart) const;

    void ToPoints(C2DPointArr& out) const;
    void ToIntPoints(std::vector<CIntPoint>& out) const;
    void ToCornerPoints(C2DPointArr& out) const;
    void ToTrimmedCorners(C2DPointArr& out, bool trimStart, bool trimEnd) const;
    // Outline polygon in pixel-centre coordinates: every move (mode 1) or corners only.
    void ToOutlinePoints(CVecCont& out, int mode) const;
    // Outline through the edge midpoints with its corners cut at 45 degrees: every
    // half step (mode 1) or only where the half-step direction changes (mode 0).
    void ToDiagonalPoints(CVecCont& out, int mode) const;
    void EndDirection(bool atEnd, C2DPoint& p1, C2DPoint& p2, double tolerance) const;

    // Outline points written straight into a plain vector: the hot path of the outline
    // route uses it to avoid an extra copy.
    void OutlinePointsTo(std::vector<C2DPoint>& out, int mode) const;

    // Inside-cell offsets of an outline walk, indexed [previous code][code] by the
    // edge codes' halves (code >> 1).
    static void OutlineStepOffsets(int columns, CellIndex table[4][4]);
};

// Sort order of chain lists: ascending start cell.
inline bool ChainStartLess(const CChainCont& a, const CChainCont& b) { return a.startCell < b.startCell; }

// Indices of the set entries of a bit vector, ascending.
void IndicesOfSetBits(const std::vector<bool>& bits, std::vector<int>& out);
// The cell `distance` steps across the edge of an outline move.
CellIndex CellBesideEdge(int columns, int code, CellIndex cell, int distance);
