#include "engine/CurvesProvedSimple.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/CVecCont.h"

namespace outline_shape
{
namespace
{
// How closely a curved outline's chords follow it when it is judged for crossing itself: a
// crossing shallower than that is none at any scale a drawing is seen at.
constexpr double kCrossingFlatness = 3e-3;
// A span that would need more chords than this (its control points far out, or not finite)
// cannot be judged.
constexpr double kMaxCrossingChords = 1e5;
// The room a proof keeps, relative to the outline's largest coordinate: far beyond the
// rounding of a chord point or of a part's control points (a few units in the last place of
// the coordinates), so what holds of the exact curve holds of the chords as computed.
constexpr double kRoom = 1e-9;
// How often a pair of spans is cut in halves at chord points before it counts as unproved.
constexpr int kMaxHalvings = 6;

struct Span
{
    C2DPoint p[4];
    int chords;
    double x0, y0, x1, y1;
    // The curve's directions at five points (the zero ones left out), which ForwardTogether
    // reads for both pairs a span is in.
    C2DPoint dirs[5];
    int dirCount;
};

void FindDirections(Span& span)
{
    const C2DPoint d0 = span.p[1] - span.p[0], d1 = span.p[2] - span.p[1], d2 = span.p[3] - span.p[2];
    span.dirCount = 0;
    for (const double w : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        const C2DPoint d = d0 * ((1 - w) * (1 - w)) + d1 * (2 * w * (1 - w)) + d2 * (w * w);
        if (d.x != 0.0 || d.y != 0.0)
            span.dirs[span.dirCount++] = d;
    }
}

void Bound(const C2DPoint* p, double& x0, double& y0, double& x1, double& y1)
{
    x0 = x1 = p[0].x;
    y0 = y1 = p[0].y;
    for (int i = 1; i < 4; ++i)
    {
        x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
    }
}

// The part of a span between chord points i0 and i1: its control points by de Casteljau.
struct Part
{
    int i0, i1;
    C2DPoint p[4];
};

void Split(const C2DPoint* p, double t, C2DPoint* left, C2DPoint* right)
{
    const C2DPoint a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t, c = p[2] + (p[3] - p[2]) * t;
    const C2DPoint d = a + (b - a) * t, e = b + (c - b) * t;
    const C2DPoint f = d + (e - d) * t;
    if (left)
        left[0] = p[0], left[1] = a, left[2] = d, left[3] = f;
    if (right)
        right[0] = f, right[1] = e, right[2] = c, right[3] = p[3];
}

// The two halves of a part at its middle chord point.
void Halve(const Part& part, Part& lo, Part& hi)
{
    const int mid = (part.i0 + part.i1) / 2;
    const double t = static_cast<double>(mid - part.i0) / (part.i1 - part.i0);
    Split(part.p, t, lo.p, hi.p);
    lo.i0 = part.i0, lo.i1 = mid, hi.i0 = mid, hi.i1 = part.i1;
}

// The least step along u of the span's chords, taken exactly on the curve: the projection is
// a cubic f, and f(t + h) - f(t) a quadratic in t over [0, 1 - h].
double LeastStep(const Span& s, const C2DPoint& u)
{
    const double q0 = s.p[0].Dot(u), q1 = s.p[1].Dot(u), q2 = s.p[2].Dot(u), q3 = s.p[3].Dot(u);
    const double c1 = 3.0 * (q1 - q0), c2 = 3.0 * (q0 - 2.0 * q1 + q2), c3 = q3 - q0 + 3.0 * (q1 - q2);
    const double h = 1.0 / s.chords, top = 1.0 - h;
    const double a = 3.0 * c3 * h, b = 2.0 * c2 * h + 3.0 * c3 * h * h, c = c1 * h + c2 * h * h + c3 * h * h * h;
    auto g = [&](double t) { return (a * t + b) * t + c; };
    double least = std::min(g(0.0), g(top));
    if (a > 0.0)
    {
        const double t = -b / (2.0 * a);
        if (t > 0.0 && t < top)
            least = std::min(least, g(t));
    }
    return least;
}

// Where the direction d lies round from the direction r, as a number that grows with the
// angle from -2 (just past straight back, clockwise) to 2 (straight back).
double Round(const C2DPoint& r, const C2DPoint& d)
{
    const double c = r.Dot(d), s = r.Cross(d), sum = std::fabs(c) + std::fabs(s);
    const double within = s / sum;
    return c >= 0.0 ? within : (s >= 0.0 ? 2.0 - within : -2.0 - within);
}

// The two spans (the second starting where the first ends) run together strictly forward
// along one direction, every chord by more than `room`: the middle of the narrowest turn
// that holds the curves' directions at a few points, checked on every chord.
bool ForwardTogether(const Span& s, const Span& t, double room)
{
    C2DPoint dirs[10];
    int n = 0;
    for (const Span* span : {&s, &t})
        for (int i = 0; i < span->dirCount; ++i)
            dirs[n++] = span->dirs[i];
    if (n == 0)
        return false;
    // The directions farthest round each way from the first: they are less than half a turn
    // apart when all lie within one half-plane.
    const C2DPoint& r = dirs[0];
    C2DPoint lo = r, hi = r;
    double roundLo = 0.0, roundHi = 0.0;
    for (int i = 1; i < n; ++i)
    {
        const double round = Round(r, dirs[i]);
        if (round < roundLo)
            roundLo = round, lo = dirs[i];
        if (round > roundHi)
            roundHi = round, hi = dirs[i];
    }
    if (!(lo.Cross(hi) > 0.0) && roundHi > roundLo)
        return false;
    const C2DPoint mid = lo * (1.0 / lo.Length()) + hi * (1.0 / hi.Length());
    const double len = mid.Length();
    if (!(len > 0.0))
        return false;
    const C2DPoint u = mid * (1.0 / len);
    return LeastStep(s, u) > room && LeastStep(t, u) > room;
}

// The control hulls of two parts lie apart, with room, across a line through an edge of one
// of them (two convex hulls that do not meet have such a line).
bool HullsApart(const C2DPoint* s, const C2DPoint* t, double room)
{
    auto apart = [&](const C2DPoint& e) {
        const C2DPoint axis(-e.y, e.x);
        if (axis.x == 0.0 && axis.y == 0.0)
            return false;
        double slo = axis.Dot(s[0]), shi = slo, tlo = axis.Dot(t[0]), thi = tlo;
        for (int i = 1; i < 4; ++i)
        {
            const double a = axis.Dot(s[i]), b = axis.Dot(t[i]);
            slo = std::min(slo, a), shi = std::max(shi, a);
            tlo = std::min(tlo, b), thi = std::max(thi, b);
        }
        const double gap = room * (std::fabs(axis.x) + std::fabs(axis.y));
        return shi + gap < tlo || thi + gap < slo;
    };
    // The chords first: the two sides of a thin stroke lie apart across either.
    if (apart(s[3] - s[0]) || apart(t[3] - t[0]))
        return true;
    for (const C2DPoint* p : {s, t})
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if ((i != 0 || j != 3) && apart(p[j] - p[i]))
                    return true;
    return false;
}

bool BoxesMeet(const C2DPoint* s, const C2DPoint* t, double room)
{
    double sx0, sy0, sx1, sy1, tx0, ty0, tx1, ty1;
    Bound(s, sx0, sy0, sx1, sy1);
    Bound(t, tx0, ty0, tx1, ty1);
    return tx0 <= sx1 + room && sx0 <= tx1 + room && ty0 <= sy1 + room && sy0 <= ty1 + room;
}

// Two parts lie apart, cutting the wider one in halves at chord points while they do not;
// the chord points cut at are gathered as (span, index).
bool PartsApart(const Part& s, int sSpan, const Part& t, int tSpan, double room, int halvings,
                std::vector<std::pair<int, int>>& cuts)
{
    if (!BoxesMeet(s.p, t.p, room) || HullsApart(s.p, t.p, room))
        return true;
    if (halvings == 0)
        return false;
    const double sSize = (s.p[3] - s.p[0]).Length() + (s.p[1] - s.p[0]).Length() + (s.p[2] - s.p[3]).Length();
    const double tSize = (t.p[3] - t.p[0]).Length() + (t.p[1] - t.p[0]).Length() + (t.p[2] - t.p[3]).Length();
    const bool cutS = s.i1 - s.i0 > 1 && (sSize >= tSize || t.i1 - t.i0 < 2);
    if (!cutS && t.i1 - t.i0 < 2)
        return false;
    const Part& wide = cutS ? s : t;
    Part lo, hi;
    Halve(wide, lo, hi);
    cuts.emplace_back(cutS ? sSpan : tSpan, lo.i1);
    if (cutS)
        return PartsApart(lo, sSpan, t, tSpan, room, halvings - 1, cuts) &&
               PartsApart(hi, sSpan, t, tSpan, room, halvings - 1, cuts);
    return PartsApart(s, sSpan, lo, tSpan, room, halvings - 1, cuts) &&
           PartsApart(s, sSpan, hi, tSpan, room, halvings - 1, cuts);
}
// The part of a span between its chord points i0 and i1, as a span of its own (its chords
// the span's chords there).
Span SubSpan(const Span& s, int i0, int i1)
{
    Span part;
    C2DPoint left[4];
    Split(s.p, static_cast<double>(i1) / s.chords, left, nullptr);
    Split(left, static_cast<double>(i0) / i1, nullptr, part.p);
    part.chords = i1 - i0;
    Bound(part.p, part.x0, part.y0, part.x1, part.y1);
    FindDirections(part);
    return part;
}

bool SpansApart(const Span& s, const Span& t, double room)
{
    return !BoxesMeet(s.p, t.p, room) || HullsApart(s.p, t.p, room);
}

// Two neighbouring spans that do not run forward together (the two quarters of a stroke's
// round end, a hairpin) meet only at their shared end when each is cut in halves at a chord
// point and the four halves in a row run forward together two by two, the others lying
// apart. The chord points cut at are gathered as (span, index).
bool JointByHalves(const Span& s, int sSpan, const Span& t, int tSpan, double room,
                   std::vector<std::pair<int, int>>& cuts)
{
    if (s.chords < 2 || t.chords < 2)
        return false;
    const int ms = s.chords / 2, mt = t.chords / 2;
    const Span s1 = SubSpan(s, 0, ms), s2 = SubSpan(s, ms, s.chords);
    const Span t1 = SubSpan(t, 0, mt), t2 = SubSpan(t, mt, t.chords);
    if (!ForwardTogether(s1, s2, room) || !ForwardTogether(s2, t1, room) || !ForwardTogether(t1, t2, room) ||
        !SpansApart(s1, t1, room) || !SpansApart(s1, t2, room) || !SpansApart(s2, t2, room))
        return false;
    cuts.emplace_back(sSpan, ms);
    cuts.emplace_back(tSpan, mt);
    return true;
}
} // namespace

int CrossingChords(const C2DPoint* seg)
{
    // A chord over a parameter step h lies within h^2 / 8 of the largest second derivative
    // from the curve, which is at most six times the larger second difference of the
    // control points.
    const double bend =
        6.0 * std::max((seg[0] - seg[1] * 2.0 + seg[2]).Length(), (seg[1] - seg[2] * 2.0 + seg[3]).Length());
    const double steps = std::ceil(std::sqrt(bend / (8.0 * kCrossingFlatness)));
    if (!(steps < kMaxCrossingChords))
        return 0;
    return std::max(1, static_cast<int>(steps));
}

int ProveSpansSimple(const CVecCont& output, SpanProof& proof)
{
    const int m = std::max(0, output.GetSize() - 1);
    proof.cut.assign(static_cast<size_t>(m), 1);
    proof.keep.clear();
    proof.keepFrom.assign(static_cast<size_t>(m) + 1, 0);
    if (m < 3 || output.ctrl.GetSize() != 2 * m || !(output[0] == output[static_cast<size_t>(m)]))
        return m;
    // Scratch kept by each thread: outlines come by the thousand.
    static thread_local std::vector<Span> spans;
    static thread_local std::vector<int> order;
    static thread_local std::vector<std::pair<int, int>> cuts, tried;
    spans.resize(static_cast<size_t>(m));
    double largest = 0.0;
    for (int k = 0; k < m; ++k)
    {
        Span& s = spans[static_cast<size_t>(k)];
        s.p[0] = output[static_cast<size_t>(k)];
        s.p[1] = output.ctrl[static_cast<size_t>(2 * k)];
        s.p[2] = output.ctrl[static_cast<size_t>(2 * k + 1)];
        s.p[3] = output[static_cast<size_t>(k + 1)];
        s.chords = CrossingChords(s.p);
        if (s.chords == 0)
            return m;
        Bound(s.p, s.x0, s.y0, s.x1, s.y1);
        FindDirections(s);
        largest = std::max({largest, std::fabs(s.x0), std::fabs(s.y0), std::fabs(s.x1), std::fabs(s.y1)});
    }
    if (!(largest < 1e15))
        return m;
    const double room = kRoom * (1.0 + largest);
    std::vector<unsigned char>& cut = proof.cut;
    std::fill(cut.begin(), cut.end(), 0);
    cuts.clear();
    for (int k = 0; k < m; ++k)
    {
        const int next = (k + 1) % m;
        const Span &s = spans[static_cast<size_t>(k)], &t = spans[static_cast<size_t>(next)];
        if (!ForwardTogether(s, t, room) && !JointByHalves(s, k, t, next, room, cuts))
            cut[static_cast<size_t>(k)] = cut[static_cast<size_t>(next)] = 1;
    }
    // Every two spans that are not neighbours and not both cut already, found by a sweep over
    // their boxes in x.
    order.resize(static_cast<size_t>(m));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return spans[static_cast<size_t>(a)].x0 < spans[static_cast<size_t>(b)].x0; });
    for (size_t i = 0; i < order.size(); ++i)
    {
        const int a = order[i];
        const Span& s = spans[static_cast<size_t>(a)];
        for (size_t j = i + 1; j < order.size(); ++j)
        {
            const int b = order[j];
            const Span& t = spans[static_cast<size_t>(b)];
            if (t.x0 > s.x1 + room)
                break;
            const int apart = std::abs(a - b);
            if (apart == 1 || apart == m - 1 || t.y0 > s.y1 + room || s.y0 > t.y1 + room ||
                (cut[static_cast<size_t>(a)] && cut[static_cast<size_t>(b)]))
                continue;
            Part ps{0, s.chords, {s.p[0], s.p[1], s.p[2], s.p[3]}};
            Part pt{0, t.chords, {t.p[0], t.p[1], t.p[2], t.p[3]}};
            tried.clear();
            if (PartsApart(ps, a, pt, b, room, kMaxHalvings, tried))
                cuts.insert(cuts.end(), tried.begin(), tried.end());
            else
                cut[static_cast<size_t>(a)] = cut[static_cast<size_t>(b)] = 1;
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t c = 0;
    for (int k = 0; k < m; ++k)
    {
        proof.keepFrom[static_cast<size_t>(k)] = static_cast<int>(proof.keep.size());
        for (; c < cuts.size() && cuts[c].first == k; ++c)
            if (!cut[static_cast<size_t>(k)])
                proof.keep.push_back(cuts[c].second);
    }
    proof.keepFrom[static_cast<size_t>(m)] = static_cast<int>(proof.keep.size());
    return static_cast<int>(std::count(cut.begin(), cut.end(), 1));
}

} // namespace outline_shape
