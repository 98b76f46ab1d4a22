#include "engine/JoinCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/FitCubicArms.h"
#include "engine/KeepThinPixels.h"
#include "engine/OutlineCone.h"
#include "engine/OutlineCubics.h"
#include "engine/ShareChunks.h"

namespace outline_shape
{

// The alpha test reads the polygon alone, and the polygon's vertices are sparse where a
// straight run turns into a curve (a long edge, then a short one at a mild angle): it calls
// such a vertex a corner though its rounding follows the staircase. A vertex that is a
// corner by that test alone is rounded when the rounding stays within `reach` of every
// staircase point between its edges' middles.
namespace
{
// Whether p lies within `reach` of the polyline (DistanceToPolyline(p, line) <= reach): the
// first segment within reach answers, and a segment whose box lies farther than reach from p
// on an axis (by a slack far above any rounding of the distance) is passed over.
bool WithinReach(const V& p, const std::vector<V>& line, double reach)
{
    const double far = reach + 1e-6;
    for (size_t j = 0; j + 1 < line.size(); ++j)
    {
        const V& a = line[j];
        const V& b = line[j + 1];
        if (p.x - std::max(a.x, b.x) > far || std::min(a.x, b.x) - p.x > far || p.y - std::max(a.y, b.y) > far ||
            std::min(a.y, b.y) - p.y > far)
            continue;
        if (std::sqrt(SegmentDistance2(p, a, b)) <= reach)
            return true;
    }
    return false;
}
} // namespace

void RoundEasyCorners(Shape& sh, double reach)
{
    std::vector<V> drawn;
    for (int i = 0; i < sh.k; ++i)
    {
        if (!sh.byAlpha[static_cast<size_t>(i)])
            continue;
        sh.corner[static_cast<size_t>(i)] = false;
        const int a = (sh.Pos(i - 1) + sh.Pos(i)) / 2, b = (sh.Pos(i) + sh.Pos(i + 1)) / 2;
        Flatten(sh.Single(i), 32, drawn);
        bool fits = b > a;
        for (int j = a; j <= b && fits; ++j)
            fits = WithinReach(sh.Q(j), drawn, reach);
        sh.corner[static_cast<size_t>(i)] = !fits;
    }
}

namespace
{
// The distances from p and q to the cubic, each as DistanceToCubic(c, point, guess) gives it
// to the bit: its four steps and its least of three squares, lane by lane (CubicLanes does
// CubicPairs' operations in the same order). A join checks two points a vertex, and the
// steps of two points share the work on their parameters.
void DistancesToCubic(const CubicLanes& cubic, const V& p, const V& q, double guessP, double guessQ, double& dp,
                      double& dq)
{
    const Lanes px = {p.x, q.x}, py = {p.y, q.y};
    Lanes t = {guessP, guessQ}, miss;
    for (int steps = 0; steps < 4; ++steps)
        cubic.Step(px, py, t, miss);
    Lanes ex, ey;
    cubic.At(t, ex, ey);
    ex = ex - px;
    ey = ey - py;
    const Lanes x0 = cubic.x0 - px, y0 = cubic.y0 - py, x3 = cubic.x3 - px, y3 = cubic.y3 - py;
    const Lanes e = ex * ex + ey * ey, e0 = x0 * x0 + y0 * y0, e3 = x3 * x3 + y3 * y3;
    // std::min({e, e0, e3}): the first of the least.
    const Lanes first = e0 < e ? e0 : e;
    const Lanes least = e3 < first ? e3 : first;
    dp = std::sqrt(least[0]);
    dq = std::sqrt(least[1]);
}
} // namespace

// One cubic for the smooth vertices i .. j (j > i), or false when they do not make one
// within the tolerance or not drawable; penalty: the sum of the squared distances checked.
bool JoinPieces(const Shape& sh, int i, int j, double tolerance, Piece& out, double& penalty)
{
    const V p0 = sh.M(i - 1), p3 = sh.M(j);
    const V t0 = sh.X(i) - sh.X(i - 1), t1 = sh.X(j) - sh.X(j + 1);
    const double den = Cross(t0, t1);
    if (std::fabs(den) < 1e-12)
        return false;
    // Where the tangent lines meet.
    const double u = Cross(p3 - p0, t1) / den;
    if (!(u > 0.0))
        return false;
    const V o = p0 + t0 * u;
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || Dot(o - p3, t1) <= 0.0)
        return false;
    // The area of the pieces, about p0, and the cubic's as a function of lambda.
    double target = 0.0;
    for (int v = i; v <= j; ++v)
        target += sh.area0[static_cast<size_t>(Wrap(v, sh.k))];
    target -= 0.5 * Cross(p0 - sh.s->q[0], p3 - p0);
    auto area = [&](double lambda) {
        V rel[4] = {V(0, 0), (o - p0) * lambda, p3 - p0 + (o - p3) * lambda, p3 - p0};
        return BezierArea(rel);
    };
    // area(lambda) = c0 + c1 lambda + c2 lambda^2, exactly.
    const double a0 = area(0.0), a1 = area(0.5), a2 = area(1.0);
    const double c0 = a0, c2 = 2.0 * (a2 - 2.0 * a1 + a0), c1 = a2 - a0 - c2;
    double lambda = -1.0;
    {
        const double qa = c2, qb = c1, qc = c0 - target;
        if (std::fabs(qa) < 1e-15)
        {
            if (std::fabs(qb) > 1e-15)
                lambda = -qc / qb;
        }
        else
        {
            const double disc = qb * qb - 4.0 * qa * qc;
            if (disc >= 0.0)
            {
                const double r = std::sqrt(disc);
                const double l1 = (-qb - r) / (2.0 * qa), l2 = (-qb + r) / (2.0 * qa);
                // The root nearest the middle of the useful range.
                lambda = std::fabs(l1 - 0.6) < std::fabs(l2 - 0.6) ? l1 : l2;
            }
        }
    }
    if (!(lambda > 0.05 && lambda < 1.5))
        return false;
    out.first = i;
    out.last = j;
    out.corner = false;
    out.p[0] = p0;
    out.p[1] = p0 + (o - p0) * lambda;
    out.p[2] = p3 + (o - p3) * lambda;
    out.p[3] = p3;
    if (!CubicDrawable(out.p, *sh.options))
        return false;
    // The middle of the edge after each vertex but the last, then the vertex's rounded top,
    // in order: the first out of the tolerance ends the checks.
    penalty = 0.0;
    const double span = static_cast<double>(j - i + 1);
    const CubicLanes cubic(out.p);
    for (int v = i; v < j; ++v)
    {
        double dm = 0.0, dt = 0.0;
        DistancesToCubic(cubic, sh.M(v), sh.apex[static_cast<size_t>(Wrap(v, sh.k))], (v - i + 1) / span,
                         (v - i + 0.5) / span, dm, dt);
        penalty += dm * dm;
        if (!(dm <= tolerance))
            return false;
        penalty += dt * dt;
        if (!(dt <= tolerance))
            return false;
    }
    const double d = DistanceToCubic(out.p, sh.apex[static_cast<size_t>(Wrap(j, sh.k))], (j - i + 0.5) / span);
    penalty += d * d;
    return d <= tolerance;
}

