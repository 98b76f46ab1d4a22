#include "engine/AbsorbHalfEdges.h"

#include <algorithm>
#include <cmath>

#include "engine/FitCubicArms.h"
#include "engine/KeepThinPixels.h"
#include "engine/OutlineCubics.h"
#include "engine/ShareChunks.h"

namespace outline_shape
{
namespace
{
// Curved pieces a shared task of a long outline takes: the take-over of one is up to three
// cubic fits, about a microsecond on average.
constexpr size_t kTakeOverChunk = 256;
} // namespace

// Whether the unit vector u runs along the arm from a to b (an arm of no length runs along
// anything).
bool AlongArm(const V& u, const V& a, const V& b)
{
    const V arm = b - a;
    const double len = Norm(arm);
    return !(len > 1e-12) || (std::fabs(Cross(u, arm)) <= 1e-6 * len && Dot(u, arm) > 0.0);
}

// What TakeOver works in, kept from one try to the next.
struct TakeOverWork
{
    std::vector<V> pts, drawn, polygon;
    std::vector<double> u;
};

// The cubic that stands for piece p and, with `in`, the half edge from the vertex of the
// corner before it, with `out` the half edge to the vertex of the corner after it (see
// AbsorbHalfEdges); false when there is none within the tolerance that keeps the thin pixels.
bool TakeOver(const Shape& sh, const Piece& p, const Piece& before, const Piece& after, bool in, bool out,
              double tolerance, Piece& q, TakeOverWork& w)
{
    std::vector<V>& pts = w.pts;
    q = p;
    q.p[0] = in ? before.p[1] : p.p[0];
    q.p[3] = out ? after.p[1] : p.p[3];
    V u0 = in ? p.p[0] - q.p[0] : p.p[1] - p.p[0];
    V u1 = out ? p.p[3] - q.p[3] : p.p[2] - p.p[3];
    const double l0 = Norm(u0), l1 = Norm(u1);
    if (!(l0 > 0.0) || !(l1 > 0.0))
        return false;
    u0 = u0 * (1.0 / l0);
    u1 = u1 * (1.0 / l1);
    // The piece must arrive along the half edge's line, or the outline would bend there.
    if ((in && !AlongArm(u0, p.p[0], p.p[1])) || (out && !AlongArm(u1, p.p[3], p.p[2])))
        return false;
    // The points of the outline as drawn: the half edges every half pixel, the cubic in
    // eight steps.
    pts.clear();
    auto edgePoints = [&](const V& a, const V& b) {
        const int steps = std::max(1, static_cast<int>(std::ceil(2.0 * Norm(b - a))));
        for (int j = 0; j < steps; ++j)
            pts.push_back(a + (b - a) * (static_cast<double>(j) / steps));
    };
    if (in)
        edgePoints(q.p[0], p.p[0]);
    for (int j = 0; j < 8; ++j)
        pts.push_back(Bezier(p.p, j / 8.0));
    if (out)
        edgePoints(p.p[3], q.p[3]);
    pts.push_back(q.p[3]);
    if (!FitCubicTo(pts, u0, u1, tolerance, q.p, w.u) || !CubicDrawable(q.p, *sh.options))
        return false;
    if (!sh.s->AnyKept())
        return true;
    w.polygon.clear();
    w.polygon.push_back(q.p[0]);
    for (int v = p.first; v <= p.last; ++v)
        w.polygon.push_back(sh.X(v));
    w.polygon.push_back(q.p[3]);
    Flatten(q, 16, w.drawn);
    return KeepsAllThin(*sh.s, w.drawn, w.polygon, 0.0, nullptr);
}

// Twice the signed area of the polygon of the points where the drawn segments of the
// pieces meet (the outline's vertices, without its control points).
double VertexArea(const std::vector<Piece>& pieces)
{
    std::vector<V> v;
    for (const Piece& p : pieces)
    {
        if (!p.corner || !p.takenIn)
            v.push_back(p.p[0]);
        if (p.corner && !p.takenOut)
            v.push_back(p.p[1]);
    }
    double area = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
        area += Cross(v[i], v[(i + 1) % v.size()]);
    return area;
}

namespace
{
// What curved piece i takes over: its new cubic, and which of the half edges beside it.
struct TakenOver
{
    size_t i = 0;
    Piece q;
    bool in = false, out = false;
};

// Which half edges beside curved piece i a cubic takes over (see AbsorbHalfEdges): each alone,
// and both where each alone is taken: both, else the one after, else the one before.
// Reads the piece and the corners beside it as they came in: a corner's half edge is taken
// only by the curved piece next to it on that side, so no other piece's answer changes them.
TakenOver TakeOverAt(const Shape& sh, const std::vector<Piece>& pieces, size_t i, double tolerance, TakeOverWork& work)
{
    TakenOver t;
    t.i = i;
    const size_t count = pieces.size();
    const Piece& p = pieces[i];
    const Piece& before = pieces[(i + count - 1) % count];
    const Piece& after = pieces[(i + 1) % count];
    const bool canIn = before.corner && !before.takenOut;
    const bool canOut = after.corner && !after.takenIn;
    Piece qIn, qOut;
    const bool in = canIn && TakeOver(sh, p, before, after, true, false, tolerance, qIn, work);
    const bool out = canOut && TakeOver(sh, p, before, after, false, true, tolerance, qOut, work);
    if (in && out && TakeOver(sh, p, before, after, true, true, tolerance, t.q, work))
        t.in = t.out = true;
    else if (out)
    {
        t.q = qOut;
        t.out = true;
    }
    else if (in)
    {
        t.q = qIn;
        t.in = true;
    }
    return t;
}
} // namespace

// A corner costs two straight segments, its half edges, and a stroke's square end two
// corners. A curved piece that arrives along a half edge's own line takes the half edge over
// where one cubic, ending on the corner's vertex, stays within `tolerance` of both as drawn
// and keeps the thin pixels: the outline still turns at the vertex, now from a cubic into
// the corner's other half (or into a second cubic), with a segment fewer for each half
// edge taken.
void AbsorbHalfEdges(const Shape& sh, double tolerance, std::vector<Piece>& pieces)
{
    const size_t count = pieces.size();
    if (count < 3)
        return;
    // Each curved piece's answer depends on no other's: those of a long outline are found as
    // shared tasks, a chunk of pieces each, and all are then written in order. A chunk lists
    // only the pieces that take a half edge over (a list as long as the outline would be
    // fresh memory for its own thread to map while the others wait).
    const size_t chunks = (count + kTakeOverChunk - 1) / kTakeOverChunk;
    std::vector<std::vector<TakenOver>> taken(chunks);
    const auto find = [&](size_t lo, size_t hi) {
        TakeOverWork work;
        std::vector<TakenOver>& found = taken[lo / kTakeOverChunk];
        for (size_t i = lo; i < hi; ++i)
        {
            if (pieces[i].corner)
                continue;
            const TakenOver t = TakeOverAt(sh, pieces, i, tolerance, work);
            if (t.in || t.out)
                found.push_back(t);
        }
    };
    if (sh.k >= sh.options->shareChecksFrom && OthersMayHelp())
        ShareChunks(static_cast<int>(count), static_cast<int>(kTakeOverChunk),
                    [&](int lo, int hi) { find(static_cast<size_t>(lo), static_cast<size_t>(hi)); });
    else
        find(0, count);
    std::vector<Piece> saved;
    for (const std::vector<TakenOver>& found : taken)
        for (const TakenOver& t : found)
        {
            if (saved.empty())
                saved = pieces;
            pieces[t.i] = t.q;
            if (t.in)
                pieces[(t.i + count - 1) % count].takenOut = true;
            if (t.out)
                pieces[(t.i + 1) % count].takenIn = true;
        }
    // Outlines are measured, and those of no area dropped, by their vertices alone: a small
    // one whose half edges were all taken can be two cubics between two vertices, a drawing
    // of ink whose vertices enclose nothing. Such an outline keeps its corners whole.
    if (!saved.empty() && std::fabs(VertexArea(pieces)) < 0.5 * std::fabs(VertexArea(saved)))
        pieces = std::move(saved);
}

} // namespace outline_shape
