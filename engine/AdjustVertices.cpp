#include "engine/AdjustVertices.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/GapSequence.h"
#include "engine/NearInk.h"

namespace outline_shape
{

// Minimum of the quadratic x'Ax - 2b'x over the box lo <= x <= hi (per axis; lo <= 0 <= hi).
V MinimumInBox(const double A[3], const V& b, const V& lo, const V& hi)
{
    auto f = [&](const V& x) { return A[0] * x.x * x.x + 2.0 * A[1] * x.x * x.y + A[2] * x.y * x.y - 2.0 * Dot(b, x); };
    const double det = A[0] * A[2] - A[1] * A[1];
    if (det > 1e-12)
    {
        const V x((A[2] * b.x - A[1] * b.y) / det, (A[0] * b.y - A[1] * b.x) / det);
        if (x.x >= lo.x && x.x <= hi.x && x.y >= lo.y && x.y <= hi.y)
            return x;
    }
    V best(0.0, 0.0);
    double bestF = f(best);
    for (const bool low : {true, false})
    {
        // x fixed on a vertical side: minimise over y.
        const double x = low ? lo.x : hi.x;
        double y = A[2] > 0.0 ? (b.y - A[1] * x) / A[2] : 0.0;
        y = std::clamp(y, lo.y, hi.y);
        if (f(V(x, y)) < bestF)
            bestF = f(V(x, y)), best = V(x, y);
        const double yy = low ? lo.y : hi.y;
        double xx = A[0] > 0.0 ? (b.x - A[1] * yy) / A[0] : 0.0;
        xx = std::clamp(xx, lo.x, hi.x);
        if (f(V(xx, yy)) < bestF)
            bestF = f(V(xx, yy)), best = V(xx, yy);
    }
    return best;
}

// Vertex adjustment: vertex i goes where the lines fitted to its two edges' points meet, kept
// within half a pixel of its corner and inside the image. Worked out as a move from the
// corner, so that a corner both lines pass through stays exactly where it is; a little pull
// toward the corner settles a vertex between lines that are (nearly) one.
// Seq: a vector of points or a GapSequence of them.
template <class Seq>
V AdjustedVertex(const OutlineShapeOptions& options, const Seq& original, const Seq& centre, const Seq& normal, int i,
                 bool* clamped = nullptr)
{
    const int k = static_cast<int>(original.size());
    const size_t before = static_cast<size_t>((i + k - 1) % k), after = static_cast<size_t>(i);
    const double eps = 1e-4;
    double A[3] = {eps, 0.0, eps};
    const V p = original[static_cast<size_t>(i)];
    V b(0.0, 0.0);
    for (size_t l : {before, after})
    {
        const V& nn = normal[l];
        const double off = Dot(nn, centre[l] - p);
        A[0] += nn.x * nn.x;
        A[1] += nn.x * nn.y;
        A[2] += nn.y * nn.y;
        b = b + nn * off;
    }
    const V lo(std::max(-0.5, options.left - p.x), std::max(-0.5, options.top - p.y));
    const V hi(std::min(0.5, options.right - p.x), std::min(0.5, options.bottom - p.y));
    const V m = MinimumInBox(A, b, lo, hi);
    if (clamped)
        *clamped = m.x <= lo.x || m.x >= hi.x || m.y <= lo.y || m.y >= hi.y;
    return p + m;
}

// The optimal polygon's vertices are staircase points, and a corner the corridor lets an edge
// cut (a long gentle edge past a bump of a pixel) can leave a vertex whose lines meet well
// beyond its half pixel: clamped there, the long edge runs along the staircase's outer corners
// instead of its middle. Such a vertex slides along the staircase by a few points, while both
// its edges stay in their corridors, to where the adjusted polygon lies closest to the
// staircase points of the edges it moves (the least sum of squared distances).
// clamped: per vertex, whether its adjustment was clamped (AdjustedVertex); it holds until a
// slide moves the vertex or refits one of its edges, which are all it reads.
void SlideClampedVertices(const Staircase& s, const OutlineShapeOptions& options, const ReachRuns& runs,
                          const Reach& walks, std::vector<int>& poly, std::vector<V>& original, std::vector<V>& centre,
                          std::vector<V>& normal, std::vector<V>& x, std::vector<char>& clamped)
{
    constexpr int kSlide = 3;
    constexpr double kSlideGain = 1.0, kLongEdge = 4.0;
    constexpr double kGentleCos = 0.64278760968653933;  // cos 50 degrees: a gentle turn
    const int k = static_cast<int>(x.size()), n = s.n;
    if (k < 4)
        return;
    // A range of positions moved onto the first turn (its start in [0, n)).
    auto turn = [n](int a) { return a >= 0 ? a - a % n : -((-a + n - 1) / n) * n; };
    // Whether the edge from position a to position b keeps its corridor, or ends no more than
    // kSlide points past it with the thin pixels beside it kept (the corridor is walked from
    // a, and the same staircase walked the other way can reach a few points farther). The
    // full reach of the position last asked for is kept: a vertex's slides start there.
    int lastAt = -1, lastReach = 0;
    auto valid = [&](int a, int b) {
        if (b <= a || b - a > n)
            return false;
        const int t = turn(a);
        int over = b - t - walks.reach[static_cast<size_t>(a - t)];
        if (over > 0)
        {
            if (lastAt != a - t)
                lastAt = a - t, lastReach = FullReach(s, runs, options.corridor, walks, a - t);
            over = b - t - lastReach;
        }
        if (over > kSlide)
            return false;
        if (over <= 0)
            return walks.Ends(a - t, b - t);
        // Past the reach of a walk that passed over positions, the wider pixels too.
        const V& A = s.q[static_cast<size_t>(a - t)];
        const V& B = s.q[static_cast<size_t>(b - t)];
        return s.KeepsThin(a - t, b - t, A, B) &&
               (walks.gaps.empty() || !(walks.gaps[static_cast<size_t>(a - t)] & 1) || s.KeepsInk(a - t, b - t, A, B));
    };
    auto at = [&](int i) { return static_cast<size_t>(Wrap(i, k)); };
    // Position of vertex i, for any i, ascending with i.
    auto pos = [&](int i) { return poly[at(i)] + (i >= k ? n : 0) - (i < 0 ? n : 0); };
    // The squared distances of the staircase points of the edges from vertex i - 2 to i + 2
    // from those edges; once the sum reaches `enough` it is returned as it stands: the terms
    // are not negative, so the whole sum would not come below it either.
    auto cost = [&](int i, double enough) {
        double c = 0.0;
        for (int e = i - 2; e <= i + 1 && !(c >= enough); ++e)
        {
            const int a = pos(e), b = pos(e + 1), t = turn(a);
            c += s.Residual(a - t, b - t, x[at(e)], x[at(e + 1)]);
        }
        return c;
    };
    std::vector<char> known(static_cast<size_t>(k), 1);  // clamped[i] holds
    // Vertices found to stay where they are: a vertex's trial reads the vertices, edges and
    // positions within two of it, which a slide changes within one of the vertex that slid;
    // it stays until a slide comes within three.
    std::vector<char> stays(static_cast<size_t>(k), 0);
    // A vertex that slides can leave its neighbour clamped in turn: a few passes.
    for (int pass = 0; pass < 3; ++pass)
    {
        bool moved = false;
        for (int i = 0; i < k; ++i)
        {
            if (!known[static_cast<size_t>(i)])
            {
                bool c = false;
                AdjustedVertex(options, original, centre, normal, i, &c);
                clamped[static_cast<size_t>(i)] = c;
                known[static_cast<size_t>(i)] = 1;
            }
            if (!clamped[static_cast<size_t>(i)] || stays[static_cast<size_t>(i)])
                continue;
            stays[static_cast<size_t>(i)] = 1;
            const int pb = pos(i - 1), pi = pos(i), pa = pos(i + 1);
            // Only between long edges that bend gently: a corner of a box or a bar's end has
            // its lines meet at the corner, which its vertex stands for already, and a corner
            // that took two vertices a pixel apart is CollapseShortEdges' to mend.
            {
                const V u = original[at(i)] - original[at(i - 1)], w = original[at(i + 1)] - original[at(i)];
                const double lu = Norm(u), lw = Norm(w);
                if (std::min(lu, lw) < kLongEdge || Dot(u, w) < kGentleCos * lu * lw)
                    continue;
            }
            const size_t e0 = at(i - 1), e1 = at(i);
            const V keepC[2] = {centre[e0], centre[e1]}, keepN[2] = {normal[e0], normal[e1]};
            const V keepX[3] = {x[at(i - 1)], x[at(i)], x[at(i + 1)]};
            const V keepO = original[at(i)];
            // A slide must bring the points nearer by a pixel's worth (squared) at least: a
            // smaller gain is not worth the corner it moves.
            double best = cost(i, std::numeric_limits<double>::infinity()) - kSlideGain;
            int bestPos = pi;
            V bestX[3], bestC[2], bestN[2];
            for (int d = -kSlide; d <= kSlide; ++d)
            {
                const int p = pi + d;
                if (d == 0 || p <= pb || p >= pa || !valid(pb, p) || !valid(p, pa))
                    continue;
                const int tb = turn(pb), tp = turn(p);
                s.FitLine(pb - tb, p - tb, centre[e0], normal[e0]);
                s.FitLine(p - tp, pa - tp, centre[e1], normal[e1]);
                original[at(i)] = s.q[static_cast<size_t>(p - tp)];
                poly[at(i)] = p;
                for (int v = -1; v <= 1; ++v)
                    x[at(i + v)] = AdjustedVertex(options, original, centre, normal, static_cast<int>(at(i + v)));
                const double c = cost(i, best);
                if (c < best)
                {
                    best = c;
                    bestPos = p;
                    for (int v = 0; v < 3; ++v)
                        bestX[v] = x[at(i - 1 + v)];
                    bestC[0] = centre[e0], bestC[1] = centre[e1], bestN[0] = normal[e0], bestN[1] = normal[e1];
                }
            }
            poly[at(i)] = pi;
            if (bestPos == pi)
            {
                centre[e0] = keepC[0], centre[e1] = keepC[1], normal[e0] = keepN[0], normal[e1] = keepN[1];
                for (int v = 0; v < 3; ++v)
                    x[at(i - 1 + v)] = keepX[v];
                original[at(i)] = keepO;
                continue;
            }
            centre[e0] = bestC[0], centre[e1] = bestC[1], normal[e0] = bestN[0], normal[e1] = bestN[1];
            for (int v = 0; v < 3; ++v)
                x[at(i - 1 + v)] = bestX[v];
            original[at(i)] = s.q[static_cast<size_t>(bestPos - turn(bestPos))];
            poly[at(i)] = bestPos;
            if (i == 0)
                poly[static_cast<size_t>(k)] = bestPos + n;
            // The vertex moved and both its edges were refitted: it and its neighbours are
            // judged afresh, and the vertices whose trials reach them tried again.
            for (int v = -1; v <= 1; ++v)
                known[at(i + v)] = 0;
            for (int v = -3; v <= 3; ++v)
                stays[at(i + v)] = 0;
            moved = true;
        }
        if (!moved)
            break;
    }
    // Vertex 0 may have slid before the first turn: the positions go on ascending from it.
    if (poly[0] < 0)
        for (int& p : poly)
            p += n;
}

// How far the centre of an ink pixel beside an edge may lie outside the adjusted polygon
// before the edge gives way: a vertex adjusted within its half pixel leaves a corner's pixel
// a little way out, an end cut off leaves its pixels half a pixel or more out. Where the ink
// is thin across the edge (a stroke's end, a small dot), no way out at all: there a pixel
// a little way out is a good share of the shape's ink, where on a wide shape's clamped
// corner it is one pixel of many, and keeping it would cost the corner an edge. Nor on the
// edge: there the centre must lie inside by kThinInkInside. Vertices clamped half a pixel
// from their corners lie on a line of pixel centres, and the edge between two of them (a
// dot 7-9 px across drawn with four edges) can run through a whole column of them, on the
// fill's boundary, which a renderer may leave out.
constexpr double kInkSlack = 0.2, kThinInkInside = 1e-3;
// How wide the ink may be across an edge (from the centre out of it to the polygon's other
// side) to count as thin, and how many edges on either side of it are looked at: a dot of up
// to eight pixels across, a stroke's end; a bar of a dozen pixels, a bend of a stroke of
// nine, are wide.
constexpr double kThinInkWidth = 8.0;
constexpr int kThinInkWindow = 3;
// The ink pixels the curves and chords keep (MarkThinInk) are those of strokes a little
// narrower: a bend of a stroke of nine pixels is rounded as a wide shape's.
constexpr double kKeptInkWidth = 7.0;

namespace
{
// The edges a ray from beside edge i of a polygon can meet in ThinAcross, with what of them
// is the same for every ray along one direction: the pixels beside one edge that MarkThinInk
// looks at (several near each end) are looked at against one table.
class EdgesAcross
{
public:
    // The edges within kThinInkWindow of edge i of x (a vector or a GapSequence of points)
    // that the direction `inward` is not parallel to.
    template <class Seq> void Prepare(const Seq& x, int i, const V& inward)
    {
        m_inward = inward;
        m_count = 0;
        const int k = static_cast<int>(x.size());
        const int w = std::min(kThinInkWindow, k / 2);
        for (int j = i - w; j <= i + w; ++j)
        {
            if (j == i)
                continue;
            const V& p = x[static_cast<size_t>(Wrap(j, k))];
            const V e = x[static_cast<size_t>(Wrap(j + 1, k))] - p;
            const double den = Cross(inward, e);
            if (std::fabs(den) < 1e-12)
                continue;
            m_p[m_count] = p, m_e[m_count] = e, m_den[m_count] = den;
            ++m_count;
        }
    }