// How far a pixel beside a straight join's staircase stays on its side of it.
constexpr double kStraightMargin = 0.02;
// The most vertices a straight join spans: its joins are found from every vertex, each over
// the staircase it spans.
constexpr int kStraightSpan = 96;

// The straight joins from vertex i on: for each j > i (while they last), the segment from
// the middle of the edge before i to the middle of the edge after j, when every middle and
// every rounded piece's top between lies within the tolerance of it, and the vertices turn
// both ways (or ok false). A run of vertices that turn both ways by little (the staircase of
// a one-pixel line of gentle slope, which the polygon follows where the line is too thin for
// a band of its own) is then one straight piece, which the curved joins, one way each, cannot
// give; vertices that all turn one way are left to them, which keep their curve. The
// directions from the first middle that pass every point checked so far within the tolerance
// narrow as j grows.
void StraightJoins(const Shape& sh, int i, double tolerance, std::vector<Shape::LineJoin>& joins)
{
    // Gathered on the thread's own list, then copied out at their number: the joins of every
    // vertex are kept for the rounds, without a list grown step by step for each.
    thread_local std::vector<Shape::LineJoin> out;
    out.clear();
    const int k = sh.k;
    const V p0 = sh.M(i - 1);
    Cone cone;
    auto narrow = [&](const V& p) {
        const V c = p - p0;
        const double len = Norm(c);
        if (len <= tolerance)
            return;
        const double sb = tolerance / len, cb = std::sqrt(1.0 - sb * sb);
        cone.Add(Rotate(c, cb, -sb), Rotate(c, cb, sb));
    };
    // The pixels beside the staircase that the piece stands for keep their sides: inside
    // pixels inside, outside pixels outside (a thin one by its margin, checked with the
    // piece). Joins of one turn stay near their pieces; a straight one may cut across the
    // turns of a small feature.
    const Staircase& s = *sh.s;
    int e = (sh.Pos(i - 1) + sh.Pos(i)) / 2;
    // Most pixels pass the test below and leave the cone as it is: the bounds' squared
    // lengths are kept from one pixel to the next, found again only when the cone narrows.
    const int sideInside = s.inside > 0.0 ? 1 : -1;
    double lo2 = 0.0, hi2 = 0.0;
    auto keepPixel = [&](const V& pixel, int side) {
        const V c = pixel - p0;
        // Kept by both bounds of the cone (less than a half turn), it is kept by every
        // direction between them.
        if (!cone.any)
        {
            const double lo = side * Cross(cone.lo, c), hi = side * Cross(cone.hi, c);
            const double need = kStraightMargin * kStraightMargin * Dot(c, c);
            if (lo > 0.0 && hi > 0.0 && lo * lo >= need * lo2 && hi * hi >= need * hi2)
                return;
        }
        cone.KeepSide(c, side, kStraightMargin);
        lo2 = Dot(cone.lo, cone.lo), hi2 = Dot(cone.hi, cone.hi);
    };
    auto keepSides = [&](int to) {
        lo2 = Dot(cone.lo, cone.lo), hi2 = Dot(cone.hi, cone.hi);
        for (; e < to && !cone.empty; ++e)
        {
            // The pixels on either side of the staircase edge, inside first.
            const int w = Wrap(e, s.n);
            keepPixel(s.PixelBeside(w, 1.0), sideInside);
            if (!cone.empty)
                keepPixel(s.PixelBeside(w, -1.0), -sideInside);
        }
    };
    // Sums over the points checked (relative to p0) give any line's squared distances.
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    auto add = [&](const V& p) {
        const V a = p - p0;
        sxx += a.x * a.x, syy += a.y * a.y, sxy += a.x * a.y;
    };
    const V first = sh.apex[static_cast<size_t>(Wrap(i, k))] - p0;
    bool inflects = false;
    for (int j = i; j < i + std::min(k - 1, kStraightSpan); ++j)
    {
        const int w = Wrap(j, k);
        if (sh.corner[static_cast<size_t>(w)] || sh.noJoin[static_cast<size_t>(w)])
            break;
        inflects = inflects || (j > i && sh.Turn(j) * sh.Turn(j - 1) < 0.0);
        const V& top = sh.apex[static_cast<size_t>(w)];
        narrow(top);
        add(top);
        keepSides((sh.Pos(j) + sh.Pos(j + 1)) / 2);
        if (cone.empty)
            break;
        const V p3 = sh.M(j), d = p3 - p0;
        const double len2 = Dot(d, d);
        Shape::LineJoin join;
        // The points run along the segment, the first and the last within its ends.
        if (inflects && len2 > 0.0 && cone.Contains(d) && Dot(first, d) >= 0.0 && Dot(top - p0, d) <= len2)
        {
            join.ok = true;
            join.penalty = (d.x * d.x * syy - 2.0 * d.x * d.y * sxy + d.y * d.y * sxx) / len2;
        }
        out.push_back(join);
        narrow(p3);
        add(p3);
        if (cone.empty)
            break;
    }
    joins.assign(out.begin(), out.end());
}

