// Building the matrix for thinning with the raster's small blemishes cleaned off:
// lone specks, pinholes, one-cell bumps on edges and one-cell dents in them would
// each grow a spur or a loop in the skeleton.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <omp.h>

#include "engine/CVecEngine.h"
#include "engine/ThreadFailure.h"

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

constexpr uint64_t kAllOnes = 0x0101010101010101ULL;

inline uint64_t Word(const BYTE* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
} // namespace

bool CVecEngine::InitCleanMatrix(const CxRaster& image)
{
    Clear();
    if (!InitMatrix(image))
        return false;
    BYTE* cells = m_cells.get();
    // Lone cells unlike all eight neighbours are flipped. The flips cannot influence
    // one another: every neighbour of a lone cell has, among the cells it shares with
    // the lone one, a neighbour equal to itself that is never lone, so no neighbour of
    // a lone cell is lone and no cell's verdict depends on a flip. The rows are
    // therefore judged in parallel on the unchanged cells and the flips applied after.
    // Eight cells whose three-row neighbourhood is all background, or all ink, hold no
    // lone cell and are passed over together.
    const CellIndex cols = m_cols;
    const int rows = m_rows;
    std::vector<std::vector<CellIndex>> lone(static_cast<size_t>(std::max(1, omp_get_max_threads())));
    CThreadFailure failure;
#pragma omp parallel if (CellCount() >= (CellIndex(1) << 20))
    {
        std::vector<CellIndex>& mine = lone[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int r = 1; r < rows - 1; ++r)
        {
            const CellIndex rowStart = static_cast<CellIndex>(r) * cols;
            for (CellIndex c = 1; c < cols - 1; ++c)
            {
                const CellIndex i = rowStart + c;
                if (c + 8 <= cols - 1)
                {
                    const BYTE* a = cells + i - cols - 1;
                    const BYTE* m = cells + i - 1;
                    const BYTE* b = cells + i + cols - 1;
                    const uint64_t any = Word(a) | Word(a + 2) | Word(m) | Word(m + 2) | Word(b) | Word(b + 2);
                    const uint64_t all = Word(a) & Word(a + 2) & Word(m) & Word(m + 2) & Word(b) & Word(b + 2);
                    if (any == 0 || all == kAllOnes)
                    {
                        c += 7;
                        continue;
                    }
                }
                const BYTE v = cells[i];
                bool unlike = true;
                for (int k = 0; k < 8 && unlike; ++k)
                    unlike = cells[i + m_offsets[k]] != v;
                if (unlike)
                    failure.Run([&] { mine.push_back(i); });
            }
        }
    }
    failure.Rethrow();
    for (const std::vector<CellIndex>& found : lone)
        for (CellIndex i : found)
            cells[i] = cells[i] == 0 ? 1 : 0;
    m_chains.clear();
    DetectOutlines(m_chains, 0xFFFFFF, 0, false, 1);
    if (!m_cells)
        return false;
    cells = m_cells.get();
    // Only the ink bit is kept: the edge marks of the tracing go. Words without marks,
    // blank paper above all, are left unwritten.
#pragma omp parallel for schedule(static) if (CellCount() >= (CellIndex(1) << 20))
    for (int r = 0; r < rows; ++r)
    {
        BYTE* row = cells + static_cast<CellIndex>(r) * cols;
        CellIndex c = 0;
        for (; c + 8 <= cols; c += 8)
        {
            const uint64_t w = Word(row + c);
            if (w & ~kAllOnes)
            {
                const uint64_t kept = w & kAllOnes;
                std::memcpy(row + c, &kept, sizeof kept);
            }
        }
        for (; c < cols; ++c)
            row[c] &= 1;
    }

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
