// Vectorisation mode 1: every ink region's border becomes a closed, filled contour.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <omp.h>

#include "engine/CVecEngine.h"
#include "engine/ChainDirections.h"
#include "engine/FitOutlineCurve.h"
#include "engine/ShareChunks.h"
#include "engine/ThreadFailure.h"
#include "engine/SimplifyOutline.h"
#include "engine/TraceOutlineShape.h"
#include "imagecore/CxRaster.h"
#include "platform/LargeBlocks.h"


namespace
{
constexpr int kHoleColor = 0xFFFFFF;

COLORREF ToColorRef(const RGBQUAD& q)
{
    return static_cast<COLORREF>(q.rgbRed) | (static_cast<COLORREF>(q.rgbGreen) << 8) |
           (static_cast<COLORREF>(q.rgbBlue) << 16);
}
} // namespace

void CVecEngine::VectorizeOutline(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback)
{
    m_progress.Clear();
    // Results of an earlier run must not survive a run that traces nothing.
    Clear();
    const int bpp = image.IsValid() ? image.GetBpp() : 0;
    if (bpp == 1)
        OutlineRoute(image, callback);
    else if (bpp >= 2 && bpp <= 8)
        ColorOutlineRoute(image, colors, callback);
    m_progress.SetStop(true);
}

void CVecEngine::OutlineRoute(CxRaster& image, ProgressCallback callback)
{
    Clear();
    m_progress.Start(3, callback);
    m_progress.SetNames({"1. Init matrix", "2. Detect chain outlines", "3. Convert outlines to contours"});
    InitMatrix(image);
    m_progress.NextStep();
    DetectOutlines(m_chains, kHoleColor, 0, false, 1);
    m_progress.NextStep();
    OutlinesToContours(m_chains, m_contours, m_cells.get());
    m_progress.NextStep();
}

void CVecEngine::ColorOutlineRoute(CxRaster& image, const std::vector<RGBQUAD>& colors, ProgressCallback callback)
{
    const int bpp = image.IsValid() ? image.GetBpp() : 0;
    if (bpp < 2 || bpp > 8 || colors.empty())
    {
        // Nothing to trace; results of an earlier run must not pass for this one's.
        Clear();
        return;
    }
    m_progress.Start(static_cast<int>(colors.size()) + 1, callback);
    Clear();
    // Each colour's outlines are converted while its matrix holds its ink: the holes are
    // not traced, but a pixel beside one is still judged one pixel wide from the matrix.
    std::vector<CVecCont> converted;
    for (const RGBQUAD& color : colors)
    {
        InitMatrixFromColor(image, color);
        const size_t first = m_chains.size();
        DetectOutlines(m_chains, kHoleColor, static_cast<int>(ToColorRef(color)), true, 1);
        converted.resize(m_chains.size());
        ConvertOutlines(m_chains, first, m_cells.get(), converted, true);
        m_progress.NextStep();
    }
    // The chains in order of their start cells, and their contours with them.
    std::vector<size_t> order(m_chains.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ChainStartLess(m_chains[a], m_chains[b]); });
    std::vector<CChainCont> chains;
    std::vector<CVecCont> contours;
    chains.reserve(order.size());
    contours.reserve(order.size());
    for (size_t i : order)
    {
        chains.push_back(std::move(m_chains[i]));
        contours.push_back(std::move(converted[i]));
    }
    m_chains.swap(chains);
    CollectContours(m_chains, contours, m_contours);
    m_progress.NextStep();
}

namespace
{
// The ink of the traced matrix, for the thin-pixel marks of an outline's edges.
struct InkMatrix
{
    const BYTE* cells = nullptr;
    int cols = 0, rows = 0;

