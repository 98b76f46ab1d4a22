// Finding and tracing the outlines of the ink in the raster matrix.
//
// The scan looks only at the two ends of each horizontal run of ink: an outer
// outline can only start where a run begins, a hole's outline only where one ends.
// Runs and gaps are skipped eight cells at a time, so the cost is one pass of word
// reads over the matrix plus the length of the outlines traced.
#include <algorithm>
#include <deque>
#include <vector>

#include <omp.h>

#include "engine/CVecEngine.h"
#include "engine/ChainDirections.h"
#include "engine/InkRuns.h"
#include "engine/OutlineTraceWalk.h"

using ink_runs::SkipWhile;

namespace
{
// A band holds at least this many rows.
constexpr int kBandRows = 16;

// The matrix of a trace on one thread.
struct PlainCells
{
    BYTE* cells;
    bool Ink(CellIndex i) const { return (cells[i] & 1) != 0; }
    // Marks an edge; false when it was marked already.
    bool Mark(CellIndex i, BYTE mark) const
    {
        if (cells[i] & mark)
            return false;
        cells[i] |= mark;
        return true;
    }
};
} // namespace

bool CVecEngine::DetectOutlines(std::vector<CChainCont>& list, int holeColor, int color, bool skipHoles,
                                int connectivity)
{
    if (!m_cells || m_rows < 3 || m_cols < 3)
        return true;
    // A large matrix is scanned in bands on all threads, a few bands a thread so that one
    // band dense with ink does not hold the others up.
    const int threads = omp_in_parallel() ? 1 : omp_get_max_threads();
    const int bands = std::min(4 * threads, m_rows / kBandRows);
    bool stopped = false;
    if (threads > 1 && bands > 1 && CellCount() >= m_bandedOutlinesFrom &&
        DetectOutlinesInBands(list, holeColor, color, skipHoles, connectivity, bands, stopped))
        return !stopped;
    BYTE* cells = m_cells.get();
    const CellIndex end = static_cast<CellIndex>(m_cols) * (m_rows - 1) - 1;
    const double denom = static_cast<double>(end);
    const int width = m_cols - 2;
    m_lastReported = -1.0;
    CChainCont scratch;
    // The chains are gathered in blocks and moved into the list once, at its final size, and
    // each outline is traced into one buffer that keeps its room from outline to outline and
    // is then copied at its exact size: grown by doubling, the list and every chain's codes
    // would be fresh memory a few times over (a page fault every 4 KiB) and keep up to twice
    // their room.
    std::deque<CChainCont> found;
    std::vector<BYTE> codes;
    const auto trace = [&](CellIndex start, CChainCont& chain, bool inner) {
        chain.codes.swap(codes);
        TraceOutline(start, chain, inner, connectivity);
        chain.codes.swap(codes);
        chain.codes.assign(codes.begin(), codes.end());
    };
    CellIndex p = m_cols + 1;
    while (p < end)
    {
        p = SkipWhile(cells, p, end, false);
        if (p >= end)
            break;
        // p starts a run of ink: its left neighbour is not ink.
        if (!(cells[p] & 0x10))
        {
            ReportFraction(static_cast<double>(p) / denom);
            if (Stopped())
            {
                Clear();
                return false;
            }
            found.emplace_back();
            trace(p, found.back(), false);
            found.back().color = color;
        }
        // The run's last cell, whose right neighbour is not ink (the frame guarantees one).
        const CellIndex last = SkipWhile(cells, p + 1, end, true) - 1;
        if (!(cells[last] & 0x40))
        {
            ReportFraction(static_cast<double>(last) / denom);
            if (Stopped())
            {
                Clear();
                return false;
            }
            if (skipHoles)
            {
                // The hole's edges are still marked so that no later start finds it.
                TraceOutline(last, scratch, true, connectivity);
            }
            else
            {
                found.emplace_back();
                CChainCont& hole = found.back();
                trace(last, hole, true);
                hole.NormalizeHoleStart(width);
                hole.color = holeColor;
            }
        }
        p = last + 1;
    }
    list.reserve(list.size() + found.size());
    for (CChainCont& chain : found)
        list.push_back(std::move(chain));
    return true;
}

void CVecEngine::TraceOutline(CellIndex start, CChainCont& chain, bool inner, int connectivity)
{
    const int sx = static_cast<int>(start % m_cols) - 1;
    const int sy = static_cast<int>(start / m_cols) - 1;
    PlainCells cells{m_cells.get()};
    OutlineTraceWalk(m_offsets, connectivity).Trace(cells, start, sx, sy, inner, chain);
}

void CVecEngine::FillChain(const CChainCont& chain, int mode)
{
    if (!m_cells || chain.codes.empty())
        return;
    std::vector<CellIndex> cells;
    CellIndex table[4][4];
    CChainCont::OutlineStepOffsets(m_cols, table);
    CellIndex cell = chain.startCell;
    cells.push_back(cell);
    int prev = chain.codes[0];
    for (size_t i = 1; i < chain.codes.size(); ++i)
    {
        const int code = chain.codes[i];
        cell += table[prev >> 1][code >> 1];
        if (code == 3 || code == 7)
            cells.push_back(cell);
        prev = code;
    }
    std::sort(cells.begin(), cells.end());
    const CellIndex e = chain.inner ? 1 : 0;
    BYTE* m = m_cells.get();
    const CellIndex count = CellCount();
    for (size_t i = 0; i + 1 < cells.size(); i += 2)
    {
        // A record that is not an outline of this matrix must not write outside it.
        if (cells[i] < 0 || cells[i + 1] >= count)
            continue;
        for (CellIndex c = cells[i] + e; c <= cells[i + 1] - e; ++c)
        {
            if (mode == 1)
                m[c] |= 1;
            else
                m[c] &= static_cast<BYTE>(~1);
        }
    }
}

