#include "engine/FitCubicArms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/OutlineCubics.h"
#include "geometry/CubicArmsLeastSquares.h"

namespace outline_shape
{

// How far along u0 from a and along u1 from b the two lines meet (reach0, reach1); false
// when they are parallel or meet behind either end: the arms of a cubic from a to b with
// those end directions then have no triangle to stay in.
bool TangentReach(const V& a, const V& b, const V& u0, const V& u1, double& reach0, double& reach1)
{
    const double den = Cross(u0, u1);
    if (!(std::fabs(den) > 1e-9))
        return false;
    reach0 = Cross(b - a, u1) / den;
    reach1 = Cross(b - a, u0) / den;
    return reach0 > 0.0 && reach1 > 0.0;
}

namespace
{
// The points of a fit as CubicLanes takes them: their x and their y in lists of their own,
// padded to an even count with the last point again, so that points j and j + 1 (j even)
// load as one pair of lanes each; a fit steps every point several times a round.
struct LanePoints
{
    std::vector<double> x, y;
    size_t count = 0;  // the points', without the padding

    void Fill(const std::vector<V>& pts)
    {
        count = pts.size();
        const size_t padded = count + count % 2;
        x.resize(padded);
        y.resize(padded);
        for (size_t j = 0; j < count; ++j)
        {
            x[j] = pts[j].x;
            y[j] = pts[j].y;
        }
        if (padded > count)
        {
            x[count] = x[count - 1];
            y[count] = y[count - 1];
        }
    }
};

// The lists of LanePoints as a fit's passes read them: plain pointers held apart from the
// lists, which the stores of the parameters cannot be taken to move.
struct LaneView
{
    const double* x;
    const double* y;
    size_t count;

    explicit LaneView(const LanePoints& pts) : x(pts.x.data()), y(pts.y.data()), count(pts.count) {}
};

// The points' parameters padded as LanePoints are, the padding as the last point's: its
// lane then does what the last point's does, and its results are not used.
void PadParameters(std::vector<double>& u)
{
    if (u.size() % 2 != 0)
        u.push_back(u.back());
}

// Points j and j + 1 (j even) in lanes (CubicLanes), with their parameters: where j is the
// last, the second lane is the padding's (its results are not used).
struct LanePair
{
    Lanes x, y, t;
    bool two;