    // Ink at engine position (x, y); the frame and anything beyond it are paper.
    bool Ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x > cols - 3 || y > rows - 3)
            return false;
        return (cells[static_cast<CellIndex>(y + 1) * cols + (x + 1)] & 1) != 0;
    }
    // Starts loading the rows of cells next to the outline corner (x + 0.5, y + 0.5).
    void Prefetch(int x, int y) const
    {
        if (x < 0 || y < 1 || x > cols - 3 || y > rows - 4)
            return;
        const BYTE* row = cells + static_cast<CellIndex>(y + 1) * cols + (x + 1);
        __builtin_prefetch(row - 2 * static_cast<CellIndex>(cols));
        __builtin_prefetch(row - cols);
        __builtin_prefetch(row);
        __builtin_prefetch(row + cols);
    }
    // Two ink pixels that touch only at the corner (x + 0.5, y + 0.5) of pixel (x, y).
    bool Pinch(int x, int y) const
    {
        // The four pixels lie on the matrix, frame included, for nearly every corner: read
        // straight from it (the frame holds no ink, as Ink answers beyond it).
        if (x >= -1 && y >= -1 && x <= cols - 3 && y <= rows - 3)
        {
            const BYTE* c = cells + static_cast<CellIndex>(y + 1) * cols + (x + 1);
            const bool a = (c[0] & 1) != 0, b = (c[1] & 1) != 0;
            return a != b && ((c[cols + 1] & 1) != 0) == a && ((c[cols] & 1) != 0) == b;
        }
        const bool a = Ink(x, y), b = Ink(x + 1, y);
        return a != b && Ink(x + 1, y + 1) == a && Ink(x, y + 1) == b;
    }
    // A pixel whose neighbours on two opposite sides are both unlike it.
    bool Thin(int x, int y) const
    {
        // A pixel of the image has its four neighbours on the matrix: read straight from it.
        if (x >= 0 && y >= 0 && x <= cols - 3 && y <= rows - 3)
        {
            const BYTE* c = cells + static_cast<CellIndex>(y + 1) * cols + (x + 1);
            const int v = c[0] & 1;
            return ((c[-1] & 1) != v && (c[1] & 1) != v) || ((c[-cols] & 1) != v && (c[cols] & 1) != v);
        }
        const bool v = Ink(x, y);
        return (Ink(x - 1, y) != v && Ink(x + 1, y) != v) || (Ink(x, y - 1) != v && Ink(x, y + 1) != v);
    }
};

// floor(v) for a v well inside the range of int, without the library call.
inline int FloorToInt(double v)
{
    const int i = static_cast<int>(v);
    return i - (static_cast<double>(i) > v ? 1 : 0);
}

// The thin and pinch tests of InkMatrix at engine position (x, y), whose matrix index is i.
// Straight from the matrix, for an outline whose cells and their four neighbours all lie on
// it (any outline that keeps off the image's border): bitwise, without bounds.
struct DirectCells
{
    const BYTE* cells;
    CellIndex cols;

    bool Thin(int, int, CellIndex i) const
    {
        const unsigned v = cells[i];
        return ((((cells[i - 1] ^ v) & (cells[i + 1] ^ v)) | ((cells[i - cols] ^ v) & (cells[i + cols] ^ v))) & 1) != 0;
    }
    bool Pinch(int, int, CellIndex i) const
    {
        const unsigned a = cells[i], b = cells[i + 1];
        return ((a ^ b) & ~(cells[i + cols + 1] ^ a) & ~(cells[i + cols] ^ b) & 1) != 0;
    }
};

// The same through InkMatrix's bounds, for an outline along the border.
struct CheckedCells
{
    const InkMatrix& ink;

    bool Thin(int x, int y, CellIndex) const { return ink.Thin(x, y); }
    bool Pinch(int x, int y, CellIndex) const { return ink.Pinch(x, y); }
};

