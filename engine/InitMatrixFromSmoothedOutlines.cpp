// A matrix built from outlines whose two-pixel steps are flattened: a straight edge
// that steps one pixel out or in for exactly two pixels and back is read as noise of
// the scan, not as a feature. The outlines, not the cells, are edited, so that every
// change stays a closed edge path and the matrix is filled back from it.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/CVecEngine.h"

namespace
{
constexpr int kStepX[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int kStepY[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

// The pixel whose edge an outline move from corner (x, y) runs along: ink lies on the
// left of every move.
CIntPoint InsidePixel(int code, int x, int y)
{
    switch (code)
    {
    case 3: return CIntPoint(x, y);
    case 5: return CIntPoint(x, y - 1);
    case 7: return CIntPoint(x - 1, y - 1);
    default: return CIntPoint(x - 1, y);
    }
}

// A chain's start position is the pixel along its first move (as the tracer records
// it), not the corner the move starts from.
CIntPoint FirstCorner(const CChainCont& chain)
{
    switch (chain.codes.empty() ? 3 : chain.codes[0])
    {
    case 5: return CIntPoint(chain.startX, chain.startY + 1);
    case 7: return CIntPoint(chain.startX + 1, chain.startY + 1);
    case 1: return CIntPoint(chain.startX + 1, chain.startY);
    default: return CIntPoint(chain.startX, chain.startY);
    }
}
} // namespace

int CVecEngine::RemoveOutlineZigzags(CChainCont& chain) const
{
    const size_t n = chain.codes.size();
    // The smallest outline holding a step with a straight move on each side has 8 moves.
    if (!m_cells || n < 8)
        return 0;
    std::vector<CIntPoint> corner(n);
    const CIntPoint c0 = FirstCorner(chain);
    int x = c0.x, y = c0.y;
    for (size_t k = 0; k < n; ++k)
    {
        const int c = chain.codes[k];
        if (c > 7 || (c & 1) == 0)
            return 0; // not an outline: skeleton chains move diagonally
        corner[k] = CIntPoint(x, y);
        x += kStepX[c];
        y += kStepY[c];
    }
    if (x != c0.x || y != c0.y)
        return 0;

    const BYTE* cells = m_cells.get();
    const auto code = [&](size_t k) { return static_cast<int>(chain.codes[k % n]); };
    // One pixel further into the ink than the pixel along move k.
    const auto inkBehind = [&](size_t k) {
        const int c = code(k);
        const CIntPoint p = InsidePixel(c, corner[k % n].x, corner[k % n].y);
        return (cells[CellBesideEdge(m_cols, c, PointToIndex(p.x, p.y), 1)] & 1) != 0;
    };
    std::vector<char> used(n, 0), startsStep(n, 0);
    int flattened = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const int a = code(i + n - 1), t = code(i);
        if (code(i + 1) != a || code(i + 2) != a || code(i + 3) != ((t + 4) & 7) || code(i + 4) != a)
            continue;
        if (t != ((a + 2) & 7) && t != ((a + 6) & 7))
            continue;
        if (used[i] || used[(i + 1) % n] || used[(i + 2) % n] || used[(i + 3) % n])
            continue;
        // The same test for a step out (a bump) and a step in (a notch). For a bump these
        // are the pixels the flattened edge runs along; without them the edge would cut
        // through background and part a piece that hangs on by a corner. For a notch it
        // keeps a part one pixel thin, such as a bar and a piece touching it at a corner,
        // from being thickened into a block.
        if (!inkBehind(i + 1) || !inkBehind(i + 2))
            continue;
        for (size_t k = 0; k < 4; ++k)
            used[(i + k) % n] = 1;
        startsStep[i] = 1;
        ++flattened;
    }
    if (flattened == 0)
        return 0;

    // The moves after flattening, each with the corner it starts from, read from a
    // point that no flattened step straddles.
    size_t s = 0;
    for (size_t back = 0; back < 4 && used[0]; ++back)
        if (startsStep[(n - back) % n])
        {
            s = (n - back) % n;
            break;
        }
    std::vector<std::pair<int, CIntPoint>> moves;
    moves.reserve(n);
    for (size_t k = 0; k < n;)
    {
        const size_t i = (s + k) % n;
        if (startsStep[i])
        {
            const int a = code(i + n - 1);
            const CIntPoint& p = corner[i];
            moves.emplace_back(a, p);
            moves.emplace_back(a, CIntPoint(p.x + kStepX[a], p.y + kStepY[a]));
            k += 4;
            continue;
        }
        moves.emplace_back(code(i), corner[i]);
        ++k;
    }
    // The fill pairs the start pixel with the pixels of the vertical moves, so the
    // outline must start on a vertical move: the first one of the original direction.
    const int firstCode = chain.codes[0];
    size_t r = 0;
    while (r < moves.size() && moves[r].first != firstCode)
        ++r;
    if (r == moves.size())
    {
        r = 0;
        while (r < moves.size() && moves[r].first != 3 && moves[r].first != 7)
            ++r;
    }
    if (r == moves.size())
        return 0;
    const CIntPoint p = InsidePixel(moves[r].first, moves[r].second.x, moves[r].second.y);
    CChainCont out = chain;
    out.Reset(p.x, p.y, PointToIndex(p.x, p.y));
    out.widthSum = chain.widthSum;
    for (size_t k = 0; k < moves.size(); ++k)
        out.AddCode(moves[(r + k) % moves.size()].first);
    chain = std::move(out);
    return flattened;
}

bool CVecEngine::InitMatrixFromSmoothedOutlines(const CxRaster& image)
{
    Clear();
    if (!InitMatrix(image))
        return false;
    m_chains.clear();
    if (!DetectOutlines(m_chains, 0xFFFFFF, 0, false, 1) || !m_cells)
        return false;
    // The steps are judged on the ink as traced, before the matrix is emptied, and each
    // outline on the same ink: the result does not depend on the order of the outlines.
    for (CChainCont& chain : m_chains)
        RemoveOutlineZigzags(chain);
    std::memset(m_cells.get(), 0, static_cast<size_t>(CellCount()));
    // Filling every outline with ink would fill the holes too: holes are cleared instead.
    // The list is in the order of the raster scan, which meets a region before its holes
    // and a hole before the islands in it, so each fill sees its encloser done.
    for (const CChainCont& chain : m_chains)
        FillChain(chain, chain.inner ? 0 : 1);
    m_chains.clear();
    return true;
}
