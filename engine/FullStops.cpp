#include "engine/FullStops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/CContGraf.h"
#include "engine/FillInkAround.h"
#include "engine/ImageInk.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecCont.h"

namespace
{
// Ink runs longer than this either way are blots, not dots.
constexpr double kMaxHalf = 200.0;

// The longest run (or box side) a compact blob allows beside its shortest run.
double CompactLimit(double shortest) { return 1.5 * shortest + 2.0; }

// The pixels of a blob, as the fill found them.
struct CBlob
{
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    double sumX = 0.0, sumY = 0.0;
    long count = 0;

    int Width() const { return maxX - minX + 1; }
    int Height() const { return maxY - minY + 1; }
    // Takes in a pixel; false once the box is longer than the limit either way.
    bool Add(int x, int y, int limit)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        sumX += x;
        sumY += y;
        ++count;
        return Width() <= limit && Height() <= limit;
    }
};

// The eight-connected ink around pixel (x0, y0); false as soon as its box grows longer
// than `limit` pixels either way, so a stroke is never filled far.
bool FillBlob(const CStrokeCheck& ink, int x0, int y0, int limit, CBlob& blob)
{
    blob = CBlob{x0, y0, x0, y0, 0.0, 0.0, 0};
    return FillInkAround(ink, x0, y0, limit, [&](int x, int y) { return blob.Add(x, y, limit); });
}

// The cell nearest the cells' mean: the middle of a short line, the cell itself alone.
C2DPoint MiddleCell(const std::vector<C2DPoint>& cells)
{
    C2DPoint mean(0.0, 0.0);
    for (const C2DPoint& c : cells)
        mean = mean + c;
    mean = mean * (1.0 / static_cast<double>(cells.size()));
    const auto nearest = std::min_element(cells.begin(), cells.end(), [&](const C2DPoint& a, const C2DPoint& b) {
        return abs(a - mean) < abs(b - mean);
    });
    return C2DPoint(std::round(nearest->x), std::round(nearest->y));
}
} // namespace

CIsolatedInk JudgeIsolatedInk(const std::vector<C2DPoint>& cells, double length, const CStrokeCheck& ink,
                              double minExtent, C2DPoint& middle)
{
    if (cells.empty() || !(length <= kMaxHalf))
        return CIsolatedInk::Line;
    const C2DPoint at = MiddleCell(cells);
    if (!ink.IsInkAt(at))
        return CIsolatedInk::Line;
    const double s = std::sqrt(0.5);
    const C2DPoint ways[4] = {{1.0, 0.0}, {0.0, 1.0}, {s, s}, {s, -s}};
    double runs[4];
    for (int k = 0; k < 4; ++k)
    {
        double lo = 0.0, hi = 0.0;
        if (!ink.Chord(at, ways[k], 0.0, kMaxHalf, lo, hi))
            return CIsolatedInk::Line;
        runs[k] = hi - lo;
    }
    const double shortest = *std::min_element(runs, runs + 4), longest = *std::max_element(runs, runs + 4);
    const double limit = CompactLimit(shortest);
    // A skeleton with any length in ink a pixel across is a thin stroke.
    if (longest > limit || length > shortest || (length > 0.0 && shortest < 2.0))
        return CIsolatedInk::Line;
    CBlob blob;
    if (!FillBlob(ink, static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(limit), blob))
        return CIsolatedInk::Line;
    // About as long as it is wide: a short thick bar thins to a line that fits its
    // inscribed circle too, but is no dot. The pixel added to the width spares the
    // small dots that a scan flattens (5 x 3 px).
    const int wide = std::min(blob.Width(), blob.Height()), extent = std::max(blob.Width(), blob.Height());
    if (extent > 1.25 * (wide + 1.0))
        return CIsolatedInk::Line;
    if (extent < minExtent)
        return CIsolatedInk::Speck;
    const C2DPoint p(blob.sumX / static_cast<double>(blob.count), blob.sumY / static_cast<double>(blob.count));
    if (!ink.IsInkAt(p))
        return CIsolatedInk::Line;
    middle = p;
    return CIsolatedInk::FullStop;
}

bool CentreFullStop(C2DPoint& at, const CStrokeCheck& ink, double minExtent)
{
    C2DPoint middle;
    if (JudgeIsolatedInk({at}, 0.0, ink, minExtent, middle) != CIsolatedInk::FullStop)
        return false;
    at = middle;
    return true;
}

void KeepFullStops(std::vector<C2DPoint>& dots, const CStrokeCheck* ink, double minExtent)
{
    if (!ink)
    {
        dots.clear();
        return;
    }
    size_t kept = 0;
    for (const C2DPoint& p : dots)
    {
        C2DPoint middle;
        if (JudgeIsolatedInk({p}, 0.0, *ink, minExtent, middle) == CIsolatedInk::FullStop)
            dots[kept++] = middle;
    }
    dots.resize(kept);
}

