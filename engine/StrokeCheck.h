#pragma once
// Whether a fitted curve stays on the stroke it was fitted to: every sample of the
// curve must lie within reach of an ink pixel. The centreline route uses it to turn
// down arcs and Bezier spans that would cut across paper beside the line.
#include "engine/CMatrixCell.h"
#include "geometry/C2DPoint.h"
#include "platform/WinTypes.h"

class CVecArc;
struct CBezierSegment;

class CStrokeCheck
{
public:
    // The engine's bordered matrix (rows and columns include the one-cell border);
    // a cell is ink unless its thinning state is background. The matrix must outlive
    // the check and stay unchanged while it is used.
    CStrokeCheck(const BYTE* cells, int rows, int cols) : m_cells(cells), m_rows(rows), m_cols(cols) {}

    // Some ink pixel centre lies within reach of p (engine coordinates: pixel (x, y)
    // has its centre at (x, y)).
    bool NearInk(const C2DPoint& p, double reach) const;

    // Samples no more than a pixel apart along the arc (start to end, or the full
    // circle) all lie within reach of ink.
    bool ArcOnStroke(const CVecArc& arc, double reach) const;

    // The same for a cubic segment; samples by parameter, dense enough for its
    // control polygon's length.
    bool SegmentOnStroke(const CBezierSegment& segment, double reach) const;

    // The reach allowed for a line of the given average width: half of it plus a pixel.
    static double ReachFor(double width) { return 0.5 * width + 1.0; }

    // Ink at engine pixel (x, y): any cell the thinning kept or peeled; the frame and
    // everything beyond it are paper.
    bool IsInk(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_cols - 2 || y >= m_rows - 2)
            return false;
        return !CMatrixCell::IsBackground(m_cells[static_cast<long long>(y + 1) * m_cols + x + 1]);
    }

private:

    const BYTE* m_cells;
    int m_rows;
    int m_cols;
};
