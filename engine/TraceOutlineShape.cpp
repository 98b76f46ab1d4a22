#include "engine/TraceOutlineShape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/AbsorbHalfEdges.h"
#include "engine/AdjustVertices.h"
#include "engine/CollapseShortEdges.h"
#include "engine/FlattenRun.h"
#include "engine/JoinCurves.h"
#include "engine/KeepFromCrossing.h"
#include "engine/MergeSmoothRuns.h"
#include "engine/OptimalPolygon.h"
#include "engine/RepairRounds.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"

using namespace outline_shape;

namespace
{

void EmitPolygon(const std::vector<V>& pts, CVecCont& output, std::vector<V>& v)
{
    // Drops points on a straight line between their neighbours (the middles of edges
    // between two corners).
    v.clear();
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
    {
        const V& a = pts[(i + n - 1) % n];
        const V& b = pts[i];
        const V& c = pts[(i + 1) % n];
        if (b == a)
            continue;
        const V ab = b - a, bc = c - b;
        if (std::fabs(Cross(ab, bc)) <= 1e-9 * Norm(ab) * Norm(bc) && Dot(ab, bc) > 0.0)
            continue;
        v.push_back(b);
    }
    // The contour is kept to the end of the run: it is allocated at its size.
    output.clear();
    output.reserve(v.empty() ? 0 : v.size() + 1);
    for (const V& p : v)
        output.push_back(C2DPoint(p.x, p.y));
    if (!v.empty())
        output.push_back(C2DPoint(v[0].x, v[0].y));
    output.spline = false;
    output.ctrl.clear();
}

// The staircase itself, as the outline of a shape too small or malformed to trace.
void EmitStaircase(const C2DPointArr& staircase, CVecCont& output)
{
    output.clear();
    for (int i = 0; i < staircase.GetSize(); ++i)
        output.push_back(staircase[static_cast<size_t>(i)]);
    output.spline = false;
}

// The polygon that follows the curve: corners as their two half edges, each run of curved
// pieces as its chords (those the last round of JoinKeepingThin drew, where it kept them).
// pts, chords and kept: the thread's lists, refilled here.
void EmitChords(const std::vector<Piece>& pieces, const std::vector<std::vector<V>>& runPoints,
                const OutlineShapeOptions& options, CVecCont& output, std::vector<V>& pts, std::vector<V>& chords,
                std::vector<V>& kept)
{
    const std::vector<PieceRun> runs = RunsOf(pieces);
    pts.clear();
    size_t r = 0;
    for (size_t i = 0; i < pieces.size();)
    {
        const Piece& p = pieces[i];
        if (p.corner)
        {
            pts.push_back(p.p[0]);
            pts.push_back(p.p[1]);
            ++i;
            continue;
        }
        // A run: its chords, all but the last point (the next piece's first).
        const bool drawn = r < runPoints.size() && runPoints.size() == runs.size();
        if (!drawn)
            FlattenRun(pieces, runs[r].first, runs[r].count, runs[r].closed, options, chords);
        const std::vector<V>& run = drawn ? runPoints[r] : chords;
        pts.insert(pts.end(), run.begin(), run.end() - 1);
        i += runs[r].count;
        ++r;
    }
    EmitPolygon(pts, output, kept);
}

// Segments in order; a corner's two half edges join the straight neighbours they are in
// line with.
// segs: the thread's list, refilled here.
void SegmentsInLine(const std::vector<Piece>& pieces, std::vector<Seg>& segs, std::vector<Seg>& merged)
{
    segs.clear();
    for (const Piece& p : pieces)
    {
        if (p.corner)
        {
            if (!p.takenIn)
                segs.push_back(Seg{p.p[0], p.p[0], p.p[1], p.p[1], true});
            if (!p.takenOut)
                segs.push_back(Seg{p.p[1], p.p[1], p.p[3], p.p[3], true});
        }
        else
            segs.push_back(Seg{p.p[0], p.p[1], p.p[2], p.p[3], false});
    }
    auto inLine = [](const Seg& u, const Seg& w) {
        if (!u.straight || !w.straight)
            return false;
        const V d1 = u.b - u.a, d2 = w.b - w.a;
        return std::fabs(Cross(d1, d2)) <= 1e-9 * Norm(d1) * Norm(d2) && Dot(d1, d2) > 0.0;
    };
    // Start at a segment that does not continue the one before it.
    size_t first = 0;
    for (size_t i = 0; i < segs.size(); ++i)
        if (!inLine(segs[(i + segs.size() - 1) % segs.size()], segs[i]))
        {
            first = i;
            break;
        }
    merged.clear();
    for (size_t j = 0; j < segs.size(); ++j)
    {
        const Seg& g = segs[(first + j) % segs.size()];
        if (!merged.empty() && inLine(merged.back(), g))
        {
            merged.back().b = g.b;
            merged.back().c2 = g.b;
        }
        else
            merged.push_back(g);
    }
}

// The segments as a closed spline.
void EmitCurves(const std::vector<Seg>& merged, CVecCont& output)
{
    // The contour is kept to the end of the run: it is allocated at its size.
    output.clear();
    output.ctrl.clear();
    output.reserve(merged.size() + 1);
    output.ctrl.reserve(2 * merged.size());
    for (const Seg& g : merged)
    {
        output.push_back(C2DPoint(g.a.x, g.a.y));
        output.ctrl.push_back(C2DPoint(g.c1.x, g.c1.y));
        output.ctrl.push_back(C2DPoint(g.c2.x, g.c2.y));
    }
    output.push_back(output[0]);
    output.spline = true;
}
} // namespace