    LanePair(const LaneView& pts, const double* u, size_t j)
        : x(Lanes{pts.x[j], pts.x[j + 1]}), y(Lanes{pts.y[j], pts.y[j + 1]}), t(Lanes{u[j], u[j + 1]}),
          two(j + 1 < pts.count)
    {
    }
    void Store(double* u, size_t j) const
    {
        u[j] = t[0];
        u[j + 1] = t[1];
    }
};
} // namespace

// Parameters of the points from 0 to 1 by their distance along the polyline through them;
// false when the points do not move.
bool ChordParameters(const std::vector<V>& pts, std::vector<double>& u)
{
    u.resize(pts.size());
    if (u.empty())
        return false;
    // The distances are summed once: the last partial sum is the whole length.
    double run = 0.0;
    u[0] = 0.0;
    for (size_t j = 1; j < pts.size(); ++j)
    {
        run += Norm(pts[j] - pts[j - 1]);
        u[j] = run;
    }
    const double total = run;
    if (!(total > 0.0))
        return false;
    for (size_t j = 1; j < pts.size(); ++j)
        u[j] /= total;
    return true;
}

// The lengths of the arms of the cubic from c0 to c3 (x1 along u0, x2 along u1) that put
// its points at the parameters u nearest the points, by least squares; false when the
// points do not tell them apart.
bool ArmLengths(const std::vector<V>& pts, const std::vector<double>& u, const V& c0, const V& c3, const V& u0,
                const V& u1, double& x1, double& x2)
{
    CCubicArmsLeastSquares fit(Pt(c0), Pt(c3), Pt(u0), Pt(u1));
    for (size_t j = 0; j < pts.size(); ++j)
        fit.Add(Pt(pts[j]), u[j]);
    return fit.Solve(x1, x2);
}

// The cubic's arms (its end points and end directions kept) fitted by least squares to the
// staircase points it stands for, with the points' parameters found again each round; kept
// when the fit is closer to the points than the cubic was and still drawable.
void FitArms(const Shape& sh, Piece& p)
{
    if (p.corner)
        return;
    const int pa = (sh.Pos(p.first - 1) + sh.Pos(p.first)) / 2, pb = (sh.Pos(p.last) + sh.Pos(p.last + 1)) / 2;
    const int count = pb - pa + 1;
    if (count < 8)
        return;
    const V t0 = p.p[1] - p.p[0], t1 = p.p[2] - p.p[3];
    const double l0 = Norm(t0), l1 = Norm(t1), chord = Norm(p.p[3] - p.p[0]);
    if (!(l0 > 0.0) || !(l1 > 0.0) || !(chord > 0.0))
        return;
    const V u0 = t0 * (1.0 / l0), u1 = t1 * (1.0 / l1);
    // The arms stay within the triangle of the end points and the tangents' meeting point
    // (no loop, no turn back), and the curve stays near the one it replaces.
    double reach0 = 0.0, reach1 = 0.0;
    if (!TangentReach(p.p[0], p.p[3], u0, u1, reach0, reach1))
        return;
    const int step = std::max(1, count / 40);
    // Kept from piece to piece on each thread (pieces are fitted on several at once).
    thread_local std::vector<V> pts;
    thread_local std::vector<double> u;
    pts.clear();
    pts.reserve(static_cast<size_t>((pb - pa) / step + 1));
    for (int j = pa; j <= pb; j += step)
        pts.push_back(sh.Q(j));
    if (!ChordParameters(pts, u))
        return;
    thread_local LanePoints lanePoints;
    lanePoints.Fill(pts);
    PadParameters(u);
    const LaneView lanes(lanePoints);
    double* const us = u.data();
    // Two steps toward the nearest points first, one each time on (an undefined step leaves
    // the parameter as it is, as FitCubicTo's do). On the last round the parameters are not
    // wanted again, only whether the sum is below bestErr: partial sums only grow (or turn
    // NaN), so once one is not below it, neither is the whole.
    constexpr int kRounds = 3;
    bool twice = true, last = false;
    double bestErr = 0.0;
    auto newton = [&](const V* c) {
        const CubicLanes cubic(c);
        double err = 0.0;
        for (size_t j = 0; j < lanes.count; j += 2)
        {
            LanePair at(lanes, us, j);
            Lanes miss;
            cubic.Step(at.x, at.y, at.t, miss);
            if (twice)
                cubic.Step(at.x, at.y, at.t, miss);
            at.Store(us, j);
            Lanes ex, ey;
            cubic.At(at.t, ex, ey);
            ex = ex - at.x;
            ey = ey - at.y;
            const Lanes e2 = ex * ex + ey * ey;
            for (int lane = 0; lane < (at.two ? 2 : 1); ++lane)
            {
                err += e2[lane];
                if (last && !(err < bestErr))
                    return err;
            }
        }
        return err;
    };
    V best[4] = {p.p[0], p.p[1], p.p[2], p.p[3]};
    bestErr = newton(best);
    twice = false;
    V cur[4] = {best[0], best[1], best[2], best[3]};
    for (int round = 0; round < kRounds; ++round)
    {
        double x1 = 0.0, x2 = 0.0;
        if (!ArmLengths(pts, u, cur[0], cur[3], u0, u1, x1, x2))
            break;
        if (!(x1 > 0.02 * chord) || !(x2 > 0.02 * chord) || x1 > reach0 || x2 > reach1)
            break;
        cur[1] = cur[0] + u0 * x1;
        cur[2] = cur[3] + u1 * x2;
        // No point of the curve moves farther than 4/9 of its control points' moves.
        if (4.0 / 9.0 * (Norm(cur[1] - p.p[1]) + Norm(cur[2] - p.p[2])) > 0.75 || !CubicDrawable(cur, *sh.options))
            break;
        last = round + 1 == kRounds;
        const double err = newton(cur);
        if (err < bestErr)
        {
            bestErr = err;
            for (int c = 0; c < 4; ++c)
                best[c] = cur[c];
        }
    }
    p.p[1] = best[1];
    p.p[2] = best[2];
}

// The piece with its arms fitted (FitArms), fitted once: a span of vertices is a curved join
// or a straight one, never both (the one turns one way, the other both ways), so its first
// and last vertex tell a piece.
Piece FittedPiece(const Shape& sh, const Piece& p)
{
    const long long key = static_cast<long long>(p.first) * (2 * sh.k + 2) + p.last;
    auto found = sh.fitCache.find(key);
    if (found != sh.fitCache.end())
        return found->second;
    Piece fitted = p;
    FitArms(sh, fitted);
    sh.fitCache.emplace(key, fitted);
    return fitted;
}

// A cubic whose arms run along the tangents no farther than m lies inside the triangle.
bool PointOffTriangle(const std::vector<V>& pts, const V& a, const V& m, const V& b, double tolerance)
{
    const double scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), std::fabs(m.x),
                                   std::fabs(m.y)});
    const double limit = tolerance * (1.0 + 1e-6) + 1e-9 * (1.0 + scale), limit2 = limit * limit;
    // Whether the point, outside the triangle by the sides' signs s0 .. s2, lies farther than
    // the limit from it. Most such points lie just beyond one side (a run's points beside its
    // chord): the side whose sign differs from the others' is measured first, and a distance
    // within the limit answers by itself, as the least of the three (std::min takes NaN only
    // when it comes first, and then answers no as well) is then within it.
    auto off = [&](const V& p, double s0, double s1, double s2) {
        const bool neg0 = s0 < 0.0, neg1 = s1 < 0.0, neg2 = s2 < 0.0;
        const double beyond = neg0 == neg1 ? SegmentDistance2(p, b, a)
                              : neg0 == neg2 ? SegmentDistance2(p, m, b)
                                             : SegmentDistance2(p, a, m);
        if (beyond <= limit2)
            return false;
        return std::min({SegmentDistance2(p, a, m), SegmentDistance2(p, m, b), SegmentDistance2(p, b, a)}) > limit2;
    };
    // The sides' signs of two points at once (any point off answers, whichever is found
    // first), each lane as Cross(m - a, p - a) and the others give them.
    const V am = m - a, mb = b - m, ba = a - b;
    const Lanes zero = {0.0, 0.0};
    for (size_t j = 0; j < pts.size(); j += 2)
    {
        const size_t k = j + 1 < pts.size() ? j + 1 : j;
        const Lanes px = {pts[j].x, pts[k].x}, py = {pts[j].y, pts[k].y};
        const Lanes s0 = am.x * (py - a.y) - am.y * (px - a.x), s1 = mb.x * (py - m.y) - mb.y * (px - m.x),
                    s2 = ba.x * (py - b.y) - ba.y * (px - b.x);
        const LaneMask inside = ((s0 >= zero) & (s1 >= zero) & (s2 >= zero)) | ((s0 <= zero) & (s1 <= zero) & (s2 <= zero));
        if (inside[0] && inside[1])
            continue;
        if ((!inside[0] && off(pts[j], s0[0], s1[0], s2[0])) || (!inside[1] && off(pts[k], s0[1], s1[1], s2[1])))
            return true;
    }
    return false;
}

