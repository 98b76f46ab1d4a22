#include "engine/KeepThinPixels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/OutlineCubics.h"

namespace outline_shape
{

// The polygon of the piece from its first edge middle to its last one, back along the
// vertices: the outline the piece stands for.
void PolygonOfPiece(const Shape& sh, const Piece& p, std::vector<V>& out)
{
    out.clear();
    out.push_back(p.p[0]);
    for (int v = p.first; v <= p.last; ++v)
        out.push_back(sh.X(v));
    out.push_back(p.p[3]);
}

bool InsideLoop(const V& c, const std::vector<V>& a, const std::vector<V>& b)
{
    // Winding of the loop a (forward) then b (backward).
    int wind = 0;
    auto edge = [&](const V& p, const V& q) {
        if (p.y <= c.y)
        {
            if (q.y > c.y && Cross(q - p, c - p) > 0.0)
                ++wind;
        }
        else if (q.y <= c.y && Cross(q - p, c - p) < 0.0)
            --wind;
    };
    for (size_t j = 0; j + 1 < a.size(); ++j)
        edge(a[j], a[j + 1]);
    edge(a.back(), b.back());
    for (size_t j = b.size() - 1; j > 0; --j)
        edge(b[j], b[j - 1]);
    edge(b.front(), a.front());
    return wind != 0;
}

// The index of the first thin centre whose y is at least y (the centres sorted by y).
size_t LowerY(const std::vector<V>& c, double y)
{
    return static_cast<size_t>(
        std::lower_bound(c.begin(), c.end(), y, [](const V& p, double v) { return p.y < v; }) - c.begin());
}

// Whether the drawn line (from the first edge middle of the polygon part it stands for to
// the last one, or a closed ring standing for a closed polygon) keeps every thin pixel on
// the side the polygon keeps it, clear of it by the margin. With `failed`, every pixel
// that is not goes there (so that one round of giving way mends them all); without, the
// answer comes at the first.
// The work (pixels times loop points) above which KeepsThin looks the loop's edges up by rows.
constexpr size_t kLoopRowsAbove = 4096;
// The pixels in a short loop's band from which its edges are listed for them (LoopEdges).
constexpr size_t kLoopEdgesFrom = 8;

namespace
{
// The first index in [from, to) whose point fails `before` (which holds for a prefix of
// them), found by steps that double from `from`, then halve.
template <class Before>
size_t Gallop(const std::vector<V>& c, size_t from, size_t to, Before&& before)
{
    size_t step = 1, lo = from;
    while (lo + step < to && before(c[lo + step - 1]))
    {
        lo += step;
        step *= 2;
    }
    // Every point before lo holds; the answer lies in [lo, min(lo + step, to)].
    size_t hi = std::min(lo + step, to);
    while (lo < hi)
    {
        const size_t mid = lo + (hi - lo) / 2;
        if (before(c[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Gallop for the short spans that a line of an outline's thin pixels mostly gives (a few
// pixels where the outline crosses the row): the first few points are stepped over one at a
// time, and only a longer span is galloped.
template <class Before>
size_t StepThenGallop(const std::vector<V>& c, size_t from, size_t to, Before&& before)
{
    constexpr size_t kSteps = 3;
    for (const size_t stepTo = std::min(to, from + kSteps); from < stepTo; ++from)
        if (!before(c[from]))
            return from;
    return Gallop(c, from, to, before);
}

// The loop's edges in their order, drawn.size() - 1 + polygon.size() - 1 + 2 of them: the
// drawn line forward, across to the polygon's end, the polygon back, and across to the start;
// add(a, b, isDrawn) takes each.
template <class Add>
void ForEachLoopEdge(const std::vector<V>& drawn, const std::vector<V>& polygon, Add&& add)
{
    for (size_t j = 0; j + 1 < drawn.size(); ++j)
        add(drawn[j], drawn[j + 1], true);
    add(drawn.back(), polygon.back(), false);
    for (size_t j = polygon.size() - 1; j > 0; --j)
        add(polygon[j], polygon[j - 1], false);
    add(polygon.front(), drawn.front(), false);
}

// The edges of the loop (the drawn line forward, then the polygon back) sorted into rows of
// a pixel from base = y0 - far, each edge in every row its y range, widened by far, meets:
// a pixel within far of an edge, or level with it, finds it in its own row. Built a single
// time for the three kinds of thin pixel a check looks at (by the widest of their margins),
// and kept from check to check on each thread, so that its arrays are not allocated anew.
struct LoopRows
{
    struct Edge
    {
        V a, b;
        bool drawn;
        double x0 = 0.0, x1 = 0.0;  // the x extent
    };
    std::vector<Edge> edges;
    std::vector<std::pair<size_t, size_t>> span;
    // Laid out flat, row after row: row r's edges are byRow[rowAt[r]] to byRow[rowAt[r + 1]].
    std::vector<size_t> rowAt, fill;
    std::vector<unsigned> byRow;
    // The x extent of each row's edges: a pixel beyond it by its margin is neither near an
    // edge nor inside the loop (every edge that crosses its y lies on one side of it, and the
    // loop is closed), so it is not looked at.
    std::vector<std::pair<double, double>> rowX;
    double base = 0.0;
    size_t rows = 0;

    // y0, y1: the least and the greatest y of the loop's points. Each point starts an edge,
    // and adding far to the greatest y rounds no lower than adding it to any other: the top
    // row is the one the highest edge reaches, found without a pass over the edges.
    void Build(const std::vector<V>& drawn, const std::vector<V>& polygon, double far, double y0, double y1)
    {
        base = y0 - far;
        rows = static_cast<size_t>(std::max(base, y1 + far) - base) + 1;
        rowAt.assign(rows + 1, 0);
        // Written in place at their count (drawn.size() - 1 + polygon.size() - 1 + 2), each
        // with its rows, which are counted as it comes.
        edges.resize(drawn.size() + polygon.size());
        span.resize(edges.size());
        Edge* e = edges.data();
        std::pair<size_t, size_t>* rowsOf = span.data();
        auto add = [&](const V& a, const V& b, bool isDrawn) {
            *e++ = Edge{a, b, isDrawn, std::min(a.x, b.x), std::max(a.x, b.x)};
            const double ya = std::min(a.y, b.y) - far - base, yb = std::max(a.y, b.y) + far - base;
            *rowsOf = {static_cast<size_t>(std::max(0.0, ya)), std::min(rows - 1, static_cast<size_t>(yb))};
            for (size_t r = rowsOf->first; r <= rowsOf->second; ++r)
                ++rowAt[r + 1];
            ++rowsOf;
        };
        ForEachLoopEdge(drawn, polygon, add);
        for (size_t r = 0; r < rows; ++r)
            rowAt[r + 1] += rowAt[r];
        byRow.resize(rowAt[rows]);
        rowX.assign(rows, {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()});
        fill.assign(rowAt.begin(), rowAt.end() - 1);
        for (size_t i = 0; i < edges.size(); ++i)
        {
            const Edge& e = edges[i];
            for (size_t r = span[i].first; r <= span[i].second; ++r)
            {
                byRow[fill[r]++] = static_cast<unsigned>(i);
                rowX[r].first = std::min(rowX[r].first, e.x0);
                rowX[r].second = std::max(rowX[r].second, e.x1);
            }
        }
    }

    // KeepsThin for the pixels thin[lo .. hi) (margin no wider than the rows were built for):
    // the same answers, edge for edge, as NearPolyline and InsideLoop give.
    // With `lines` (those of thin; lo the first index of line lineAt), each line's end is
    // read from them.
    bool Keeps(const std::vector<V>& thin, const ThinLines* lines, size_t lineAt, size_t lo, size_t hi, double margin,
               double x0, double x1, std::vector<V>* failed) const
    {
        const double far = margin + 1e-6;
        // The pixels (sorted by y, then x) a line of equal y at a time: of each, those within
        // the x extent of its row's edges. A line holds a few pixels of the band (a row of an
        // outline's thin pixels), so its end, when the lines are not listed, and its first
        // pixel within the extent, are found by single steps, then by steps that double from
        // where the search stands: in the log of the pixels passed over rather than of the
        // band's.
        for (size_t first = lo; first < hi;)
        {
            const double y = thin[first].y;
            const size_t end = lines ? lines->start[++lineAt]
                                     : StepThenGallop(thin, first + 1, hi, [y](const V& p) { return p.y <= y; });
            const size_t line = first;
            first = end;
            const double at = y - base;
            if (at < 0.0 || at >= static_cast<double>(rows))
                continue;
            const size_t row = static_cast<size_t>(at);
            if (rowAt[row] == rowAt[row + 1])
                continue;
            const double left = rowX[row].first - far;
            for (auto it = thin.begin() + static_cast<std::ptrdiff_t>(StepThenGallop(thin, line, end, [left](const V& p) { return p.x < left; }));
                 it != thin.begin() + static_cast<std::ptrdiff_t>(end) && it->x <= rowX[row].second + far; ++it)
            {
                const V& c = *it;
                if (c.x < x0 - margin || c.x > x1 + margin)
                    continue;
                // A pixel near a drawn edge is lost whatever its winding.
                bool lost = false;
                int wind = 0;
                for (size_t j = rowAt[row]; j < rowAt[row + 1]; ++j)
                {
                    const Edge& e = edges[byRow[j]];
                    if (e.drawn && !(c.x - e.x1 >= far || e.x0 - c.x >= far) && SegmentDistance(c, e.a, e.b) < margin)
                    {
                        lost = true;
                        break;
                    }
                    if (e.a.y <= c.y)
                    {
                        if (e.b.y > c.y && Cross(e.b - e.a, c - e.a) > 0.0)
                            ++wind;
                    }
                    else if (e.b.y <= c.y && Cross(e.b - e.a, c - e.a) < 0.0)
                        --wind;
                }
                if (lost || wind != 0)
                {
                    if (!failed)
                        return false;
                    failed->push_back(c);
                }
            }
        }
        return !failed || failed->empty();
    }
};

// The edges of a short loop (the drawn line forward, then the polygon back) in one list, each
// with its box, its y extent widened by far: a pixel beyond that extent is neither within far
// of the edge nor level with it, so the edge neither comes near it nor counts in its winding,
// and is passed over with one test. Built at the first pixel a check looks at, and kept from
// check to check on each thread.
struct LoopEdges
{
    struct Edge
    {
        V a, b;
        bool drawn;
        double x0, x1, y0, y1;  // the x extent, and the y extent widened by far
    };
    std::vector<Edge> edges;

    void Build(const std::vector<V>& drawn, const std::vector<V>& polygon, double far)
    {
        // Written in place at their count (drawn.size() - 1 + polygon.size() - 1 + 2).
        edges.resize(drawn.size() + polygon.size());
        Edge* at = edges.data();
        auto add = [&](const V& a, const V& b, bool isDrawn) {
            *at++ = Edge{a, b, isDrawn, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y) - far,
                         std::max(a.y, b.y) + far};
        };
        ForEachLoopEdge(drawn, polygon, add);
    }

    // NearPolyline(c, drawn, margin) || InsideLoop(c, drawn, polygon), edge for edge: a drawn
    // edge near c by the same tests, and the same winding.
    bool Loses(const V& c, double margin) const
    {
        const double far = margin + 1e-6;
        int wind = 0;
        for (const Edge& e : edges)
        {
            if (c.y < e.y0 || c.y > e.y1)
                continue;
            if (e.drawn && !(c.x - e.x1 >= far || e.x0 - c.x >= far) && SegmentDistance(c, e.a, e.b) < margin)
                return true;
            if (e.a.y <= c.y)
            {
                if (e.b.y > c.y && Cross(e.b - e.a, c - e.a) > 0.0)
                    ++wind;
            }
            else if (e.b.y <= c.y && Cross(e.b - e.a, c - e.a) < 0.0)
                --wind;
        }
        return wind != 0;
    }
};

// NearPolyline(c, drawn, margin) || InsideLoop(c, drawn, polygon) in one pass over the loop's
// edges, edge for edge the same tests: an edge whose y extent lies beyond c's row by more
// than the margin is neither near c nor level with it, and is passed over.
bool LosesAlongLoop(const V& c, double margin, const std::vector<V>& drawn, const std::vector<V>& polygon)
{
    const double far = margin + 1e-6;
    int wind = 0;
    auto edge = [&](const V& a, const V& b, bool isDrawn) {
        if (c.y - std::max(a.y, b.y) >= far || std::min(a.y, b.y) - c.y >= far)
            return false;
        if (isDrawn && !(c.x - std::max(a.x, b.x) >= far || std::min(a.x, b.x) - c.x >= far) &&
            SegmentDistance(c, a, b) < margin)
            return true;
        if (a.y <= c.y)
        {
            if (b.y > c.y && Cross(b - a, c - a) > 0.0)
                ++wind;
        }
        else if (b.y <= c.y && Cross(b - a, c - a) < 0.0)
            --wind;
        return false;
    };
    for (size_t j = 0; j + 1 < drawn.size(); ++j)
        if (edge(drawn[j], drawn[j + 1], true))
            return true;
    edge(drawn.back(), polygon.back(), false);
    for (size_t j = polygon.size() - 1; j > 0; --j)
        edge(polygon[j], polygon[j - 1], false);
    edge(polygon.front(), drawn.front(), false);
    return wind != 0;
}

// The loop (drawn line and polygon) that the checks of one KeepsAllThin call share: its box,
// and its rows or its edges as soon as one kind of pixel needs them.
struct Loop
{
    const std::vector<V>& drawn;
    const std::vector<V>& polygon;
    double widest;  // the widest margin of the checks
    double x0, x1, y0, y1;
    LoopRows& rows;
    LoopEdges& flat;
    bool rowsBuilt = false, flatBuilt = false;

    Loop(const std::vector<V>& d, const std::vector<V>& p, double w, LoopRows& r, LoopEdges& f)
        : drawn(d), polygon(p), widest(w), rows(r), flat(f)
    {
        x0 = x1 = drawn[0].x;
        y0 = y1 = drawn[0].y;
        for (const std::vector<V>* l : {&drawn, &polygon})
            for (const V& v : *l)
            {
                x0 = std::min(x0, v.x);
                x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y);
                y1 = std::max(y1, v.y);
            }
    }

    // With `lines` (thin's), the band is found by them: its first line is that of the first
    // pixel at or above its bottom, and its end the first line above its top.
    bool KeepsThin(const std::vector<V>& thin, const ThinLines* lines, double margin, std::vector<V>* failed)
    {
        if (thin.empty())
            return true;
        const double top = y1 + margin;
        const size_t lineAt = lines ? lines->LowerLine(y0 - margin) : 0;
        const size_t lo = lines ? lines->start[lineAt] : LowerY(thin, y0 - margin);
        // The band of the loop's box is a small part of the outline's pixels: its end is found
        // by steps that double from its start.
        const size_t hi = lines ? lines->start[lines->UpperLine(top)]
                                : Gallop(thin, lo, thin.size(), [top](const V& p) { return !(top < p.y); });
        // A long loop with many pixels in its box (a long run of a thin line's outline) is
        // looked up by rows: each pixel then meets only the edges whose rows it shares.
        if ((hi - lo) * (drawn.size() + polygon.size()) > kLoopRowsAbove)
        {
            if (!rowsBuilt)
                rows.Build(drawn, polygon, widest + 1e-6, y0, y1);
            rowsBuilt = true;
            return rows.Keeps(thin, lines, lineAt, lo, hi, margin, x0, x1, failed);
        }
        for (size_t t = lo; t < hi; ++t)
        {
            const V& c = thin[t];
            if (c.x < x0 - margin || c.x > x1 + margin)
                continue;
            // A few pixels read the loop as it is; more share its edges' list.
            if (!flatBuilt && hi - lo >= kLoopEdgesFrom)
                flat.Build(drawn, polygon, widest + 1e-6);
            flatBuilt = flatBuilt || hi - lo >= kLoopEdgesFrom;
            if (flatBuilt ? flat.Loses(c, margin) : LosesAlongLoop(c, margin, drawn, polygon))
            {
                if (!failed)
                    return false;
                failed->push_back(c);
            }
        }
        return !failed || failed->empty();
    }
};
} // namespace

constexpr double kInkMargin = 1e-6;

// KeepsThin for both kinds of thin pixel of the staircase, each by its margin as drawn with
// `slack` more.
bool KeepsAllThin(const Staircase& s, const std::vector<V>& drawn, const std::vector<V>& polygon, double slack,
                  std::vector<V>* failed)
{
    if (!s.AnyKept())
        return true;
    thread_local LoopRows rows;
    thread_local LoopEdges flat;
    const double along = s.drawnMargin + slack, end = s.drawnEndMargin + slack, ink = kInkMargin + slack;
    Loop loop(drawn, polygon, std::max({along, end, ink}), rows, flat);
    // The lines of each list, where they were listed for it as it stands.
    auto linesOf = [](const ThinLines& l, const std::vector<V>& list) { return l.Of(list) ? &l : nullptr; };
    const bool alongKept = loop.KeepsThin(s.thinCentres, linesOf(s.thinLines, s.thinCentres), along, failed);
    if (!alongKept && !failed)
        return false;
    const bool endsKept = loop.KeepsThin(s.endCentres, linesOf(s.endLines, s.endCentres), end, failed);
    if (!endsKept && !failed)
        return false;
    // The ink pixels where the ink is thin across the polygon stay on its side, without a
    // margin: the polygon's own edges pass close to them.
    return loop.KeepsThin(s.inkCentres, linesOf(s.inkLines, s.inkCentres), ink, failed) && alongKept && endsKept;
}

bool PieceKeepsThin(const Shape& sh, const Piece& p, const std::vector<V>& drawn, std::vector<V>& polygon)
{
    if (!sh.s->AnyKept() || p.corner)
        return true;
    PolygonOfPiece(sh, p, polygon);
    return KeepsAllThin(*sh.s, drawn, polygon, 0.0, nullptr);
}

// PieceKeepsThin for the piece's cubic as drawn.
bool CurveKeepsThin(const Shape& sh, const Piece& p)
{
    if (!sh.s->AnyKept() || p.corner)
        return true;
    Flatten(p, 16, sh.drawnScratch);
    return PieceKeepsThin(sh, p, sh.drawnScratch, sh.polygonScratch);
}

// CurveKeepsThin for the thin pixels beside the edges the piece stands for, which are those
// it comes near: a candidate join is judged by them alone, without the outline's whole list
// (the pieces chosen are then judged against every thin pixel).
bool CurveKeepsNearThin(const Shape& sh, const Piece& p)
{
    const Staircase& s = *sh.s;
    if (!s.anyThin || p.corner)
        return true;
    // The loop of the curve as drawn and the polygon lies in the box of the control points
    // and the polygon's vertices (a cubic lies in the convex hull of its control points): a
    // pixel farther from that box than the margin (by a slack far above the rounding of the
    // drawn points and of the distance) is clear of every edge and outside the loop. The
    // loop is drawn for the first pixel that is not.
    double x0 = p.p[0].x, x1 = x0, y0 = p.p[0].y, y1 = y0;
    auto widen = [&](const V& q) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    };
    for (int c = 1; c < 4; ++c)
        widen(p.p[c]);
    for (int v = p.first; v <= p.last; ++v)
        widen(sh.X(v));
    const double far = std::max(s.drawnMargin, s.drawnEndMargin) + 1e-3;
    const bool boxed = std::isfinite(x0 + x1 + y0 + y1 + far);
    // Kept from piece to piece on each thread: joins are judged on several at once.
    thread_local std::vector<V> drawn, polygon;
    thread_local LoopEdges loop;
    bool loopDrawn = false;
    const int to = sh.Pos(p.last + 1);
    for (int e = sh.Pos(p.first - 1); e < to; ++e)
    {
        const int w = Wrap(e, s.n);
        const unsigned char t = s.thinBits[static_cast<size_t>(w)];
        if (!(t & 3))
            continue;
        const double margin = (t & kLineEndBit) ? s.drawnEndMargin : s.drawnMargin;
        for (const int side : {1, 2})
        {
            if (!(t & side))
                continue;
            const V c = s.PixelBeside(w, side == 1 ? 1.0 : -1.0);
            if (boxed && (c.x < x0 - far || c.x > x1 + far || c.y < y0 - far || c.y > y1 + far))
                continue;
            if (!loopDrawn)
            {
                Flatten(p, 16, drawn);
                PolygonOfPiece(sh, p, polygon);
                loop.Build(drawn, polygon, std::max(s.drawnMargin, s.drawnEndMargin) + 1e-6);
                loopDrawn = true;
            }
            if (loop.Loses(c, margin))
                return false;
        }
    }
    return true;
}

// A straight join that lost thin pixels gives up the vertex nearest each of them (the
// vertices of a straight run lie along it, and it is mostly its end that reaches into a
// pixel it should keep: the end of a one-pixel line): the next round joins the rest. False
// when there was nothing to give up.
bool TrimStraight(Shape& sh, const Piece& p, const std::vector<V>& failed)
{
    if (!p.straight)
        return false;
    bool changed = false;
    for (const V& c : failed)
    {
        int best = p.first;
        double bestD = std::numeric_limits<double>::max();
        for (int v = p.first; v <= p.last; ++v)
        {
            const V d = sh.X(v) - c;
            if (Dot(d, d) < bestD)
                bestD = Dot(d, d), best = v;
        }
        const size_t w = static_cast<size_t>(Wrap(best, sh.k));
        if (!sh.noJoin[w])
            sh.noJoin[w] = changed = true;
    }
    return changed;
}

} // namespace outline_shape