// The marks of ThinEdges from corner (x + 0.5, y + 0.5) on. firstTurn: whether the first
// corner is a turn.
template <class Cells>
void MarkEdges(const Cells& cells, const InkMatrix& ink, const BYTE* codes, int edges, int inside, int x, int y,
               bool firstTurn, unsigned char* thin)
{
    // Per code: the offsets of the inside and the outside pixel from (x + 1, y + 1), and
    // their matrix offsets from the cell at (x, y).
    const CellIndex cols = ink.cols;
    int inX[8], inY[8], outX[8], outY[8];
    CellIndex inCell[8], outCell[8], step[8];
    for (int c = 0; c < 8; ++c)
    {
        const int sx = g_Directions.step[c][0], sy = g_Directions.step[c][1];
        inX[c] = (sx - inside * sy) >> 1;
        inY[c] = (sy + inside * sx) >> 1;
        outX[c] = (sx + inside * sy) >> 1;
        outY[c] = (sy - inside * sx) >> 1;
        inCell[c] = (1 + inY[c]) * cols + 1 + inX[c];
        outCell[c] = (1 + outY[c]) * cols + 1 + outX[c];
        step[c] = sy * cols + sx;
    }
    // The cells around an outline that runs up or down are a row apart each, and the
    // matrix is far larger than any cache: the rows a few edges ahead are asked for early.
    constexpr int kAhead = 16;
    int aheadX = x, aheadY = y;
    for (int k = 0; k < kAhead && k < edges; ++k)
    {
        aheadX += g_Directions.step[codes[k]][0];
        aheadY += g_Directions.step[codes[k]][1];
    }
    CellIndex i = (static_cast<CellIndex>(y) + 1) * cols + x + 1;
    int beforeSx = 0;
    for (int k = 0; k < edges; ++k)
    {
        // (aheadX, aheadY): the corner kAhead points on, while there is one.
        if (k + kAhead <= edges)
            ink.Prefetch(aheadX, aheadY);
        if (k + kAhead < edges)
        {
            aheadX += g_Directions.step[codes[k + kAhead]][0];
            aheadY += g_Directions.step[codes[k + kAhead]][1];
        }
        const int c = codes[k];
        const int sx = g_Directions.step[c][0];
        unsigned char marks =
            static_cast<unsigned char>((cells.Thin(x + 1 + inX[c], y + 1 + inY[c], i + inCell[c]) ? 1 : 0) |
                                       (cells.Thin(x + 1 + outX[c], y + 1 + outY[c], i + outCell[c]) ? 2 : 0));
        // Only a turn can be a corner the outline passes twice.
        if ((k == 0 ? firstTurn : sx != beforeSx) && cells.Pinch(x, y, i))
            marks |= kPinchBit;
        thin[k] = marks;
        beforeSx = sx;
        x += sx;
        y += g_Directions.step[c][1];
        i += step[c];
    }
}

// Per edge of the staircase: bit 0 when the pixel inside it is thin, bit 1 the outside one.
// The staircase is the chain's corners (x + 0.5, y + 0.5) with whole x and y, one per code,
// so the cells beside each edge and the corners are followed in integers from the codes:
// the pixel whose centre lies half a pixel across the middle of the edge from corner
// (x + 0.5, y + 0.5) along step (sx, sy) on side s (+1 left of the walk, -1 right) is
// (x + 1 + floor((sx - s sy) / 2), y + 1 + floor((sy + s sx) / 2)).
// The chain's box and hole flag, which its trace keeps, stand for a pass over the corners:
// the corners are the chain's positions moved by a fixed offset, and the walk keeps the
// ink on one side, so an outer outline and a hole turn opposite ways.
void ThinEdges(const CChainCont& chain, const C2DPolyline& staircase, const InkMatrix& ink,
               std::vector<unsigned char>& thin)
{
    const int n = staircase.GetSize();
    // MarkEdges writes every mark: the list kept from an earlier outline is written over.
    thin.resize(n > 1 ? static_cast<size_t>(n - 1) : 0);
    if (n < 2)
        return;
    // An outer outline's staircase has a negative signed area (y down), a hole's a positive one.
    const int inside = chain.inner ? 1 : -1;
    const BYTE* codes = chain.codes.data();
    const int x = FloorToInt(staircase[0].x), y = FloorToInt(staircase[0].y);
    // The corner before the first closes the staircase: whether the first is a turn.
    const bool firstTurn = staircase[1].x - staircase[0].x != staircase[0].x - staircase[n > 2 ? n - 2 : 0].x;
    // The corners' box: the pixels beside the edges lie from (minX, minY) to (maxX + 1,
    // maxY + 1), and with their neighbours on the matrix when those are pixels.
    const int dx = x - chain.startX, dy = y - chain.startY;
    const int minX = chain.minX + dx, maxX = chain.maxX + dx, minY = chain.minY + dy, maxY = chain.maxY + dy;
    if (minX >= 0 && minY >= 0 && maxX + 1 <= ink.cols - 3 && maxY + 1 <= ink.rows - 3)
        MarkEdges(DirectCells{ink.cells, ink.cols}, ink, codes, n - 1, inside, x, y, firstTurn, thin.data());
    else
        MarkEdges(CheckedCells{ink}, ink, codes, n - 1, inside, x, y, firstTurn, thin.data());
}