// The fit alternates between the points' parameters (Newton's steps toward the nearest point
// of the cubic) and the arms that bring the cubic nearest the points at those parameters.
// Once near the answer the alternation creeps: the arms move by a nearly constant share of
// what they moved the round before (often 0.95-0.99), along a valley where the cubic barely
// changes while its arms do, and twelve rounds end far from the least squares. Rounds that
// shrink their moves by the share rho are a geometric series whose end lies rho / (1 - rho)
// of the last move farther on: the fit leaps there once (with the parameters found again on
// the cubic it lands on), and keeps the leap only where the points then lie nearer to it
// than to the cubic of the round before. Six rounds with the leap end nearer the least
// squares than twelve without.
namespace
{
constexpr int kFitRounds = 6;
// The first round that may leap (the moves of the rounds before show whether they creep);
// a leap is tried once, and two rounds at least follow it.
constexpr int kLeapRound = 3;
// Shares of the moves below this are no creep (the alternation converges by itself), and a
// leap goes at most this many times the last move.
constexpr double kLeapShareMin = 0.5, kLeapMaxMoves = 100.0;
// The moves of two rounds run the same way (the cosine of their angle) when they creep.
constexpr double kLeapAlignCos = 0.99;
// Newton's steps that find the points' parameters again on the cubic a leap lands on.
constexpr int kLeapSteps = 3;

// Whether the sum of the squared distances from the points to the cubic c, with their
// parameters `u` moved toward the nearest points by kLeapSteps steps (the last step measures
// them, at the parameters of the step before), is below `bound`. The partial sums only grow
// (or turn NaN): once one is not below the bound, neither is the whole, and the parameters
// of the points after it are not all stepped (the caller drops them).
bool MissAfterStepsBelow(const LaneView& pts, const V* c, double* u, double bound)
{
    const CubicLanes cubic(c);
    double total = 0.0;
    for (size_t j = 0; j < pts.count; j += 2)
    {
        LanePair at(pts, u, j);
        Lanes miss;
        for (int k = 0; k < kLeapSteps; ++k)
            cubic.Step(at.x, at.y, at.t, miss);
        at.Store(u, j);
        for (int lane = 0; lane < (at.two ? 2 : 1); ++lane)
        {
            total += miss[lane];
            if (!(total < bound))
                return false;
        }
    }
    return total < bound;
}

// One step of every point toward its nearest parameter on the cubic (an undefined step
// leaves the parameter as it is); with `kSum`, the sum of the squared distances before the
// steps, added in the points' order.
template <bool kSum>
double StepAll(const CubicLanes& cubic, const LaneView& pts, double* u)
{
    double sum = 0.0;
    for (size_t j = 0; j < pts.count; j += 2)
    {
        LanePair at(pts, u, j);
        Lanes m;
        cubic.Step(at.x, at.y, at.t, m);
        at.Store(u, j);
        if (kSum)
        {
            sum += m[0];
            if (at.two)
                sum += m[1];
        }
    }
    return sum;
}

// A fit told its caller's mean limit is given up once its points lie farther than this many
// times the limit from the cubic on average after the round that checks them first (round
// 2): of the fits whose points are that far then, the later rounds bring nearly none within
// the limit.
constexpr double kEarlyMeanShare = 2.0;

// Newton's steps toward the nearest point converge quadratically: once a step moves the
// parameter by less than this, the next would move it by about its square, and the
// distance by far less than its rounding.
constexpr double kSettledStep = 1e-6;

// Whether every control point lies within a bound far beyond any image and far below the
// overflow of the cubic's points, derivatives and their products.
bool Bounded(const V* c)
{
    constexpr double kFar = 1e100;
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(c[k].x) < kFar) || !(std::fabs(c[k].y) < kFar))
            return false;
    return true;
}

