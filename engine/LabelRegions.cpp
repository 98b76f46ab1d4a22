// Labelling the 4-connected regions of a class raster through outline tracing and
// scanline filling: every pixel is visited by the matrix set-up, the raster scan and
// at most one fill per outline.
#include <algorithm>
#include <numeric>

#include "engine/CVecEngine.h"

int CVecEngine::LabelClass(const CArray2D<BYTE>& classes, int value, CArray2D<int>& labels)
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    labels.Resize(rows, cols);
    Clear();
    if (labels.IsEmpty() || classes.IsEmpty() || !AllocMatrix(cols, rows))
        return 0;
    BYTE* cells = m_cells.get();
    long long count = 0;
    for (int y = 0; y < rows; ++y)
    {
        const BYTE* src = classes.Row(y);
        BYTE* dst = cells + PointToIndex(0, y);
        for (int x = 0; x < cols; ++x)
        {
            const BYTE v = src[x] == value ? 1 : 0;
            dst[x] = v;
            count += v;
        }
    }
    if (count == 0)
        return 0;
    // Labelling is not a stoppable run: a stop flag left set by an earlier entry on
    // this engine must not cut the tracing short and pass for "no regions".
    const bool wasStopped = m_progress.IsStopped();
    m_progress.SetStop(false);
    DetectOutlines(m_chains, 0xFFFFFF, 0, false, 0);
    m_progress.SetStop(wasStopped);

    CellIndex table[4][4];
    CChainCont::OutlineStepOffsets(m_cols, table);
    std::vector<CellIndex> edge;
    int counter = 1;
    int* out = labels.Data();
    for (const CChainCont& chain : m_chains)
    {
        if (chain.codes.empty())
            continue;
        edge.clear();
        CellIndex cell = chain.startCell;
        edge.push_back(cell);
        int prev = chain.codes[0];
        for (size_t i = 1; i < chain.codes.size(); ++i)
        {
            const int code = chain.codes[i];
            cell += table[prev >> 1][code >> 1];
            if (code == 3 || code == 7)
                edge.push_back(cell);
            prev = code;
        }
        std::sort(edge.begin(), edge.end());
        const CellIndex e = chain.inner ? 1 : 0;
        const int fill = chain.inner ? 0 : counter++;
        for (size_t i = 0; i + 1 < edge.size(); i += 2)
        {
            const CIntPoint a = IndexToPoint(edge[i] + e);
            const CIntPoint b = IndexToPoint(edge[i + 1] - e);
            if (a.y != b.y || b.x < a.x)
                continue;
            std::fill(out + static_cast<size_t>(a.y) * cols + a.x, out + static_cast<size_t>(a.y) * cols + b.x + 1, fill);
        }
    }
    return counter - 1;
}

int CVecEngine::LabelRegions(const CArray2D<BYTE>& classes, int classCount, CArray2D<int>& labels,
                             CProgress* progress)
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    labels.Resize(rows, cols);
    int g = 0;
    CArray2D<int> temp;
    const size_t total = labels.Size();
    int* out = labels.Data();
    for (int i = 0; i < classCount; ++i)
    {
        if (progress)
        {
            if (progress->StepCount() != 0)
                progress->ReportStepValue(static_cast<double>(i) / classCount);
            if (progress->HasNoSteps())
                return g + 1;
        }
        const int h = LabelClass(classes, i, temp);
        const int* t = temp.Data();
        if (h > 0 && t)
            for (size_t p = 0; p < total; ++p)
                if (t[p] != 0)
                    out[p] = g + t[p];
        g += h;
    }
    // Renumber in raster order of each label's first pixel; labels without pixels
    // keep their old order in front.
    std::vector<long long> firstPixel(static_cast<size_t>(g) + 1, -1);
    for (size_t p = 0; p < total; ++p)
    {
        long long& f = firstPixel[static_cast<size_t>(out[p])];
        if (f < 0)
            f = static_cast<long long>(p);
    }
    std::vector<int> order(static_cast<size_t>(g) + 1);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return firstPixel[static_cast<size_t>(a)] < firstPixel[static_cast<size_t>(b)]; });
    std::vector<int> newLabel(order.size());
    for (size_t j = 0; j < order.size(); ++j)
        newLabel[static_cast<size_t>(order[j])] = static_cast<int>(j);
    for (size_t p = 0; p < total; ++p)
        out[p] = newLabel[static_cast<size_t>(out[p])];
    return g + 1;
}