namespace
{
// Curves are drawn as fitted, and a join that loses a thin pixel so would only be split
// again: a join measured within the tolerance is judged by its fitted curve.
void JudgeJoin(const Shape& sh, Shape::Join& join)
{
    join.piece = FittedPiece(sh, join.piece);
    join.lost = !CurveKeepsNearThin(sh, join.piece);
    join.ok = !join.lost;
    join.judged = true;
}

// The joins from vertex a (counted from vertex `start`) that the search tries: each curved
// join over a .. b (while the vertices are free, turn one way and by less than 179 degrees)
// goes to reach(b + 1, kind, index, penalty), then each straight one over a .. a + m. A
// join is found the first time it is asked for and kept in the shape for the rounds after
// (joins do not change from one round of the thin-pixel check to the next; vertices only
// become corners or stop joining).
// A join to b that the search cannot take whatever its penalty (mayWant(b + 1) false: b + 1
// is reached by fewer pieces already, or by as many at no more penalty than a's) matters only by whether it is within the tolerance,
// which ends the joins from a when it is not: it is measured only when a later one may be
// taken (or never, when none is), and every one before that one is measured first, in order,
// so that the first out of tolerance still ends them where it would.
// With kJudgeLater, a join not judged yet is reached as though it kept the thin pixels (the
// search judges those of the pieces it picks, and searches again past one that did not).
// Returns then the vertex after the last one any join from a may reach.
enum : unsigned char { kSingle, kJoin, kLine };
template <bool kJudgeLater, class MayWant, class Wanted, class Reach>
int JoinsFrom(const Shape& sh, int start, int a, double tolerance, MayWant&& mayWant, Wanted&& wanted, Reach&& reach)
{
    const int k = sh.k;
    auto idx = [&](int v) { return (start + v) % k; };
    const int va = idx(a);
    int furthest = a + 1;
    if (sh.corner[static_cast<size_t>(va)] || sh.noJoin[static_cast<size_t>(va)])
        return furthest;
    const double sign = sh.turnAt[static_cast<size_t>(va)];
    double turned = sh.angleAt[static_cast<size_t>(va)];
    std::vector<Shape::Join>& tried = sh.joins[static_cast<size_t>(a)];
    auto measure = [&](size_t at) {
        Shape::Join& made = tried[at];
        const int b = a + 1 + static_cast<int>(at);
        made.ok = JoinPieces(sh, start + a, start + b, tolerance, made.piece, made.penalty);
        made.judged = !(made.ok && sh.judgeJoins);
        made.measured = true;
        return made.ok;
    };
    // The joins passed over unmeasured since the last one measured.
    size_t unmeasuredFrom = tried.size();
    bool anyUnmeasured = false;
    for (int b = a + 1; b < k; ++b)
    {
        const int vb = idx(b);
        if (sh.corner[static_cast<size_t>(vb)] || sh.noJoin[static_cast<size_t>(vb)])
            break;
        if (sh.turnAt[static_cast<size_t>(vb)] * sign <= 0.0)
            break;
        turned += sh.angleAt[static_cast<size_t>(vb)];
        if (turned >= 179.0 * 3.14159265358979 / 180.0)
            break;
        if (kJudgeLater)
            furthest = b + 1;
        // Those from a are tried for b = a + 1, a + 2 and so on, in every round: a prefix of
        // them is known (b - a - 1 is never past its end).
        const size_t at = static_cast<size_t>(b - a - 1);
        if (at == tried.size())
        {
            Shape::Join unknown;
            unknown.measured = false;
            tried.push_back(unknown);
        }
        if (!tried[at].measured || anyUnmeasured)
        {
            if (!mayWant(b + 1))
            {
                if (!anyUnmeasured)
                    unmeasuredFrom = at;
                anyUnmeasured = anyUnmeasured || !tried[at].measured;
                if (!tried[at].measured)
                    continue;
            }
            else
            {
                bool within = true;
                for (size_t u = anyUnmeasured ? unmeasuredFrom : at; u <= at && within; ++u)
                    if (!tried[u].measured)
                        within = measure(u);
                anyUnmeasured = false;
                if (!within)
                    break;
            }
        }
        Shape::Join& found = tried[at];
        // The fewest pieces are counted among the joins that keep the thin pixels (a
        // polygon's chords are judged a run at a time). Either way the joins after it are
        // tried, so a join is fitted and judged only when the search would take it (a later
        // round, with other corners, judges it the same way should it be wanted then).
        if (!found.judged && kJudgeLater)
        {
            reach(b + 1, kJoin, static_cast<int>(at), found.penalty);
            continue;
        }
        if (!found.judged)
        {
            if (!wanted(b + 1, found.penalty))
                continue;
            JudgeJoin(sh, found);
        }
        // A longer join may keep the pixel this one loses (it bends elsewhere).
        if (found.lost)
            continue;
        if (!found.ok)
            break;
        reach(b + 1, kJoin, static_cast<int>(at), found.penalty);
    }
    // Straight joins over vertices a .. a + m (m >= 1), found once, with the corners of
    // the first round (a vertex that became a corner since ends them). They start where
    // the turns change sides, as every pair of a zigzag does; a smooth run does not pay
    // for them.
    if (!sh.straightJoins || !(sh.turnAt[static_cast<size_t>(va)] * sh.turnAt[static_cast<size_t>(idx(a + 1))] < 0.0))
        return furthest;
    std::vector<Shape::LineJoin>& lines = sh.lines[static_cast<size_t>(va)];
    if (!sh.linesKnown[static_cast<size_t>(va)])
    {
        // Those read below span a free vertex a + 1 at least: where it is a corner or does
        // not join (and stays so in later rounds), StraightJoins would find none of them.
        const size_t next = static_cast<size_t>(idx(a + 1));
        lines.clear();
        if (k >= 3 && !sh.corner[next] && !sh.noJoin[next])
            StraightJoins(sh, start + a, tolerance, lines);
        sh.linesKnown[static_cast<size_t>(va)] = 1;
    }
    for (size_t m = 1; m < lines.size() && a + static_cast<int>(m) < k; ++m)
    {
        const size_t vm = static_cast<size_t>(idx(a + static_cast<int>(m)));
        if (sh.corner[vm] || sh.noJoin[vm])
            break;
        if (kJudgeLater)
            furthest = std::max(furthest, a + static_cast<int>(m) + 1);
        if (lines[m].ok)
            reach(a + static_cast<int>(m) + 1, kLine, static_cast<int>(m), lines[m].penalty);
    }
    return furthest;
}
} // namespace

