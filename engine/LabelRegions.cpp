// Labelling the 4-connected regions of a class raster. All classes are labelled in
// one pass over runs of equal class (LabelRuns), which numbers every region straight
// from its first pixel. Rasters too large for that pass's int cell indices are
// labelled class by class through outline tracing and scanline filling, each class
// traced inside the box its pixels span; both give the same labels.
#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include "engine/CVecEngine.h"
#include "engine/LabelRuns.h"

namespace
{
// Where one class value occurs: its pixel count and the box around its pixels.
struct CClassBox
{
    long long count = 0;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
};

void FindClassBoxes(const CArray2D<BYTE>& classes, CClassBox (&boxes)[256])
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    for (int y = 0; y < rows; ++y)
    {
        const BYTE* src = classes.Row(y);
        for (int x = 0; x < cols; ++x)
        {
            CClassBox& b = boxes[src[x]];
            ++b.count;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
        }
    }
}

void FillSpans(const std::vector<CVecEngine::CLabelSpan>& spans, int* out, int cols)
{
    for (const CVecEngine::CLabelSpan& s : spans)
    {
        int* row = out + static_cast<size_t>(s.y) * static_cast<size_t>(cols);
        std::fill(row + s.x0, row + s.x1 + 1, s.value);
    }
}
} // namespace

int CVecEngine::ClassFillSpans(const CArray2D<BYTE>& classes, int value, int x0, int y0, int x1, int y1,
                               std::vector<CLabelSpan>& spans)
{
    spans.clear();
    Clear();
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w <= 0 || h <= 0 || !ReserveCells(w, h))
        return 0;
    // Every cell is written once, the frame included; the box is small next to the
    // thread start-up a parallel fill would cost when many classes are labelled.
    BYTE* cells = m_cells.get();
    std::memset(cells, 0, static_cast<size_t>(m_cols));
    std::memset(cells + static_cast<CellIndex>(m_rows - 1) * m_cols, 0, static_cast<size_t>(m_cols));
    long long count = 0;
    for (int y = 0; y < h; ++y)
    {
        const BYTE* src = classes.Row(y0 + y) + x0;
        BYTE* dst = cells + PointToIndex(0, y);
        dst[-1] = 0;
        dst[w] = 0;
        for (int x = 0; x < w; ++x)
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
            spans.push_back(CLabelSpan{a.y + y0, a.x + x0, b.x + x0, fill});
        }
    }
    return counter - 1;
}

int CVecEngine::LabelClass(const CArray2D<BYTE>& classes, int value, CArray2D<int>& labels)
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    labels.Resize(rows, cols);
    Clear();
    if (labels.IsEmpty() || classes.IsEmpty() || value < 0 || value > 255)
        return 0;
    bool chosen[256] = {};
    chosen[value] = true;
    if (LabelRunsFit(rows, cols))
        return static_cast<int>(LabelRuns(classes, chosen, ERunNumbering::FirstPixel, m_labelBands, labels));
    CClassBox boxes[256];
    FindClassBoxes(classes, boxes);
    const CClassBox& b = boxes[value];
    if (b.count == 0)
        return 0;
    std::vector<CLabelSpan> spans;
    const int regions = ClassFillSpans(classes, value, b.x0, b.y0, b.x1, b.y1, spans);
    FillSpans(spans, labels.Data(), cols);
    return regions;
}

namespace
{
// The progress step before class i of n: reports i / n when the object has steps, and
// answers whether its no-steps flag says to stop before that class.
bool StopsBeforeClass(CProgress& progress, int i, int n)
{
    if (progress.StepCount() != 0)
        progress.ReportStepValue(static_cast<double>(i) / n);
    return progress.HasNoSteps();
}
} // namespace

int CVecEngine::LabelRegions(const CArray2D<BYTE>& classes, int classCount, CArray2D<int>& labels,
                             CProgress* progress)
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    labels.Resize(rows, cols);
    Clear();
    if (!LabelRunsFit(rows, cols))
        return LabelRegionsClassByClass(classes, classCount, labels, progress);
    if (progress && classCount > 0 && StopsBeforeClass(*progress, 0, classCount))
        return 1;
    bool chosen[256];
    for (int c = 0; c < 256; ++c)
        chosen[c] = c < classCount;
    const long long regions = LabelRuns(classes, chosen, ERunNumbering::FirstPixelWithRest, m_labelBands, labels);
    // A stop before class i leaves the regions of the classes below i as the class by
    // class labelling has them at that point: numbered on from one class to the next,
    // not in raster order.
    for (int i = 1; progress && i < classCount; ++i)
    {
        if (!StopsBeforeClass(*progress, i, classCount))
            continue;
        for (int c = i; c < 256; ++c)
            chosen[c] = false;
        return static_cast<int>(LabelRuns(classes, chosen, ERunNumbering::ByClass, m_labelBands, labels)) + 1;
    }
    return static_cast<int>(regions) + 1;
}

int CVecEngine::LabelRegionsClassByClass(const CArray2D<BYTE>& classes, int classCount, CArray2D<int>& labels,
                                         CProgress* progress)
{
    const int rows = classes.GetRows(), cols = classes.GetCols();
    int g = 0;
    const size_t total = labels.Size();
    int* out = labels.Data();
    CClassBox boxes[256];
    if (total > 0)
        FindClassBoxes(classes, boxes);
    // One class's labels before they are offset into the result; only the cells its
    // fills touched are read and cleared again, so the buffer serves every class.
    CArray2D<int> temp;
    std::vector<CLabelSpan> spans;
    for (int i = 0; i < classCount; ++i)
    {
        if (progress)
        {
            if (progress->StepCount() != 0)
                progress->ReportStepValue(static_cast<double>(i) / classCount);
            if (progress->HasNoSteps())
                return g + 1;
        }
        if (i > 255 || boxes[i].count == 0)
            continue; // no pixel of this class: no region, nothing to offset
        const CClassBox& b = boxes[i];
        Clear();
        const int h = ClassFillSpans(classes, i, b.x0, b.y0, b.x1, b.y1, spans);
        if (h <= 0)
            continue;
        if (temp.IsEmpty())
            temp.Resize(rows, cols);
        int* t = temp.Data();
        FillSpans(spans, t, cols);
        // Every fill is in, so the first span over a cell finds its final label: it is
        // moved to the result and the cell cleared in the same pass, and a later span
        // over the cell finds 0 there and leaves the result as it is.
        for (const CLabelSpan& s : spans)
        {
            const size_t base = static_cast<size_t>(s.y) * static_cast<size_t>(cols);
            for (int x = s.x0; x <= s.x1; ++x)
            {
                int& cell = t[base + x];
                if (cell != 0)
                    out[base + x] = g + cell;
                cell = 0;
            }
        }
        g += h;
    }
    Clear();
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