// Squared distances from the lanes' points to the cubic, by Newton's steps from the
// parameters guessed (as DistanceToCubic), each lane stopped once a step moves its parameter
// by less than kSettledStep; the least of the squares to the point found and to the ends.
Lanes SettledDistance2(const CubicLanes& cubic, const LanePair& at)
{
    Lanes t = at.t, miss;
    LaneMask moving = {-1, -1};
    for (int steps = 0; steps < 4 && (moving[0] | moving[1]); ++steps)
    {
        const Lanes before = t;
        Lanes stepped = t;
        cubic.Step(at.x, at.y, stepped, miss);
        t = moving ? stepped : t;
        const Lanes moved = t - before;
        moving = moving & ~((moved < kSettledStep) & (moved > -kSettledStep));
    }
    Lanes ex, ey;
    cubic.At(t, ex, ey);
    ex = ex - at.x;
    ey = ey - at.y;
    const Lanes x0 = cubic.x0 - at.x, y0 = cubic.y0 - at.y, x3 = cubic.x3 - at.x, y3 = cubic.y3 - at.y;
    const Lanes e = ex * ex + ey * ey, e0 = x0 * x0 + y0 * y0, e3 = x3 * x3 + y3 * y3;
    // std::min({e, e0, e3}): the first of the least.
    const Lanes least = e0 < e ? e0 : e;
    return e3 < least ? e3 : least;
}