// Pieces over the k vertices from vertex `start` on, with the fewest pieces (joins of runs
// of smooth vertices that turn one way by less than 179 degrees), least penalty among them.
void JoinCurves(const Shape& sh, int start, double tolerance, std::vector<Piece>& pieces)
{
    const int k = sh.k;
    // The joins of a long outline are found ahead of the search, as tasks that threads that
    // have run out of outlines of their own take: those from one vertex depend on the
    // vertices alone. Where a join is judged by its fitted curve, the search judges only
    // those it would take: ahead, every join is judged, so only on an outline long enough to
    // share its walks (the one that holds the others up), and only when other threads may
    // take them (more work, on their threads, for less on the outline's own).
    const bool judgeAhead = sh.judgeJoins && sh.s->n >= sh.options->shareWalksFrom;
    if (!sh.joinsFound && (!sh.judgeJoins || judgeAhead) && k >= sh.options->shareChecksFrom && OthersMayHelp())
    {
        sh.fitCache.Share(judgeAhead);
        ShareChunks(k, judgeAhead ? 32 : 256, [&](int lo, int hi) {
            for (int a = lo; a < hi; ++a)
                JoinsFrom<false>(sh, start, a, tolerance, [](int) { return true; },
                          [judgeAhead](int, double) { return judgeAhead; }, [](int, unsigned char, int, double) {});
        });
        sh.fitCache.Share(false);
    }
    sh.joinsFound = true;
    const double inf = std::numeric_limits<double>::max();
    // The search's tables, kept from round to round on each thread (a search finds no joins of
    // another outline while it runs: those are found above).
    thread_local std::vector<int> count, via, from, furthest;
    thread_local std::vector<double> pen;
    thread_local std::vector<unsigned char> kind;
    count.assign(static_cast<size_t>(k) + 1, std::numeric_limits<int>::max());
    pen.assign(static_cast<size_t>(k) + 1, inf);
    // The piece that reaches b is named, not copied (most are replaced by better ones): vertex
    // a's single piece (kSingle), its join of index `via` in sh.joins (kJoin), or its
    // straight join of index `via` in sh.lines (kLine).
    kind.assign(static_cast<size_t>(k) + 1, kSingle);
    via.assign(static_cast<size_t>(k) + 1, 0);
    from.assign(static_cast<size_t>(k) + 1, -1);
    furthest.resize(static_cast<size_t>(k));
    count[0] = 0;
    pen[0] = 0.0;
    // Whether a piece from a to b of the penalty `extra` would replace what reaches b: the
    // fewest pieces, then the least penalty. What reaches b only gets better as the search
    // goes on, so a piece that would not replace it now never will.
    auto improves = [&](int a, int b, double extra) {
        const int c = count[static_cast<size_t>(a)] + 1;
        const double q = pen[static_cast<size_t>(a)] + extra;
        return c < count[static_cast<size_t>(b)] || (c == count[static_cast<size_t>(b)] && q < pen[static_cast<size_t>(b)]);
    };
    auto relax = [&](int a, int b, unsigned char byKind, int index, double extra) {
        if (!improves(a, b, extra))
            return;
        count[static_cast<size_t>(b)] = count[static_cast<size_t>(a)] + 1;
        pen[static_cast<size_t>(b)] = pen[static_cast<size_t>(a)] + extra;
        kind[static_cast<size_t>(b)] = byKind;
        via[static_cast<size_t>(b)] = index;
        from[static_cast<size_t>(b)] = a;
    };
    // The search from vertex `first` on, every vertex past `first` reached afresh; with
    // judgeLater (JoinsFrom's kJudgeLater), furthest[a]: the vertex after the last one a's
    // joins may reach.
    auto search = [&](int first, auto judgeLater) {
        for (int a = first; a < k; ++a)
        {
            relax(a, a + 1, kSingle, 0, 0.0);
            const int reached = JoinsFrom<decltype(judgeLater)::value>(
                sh, start, a, tolerance,
                [&](int b) { return improves(a, b, 0.0); },
                [&](int b, double extra) { return improves(a, b, extra); },
                [&](int b, unsigned char byKind, int index, double extra) { relax(a, b, byKind, index, extra); });
            if (judgeLater)
                furthest[static_cast<size_t>(a)] = reached;
        }
    };
    if (!sh.judgeJoins)
        search(0, std::false_type());
    else
        search(0, std::true_type());
    // With judged joins, the search reaches a join not judged yet as though it kept the thin
    // pixels: the joins of the pieces it picks are judged (most of those keep them, and most
    // joins it passes over are never judged), and where one loses a pixel the search goes
    // again past the first vertex of the first such join (a). The vertices up to a are
    // reached as before (no join into them changed); those after are reached afresh, from the
    // first vertex whose joins reach past a on (the joins from vertices before it reach no
    // vertex after a). The pieces it ends with are those of a search that judged each join
    // it would take as it came: none of them loses a pixel, and every vertex of theirs is
    // reached by the first piece, in the order tried, of the fewest pieces and least
    // penalty among a set of pieces that holds every one that keeps the pixels.
    while (sh.judgeJoins)
    {
        int lostFrom = k;
        for (int b = k; b > 0; b = from[static_cast<size_t>(b)])
        {
            if (kind[static_cast<size_t>(b)] != kJoin)
                continue;
            const int a = from[static_cast<size_t>(b)];
            Shape::Join& join = sh.joins[static_cast<size_t>(a)][static_cast<size_t>(via[static_cast<size_t>(b)])];
            if (join.judged)
                continue;
            JudgeJoin(sh, join);
            if (join.lost)
                lostFrom = a;
        }
        if (lostFrom == k)
            break;
        int first = 0;
        while (furthest[static_cast<size_t>(first)] <= lostFrom)
            ++first;
        const size_t past = static_cast<size_t>(lostFrom) + 1;
        std::fill(count.begin() + static_cast<std::ptrdiff_t>(past), count.end(), std::numeric_limits<int>::max());
        std::fill(pen.begin() + static_cast<std::ptrdiff_t>(past), pen.end(), inf);
        search(first, std::true_type());
    }
    // Room for the most pieces there can be (one a vertex): a later round, with more pieces,
    // then refills the memory of the one before instead of mapping fresh pages.
    pieces.clear();
    pieces.reserve(static_cast<size_t>(k));
    for (int b = k; b > 0; b = from[static_cast<size_t>(b)])
    {
        const int a = from[static_cast<size_t>(b)], index = via[static_cast<size_t>(b)];
        switch (kind[static_cast<size_t>(b)])
        {
        case kSingle:
            pieces.push_back(sh.Single(start + a));
            break;
        case kJoin:
            pieces.push_back(sh.joins[static_cast<size_t>(a)][static_cast<size_t>(index)].piece);
            break;
        default:
            pieces.push_back(sh.LinePiece(start + a, start + a + index));
        }
    }
    std::reverse(pieces.begin(), pieces.end());
}