OutlineShapeOptions OutlineShapeOptionsFor(double tolerance, bool curves)
{
    OutlineShapeOptions o;
    o.curves = curves;
    o.joinTolerance = std::max(0.05, 0.375 * tolerance);
    o.flatness = std::max(0.05, tolerance / 10.0);
    return o;
}

// What a thread keeps from one outline to the next: the staircase's tables, the corridor's,
// and the vertices' and pieces' (refilled for each outline; kept, their pages are mapped once
// rather than for every outline).
struct OutlineShapeWork::Tables
{
    Staircase staircase;
    ReachRuns runs;
    Reach walks;
    PolygonTables polygon;
    std::vector<V> centre, normal, corners;
    std::vector<Piece> pieces;
    std::vector<std::vector<V>> runPoints;
    Shape shape;
    std::vector<V> points, chords, kept;
    std::vector<Seg> segs, merged;
};

namespace
{
// Readies the shape a thread kept from its last outline for the next: every member as a fresh
// Shape has it, its lists empty but keeping their memory, which the largest outline (traced
// first) sized. A member not named here starts afresh, memory and all.
void FreshShape(Shape& sh)
{
    Shape fresh;
    const auto keep = [](auto& from, auto& to) {
        from.clear();
        std::swap(from, to);
    };
    keep(sh.x, fresh.x);
    keep(sh.pos, fresh.pos);
    keep(sh.alpha, fresh.alpha);
    keep(sh.corner, fresh.corner);
    keep(sh.noJoin, fresh.noJoin);
    keep(sh.byAlpha, fresh.byAlpha);
    keep(sh.area0, fresh.area0);
    keep(sh.apex, fresh.apex);
    keep(sh.turnAt, fresh.turnAt);
    keep(sh.angleAt, fresh.angleAt);
    // Each vertex's lists of joins keep their memory as well, emptied (Prepare sizes them
    // for the outline before any is read).
    const auto keepLists = [](auto& from, auto& to) {
        for (auto& list : from)
            list.clear();
        std::swap(from, to);
    };
    keepLists(sh.joins, fresh.joins);
    keepLists(sh.lines, fresh.lines);
    keep(sh.linesKnown, fresh.linesKnown);
    keep(sh.fitCache, fresh.fitCache);
    keep(sh.drawnScratch, fresh.drawnScratch);
    keep(sh.polygonScratch, fresh.polygonScratch);
    sh = std::move(fresh);
}
} // namespace

OutlineShapeWork::OutlineShapeWork() : m_tables(std::make_unique<Tables>()) {}
OutlineShapeWork::~OutlineShapeWork() = default;

void TraceOutlineShape(const C2DPointArr& staircase, const std::vector<unsigned char>* thin,
                       const OutlineShapeOptions& options, CVecCont& output)
{
    OutlineShapeWork work;
    TraceOutlineShape(staircase, thin, options, output, work);
}

