// Cutting the one-cell skeleton left by thinning into chain records, one per branch.
#include <cstdint>
#include <cstring>

#include "engine/CVecEngine.h"
#include "engine/ChainDirections.h"

namespace
{
// Four ink neighbours in one of these shapes still make a line cell: three on one
// side and the opposite edge neighbour.
bool IsLineCross(int code) { return code == 0x27 || code == 0x72 || code == 0x9C || code == 0xC9; }

constexpr uint64_t kLowBits = 0x0101010101010101ULL;

// Whether any of the eight cells from p has all the `need` bits (each 1 or 3) and not
// the visited bit. Tracing only ever adds visited bits, so eight cells without such a
// cell now never get one later in the scan and can be passed over together.
inline bool AnyCandidate(const BYTE* p, uint64_t need)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    uint64_t hit = w & kLowBits;
    if (need & 2)
        hit &= w >> 1;
    return (hit & ~(w >> 2)) != 0;
}
} // namespace

bool CVecEngine::SkeletonToChains()
{
    if (!m_cells || m_rows < 3 || m_cols < 3)
        return true;
    BYTE* cells = m_cells.get();
    const CellIndex end = static_cast<CellIndex>(m_cols) * (m_rows - 1) - 1;
    const double denom = static_cast<double>(end);
    m_lastReported = -1.0;
    int dirs[8];

    // Follows a line from the chain's last cell in direction k until it ends.
    auto follow = [&](CChainCont& chain, CellIndex from, int k) {
        CMatrixPos pos(from + m_offsets[k], k);
        chain.AddCode(k);
        chain.AddWidth(LocalWidth(pos.index));
        if (InkDirections(pos.index, dirs) < 3)
            cells[pos.index] |= CMatrixCell::kVisited;
        while (SkeletonStep(pos))
        {
            chain.AddCode(pos.direction);
            chain.AddWidth(LocalWidth(pos.index));
        }
    };
    auto startChain = [&](CellIndex p) {
        CChainCont chain;
        const CIntPoint pt = IndexToPoint(p);
        chain.Reset(pt.x, pt.y, p);
        chain.widthSum = LocalWidth(p);
        return chain;
    };

    for (CellIndex p = m_cols + 1; p < end; ++p)
    {
        if (p + 8 <= end && !AnyCandidate(cells + p, 1))
        {
            p += 7;
            continue;
        }
        const BYTE c = cells[p];
        if (!(c & 1) || (c & CMatrixCell::kVisited))
            continue;
        ReportFraction(static_cast<double>(p) * 0.5 / denom);
        if (Stopped())
            return false;
        const int d = InkDirections(p, dirs);
        if (d == 2)
            continue;
        if (d == 4 && IsLineCross(NeighbourCode(p)))
            continue;
        if (d == 0)
        {
            m_chains.push_back(startChain(p));
        }
        else
        {
            int ways[8];
            for (int j = 0; j < d; ++j)
                ways[j] = dirs[j];
            for (int j = 0; j < d; ++j)
            {
                const int k = ways[j];
                // A branch already traced from its other end is not traced again.
                if (cells[p + m_offsets[k]] & CMatrixCell::kVisited)
                    continue;
                CChainCont chain = startChain(p);
                follow(chain, p, k);
                m_chains.push_back(std::move(chain));
            }
        }
        cells[p] |= CMatrixCell::kVisited;
    }

    // Closed loops without an end or a branch are still unvisited.
    for (CellIndex p = m_cols + 1; p < end; ++p)
    {
        if (p + 8 <= end && !AnyCandidate(cells + p, 3))
        {
            p += 7;
            continue;
        }
        const BYTE c = cells[p];
        if ((c & 3) != 3 || (c & CMatrixCell::kVisited))
            continue;
        ReportFraction(static_cast<double>(p) * 0.5 / denom + 0.5);
        if (Stopped())
            return false;
        CChainCont chain = startChain(p);
        const int d = InkDirections(p, dirs);
        if (d > 0 && !(cells[p + m_offsets[dirs[0]]] & CMatrixCell::kVisited))
            follow(chain, p, dirs[0]);
        if (!chain.codes.empty())
            m_chains.push_back(std::move(chain));
        cells[p] |= CMatrixCell::kVisited;
    }
    return true;
}
