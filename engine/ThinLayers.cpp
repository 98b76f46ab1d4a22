// Layer-peeling thinning: the ink is peeled off one outline walk per layer; a table
// indexed by the walked cell's neighbour code decides whether it goes or stays.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/CVecEngine.h"
#include "engine/ChainDirections.h"

void CVecEngine::MarkCell(BYTE& cell, BYTE value) const
{
    cell = value;
    CMatrixCell::SetLayer(cell, m_layer);
}

void CVecEngine::AimStart(CMatrixPos& pos) const
{
    const BYTE* c = m_cells.get() + pos.index;
    int d = pos.direction - 1;
    int tested = d;
    for (int i = 0; i < 9; ++i, --d)
    {
        tested = d;
        if (c[m_offsets[Dir8(d)]] & 1)
            break;
    }
    pos.direction = Dir8(tested - 4);
}

bool CVecEngine::FindStart(CMatrixPos& pos) const
{
    const BYTE* c = m_cells.get() + pos.index;
    if (!CMatrixCell::IsState1(*c))
        return false;
    // Left, right, previous row, next row: the first background neighbour (a peeled
    // cell does not count) says from which side the walk starts.
    static const int kSides[4] = {1, 5, 7, 3};
    for (int side : kSides)
    {
        if (CMatrixCell::IsBackground(c[m_offsets[side]]))
        {
            pos.direction = side;
            AimStart(pos);
            return true;
        }
    }
    return false;
}

int CVecEngine::WalkLayer(const CMatrixPos& start)
{
    BYTE* cells = m_cells.get();
    const CellIndex s = start.index;
    if (!(cells[s] & 1))
        return 0;
    const int startDir = Dir8(start.direction);
    const int plain = NeighbourCode(s);
    if (plain == 0)
    {
        if (!CMatrixCell::IsState1(cells[s]))
            return 0;
        MarkCell(cells[s], 3);
        return 1;
    }
    int acc = 3;
    int prevValue = m_thinTable[plain];
    CellIndex cur = s;
    int d = Dir8(startDir - 2);
    const bool ortho = m_options.IsOrtho;
    // A walk enters a cell at most once from each side, so a walk that has taken more
    // steps than that can never close; it is ended rather than left to circle.
    const CellIndex maxSteps = 8 * CellCount();
    for (CellIndex steps = 0; steps < maxSteps; ++steps)
    {
        // Next ink neighbour turning from d; a cell whose ink has all been peeled
        // away around it ends the walk instead of turning for ever.
        int tries = 0;
        while (!(cells[cur + m_offsets[d]] & 1) && tries < 8)
        {
            d = Dir8(d + 1);
            ++tries;
        }
        if (tries == 8)
            break;
        cur += m_offsets[d];
        if (!CMatrixCell::IsState3(cells[cur]))
        {
            const int code = NeighbourCode(cur) | (1 << ReverseDir(d));
            const BYTE value = m_thinTable[code];
            MarkCell(cells[cur], value);
            acc &= value;
            if (ortho && value == 2 && (d & 1) == 0 && prevValue == 2)
            {
                // A diagonal step between two peeled cells: the edge neighbour they
                // share is peeled too when it is a lone corner of a staircase.
                const CellIndex corner = cur + m_offsets[Dir8(d + 3)];
                const int cornerCode = NeighbourCode(corner);
                if (cornerCode == 31 || cornerCode == 124 || cornerCode == 199 || cornerCode == 241)
                    MarkCell(cells[corner], m_thinTable[cornerCode]);
            }
            prevValue = value;
        }
        if (cur == s && d == startDir)
            break;
        // Peeled on arrival from another side, the start can never be entered again:
        // the walk could only circle the rest of the outline for ever.
        if (cur == s && !(cells[s] & 1))
            break;
        d = Dir8(d - 2);
    }
    return (acc & 3) != 3 ? 1 : 0;
}

bool CVecEngine::AdvanceStart(CMatrixPos& pos) const
{
    const BYTE* cells = m_cells.get();
    const int a = pos.direction;
    if (cells[pos.index] & 1)
    {
        if (cells[pos.index + m_offsets[Dir8(a - 4)]] & 1)
            return true;
        pos.direction = Dir8(a - 4);
        AimStart(pos);
        return true;
    }
    for (int i = 0, d = a + 4; i < 8; ++i, --d)
    {
        if (cells[pos.index + m_offsets[Dir8(d)]] & 1)
        {
            pos.index += m_offsets[Dir8(d)];
            pos.direction = Dir8(d - 4);
            AimStart(pos);
            return true;
        }
    }
    // No ink left around the start: it stays where it is, and the next walk from
    // it finds nothing to peel and retires it.
    return true;
}

bool CVecEngine::ThinFirstLayer()
{
    if (!m_cells || m_rows < 3 || m_cols < 3)
        return true;
    const CellIndex end = static_cast<CellIndex>(m_rows - 1) * m_cols - 1;
    const double denom = static_cast<double>(end);
    const BYTE* cells = m_cells.get();
    m_lastReported = -1.0;
    for (CellIndex i = m_cols + 1; i < end; ++i)
    {
        // Only a cell in state 1 can start a walk, and walks never make one, so eight
        // cells without one (background, or cells walks already marked) are passed over
        // together.
        if (i + 8 <= end)
        {
            uint64_t w;
            std::memcpy(&w, cells + i, 8);
            if ((w & ~(w >> 1) & 0x0101010101010101ULL) == 0)
            {
                i += 7;
                continue;
            }
        }
        if (cells[i] == 0)
            continue;
        CMatrixPos pos(i, -1);
        if (!FindStart(pos))
            continue;
        ReportFraction(static_cast<double>(i) / denom);
        if (Stopped())
            return false;
        WalkLayer(pos);
        AdvanceStart(pos);
        m_starts.push_back(pos);
    }
    return true;
}