    // Whether the ray from c along the direction meets one of the edges within width.
    bool Meet(const V& c, double width) const
    {
        for (int j = 0; j < m_count; ++j)
        {
            // c + t inward = p + u e; most edges are missed along the ray already.
            const V pc = m_p[j] - c;
            const double t = Cross(pc, m_e[j]) / m_den[j];
            if (!(t > 0.0 && t < width))
                continue;
            const double u = Cross(pc, m_inward) / m_den[j];
            if (u >= 0.0 && u <= 1.0)
                return true;
        }
        return false;
    }

private:
    static constexpr int kMost = 2 * kThinInkWindow;
    V m_inward, m_p[kMost], m_e[kMost];
    double m_den[kMost];
    int m_count = 0;
};

// ThinAcross and InkOutside over the polygon x as a vector or a GapSequence.
template <class Seq> bool ThinAcrossIn(const Seq& x, int i, const V& c, const V& inward, double width)
{
    const int k = static_cast<int>(x.size());
    const int w = std::min(kThinInkWindow, k / 2);
    for (int j = i - w; j <= i + w; ++j)
    {
        if (j == i)
            continue;
        const V& p = x[static_cast<size_t>(Wrap(j, k))];
        const V e = x[static_cast<size_t>(Wrap(j + 1, k))] - p;
        const double den = Cross(inward, e);
        if (std::fabs(den) < 1e-12)
            continue;
        // c + t inward = p + u e.
        const double t = Cross(p - c, e) / den, u = Cross(p - c, inward) / den;
        if (t > 0.0 && t < width && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

// anyOne: the first pixel found answers, for a caller that asks only whether there is one.
template <class Seq>
int InkOutsideIn(const Staircase& s, const Seq& x, int i, int from, int to, const V& a, const V& b, bool thinOnly,
                 bool anyOne = false)
{
    const V d = b - a;
    const double len = Norm(d);
    // Positions of any turn, as KeepsThin takes them; the edge found is in the caller's.
    const int turns = from;
    if (!(len > 0.0) || !s.OntoFirstTurn(from, to))
        return -1;
    const int shift = turns - from;
    const V inward = V(-d.y, d.x) * (s.inside / len);
    double worst = -kInkSlack * len, thinWorst = kThinInkInside * len;
    int at = -1, thinAt = -1;
    // The centres beside a run lie on a line: its first and last edge's bound the rest (one
    // edge, looked at once, on a run of one). Each run after the first starts on its corner.
    for (int e = from, r = s.runOf[static_cast<size_t>(from)]; e < to; ++r)
    {
        const int next = std::min(s.corner[static_cast<size_t>(r + 1)], to);
        for (int f = e;; f = next - 1)
        {
            const V c = s.PixelBeside(f, 1.0);
            const double side = s.inside * Cross(d, c - a);
            if (side < worst && !thinOnly)
                worst = side, at = f;
            else if (at < 0 && side < thinWorst && ThinAcrossIn(x, i, c, inward, kThinInkWidth))
            {
                thinWorst = side, thinAt = f;
                if (anyOne)
                    return thinAt + shift;
            }
            if (f == next - 1)
                break;
        }
        e = next;
    }
    const int found = at >= 0 ? at : thinAt;
    return found >= 0 ? found + shift : -1;
}
} // namespace

bool ThinAcross(const std::vector<V>& x, int i, const V& c, const V& inward, double width)
{
    return ThinAcrossIn(x, i, c, inward, width);
}

int InkOutside(const Staircase& s, const std::vector<V>& x, int i, int from, int to, const V& a, const V& b,
               bool thinOnly)
{
    return InkOutsideIn(s, x, i, from, to, a, b, thinOnly);
}

bool ThinInkOutside(const Staircase& s, const std::vector<V>& x, int i, int from, int to, const V& a, const V& b)
{
    return InkOutsideIn(s, x, i, from, to, a, b, true, true) >= 0;
}

// The corridor of a pixel per axis is as wide as a stroke two or three pixels across, and
// admits an edge from one end of a short stroke to the middle of its other end (or across a
// small dot); the lines fitted to such an edge and to the stroke's other side are parallel
// and meet where that end should be: a bar drawn as a triangle or a wedge, a dot as a
// triangle, whole ink pixels beside their edges left outside. Every edge that leaves the
// centre of an ink pixel beside its staircase outside (farther than kInkSlack, or at all
// where the ink is thin across it) is split at that pixel's edge (of those it leaves out,
// the farthest), and its parts are fitted and their vertices adjusted afresh, until none
// does. A straight side's fitted line keeps its pixels' centres inside (the steps' half
// pixel less its slope's share), so only an edge that spans a turn of the ink gives way.
// A split whose parts, drawn between their corners, would not keep the thin pixels is not
// made: the edge stays whole and KeepThinSides keeps its thin pixels instead.
void SplitInkLosingEdges(const Staircase& s, const OutlineShapeOptions& options, std::vector<int>& poly,
                         std::vector<V>& original, std::vector<V>& centre, std::vector<V>& normal, std::vector<V>& x)
{
    // Each round splits every edge that loses a pixel: a few settle any real outline.
    constexpr int kRounds = 6;
    // An edge found to keep its pixels keeps them in the next round unless a split came near:
    // InkOutside reads the edge's positions and ends and, through ThinAcross, the vertices
    // kThinInkWindow edges on either side (fewer on a ring under twice that many edges, whose
    // window changes with its size: there every edge is looked at again).
    constexpr int kSettledFrom = 4 * kThinInkWindow + 4;
    std::vector<char> settled(x.size(), 0);
    for (int round = 0; round < kRounds; ++round)
    {
        bool split = false;
        {
            // The round walks the edges forward and splits behind its cursor: through gaps
            // that follow it, the vertices after a split are not moved up one by one.
            GapSequence<int> cuts(poly);
            GapSequence<V> corners(original), centres(centre), normals(normal), vertices(x);
            GapSequence<char> done(settled);
            for (int i = 0; i < static_cast<int>(vertices.size()); ++i)
            {
                if (done[static_cast<size_t>(i)])
                    continue;
                const int k = static_cast<int>(vertices.size());
                const int from = cuts[static_cast<size_t>(i)], to = cuts[static_cast<size_t>(i + 1)];
                const int at = to - from < 2 ? -1
                                             : InkOutsideIn(s, vertices, i, from, to, vertices[static_cast<size_t>(i)],
                                                            vertices[static_cast<size_t>((i + 1) % k)], false);
                if (at < 0)
                {
                    done[static_cast<size_t>(i)] = k >= kSettledFrom;
                    continue;
                }
                const int p = at + 1 < to ? at + 1 : at;
                // KeepThinSides can only pull vertices back onto their corners, so the parts
                // must keep the thin pixels from there: the walks checked the edge, not its
                // parts (a part from a step's corner can run through the centre of the pixel
                // on the step).
                if (!s.KeepsThin(from, p, s.q[static_cast<size_t>(from)], s.q[static_cast<size_t>(p)]) ||
                    !s.KeepsThin(p, to, s.q[static_cast<size_t>(p)], s.q[static_cast<size_t>(to)]))
                {
                    done[static_cast<size_t>(i)] = k >= kSettledFrom;
                    continue;
                }
                const size_t after = static_cast<size_t>(i) + 1;
                // The fits read the staircase's sums up to position 2n: an edge that ends past
                // it is fitted on the turn before, where its points are the same.
                const int back = to > 2 * s.n ? s.n : 0;
                cuts.Insert(after, p);
                corners.Insert(after, s.q[static_cast<size_t>(p)]);
                centres.Insert(after, V());
                normals.Insert(after, V());
                vertices.Insert(after, V());
                done.Insert(after, 0);
                s.FitLine(from - back, p - back, centres[static_cast<size_t>(i)], normals[static_cast<size_t>(i)]);
                s.FitLine(p - back, to - back, centres[after], normals[after]);
                const int m = k + 1;
                for (const int v : {i, i + 1, (i + 2) % m})
                    vertices[static_cast<size_t>(v)] = AdjustedVertex(options, corners, centres, normals, v);
                // Vertices i to i + 2 moved, and one came between: every edge whose window
                // reaches them is looked at again. Edge e reads the vertices from
                // e - kThinInkWindow to e + kThinInkWindow + 1, so those from i - kThinInkWindow
                // - 1 to i + kThinInkWindow + 2; the others read the same vertices as before.
                if (m < kSettledFrom)
                    for (size_t e = 0; e < done.size(); ++e)
                        done[e] = 0;
                else
                    for (int e = i - kThinInkWindow - 1; e <= i + kThinInkWindow + 2; ++e)
                        done[static_cast<size_t>(Wrap(e, m))] = 0;
                split = true;
                ++i;
            }
        }
        if (!split)
            return;
    }
}

void MarkThinInk(Staircase& s, const std::vector<int>& poly, const std::vector<V>& x)
{
    constexpr double kNearEdge = 1.0, kNearEnd = 3.0;
    constexpr int kNearEndSteps = 16;
    s.inkCentres.clear();
    s.inkLines.Clear();
    const int k = static_cast<int>(x.size());
    for (int i = 0; i < k; ++i)
    {
        int from = poly[static_cast<size_t>(i)], to = poly[static_cast<size_t>(i + 1)];
        const V a = x[static_cast<size_t>(i)], d = x[static_cast<size_t>((i + 1) % k)] - a;
        const double len = Norm(d);
        if (!(len > 0.0) || !s.OntoFirstTurn(from, to))
            continue;
        const V inward = V(-d.y, d.x) * (s.inside / len);
        EdgesAcross edges;
        bool prepared = false;
        // The runs within kNearEndSteps positions of the edge's ends: the staircase keeps to
        // the edge's corridor, so that a pixel kNearEnd along it is a few steps on.
        const int nearFrom = std::min(to, from + kNearEndSteps), nearTo = std::max(nearFrom, to - kNearEndSteps);
        for (int e = from; e < to;)
        {
            if (e >= nearFrom && e < nearTo)
                e = std::max(e, s.corner[static_cast<size_t>(s.runOf[static_cast<size_t>(nearTo)])]);
            const int next = std::min(s.corner[static_cast<size_t>(s.runOf[static_cast<size_t>(e)] + 1)], to);
            // The first and the last pixel of each run, as in InkOutside, within kNearEnd of
            // the edge's ends: a chord or a curve parts from the polygon at its vertices.
            for (int f = e;; f = next - 1)
            {
                const V c = s.PixelBeside(f, 1.0);
                const double side = s.inside * Cross(d, c - a), along = Dot(d, c - a);
                if (side >= 0.0 && side < kNearEdge * len && (along < kNearEnd * len || along > (len - kNearEnd) * len) &&
                    !(s.thinBits[static_cast<size_t>(f)] & 1))
                {
                    if (!prepared)
                        edges.Prepare(x, i, inward), prepared = true;
                    if (edges.Meet(c, kKeptInkWidth))
                        s.inkCentres.push_back(c);
                }
                if (f == next - 1)
                    break;
            }
            e = next;
        }
    }
}

namespace
{
// Where two ink pixels touch only at a corner, the outline passes it twice, and the pixel
// across the corner belongs to the other passage, beside none of this one's edges: a
// vertex moved toward it can land on its centre. Such a vertex stays on its corner.
void KeepOffPinches(const Staircase& s, const std::vector<int>& poly, const std::vector<V>& original, std::vector<V>& x)
{
    const int k = static_cast<int>(x.size());
    for (int i = 0; i < k; ++i)
    {
        const int p = poly[static_cast<size_t>(i)];
        if (!s.Pinch(p))
            continue;
        const V across = s.AcrossCorner(p), move = x[static_cast<size_t>(i)] - original[static_cast<size_t>(i)];
        if (move.x * across.x > 0.0 && move.y * across.y > 0.0)
            x[static_cast<size_t>(i)] = original[static_cast<size_t>(i)];
    }
}

// Thin pixels: an edge that lost one moves its vertices back toward their corners, by
// half their move each time, and onto them the third time.
void KeepThinSides(const Staircase& s, const std::vector<int>& poly, const std::vector<V>& original, std::vector<V>& x)
{
    const int k = static_cast<int>(x.size());
    std::vector<int> halvings(static_cast<size_t>(k), 0);
    // Per edge: it kept the thin pixels between its vertices as they are, which it goes on
    // doing until one of them moves.
    std::vector<char> kept(static_cast<size_t>(k), 0);
    // A few passes settle every real outline; should one not, the vertices go back to
    // their corners, which keep the thin pixels by construction.
    constexpr int kPasses = 8;
    for (int pass = 0;; ++pass)
    {
        if (pass == kPasses)
        {
            x = original;
            break;
        }
        bool changed = false;
        for (int i = 0; i < k; ++i)
        {
            if (kept[static_cast<size_t>(i)])
                continue;
            const int j = (i + 1) % k;
            // Both vertices on their corners: there is nothing to move back, whatever the check.
            if (x[static_cast<size_t>(i)] == original[static_cast<size_t>(i)] &&
                x[static_cast<size_t>(j)] == original[static_cast<size_t>(j)])
                continue;
            if (s.KeepsThin(poly[static_cast<size_t>(i)], poly[static_cast<size_t>(i + 1)],
                            x[static_cast<size_t>(i)], x[static_cast<size_t>(j)]))
            {
                kept[static_cast<size_t>(i)] = 1;
                continue;
            }
            for (int v : {i, j})
            {
                const V o = original[static_cast<size_t>(v)];
                V& xv = x[static_cast<size_t>(v)];
                if (xv == o)
                    continue;
                xv = ++halvings[static_cast<size_t>(v)] >= 3 ? o : o + (xv - o) * 0.5;
                kept[static_cast<size_t>((v + k - 1) % k)] = kept[static_cast<size_t>(v)] = 0;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
}
} // namespace

void AdjustVertices(const Staircase& s, const OutlineShapeOptions& options, const ReachRuns& runs, const Reach& walks,
                    std::vector<int>& poly, std::vector<V>& x, std::vector<V>& centre, std::vector<V>& normal)
{
    const int k = static_cast<int>(poly.size()) - 1;
    std::vector<V> original(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        original[static_cast<size_t>(i)] = s.q[static_cast<size_t>(poly[static_cast<size_t>(i)])];
    // Vertex adjustment: each vertex goes where the lines fitted to its two edges' points
    // meet, kept within half a pixel of its corner and inside the image.
    centre.assign(static_cast<size_t>(k), V());
    normal.assign(static_cast<size_t>(k), V());
    for (int i = 0; i < k; ++i)
        s.FitLine(poly[static_cast<size_t>(i)], poly[static_cast<size_t>(i + 1)], centre[static_cast<size_t>(i)],
                  normal[static_cast<size_t>(i)]);
    x.resize(static_cast<size_t>(k));
    std::vector<char> clamped(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
    {
        bool c = false;
        x[static_cast<size_t>(i)] = AdjustedVertex(options, original, centre, normal, i, &c);
        clamped[static_cast<size_t>(i)] = c;
    }
    SlideClampedVertices(s, options, runs, walks, poly, original, centre, normal, x, clamped);
    SplitInkLosingEdges(s, options, poly, original, centre, normal, x);
    KeepOffPinches(s, poly, original, x);
    if (s.anyThin)
        KeepThinSides(s, poly, original, x);
}

} // namespace outline_shape