// The cubic from c[0] to c[3] that leaves along u0 and arrives along -u1 (unit vectors),
// its arms fitted by least squares to the points `pts`, whose parameters (`u`, scratch) are
// found again each round; false when no such cubic lies within `tolerance` of every point
// with its arms inside the triangle of its ends and the tangents' meeting point. With
// `sum`, the sum of the points' distances from the cubic goes there; with `limits`, the
// fit may be given up early (FitLimits).
bool FitWithin(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
               double* sum, FitLimits* limits)
{
    const double chord = Norm(c[3] - c[0]);
    double reach0 = 0.0, reach1 = 0.0;
    if (!(chord > 0.0) || !TangentReach(c[0], c[3], u0, u1, reach0, reach1))
        return false;
    // Most runs that cannot be one cubic leave its triangle: the search would fail after
    // rounds of steps (and the points' parameters are not needed to tell).
    const double shortest = 0.02 * chord;
    if (shortest <= reach0 && shortest <= reach1 && PointOffTriangle(pts, c[0], c[0] + u0 * reach0, c[3], tolerance))
    {
        if (limits)
            limits->offTriangle = true;
        return false;
    }
    if (!ChordParameters(pts, u))
        return false;
    thread_local LanePoints lanePoints;
    lanePoints.Fill(pts);
    PadParameters(u);
    const LaneView lanes(lanePoints);
    // Each arm at least 2% of the chord and no farther than the tangents' meeting point;
    // where they meet nearer than that, the meeting point: the arm stays in the triangle.
    auto arm0 = [&](double x) { return std::min(std::max(x, shortest), reach0); };
    auto arm1 = [&](double x) { return std::min(std::max(x, shortest), reach1); };
    // Arms at two thirds of the way to the tangents' meeting point: a start for the search.
    c[1] = c[0] + u0 * (reach0 * 2.0 / 3.0);
    c[2] = c[3] + u1 * (reach1 * 2.0 / 3.0);
    double x1 = -1.0, x2 = -1.0, move1 = 0.0, move2 = 0.0;
    bool leapt = false;
    thread_local std::vector<double> leapU;
    for (int round = 0; round < kFitRounds; ++round)
    {
        const CubicLanes cubic(c);
        double* const us = u.data();
        // Two steps toward the nearest points first, one each round on. A step that is
        // undefined leaves the parameter as it is, and so would every later one: the steps
        // need no count of their own. The sums add the points' terms in their order.
        double miss = 0.0;
        if (round == 0)
            for (size_t j = 0; j < lanes.count; j += 2)
            {
                LanePair at(lanes, us, j);
                Lanes m;
                cubic.Step(at.x, at.y, at.t, m);
                cubic.Step(at.x, at.y, at.t, m);
                at.Store(us, j);
            }
        else if (round != 2)
        {
            // A leap after this round is measured against the sum of the squared distances
            // before its steps; where none may follow, the sum is not wanted.
            if (!leapt && round >= kLeapRound && round + 2 <= kFitRounds)
                miss = StepAll<true>(cubic, lanes, us);
            else
                StepAll<false>(cubic, lanes, us);
        }
        else
        {
            // Most cubics that cannot stand for the points are far from them after a few
            // rounds. A point's distance after its step depends on no other point's, so the
            // first point found too far is the same when each is judged right after its step,
            // and the steps of the points after it are spared.
            double far = 0.0;
            for (size_t j = 0; j < lanes.count; j += 2)
            {
                LanePair at(lanes, us, j);
                Lanes m, ex, ey;
                cubic.Step(at.x, at.y, at.t, m);
                at.Store(us, j);
                cubic.At(at.t, ex, ey);
                ex = ex - at.x;
                ey = ey - at.y;
                const Lanes e2 = ex * ex + ey * ey;
                for (int lane = 0; lane < (at.two ? 2 : 1); ++lane)
                {
                    if (e2[lane] > 4.0 * tolerance * tolerance)
                        return false;
                    if (limits)
                        far += std::sqrt(e2[lane]);
                }
            }
            if (limits && far > kEarlyMeanShare * limits->meanLimit * static_cast<double>(pts.size()))
                return false;
        }
        double n1 = 0.0, n2 = 0.0;
        if (!ArmLengths(pts, u, c[0], c[3], u0, u1, n1, n2))
            return false;
        n1 = arm0(n1);
        n2 = arm1(n2);
        const double d1 = n1 - x1, d2 = n2 - x2;
        const bool settled = std::fabs(d1) + std::fabs(d2) < 1e-3;
        if (!leapt && round >= kLeapRound && round + 2 <= kFitRounds && !settled)
        {
            const double before = move1 * move1 + move2 * move2, now = d1 * d1 + d2 * d2;
            const double along = d1 * move1 + d2 * move2;
            const double share = before > 0.0 ? along / before : 0.0;
            if (share > kLeapShareMin && share < 1.0 && along > kLeapAlignCos * std::sqrt(before * now))
            {
                leapt = true;
                const double reach = std::min(share / (1.0 - share), kLeapMaxMoves);
                const double l1 = arm0(n1 + d1 * reach), l2 = arm1(n2 + d2 * reach);
                const V leap[4] = {c[0], c[0] + u0 * l1, c[3] + u1 * l2, c[3]};
                leapU = u;
                if (MissAfterStepsBelow(lanes, leap, leapU.data(), miss))
                {
                    n1 = l1;
                    n2 = l2;
                    u.swap(leapU);
                }
            }
        }
        move1 = d1;
        move2 = d2;
        c[1] = c[0] + u0 * n1;
        c[2] = c[3] + u1 * n2;
        x1 = n1;
        x2 = n2;
        if (settled)
            break;
    }
    const CubicLanes cubic(c);
    // With limits, the sum is bounded by the mean limit (FitLimits): the distances are not
    // negative, and on a cubic of bounded control points none is NaN (the parameters stay
    // in [0, 1] and the points of the cubic finite), so once the partial sum passes the
    // bound the whole does.
    const double bound = limits && Bounded(c) ? limits->meanLimit * static_cast<double>(pts.size())
                                              : std::numeric_limits<double>::infinity();
    double total = 0.0;
    const double* const us = u.data();
    for (size_t j = 0; j < lanes.count; j += 2)
    {
        const LanePair at(lanes, us, j);
        const Lanes d2 = SettledDistance2(cubic, at);
        for (int lane = 0; lane < (at.two ? 2 : 1); ++lane)
        {
            const double d = std::sqrt(d2[lane]);
            if (d > tolerance)
                return false;
            total += d;
            if (total > bound)
                return false;
        }
    }
    if (sum)
        *sum = total;
    return true;
}

} // namespace

bool FitCubicTo(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
                double* sum)
{
    const bool fitted = FitWithin(pts, u0, u1, tolerance, c, u, sum, nullptr);
    u.resize(std::min(u.size(), pts.size()));
    return fitted;
}

bool FitCubicTo(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
                double* sum, FitLimits& limits)
{
    limits.offTriangle = false;
    const bool fitted = FitWithin(pts, u0, u1, tolerance, c, u, sum, &limits);
    u.resize(std::min(u.size(), pts.size()));
    return fitted;
}

} // namespace outline_shape