namespace
{
// Points by y, then x. Pixel centres of one outline fill a band of rows a few deep each: they
// are dealt into rows of a pixel first (the row of y - the least y, which ascends with y, and
// points of equal y share it), and each row sorted on its own. Points that compare equal are
// the same pixel's centre, alike to the bit, so the order is the one any sort gives.
void SortByYThenX(std::vector<V>& c)
{
    const auto byYThenX = [](const V& a, const V& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); };
    constexpr size_t kFew = 64;
    if (c.size() < kFew)
    {
        std::sort(c.begin(), c.end(), byYThenX);
        return;
    }
    double lo = c[0].y, hi = lo;
    for (const V& p : c)
    {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    // Rows far outnumbering the points (or not finite): a plain sort.
    if (!(hi - lo < 4.0 * static_cast<double>(c.size())))
    {
        std::sort(c.begin(), c.end(), byYThenX);
        return;
    }
    const size_t rows = static_cast<size_t>(hi - lo) + 1;
    thread_local std::vector<size_t> at;
    thread_local std::vector<V> dealt;
    at.assign(rows + 1, 0);
    for (const V& p : c)
        ++at[static_cast<size_t>(p.y - lo) + 1];
    for (size_t r = 0; r < rows; ++r)
        at[r + 1] += at[r];
    dealt.resize(c.size());
    for (const V& p : c)
        dealt[at[static_cast<size_t>(p.y - lo)]++] = p;
    // at[r] is now where row r + 1 starts.
    for (size_t r = 0, from = 0; r < rows; from = at[r], ++r)
        if (at[r] - from > 1)
            std::sort(dealt.begin() + static_cast<std::ptrdiff_t>(from), dealt.begin() + static_cast<std::ptrdiff_t>(at[r]),
                      byYThenX);
    c.swap(dealt);
}
} // namespace