bool CVecEngine::ThinRestLayers()
{
    std::vector<char> done(m_starts.size(), 0);
    m_lastReported = -1.0;
    for (;;)
    {
        // Worked in 64 bits: a limit read from a settings file may be INT_MAX.
        if (m_options.IsWidthLimitMode && m_layer >= (static_cast<long long>(m_options.WidthLimit) + 1) / 2)
            break;
        ++m_layer;
        int removed = 0;
        for (size_t k = 0; k < m_starts.size(); ++k)
        {
            if (done[k])
                continue;
            CMatrixPos pos = m_starts[k];
            if (!(m_cells[pos.index + m_offsets[Dir8(pos.direction - 4)]] & 1))
            {
                AimStart(pos);
                m_starts[k] = pos;
            }
            const int result = WalkLayer(pos);
            removed += result;
            if (result == 1)
            {
                AdvanceStart(pos);
                m_starts[k] = pos;
            }
            else
                done[k] = 1;
        }
        ReportFraction(1.0 - 1.0 / (m_layer + 1.0));
        if (Stopped())
        {
            Clear();
            return false;
        }
        if (removed == 0)
            break;
    }
    return true;
}

void CVecEngine::WidthLimitCleanup()
{
    if (!m_options.IsWidthLimitMode || !m_cells)
        return;
    BYTE* cells = m_cells.get();
    const CellIndex end = static_cast<CellIndex>(m_rows - 1) * m_cols - 1;
    for (CellIndex i = m_cols + 1; i < end; ++i)
        if (cells[i] == 1 && NeighbourCode(i) != 170)
            cells[i] = 0;
}

double CVecEngine::LocalWidth(CellIndex index) const
{
    const BYTE* c = m_cells.get() + index;
    const int layer = CMatrixCell::Layer(*c);
    if (!CMatrixCell::IsState3(*c))
        return layer;
    int peeled = 0;
    for (int k = 0; k < 8; ++k)
    {
        const BYTE n = c[m_offsets[k]];
        if (CMatrixCell::IsState2(n))
            peeled = std::max(peeled, CMatrixCell::Layer(n));
    }
    return layer + std::min(layer, peeled);
}

int CVecEngine::InkDirections(CellIndex index, int* out) const
{
    const BYTE* c = m_cells.get() + index;
    int n = 0;
    for (int k = 0; k < 8; ++k)
        if (c[m_offsets[k]] & 1)
            out[n++] = k;
    return n;
}

bool CVecEngine::SkeletonStep(CMatrixPos& pos)
{
    BYTE* cells = m_cells.get();
    const CellIndex i = pos.index;
    const int a = pos.direction;
    auto ink = [&](int d) { return (cells[i + m_offsets[Dir8(d)]] & 1) != 0; };
    int r = a + 2;
    for (int d = a - 2; d <= a + 2; ++d)
        if (ink(d))
        {
            r = d;
            break;
        }
    int l = a - 2;
    for (int d = a + 2; d >= a - 2; --d)
        if (ink(d))
        {
            l = d;
            break;
        }
    // After the step the new cell is a line cell (mark it visited) or a junction
    // (leave it for the other branches); a visited cell ends the line.
    auto arrive = [&](int d) -> bool {
        cells[i] |= CMatrixCell::kVisited;
        pos.index = i + m_offsets[Dir8(d)];
        pos.direction = Dir8(d);
        BYTE& nc = cells[pos.index];
        if (nc & CMatrixCell::kVisited)
            return false;
        int dirs[8];
        if (InkDirections(pos.index, dirs) >= 3)
            return true;
        nc |= CMatrixCell::kVisited;
        return true;
    };
    const int gap = Dir8(l - r);
    if (gap == 0)
        return arrive(r);
    if (gap == 1 || gap == 7)
        return arrive((Dir8(r) & 1) ? r : l);
    if ((gap == 2 || gap == 6) && (Dir8(r) & 1) == 0)
    {
        const int mid = r + 1;
        if (!ink(mid))
            return false;
        cells[i] |= CMatrixCell::kVisited;
        pos.index = i + m_offsets[Dir8(mid)];
        pos.direction = Dir8(mid);
        return true;
    }
    return false;
}

bool CVecEngine::IsBackInk(const CMatrixPos& pos) const
{
    return (m_cells[pos.index + m_offsets[Dir8(pos.direction - 4)]] & 1) != 0;
}

bool CVecEngine::StepToInk(CMatrixPos& pos) const
{
    for (int i = 0, d = pos.direction; i < 8; ++i, ++d)
    {
        if (m_cells[pos.index + m_offsets[Dir8(d)]] & 1)
        {
            pos.index += m_offsets[Dir8(d)];
            pos.direction = Dir8(d);
            return true;
        }
    }
    return false;
}
