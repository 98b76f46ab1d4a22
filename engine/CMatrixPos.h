#pragma once
// A place on the raster matrix: a cell index and a direction code. Cell indices are
// pointer-sized so that a matrix of any image the container can hold is addressable.
#include <cstddef>

using CellIndex = std::ptrdiff_t;

struct CMatrixPos
{
    CellIndex index = 0;
    int direction = -1;

    CMatrixPos() = default;
    CMatrixPos(CellIndex i, int d) : index(i), direction(d) {}
};

// A pixel position in integers.
struct CIntPoint
{
    int x = 0;
    int y = 0;

    CIntPoint() = default;
    CIntPoint(int px, int py) : x(px), y(py) {}
    void Reset() { x = 0; y = 0; }
    bool operator==(const CIntPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CIntPoint& o) const { return !(*this == o); }
};

// base moved n cells along an edge direction of a matrix with the given row stride:
// +n rows for 1, +n cells for 3, -n rows for 5, -n cells for 7; 0 for other codes.
inline CellIndex OffsetByEdge(CellIndex base, int code, int n, CellIndex stride)
{
    switch (code)
    {
    case 1: return base + n * stride;
    case 3: return base + n;
    case 5: return base - n * stride;
    case 7: return base - n;
    default: return 0;
    }
}

// One step of an integer point along an edge direction; other codes leave it.
inline void StepByEdge(CIntPoint& p, int code)
{
    switch (code)
    {
    case 1: p.y -= 1; break;
    case 3: p.x -= 1; break;
    case 5: p.y += 1; break;
    case 7: p.x += 1; break;
    default: break;
    }
}