void Shape::Prepare()
{
    // Each vertex's lists start empty; those of a shape kept from an earlier outline keep
    // their memory (most vertices' joins are found again, a few of them each).
    joins.resize(static_cast<size_t>(k));
    for (std::vector<Join>& j : joins)
        j.clear();
    lines.resize(static_cast<size_t>(k));
    for (std::vector<LineJoin>& l : lines)
        l.clear();
    linesKnown.assign(static_cast<size_t>(k), 0);
    joinsFound = false;
    area0.assign(static_cast<size_t>(k), 0.0);
    apex.assign(static_cast<size_t>(k), V());
    turnAt.assign(static_cast<size_t>(k), 0.0);
    angleAt.assign(static_cast<size_t>(k), 0.0);
    // The tables' memory by pointer: written through, the shape's own lists would be read
    // again at every vertex.
    double* const turns = turnAt.data();
    double* const angles = angleAt.data();
    double* const areas = area0.data();
    V* const apexes = apex.data();
    const V origin = s->q[0];
    auto fill = [=](int lo, int hi) {
        for (int i = lo; i < hi; ++i)
        {
            turns[i] = Turn(i);
            angles[i] = Angle(i);
            const Piece p = Single(i);
            V rel[4];
            for (int c = 0; c < 4; ++c)
                rel[c] = p.p[c] - origin;
            areas[i] = BezierArea(rel);
            apexes[i] = Bezier(p.p, 0.5);
        }
    };
    if (k >= options->shareChecksFrom && OthersMayHelp())
        ShareChunks(k, 1024, fill);
    else
        fill(0, k);
}