void CVecEngine::ChainLengthRaster(CArray2D<BYTE>& out) const
{
    const int h = m_rows >= 2 ? m_rows - 2 : 0, w = m_cols >= 2 ? m_cols - 2 : 0;
    out.Resize(h, w);
    if (out.IsEmpty())
        return;
    std::vector<CIntPoint> pts;
    for (const CChainCont& chain : m_chains)
    {
        chain.ToIntPoints(pts);
        const BYTE value = static_cast<BYTE>(std::min<size_t>(pts.size(), 255));
        for (const CIntPoint& p : pts)
        {
            // Outline corners may lie on the far edge of the image; only pixels count.
            if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
                continue;
            BYTE& v = out(p.y, p.x);
            if (value > v)
                v = value;
        }
    }
}

namespace
{
// Twice the signed area swept by one outline move from the corner (x, y): outer
// boundaries, traced with their region on the left, come out negative.
inline long long SweptArea(int x, int y, int dx, int dy)
{
    return static_cast<long long>(x) * dy - static_cast<long long>(dx) * y;
}
} // namespace

void CVecEngine::TraceRegionOutline(CellIndex start, int side, CChainCont& chain)
{
    const int* labels = m_labels.data();
    const int label = labels[start];
    BYTE* cells = m_cells.get();
    const int sx = static_cast<int>(start % m_cols) - 1;
    const int sy = static_cast<int>(start / m_cols) - 1;
    // The walk runs along the cell's edges with the region on its left; a start on the
    // edge toward the next row begins at that edge's first corner.
    static const int kCornerX[4] = {0, 0, 1, 1};
    static const int kCornerY[4] = {0, 1, 1, 0};
    static const int kStepX[4] = {0, 1, 0, -1};
    static const int kStepY[4] = {1, 0, -1, 0};
    int h = side & 3;
    int x = sx + kCornerX[h], y = sy + kCornerY[h];
    chain.Reset(x, y, start);
    chain.inner = 0;
    chain.color = label;
    CellIndex offD[4], offS[4];
    for (int k = 0; k < 4; ++k)
    {
        offD[k] = m_offsets[Dir8(2 * k + 2)];
        offS[k] = m_offsets[Dir8(2 * k + 3)];
    }
    std::vector<BYTE>& codes = chain.codes;
    int minX = x, maxX = x, minY = y, maxY = y;
    long long area2 = 0;
    CellIndex f = start;
    for (;;)
    {
        const BYTE mark = static_cast<BYTE>(0x10 << h);
        if (cells[f] & mark)
            break;
        cells[f] |= mark;
        codes.push_back(static_cast<BYTE>(Dir8(2 * h + 3)));
        area2 += SweptArea(x, y, kStepX[h], kStepY[h]);
        x += kStepX[h];
        y += kStepY[h];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        // Regions are 4-connected: a diagonal cell of the same label belongs to the
        // region only through the straight-on one. The frame's label never matches.
        const bool straight = labels[f + offS[h]] == label;
        if (straight && labels[f + offD[h]] == label)
        {
            f += offD[h];
            h = (h + 3) & 3;
        }
        else if (straight)
            f += offS[h];
        else
            h = (h + 1) & 3;
    }
    chain.curX = x;
    chain.curY = y;
    chain.minX = minX;
    chain.maxX = maxX;
    chain.minY = minY;
    chain.maxY = maxY;
    chain.inner = area2 > 0 ? 1 : 0;
}

bool CVecEngine::DetectRegionOutlines(std::vector<CChainCont>& list)
{
    if (!m_cells || m_rows < 3 || m_cols < 3 || m_labels.size() != static_cast<size_t>(CellCount()))
        return true;
    const int* labels = m_labels.data();
    const BYTE* cells = m_cells.get();
    const CellIndex end = static_cast<CellIndex>(m_cols) * (m_rows - 1) - 1;
    const double denom = static_cast<double>(end);
    m_lastReported = -1.0;
    for (CellIndex p = m_cols + 1; p < end; ++p)
    {
        const int label = labels[p];
        // Cells without a region (negative labels) only bound their neighbours.
        if (label < 0)
            continue;
        const bool fromLeft = labels[p - 1] != label && !(cells[p] & 0x10);
        const bool fromBelow = labels[p + m_cols] != label && !(cells[p] & 0x20);
        if (!fromLeft && !fromBelow)
            continue;
        ReportFraction(static_cast<double>(p) / denom);
        if (m_progress.HasNoSteps() || Stopped())
            return false;
        if (fromLeft)
        {
            list.emplace_back();
            TraceRegionOutline(p, 0, list.back());
        }
        // The left start may have walked the lower edge already.
        if (labels[p + m_cols] != label && !(cells[p] & 0x20))
        {
            list.emplace_back();
            TraceRegionOutline(p, 1, list.back());
        }
    }
    return true;
}

bool CVecEngine::DetectRegionOutlines(const CxRaster& image, std::vector<CChainCont>& list)
{
    if (!InitLabelMatrix(image))
        return false;
    return DetectRegionOutlines(list);
}