// What a thread keeps from one outline to the next: the staircase, its thin-pixel marks and
// the shape's tables, whose memory would otherwise be allocated and touched afresh for each.
struct ConvertWork
{
    C2DPolyline staircase;
    std::vector<unsigned char> thin;
    OutlineShapeWork shape;
};

// The work area of thread t, made on its first use; heapBytes: the heap its lists are expected
// to take, readied for huge pages then.
ConvertWork& WorkOf(std::vector<std::unique_ptr<ConvertWork>>& works, int t, size_t heapBytes)
{
    std::unique_ptr<ConvertWork>& work = works[static_cast<size_t>(t)];
    if (!work)
    {
        AdviseHugeHeap(heapBytes);
        work = std::make_unique<ConvertWork>();
    }
    return *work;
}

// About what one outline's tracing takes from the heap per point of its staircase, at most
// (a thin-line network's largest outline: 32 MiB for 107 000 points).
constexpr size_t kHeapBytesPerPoint = 320;

// One chain outline to one contour by the options' smoothing choice (`shape`: the shape
// options that choice gives).
void ConvertOutline(const CChainCont& chain, const CVecOptions& options, const OutlineShapeOptions& shape,
                    const InkMatrix& ink, ConvertWork& work, CVecCont& out)
{
    const int size = std::max(chain.maxX - chain.minX, chain.maxY - chain.minY);
    if (size < options.MinIsoContLen)
        return;
    const bool bezier = options.IsSmooth && options.IsBezier;
    if (!bezier && !(options.IsSmooth && options.SmoothTolerance > 0.707))
    {
        chain.OutlinePointsTo(out.Vector(), 0);
        return;
    }
    C2DPolyline& staircase = work.staircase;
    ReserveLargeTable(staircase.Vector(), chain.CodeCount() + 1);
    ReserveLargeTable(work.thin, chain.CodeCount());
    chain.OutlinePointsTo(staircase.Vector(), 1);
    // The thin-pixel marks come from the ink matrix, or, for a caller without it (the
    // per-colour route), from the outline itself.
    std::vector<unsigned char>& thin = work.thin;
    if (ink.cells)
        ThinEdges(chain, staircase, ink, thin);
    else
        OwnThinMarks(staircase, thin);
    TraceOutlineShape(staircase, &thin, shape, out, work.shape);
}
} // namespace

void CVecEngine::OutlinesToContours(const std::vector<CChainCont>& chains, std::list<CVecCont>& contours,
                                    const BYTE* inkCells)
{
    std::vector<CVecCont> converted(chains.size());
    ConvertOutlines(chains, 0, inkCells, converted);
    CollectContours(chains, converted, contours);
}