int PrepareJoins(Shape& sh, Staircase& s, const OutlineShapeOptions& options)
{
    const int k = sh.k;
    // A polygon's chords already cut across the small turns of a wide shape (FlattenRun):
    // for it straight joins, and the steps rounded for them, are for the staircases of thin
    // lines, where most of the outline's edges have a thin pixel beside them.
    sh.straightJoins =
        options.curves || 4 * (s.thinCentres.size() + s.endCentres.size()) >= static_cast<size_t>(s.n);
    sh.Classify(options.alphaMax);
    RoundEasyCorners(sh, 1.0);
    sh.Prepare();
    sh.noJoin.assign(static_cast<size_t>(k), false);
    // Joins never cross a corner: start at one when there is one.
    int start = 0;
    for (int i = 0; i < k; ++i)
        if (sh.corner[static_cast<size_t>(i)])
        {
            start = i;
            break;
        }
    // By y, then x: the checks look a band of y up, and then a stretch of x in each line.
    SortByYThenX(s.thinCentres);
    SortByYThenX(s.endCentres);
    SortByYThenX(s.inkCentres);
    // A long list's lines are listed: the checks of a band of many of its lines read each
    // line's end from them. A short list's are found by a few steps where a check needs them.
    constexpr size_t kListLinesFrom = 512;
    for (auto [list, lines] : {std::pair{&s.thinCentres, &s.thinLines}, std::pair{&s.endCentres, &s.endLines},
                               std::pair{&s.inkCentres, &s.inkLines}})
        if (list->size() >= kListLinesFrom)
            lines->Build(*list);
        else
            lines->Clear();
    return start;
}

} // namespace outline_shape