void TraceOutlineShape(const C2DPointArr& staircase, const std::vector<unsigned char>* thin,
                       const OutlineShapeOptions& options, CVecCont& output, OutlineShapeWork& work)
{
    OutlineShapeWork::Tables& tables = *work.m_tables;
    Staircase& s = tables.staircase;
    if (!s.Build(staircase, thin))
    {
        EmitStaircase(staircase, output);
        return;
    }
    s.margin = options.lineMargin;
    // Curves keep the thin pixels by a margin of their own (kCurveMargin), and a line's end
    // pixel by the polygon's margin for the others, so that a short line's end may be round.
    s.drawnMargin = options.curves ? options.curveMargin : s.margin;
    s.drawnEndMargin = options.curves ? std::max(kLineMargin, options.curveMargin) : kThinMargin;
    // Outlines of lines a pixel or so wide (at least a fifth of their edges beside thin
    // pixels, ink or paper) pass over the steps' corners; an outline of a few pixels keeps
    // the staircase's bounds (passing over a position there saves an edge at the price of a
    // paper pixel half drawn), and so does a wide shape, where steps of one-pixel lines are
    // few and longer walks cost. Curves pass over them on outlines of half that share too:
    // each edge they save is a piece. Their joins are judged by the thin pixels they come
    // near on outlines of thin lines, where most joins come near some.
    constexpr int kPassOverFrom = 40, kThinShare = 5, kCurvesThinShare = 10;
    const bool thinOutline = s.n >= kPassOverFrom && s.thinEdges * kThinShare >= s.n;
    // The crossing tests of an outline long enough to share its walks are shared too (from
    // shareChecksFrom points drawn on): shared on shorter ones, they would hold the one
    // publishing place the long outline's shares wait for.
    const int crossingsShareFrom = s.n >= options.shareWalksFrom ? options.shareChecksFrom : std::numeric_limits<int>::max();
    const bool passOver = s.n >= kPassOverFrom && s.thinEdges * (options.curves ? kCurvesThinShare : kThinShare) >= s.n;
    std::vector<int> poly = OptimalPolygon(s, options, passOver, tables.runs, tables.walks, tables.polygon);

    Shape& sh = tables.shape;
    FreshShape(sh);
    sh.s = &s;
    sh.options = &options;
    sh.judgeJoins = options.curves && thinOutline;
    std::vector<V>& centre = tables.centre;
    std::vector<V>& normal = tables.normal;
    AdjustVertices(s, options, tables.runs, tables.walks, poly, sh.x, centre, normal);
    // The optimal polygon on the staircase's corners, the fallback of last resort but one.
    std::vector<V>& corners = tables.corners;
    corners.clear();
    for (size_t i = 0; i + 1 < poly.size(); ++i)
        corners.push_back(s.q[static_cast<size_t>(poly[i])]);
    CollapseShortEdges(s, options, poly, centre, normal, sh.x);
    SplitFarEdges(s, poly, sh.x);
    sh.k = static_cast<int>(sh.x.size());
    sh.pos.assign(poly.begin(), poly.end() - 1);
    if (!options.curves && options.flatness <= 0.0)
    {
        EmitPolygon(sh.x, output, tables.kept);
        KeepFromCrossing(s, sh.x, corners, false, output, crossingsShareFrom);
        return;
    }

    MarkThinInk(s, poly, sh.x);
    const int start = PrepareJoins(sh, s, options);
    std::vector<Piece>& pieces = tables.pieces;
    std::vector<std::vector<V>>& runPoints = tables.runPoints;
    runPoints.clear();
    JoinKeepingThin(sh, s, options, start, pieces, runPoints);
    if (!options.curves)
    {
        EmitChords(pieces, runPoints, options, output, tables.points, tables.chords, tables.kept);
        KeepFromCrossing(s, sh.x, corners, false, output, crossingsShareFrom);
        return;
    }

    AbsorbHalfEdges(sh, options.joinTolerance * kAbsorbShare, pieces);
    std::vector<Seg>& merged = tables.merged;
    SegmentsInLine(pieces, tables.segs, merged);
    if (sh.judgeJoins)
        MergeSmoothRuns(s, options, merged);
    EmitCurves(merged, output);
    KeepFromCrossing(s, sh.x, corners, true, output, crossingsShareFrom);
}