void CVecEngine::ConvertOutlines(const std::vector<CChainCont>& all, size_t from, const BYTE* inkCells,
                                 std::vector<CVecCont>& converted, bool holesLeftOut)
{
    // The matrix has a frame of one cell round its pixels. Without a matrix that holds a pixel
    // (a caller with chains of its own), neither the ink nor the image's extent is known: the
    // outlines are traced unbounded, with their thin pixels read from themselves.
    const bool matrix = inkCells && m_cols >= 3 && m_rows >= 3;
    InkMatrix ink;
    if (matrix)
        ink = InkMatrix{inkCells, m_cols, m_rows};
    // The chains from `from` on, and their contours.
    const CChainCont* chains = all.data() + from;
    CVecCont* out = converted.data() + from;
    const size_t n = all.size() - from;
    // The chains are shared out to the threads one at a time from a common counter:
    // outline sizes vary by orders of magnitude. Progress and the stop flag are
    // handled by the calling thread between blocks of chains, outside any parallel
    // region, since a window's callback is not safe to call from a worker (or while
    // the workers wait on it). Every chain writes only its own contour, so the result
    // does not depend on the number of threads or the order.
    const CVecOptions options = m_options;
    OutlineShapeOptions shape = OutlineShapeOptionsFor(options.SmoothTolerance, options.IsSmooth && options.IsBezier);
    // The pixels' centres run from 0 to cols - 3.
    if (matrix)
    {
        shape.left = shape.top = -0.5;
        shape.right = m_cols - 2.5;
        shape.bottom = m_rows - 2.5;
    }
    // The ink beside a hole left out is bounded by no edge of its own: the wide margin of
    // the outer outline's thin pixels is what keeps it inside.
    if (holesLeftOut)
        shape.lineMargin = shape.curveMargin = kThinMargin;
    // The largest outlines go first, and a block holds about a tenth of the work (and at
    // least 256 chains), and at least as many times its largest chain's work as there are
    // threads: the other threads trace the block's smaller chains while the largest one,
    // which started first, is traced, and take the shares of its work it hands out (the
    // corridor walks and chord checks of a long outline) between their chains and after
    // them; and a block is never so small that starting the threads costs more than its
    // chains.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return chains[a].CodeCount() > chains[b].CodeCount(); });
    size_t total = 0;
    for (size_t i = 0; i < n; ++i)
        total += chains[i].CodeCount() + 1;
    // One work area per thread for all the blocks: the first (largest) outlines size it, and
    // its pages are touched once.
    std::vector<std::unique_ptr<ConvertWork>> works(static_cast<size_t>(std::max(1, omp_get_max_threads())));
    // Each thread's heap is readied for the largest outline's lists (the first it traces, or
    // the shares of it it takes).
    const size_t heapBytes =
        n == 0 ? 0 : std::min(kMaxHugeHeapBytes, kHeapBytesPerPoint * (chains[order[0]].CodeCount() + size_t{1}));
    for (size_t first = 0; first < n;)
    {
        if (m_progress.StepCount() != 0)
            m_progress.ReportStepValue(static_cast<double>(first) / static_cast<double>(n));
        if (Stopped())
            break;
        size_t last = first, work = 0;
        const size_t cover = works.size() * (chains[order[first]].CodeCount() + 1);
        while (last < n && (last - first < 256 || work < total / 10 || work < cover))
            work += chains[order[last++]].CodeCount() + 1;
        ChunkSharing sharing(last - first);
        CThreadFailure failure;
#pragma omp parallel if (last - first >= 32)
        failure.Run([&] {
            ConvertWork& work = WorkOf(works, omp_get_thread_num(), heapBytes);
            sharing.Work([&](size_t j) {
                const size_t i = order[first + j];
                ConvertOutline(chains[i], options, shape, ink, work, out[i]);
            });
        });
        failure.Rethrow();
        sharing.Rethrow();
        first = last;
    }
}

void CVecEngine::CollectContours(const std::vector<CChainCont>& chains, std::vector<CVecCont>& converted,
                                 std::list<CVecCont>& contours)
{
    int id = 1;
    for (size_t i = 0; i < chains.size(); ++i)
    {
        CVecCont& c = converted[i];
        if (c.empty() || c.GetArea() < 0.001)
            continue;
        c.UpdateBox();
        c.closed = true;
        c.filled = true;
        c.color = static_cast<COLORREF>(chains[i].color);
        contours.push_back(std::move(c));
        contours.back().id = id++;
    }
}
