#pragma once
// The walk of the outline trace along a boundary of ink in the engine's matrix, shared by
// the scan that finds outlines one after the other and the one that finds them in bands of
// rows on several threads: both must give the same chain for the same boundary.
#include <algorithm>

#include "engine/CChainCont.h"
#include "engine/CMatrixPos.h"
#include "engine/ChainDirections.h"
#include "platform/WinTypes.h"

// The state of the walk is an ink cell and the side of it whose edge is passed (0 left,
// 1 bottom, 2 right, 3 top); every such edge lies on exactly one boundary, and the walk
// from it comes back to it.
class OutlineTraceWalk
{
public:
    // `offsets`: the matrix's eight neighbour offsets; connectivity 1 joins ink that touches
    // at a corner, 0 only ink that shares a side.
    OutlineTraceWalk(const CellIndex (&offsets)[8], int connectivity) : m_connectivity(connectivity)
    {
        for (int h = 0; h < 4; ++h)
        {
            m_offD[h] = offsets[Dir8(2 * h + 2)];
            m_offS[h] = offsets[Dir8(2 * h + 3)];
        }
    }

    // The state after passing the edge of side h of cell f. For the side h of the current
    // cell the move is code 2h + 3; the diagonal candidate lies in direction 2h + 2 and the
    // straight-on one in direction 2h + 3.
    template <class Cells> void Step(const Cells& cells, CellIndex& f, int& h) const
    {
        const bool diag = cells.Ink(f + m_offD[h]);
        const bool straight = cells.Ink(f + m_offS[h]);
        if (diag && (m_connectivity != 0 || straight))
        {
            f += m_offD[h];
            h = (h + 3) & 3;
        }
        else if (straight)
            f += m_offS[h];
        else
            h = (h + 1) & 3;
    }

    // Traces the boundary from the left side of cell `start` (an inner one: from its right
    // side) into `chain`, marking each edge passed (mark 0x10 << side) and stopping at the
    // first edge already marked. (sx, sy): the cell's position.
    template <class Cells>
    void Trace(Cells& cells, CellIndex start, int sx, int sy, bool inner, CChainCont& chain) const
    {
        chain.Reset(sx, sy, start);
        chain.inner = inner ? 1 : 0;
        static const int kStepX[4] = {0, 1, 0, -1};
        static const int kStepY[4] = {1, 0, -1, 0};
        std::vector<BYTE>& codes = chain.codes;
        int x = sx, y = sy, minX = sx, maxX = sx, minY = sy, maxY = sy;
        CellIndex f = start;
        int h = inner ? 2 : 0;
        for (;;)
        {
            const BYTE mark = static_cast<BYTE>(0x10 << h);
            if (!cells.Mark(f, mark))
                break;
            codes.push_back(static_cast<BYTE>(Dir8(2 * h + 3)));
            x += kStepX[h];
            y += kStepY[h];
            // Only the coordinate that moved can extend the box.
            if (h & 1)
            {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
            else
            {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            Step(cells, f, h);
        }
        chain.curX = x;
        chain.curY = y;
        chain.minX = minX;
        chain.maxX = maxX;
        chain.minY = minY;
        chain.maxY = maxY;
    }

private:
    CellIndex m_offD[4], m_offS[4];
    int m_connectivity;
};
