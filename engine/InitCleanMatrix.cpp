// Building the matrix for thinning with the raster's small blemishes cleaned off:
// lone specks, pinholes, one-cell bumps on edges and one-cell dents in them would
// each grow a spur or a loop in the skeleton.
#include <algorithm>

#include "engine/CVecEngine.h"

namespace
{
bool IsBumpCode(int code)
{
    switch (code)
    {
    case 0x07: case 0x1C: case 0x70: case 0xC1:
    case 0x0C: case 0x18: case 0x06: case 0x03:
    case 0x81: case 0xC0: case 0x60: case 0x30:
    case 0x01: case 0x04: case 0x10: case 0x40:
        return true;
    default:
        return false;
    }
}

bool IsDentCode(int code) { return code == 0x3E || code == 0xE3 || code == 0x8F || code == 0xF8; }
} // namespace

bool CVecEngine::InitCleanMatrix(const CxRaster& image)
{
    Clear();
    if (!InitMatrix(image))
        return false;
    BYTE* cells = m_cells.get();
    // Lone cells unlike all eight neighbours are flipped, in place and in row order.
    for (int r = 1; r < m_rows - 1; ++r)
    {
        for (int c = 1; c < m_cols - 1; ++c)
        {
            const CellIndex i = static_cast<CellIndex>(r) * m_cols + c;
            const BYTE v = cells[i];
            bool unlike = true;
            for (int k = 0; k < 8 && unlike; ++k)
                unlike = cells[i + m_offsets[k]] != v;
            if (unlike)
                cells[i] = v == 0 ? 1 : 0;
        }
    }
    m_chains.clear();
    DetectOutlines(m_chains, 0xFFFFFF, 0, false, 1);
    if (!m_cells)
        return false;
    cells = m_cells.get();
    const CellIndex count = CellCount();
    for (CellIndex i = 0; i < count; ++i)
        cells[i] &= 1;

    for (const CChainCont& chain : m_chains)
    {
        const size_t n = chain.codes.size();
        if (n == 4)
            FillChain(chain, chain.inner ? 1 : 0);
        else if (n == 6 && chain.inner)
            FillChain(chain, 1);
    }

    std::vector<CellIndex> list, hits;
    for (const CChainCont& chain : m_chains)
    {
        if (chain.codes.size() <= 12)
            continue;
        chain.CellList(m_cols, list, 0);
        list.erase(std::unique(list.begin(), list.end()), list.end());
        hits.clear();
        for (CellIndex i : list)
            if ((cells[i] & 1) && IsBumpCode(NeighbourCode(i)))
                hits.push_back(i);
        for (CellIndex i : hits)
            cells[i] = 0;

        chain.CellList(m_cols, list, -1);
        list.erase(std::unique(list.begin(), list.end()), list.end());
        hits.clear();
        for (CellIndex i : list)
        {
            const CellIndex r = i / m_cols, c = i % m_cols;
            if (r < 1 || r > m_rows - 2 || c < 1 || c > m_cols - 2)
                continue;
            if (cells[i] == 0 && IsDentCode(NeighbourCode(i)))
                hits.push_back(i);
        }
        for (CellIndex i : hits)
            cells[i] = 1;
    }
    m_chains.clear();
    return true;
}