namespace
{
// The ribs joined to `first` through their tops, `first` among them, each marked seen.
void CollectPiece(CRibData& first, std::vector<char>& seen, std::vector<CRibData*>& piece)
{
    piece.assign(1, &first);
    seen[static_cast<size_t>(first.id)] = 1;
    for (size_t i = 0; i < piece.size(); ++i)
        for (CTopData* top : {piece[i]->startTop, piece[i]->endTop})
            for (int k = 0; top && k < top->ribCount; ++k)
            {
                CRibData* r = top->ribs[k];
                if (!r || !r->alive || seen[static_cast<size_t>(r->id)])
                    continue;
                seen[static_cast<size_t>(r->id)] = 1;
                piece.push_back(r);
            }
}

// The cells a line passes from a to b, b excluded: a rib's contour keeps only the
// corners of its cells, and the cell nearest a blob's middle can lie between two.
void AddCellsAlong(const C2DPoint& a, const C2DPoint& b, std::vector<C2DPoint>& cells)
{
    const int steps = std::max(1, static_cast<int>(std::ceil(abs(b - a))));
    for (int k = 0; k < steps; ++k)
    {
        const C2DPoint p = a + (b - a) * (static_cast<double>(k) / steps);
        cells.emplace_back(std::round(p.x), std::round(p.y));
    }
}

// The piece's cells and the sum of its lines' lengths. A piece too long to be a blob
// keeps its corners alone: it is judged a line on its length.
double PieceCells(const std::vector<CRibData*>& piece, std::vector<C2DPoint>& cells)
{
    cells.clear();
    double length = 0.0;
    for (const CRibData* r : piece)
        if (r->contour)
            length += r->contour->GetLength();
    const bool everyCell = length <= kMaxHalf;
    for (const CRibData* r : piece)
    {
        if (!r->contour || r->contour->Size() == 0)
            continue;
        const std::vector<C2DPoint>& points = r->contour->Vector();
        if (!everyCell)
        {
            cells.insert(cells.end(), points.begin(), points.end());
            continue;
        }
        for (size_t i = 0; i + 1 < points.size(); ++i)
            AddCellsAlong(points[i], points[i + 1], cells);
        cells.push_back(points.back());
    }
    return length;
}

void RemovePiece(CContGraf& graph, const std::vector<CRibData*>& piece)
{
    for (CRibData* r : piece)
    {
        CTopData* tops[2] = {r->startTop, r->endTop};
        graph.RemoveRib(*r);
        for (CTopData* t : tops)
            if (t && t->alive && t->ribCount == 0)
                graph.RemoveTop(*t);
    }
}
} // namespace

void TakeCompactPieces(CContGraf& graph, const CStrokeCheck* ink, double minExtent)
{
    if (!ink)
        return;
    int ids = 0;
    for (const CRibData& r : graph.Ribs())
        ids = std::max(ids, r.id + 1);
    std::vector<char> seen(static_cast<size_t>(ids), 0);
    std::vector<std::vector<CRibData*>> taken;
    std::vector<CRibData*> piece;
    std::vector<C2DPoint> cells;
    for (CRibData& r : graph.Ribs())
    {
        if (!r.alive || seen[static_cast<size_t>(r.id)])
            continue;
        CollectPiece(r, seen, piece);
        const double length = PieceCells(piece, cells);
        C2DPoint middle;
        const CIsolatedInk kind = JudgeIsolatedInk(cells, length, *ink, minExtent, middle);
        if (kind == CIsolatedInk::Line)
            continue;
        if (kind == CIsolatedInk::FullStop)
            graph.Dots().push_back(middle);
        taken.push_back(piece);
    }
    // Removing moves a rib out of the list walked above, so it waits until the walk ends.
    for (const std::vector<CRibData*>& p : taken)
        RemovePiece(graph, p);
}

void DropDotsOverPaper(std::vector<C2DPoint>& dots, const CImageInk& image)
{
    if (image.Empty())
        return;
    // Within half a pixel of an ink pixel's square, as a line must keep to its ink; a
    // blob's pinhole the cleaning filled is paper, but its middle lies that near the ring.
    const auto nearInk = [&](const C2DPoint& p) {
        const long long cx = std::llround(p.x), cy = std::llround(p.y);
        for (long long y = cy - 1; y <= cy + 1; ++y)
            for (long long x = cx - 1; x <= cx + 1; ++x)
            {
                if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height() || !image.At(x, y))
                    continue;
                const double dx = std::max(0.0, std::fabs(p.x - static_cast<double>(x)) - 0.5);
                const double dy = std::max(0.0, std::fabs(p.y - static_cast<double>(y)) - 0.5);
                if (dx * dx + dy * dy <= 0.25)
                    return true;
            }
        return false;
    };
    dots.erase(std::remove_if(dots.begin(), dots.end(), [&](const C2DPoint& p) { return !nearInk(p); }), dots.end());
}

void AppendFullStops(const std::vector<C2DPoint>& dots, std::list<CVecCont>& contours)
{
    for (const C2DPoint& p : dots)
    {
        CVecCont dot;
        dot.push_back(p);
        dot.push_back(p);
        dot.UpdateBox();
        contours.push_back(std::move(dot));
    }
}
