#include "engine/CutInkLoops.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/ImageInk.h"
#include "engine/ThreadFailure.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"

namespace
{
// A paper pixel's centre this close to a loop's edge counts as held by the loop: a renderer
// may draw the edge on either side of it.
constexpr double kEdgeTolerance = 1e-3;
// A little under half a turn (radians), for rounding.
constexpr double kHalfTurn = 3.14159;
// Coordinates beyond this are no traced line's; a line holding one is left as it is.
constexpr double kMaxCoordinate = 1e6;

// Segments i and j of a line (i < j) cross at `at`, a point inside both, the fractions u
// and v along them.
struct Crossing
{
    size_t i = 0, j = 0;
    C2DPoint at;
    double u = 0.0, v = 0.0;
};

double Side(const C2DPoint& o, const C2DPoint& a, const C2DPoint& b) { return (a - o).Cross(b - o); }

// How two segments meet: crossing at a point inside both (each has its ends strictly on
// both sides of the other's line), within a reach of each other without crossing, or
// neither. Touching and overlapping are no crossing.
enum class Meeting
{
    Apart,
    Near,
    Cross
};

// How the segments a-b and c-d meet, with `reach` (0: crossings only); x receives where
// they cross. The nearest points of two segments that do not cross include an end of one
// of them, which then lies within the reach of the other's line too (Side() is the
// distance from the line times the segment's length).
Meeting Meet(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, const C2DPoint& d, double reach, Crossing& x)
{
    const double s1 = Side(a, b, c), s2 = Side(a, b, d), s3 = Side(c, d, a), s4 = Side(c, d, b);
    if (((s1 > 0.0 && s2 < 0.0) || (s1 < 0.0 && s2 > 0.0)) && ((s3 > 0.0 && s4 < 0.0) || (s3 < 0.0 && s4 > 0.0)))
    {
        x.u = s3 / (s3 - s4);
        x.v = s1 / (s1 - s2);
        x.at = a + (b - a) * x.u;
        return Meeting::Cross;
    }
    if (!(reach > 0.0))
        return Meeting::Apart;
    const double r2 = reach * reach;
    if (std::min(s1 * s1, s2 * s2) > r2 * (b - a).LengthSq() && std::min(s3 * s3, s4 * s4) > r2 * (d - c).LengthSq())
        return Meeting::Apart;
    const bool near = SegmentDistanceSq(a, c, d) <= r2 || SegmentDistanceSq(b, c, d) <= r2 ||
                      SegmentDistanceSq(c, a, b) <= r2 || SegmentDistanceSq(d, a, b) <= r2;
    return near ? Meeting::Near : Meeting::Apart;
}

// A point this close to the line of a fold lies on it: a spline's span drawn along a row
// strays from it by rounding.
constexpr double kFoldTolerance = 1e-6;

// Whether the line folds back on itself at its point k (0 < k < last): it runs out along a
// line and back along the same line, the two passages overlapping without crossing. The
// crossing is then where the shorter passage ends on the longer: the start of the way out
// (on segment i at u = 0) when the way back reaches it, else the end of the way back (at
// v = 0 of the segment after it, or v = 1 of its last where the line ends there).
bool FoldAt(const std::vector<C2DPoint>& line, size_t k, Crossing& x)
{
    const C2DPoint out = line[k] - line[k - 1];
    const double length = abs(out);
    if (!(length > 0.0))
        return false;
    // Distance from the fold point back along the way out, and off that line.
    const C2DPoint dir = out * (-1.0 / length);
    const auto along = [&](size_t p) { return (line[p] - line[k]).x * dir.x + (line[p] - line[k]).y * dir.y; };
    const auto on = [&](size_t p) { return std::fabs((line[p] - line[k]).Cross(dir)) <= kFoldTolerance; };
    if (!on(k + 1) || !(along(k + 1) > 0.0))
        return false;
    size_t first = k - 1;
    while (first > 0 && on(first - 1) && along(first - 1) > along(first))
        --first;
    size_t last = k + 1;
    while (last + 1 < line.size() && on(last + 1) && along(last + 1) > along(last))
        ++last;
    // A closed line that is all one out-and-back has no part to keep but a point.
    if (first == 0 && last + 1 == line.size() && line.front() == line.back())
        return false;
    const double reachOut = along(first), reachBack = along(last);
    if (reachBack >= reachOut)
    {
        size_t j = k;
        while (along(j + 1) < reachOut)
            ++j;
        x.i = first;
        x.u = 0.0;
        x.j = j;
        x.v = std::clamp((reachOut - along(j)) / (along(j + 1) - along(j)), 0.0, 1.0);
        x.at = line[first];
        return true;
    }
    size_t i = first;
    while (along(i + 1) > reachBack)
        ++i;
    x.i = i;
    x.u = std::clamp((along(i) - reachBack) / (along(i) - along(i + 1)), 0.0, 1.0);
    x.j = last + 1 < line.size() ? last : last - 1;
    x.v = last + 1 < line.size() ? 0.0 : 1.0;
    x.at = line[last];
    return true;
}

// A spline as it is drawn: chords no farther than this from its spans, each chord with its
// span and the span's parameters at its ends. Chords a hundred times closer everywhere
// would nearly double the time of the Bezier route; the few places where a crossing may
// hide between the chords are looked at closer instead (see CutSpline).
constexpr double kChordTolerance = 1e-2;
// Each curve piece lies within the chord tolerance of its chord, so two pieces that cross
// have chords no farther apart than twice that: chords that near which do not cross leave
// the question open.
constexpr double kUnsureReach = 2.0 * kChordTolerance;
// Chords a piece is cut into when it is looked at closer: the finer chords lie within
// 1/256 of the tolerance (4e-5 px) of the curve.
constexpr int kCloserChords = 16;
// Where a line runs out and back along itself its closer chords lie on one line but for
// rounding, and cross each other at random: a loop of closer chords thinner than this (in
// pixels, see LoopWidth) is no loop of the curve.
constexpr double kThinnestLoop = 1e-6;

bool Judged(const std::vector<C2DPoint>& line)
{
    return std::all_of(line.begin(), line.end(), [](const C2DPoint& p) {
        return std::fabs(p.x) < kMaxCoordinate && std::fabs(p.y) < kMaxCoordinate;
    });
}

// Every crossing of two segments of the line that are not neighbours (nor, on a closed line,
// its first and last, which meet at its start), and every fold (see FoldAt), ordered by the
// first segment and then the second. The segments are swept along the axis the line spans
// farther, in the order of their low ends there, so that only those whose spans on that
// axis overlap are tested. With `unsure` (a flag a segment, all clear), two such segments
// that come within kUnsureReach of each other without crossing are flagged too. With
// `only` (a flag a segment), only the flagged segments are looked at.
std::vector<Crossing> Crossings(const std::vector<C2DPoint>& line, bool closed, std::vector<char>* unsure = nullptr,
                                const std::vector<char>* only = nullptr)
{
    std::vector<Crossing> found;
    if (line.size() < 4)
        return found;
    double x0 = line[0].x, x1 = x0, y0 = line[0].y, y1 = y0;
    for (const C2DPoint& p : line)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    const bool alongX = x1 - x0 >= y1 - y0;
    const auto at = [&](size_t k) { return alongX ? line[k].x : line[k].y; };
    const size_t segments = line.size() - 1;
    const auto low = [&](size_t k) { return std::min(at(k), at(k + 1)); };
    const auto high = [&](size_t k) { return std::max(at(k), at(k + 1)); };
    // The other axis: segments whose spans there lie farther apart than the slack neither
    // cross nor come near.
    const auto across = [&](size_t k) { return alongX ? line[k].y : line[k].x; };
    const auto lowAcross = [&](size_t k) { return std::min(across(k), across(k + 1)); };
    const auto highAcross = [&](size_t k) { return std::max(across(k), across(k + 1)); };
    const double slack = unsure ? kUnsureReach : 0.0;
    const auto looked = [&](size_t k) { return !only || (*only)[k]; };
    std::vector<size_t> order;
    order.reserve(segments);
    for (size_t k = 0; k < segments; ++k)
        if (looked(k))
            order.push_back(k);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return low(a) < low(b) || (low(a) == low(b) && a < b); });
    for (size_t u = 0; u < order.size(); ++u)
    {
        const size_t p = order[u];
        const double reach = high(p) + slack;
        const double from = lowAcross(p) - slack, to = highAcross(p) + slack;
        for (size_t v = u + 1; v < order.size() && low(order[v]) <= reach; ++v)
        {
            const size_t i = std::min(p, order[v]), j = std::max(p, order[v]);
            if (j < i + 2 || (closed && i == 0 && j + 1 == segments))
                continue;
            if (lowAcross(order[v]) > to || highAcross(order[v]) < from)
                continue;
            Crossing c;
            c.i = i;
            c.j = j;
            const Meeting m = Meet(line[i], line[i + 1], line[j], line[j + 1], slack, c);
            if (m == Meeting::Cross)
                found.push_back(c);
            else if (m == Meeting::Near)
                (*unsure)[i] = (*unsure)[j] = 1;
        }
    }
    for (size_t k = 1; k < segments; ++k)
    {
        Crossing c;
        if (looked(k - 1) && looked(k) && FoldAt(line, k, c))
            found.push_back(c);
    }
    std::sort(found.begin(), found.end(),
              [](const Crossing& a, const Crossing& b) { return a.i < b.i || (a.i == b.i && a.j < b.j); });
    return found;
}

// Whether the path through the points turns less than half a turn in all: its directions
// then all lie in an open half-plane, so it runs one way along some direction and cannot
// cross itself. A spline's curve turns no more than the path through its points and
// controls (its tangent at each parameter lies in the cone of its span's control legs).
bool TurnsLessThanHalfATurn(const std::vector<C2DPoint>& path)
{
    double turned = 0.0;
    C2DPoint last(0.0, 0.0);
    for (size_t k = 0; k + 1 < path.size(); ++k)
    {
        const C2DPoint leg = path[k + 1] - path[k];
        if (leg.x == 0.0 && leg.y == 0.0)
            continue;
        if (last.x != 0.0 || last.y != 0.0)
            turned += std::fabs(std::atan2(last.Cross(leg), last.x * leg.x + last.y * leg.y));
        if (!(turned < kHalfTurn))
            return false;
        last = leg;
    }
    return true;
}

// Beyond the image lies paper.
bool IsPaper(const CImageInk& image, long long x, long long y)
{
    return x < 0 || y < 0 || x >= image.Width() || y >= image.Height() || !image.At(x, y);
}

// A paper pixel's centre within the tolerance of the segment. Along the segment's longer
// axis every whole coordinate in its reach is tried with the whole coordinates next to the
// segment's point there: a pixel centre that near the segment is one of them.
bool PaperOnEdge(const C2DPoint& a, const C2DPoint& b, const CImageInk& image)
{
    const bool alongX = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
    const double u0 = alongX ? a.x : a.y, u1 = alongX ? b.x : b.y;
    const double v0 = alongX ? a.y : a.x, v1 = alongX ? b.y : b.x;
    const long long first = static_cast<long long>(std::ceil(std::min(u0, u1) - kEdgeTolerance));
    const long long last = static_cast<long long>(std::floor(std::max(u0, u1) + kEdgeTolerance));
    for (long long u = first; u <= last; ++u)
    {
        const double t = u1 != u0 ? std::clamp((u - u0) / (u1 - u0), 0.0, 1.0) : 0.0;
        const double v = v0 + (v1 - v0) * t;
        for (long long w = static_cast<long long>(std::floor(v)); w <= static_cast<long long>(std::ceil(v)); ++w)
        {
            const long long x = alongX ? u : w, y = alongX ? w : u;
            if (IsPaper(image, x, y) &&
                SegmentDistance(C2DPoint(static_cast<double>(x), static_cast<double>(y)), a, b) <= kEdgeTolerance)
                return true;
        }
    }
    return false;
}

// The loop's area over its reach from its first point (the crossing): about its width.
double LoopWidth(const std::vector<C2DPoint>& loop)
{
    double twice = 0.0, reach = 0.0;
    const C2DPoint& o = loop[0];
    for (size_t k = 1; k + 1 < loop.size(); ++k)
        twice += (loop[k] - o).Cross(loop[k + 1] - o);
    for (const C2DPoint& p : loop)
        reach = std::max(reach, abs(p - o));
    return reach > 0.0 ? std::fabs(twice) / (2.0 * reach) : 0.0;
}

// Whether the loop (closed by an edge from its last point back to its first) holds a paper
// pixel's centre inside it (even-odd, row by row) or on its edge.
bool HoldsPaper(const std::vector<C2DPoint>& loop, const CImageInk& image)
{
    const size_t n = loop.size();
    for (size_t k = 0; k < n; ++k)
        if (PaperOnEdge(loop[k], loop[(k + 1) % n], image))
            return true;
    double y0 = loop[0].y, y1 = loop[0].y;
    for (const C2DPoint& p : loop)
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    std::vector<double> xs;
    for (long long y = static_cast<long long>(std::ceil(y0)); y <= static_cast<long long>(std::floor(y1)); ++y)
    {
        const double row = static_cast<double>(y);
        xs.clear();
        for (size_t k = 0; k < n; ++k)
        {
            const C2DPoint& a = loop[k];
            const C2DPoint& b = loop[(k + 1) % n];
            if ((a.y > row) != (b.y > row))
                xs.push_back(a.x + (row - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (long long x = static_cast<long long>(std::ceil(xs[k])); x <= static_cast<long long>(std::floor(xs[k + 1])); ++x)
                if (IsPaper(image, x, y))
                    return true;
    }
    return false;
}

// The first crossing of the drawn line whose loop (from the crossing along the line back to
// it) holds no paper and is no thinner than `thinnest` (see LoopWidth); false when there is
// none. `unsure` and `only` as for Crossings.
bool FirstLoopOverInk(const std::vector<C2DPoint>& line, bool closed, const CImageInk& image, Crossing& found,
                      std::vector<char>* unsure = nullptr, const std::vector<char>* only = nullptr,
                      double thinnest = 0.0)
{
    thread_local std::vector<C2DPoint> loop;
    for (const Crossing& c : Crossings(line, closed, unsure, only))
    {
        loop.assign(1, c.at);
        loop.insert(loop.end(), line.begin() + static_cast<long>(c.i + 1), line.begin() + static_cast<long>(c.j + 1));
        if ((thinnest > 0.0 && !(LoopWidth(loop) >= thinnest)) || HoldsPaper(loop, image))
            continue;
        found = c;
        return true;
    }
    return false;
}

// A loop round no paper is ink the line ran over twice, out and back: a spur or a stroke's
// end traced there and back, a hook at a junction. The first passage out to the loop's
// point farthest from the crossing stays as a line of its own (a spur from the crossing)
// when that point lies this far from the crossing or farther; a nearer one is a hook.
constexpr double kShortestSpur = 1.0;

// The drawn point of the loop from crossing c farthest from the crossing (the first of
// equals), and its distance.
size_t FarthestOfLoop(const std::vector<C2DPoint>& line, const Crossing& c, double& distance)
{
    size_t far = c.i + 1;
    distance = -1.0;
    for (size_t k = c.i + 1; k <= c.j; ++k)
    {
        const double d = abs(line[k] - c.at);
        if (d > distance)
            distance = d, far = k;
    }
    return far;
}

// The line keeps its points up to the first passage's segment, the crossing, and its points
// after the second passage's segment; spurs receives the spurs kept (cut of their own loops
// in turn). Each cut leaves fewer points than before, so the cutting ends.
bool CutPolyline(std::vector<C2DPoint>& line, const CImageInk& image, std::vector<std::vector<C2DPoint>>& spurs)
{
    const bool closed = line.front() == line.back();
    bool cut = false;
    Crossing c;
    while (FirstLoopOverInk(line, closed, image, c))
    {
        double reach = 0.0;
        const size_t far = FarthestOfLoop(line, c, reach);
        if (reach >= kShortestSpur)
        {
            std::vector<C2DPoint> spur(1, c.at);
            spur.insert(spur.end(), line.begin() + static_cast<long>(c.i + 1), line.begin() + static_cast<long>(far + 1));
            CutPolyline(spur, image, spurs);
            spurs.push_back(std::move(spur));
        }
        std::vector<C2DPoint> kept(line.begin(), line.begin() + static_cast<long>(c.i + 1));
        if (c.at != kept.back() && c.at != line[c.j + 1])
            kept.push_back(c.at);
        // A fold whose passages are as long as each other comes back to the very point it
        // left.
        const size_t next = line[c.j + 1] == kept.back() ? c.j + 2 : c.j + 1;
        kept.insert(kept.end(), line.begin() + static_cast<long>(next), line.end());
        line.swap(kept);
        cut = true;
    }
    return cut;
}

// A spline's span is never cut into more chords than this.
constexpr double kMostChords = 4096.0;
// Loops cut out of one spline and its spurs at most: each cut shortens the curve by its
// loop, but a span cut at both ends of a loop inside it becomes two.
constexpr int kMostSplineCuts = 64;

struct Chord
{
    size_t span = 0;
    double t0 = 0.0, t1 = 0.0;
};

std::vector<C2DPoint> DrawnSpline(const CVecCont& c, std::vector<Chord>& chords)
{
    std::vector<C2DPoint> line(1, c[0]);
    chords.clear();
    for (size_t k = 0; k + 1 < static_cast<size_t>(c.Size()); ++k)
    {
        const C2DPoint q[4] = {c[k], c.Ctrl()[2 * k], c.Ctrl()[2 * k + 1], c[k + 1]};
        // A chord over a parameter step h lies within h^2/8 of the largest second
        // derivative from the curve, at most six times the larger second difference of
        // the control points.
        const double bend = 6.0 * std::max(abs(q[0] - q[1] * 2.0 + q[2]), abs(q[1] - q[2] * 2.0 + q[3]));
        const double count = std::ceil(std::sqrt(bend / (8.0 * kChordTolerance)));
        const int n = count >= 1.0 ? static_cast<int>(std::min(count, kMostChords)) : 1;
        for (int i = 1; i <= n; ++i)
        {
            line.push_back(i == n ? q[3] : BernsteinPointAt(q, static_cast<double>(i) / n));
            chords.push_back(Chord{k, static_cast<double>(i - 1) / n, static_cast<double>(i) / n});
        }
    }
    return line;
}

// Flags the chords of the drawn spline between which a crossing of the curve may hide, on
// top of those Crossings flagged: two chords that meet at a turn of more than a right angle
// (at a cusp, or a joint where the line turns back, the pieces may cross next to the point
// they share, and neighbours are never tested against each other). On a closed line its
// last chord and its first meet too. Answers whether any chord is flagged.
bool FlagSharpTurns(const std::vector<C2DPoint>& line, bool closed, std::vector<char>& unsure)
{
    const size_t segments = line.size() - 1;
    const auto sharp = [&](size_t a, size_t b) {
        const C2DPoint u = line[a + 1] - line[a], v = line[b + 1] - line[b];
        return u.x * v.x + u.y * v.y < 0.0;
    };
    for (size_t k = 0; k + 1 < segments; ++k)
        if (sharp(k, k + 1))
            unsure[k] = unsure[k + 1] = 1;
    if (closed && segments > 2 && sharp(segments - 1, 0))
        unsure[segments - 1] = unsure[0] = 1;
    return std::find(unsure.begin(), unsure.end(), 1) != unsure.end();
}

// The drawn spline with each flagged chord cut into kCloserChords; chords as for
// DrawnSpline, and `cut` flags the chords that come from flagged ones.
std::vector<C2DPoint> CloserSpline(const CVecCont& c, const std::vector<C2DPoint>& line,
                                   const std::vector<char>& unsure, std::vector<Chord>& chords, std::vector<char>& cut)
{
    std::vector<Chord> coarse;
    coarse.swap(chords);
    cut.clear();
    std::vector<C2DPoint> closer(1, line[0]);
    for (size_t k = 0; k < coarse.size(); ++k)
    {
        const Chord& chord = coarse[k];
        cut.insert(cut.end(), unsure[k] ? kCloserChords : 1, unsure[k]);
        if (!unsure[k])
        {
            closer.push_back(line[k + 1]);
            chords.push_back(chord);
            continue;
        }
        const size_t s = chord.span;
        const C2DPoint q[4] = {c[s], c.Ctrl()[2 * s], c.Ctrl()[2 * s + 1], c[s + 1]};
        const double step = (chord.t1 - chord.t0) / kCloserChords;
        for (int i = 1; i <= kCloserChords; ++i)
        {
            const double t1 = i == kCloserChords ? chord.t1 : chord.t0 + step * i;
            closer.push_back(i == kCloserChords ? line[k + 1] : BernsteinPointAt(q, t1));
            chords.push_back(Chord{s, chord.t0 + step * (i - 1), t1});
        }
    }
    return closer;
}

// The span q split at parameter t (de Casteljau): its part before t and its part after.
void SplitSpan(const C2DPoint* q, double t, C2DPoint* before, C2DPoint* after)
{
    const C2DPoint a = q[0] + (q[1] - q[0]) * t, b = q[1] + (q[2] - q[1]) * t, c = q[2] + (q[3] - q[2]) * t;
    const C2DPoint d = a + (b - a) * t, e = b + (c - b) * t;
    const C2DPoint f = d + (e - d) * t;
    before[0] = q[0], before[1] = a, before[2] = d, before[3] = f;
    after[0] = f, after[1] = e, after[2] = c, after[3] = q[3];
}

C2DPoint Span(const CVecCont& c, size_t k, int at)
{
    return at == 0 ? c[k] : at == 3 ? c[k + 1] : c.Ctrl()[2 * k + static_cast<size_t>(at) - 1];
}

// A spline of the spans of c from parameter t0 of span s0 to parameter t1 of span s1 (s0 <=
// s1; t0 < t1 on one span), starting exactly at `from`.
CVecCont SplinePart(const CVecCont& c, const C2DPoint& from, size_t s0, double t0, size_t s1, double t1)
{
    CVecCont part;
    part.SetSpline(true);
    part.push_back(from);
    if (t0 >= 1.0 && s0 < s1)
        ++s0, t0 = 0.0;
    for (size_t k = s0; k <= s1; ++k)
    {
        C2DPoint q[4] = {Span(c, k, 0), Span(c, k, 1), Span(c, k, 2), Span(c, k, 3)};
        C2DPoint before[4], after[4];
        double end = k == s1 ? t1 : 1.0;
        if (k == s0 && t0 > 0.0)
        {
            SplitSpan(q, t0, before, after);
            std::copy(after, after + 4, q);
            end = k == s1 ? (t1 - t0) / (1.0 - t0) : 1.0;
        }
        if (end < 1.0)
        {
            SplitSpan(q, end, before, after);
            std::copy(before, before + 4, q);
        }
        part.Ctrl().push_back(q[1]);
        part.Ctrl().push_back(q[2]);
        part.push_back(q[3]);
    }
    return part;
}

// Samples of a chord, and narrowings (by a third each) of the bracket round the best, when
// the turn of a spur is looked for: the turn is then found far within the chords' tolerance.
constexpr int kTurnSamples = 32;
constexpr int kTurnNarrowings = 40;
// A hook past a spur's turn is looked for on the span from this many times the way back
// before the turn, in this many chords.
constexpr double kTurnReachBack = 4.0;
constexpr int kTurnHookChords = 256;

// Where the spur that ends with the chord (from parameter `from` of its span on; the spur
// starts on the span at `spanStart`) should end: at the chord's end, unless the curve
// passes its farthest point from the crossing `at` inside the chord and turns back across
// its way out. A spur ended at the chord's end would then loop over ink in a hook too thin
// for the chords to show; it ends at the turn instead.
double TurnOfSpur(const CVecCont& c, const C2DPoint& at, const Chord& end, double from, double spanStart)
{
    const size_t s = end.span;
    const C2DPoint q[4] = {c[s], c.Ctrl()[2 * s], c.Ctrl()[2 * s + 1], c[s + 1]};
    const auto reach = [&](double t) { return (BernsteinPointAt(q, t) - at).LengthSq(); };
    const double step = (end.t1 - from) / kTurnSamples;
    if (!(step > 0.0))
        return end.t1;
    int best = kTurnSamples;
    for (int k = kTurnSamples - 1; k >= 0; --k)
        if (reach(from + step * k) > reach(from + step * best))
            best = k;
    if (best == kTurnSamples)
        return end.t1;
    // The farthest point lies within a step of the best sample: narrow it down (the reach
    // has one peak there, at the curve's turn).
    double lo = std::max(from, from + step * (best - 1)), hi = from + step * (best + 1);
    for (int k = 0; k < kTurnNarrowings; ++k)
    {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (reach(a) < reach(b))
            lo = a;
        else
            hi = b;
    }
    const double turn = 0.5 * (lo + hi);
    if (!(turn > from) || !(reach(turn) > reach(end.t1)))
        return end.t1;
    // A curve that turns back smoothly runs beside itself and may end there: only a hook
    // that crosses its way out makes a loop. Its way out and back through the turn are
    // about as long along the span.
    const double back = end.t1 - turn;
    const double start = std::max(spanStart, turn - kTurnReachBack * back);
    std::vector<C2DPoint> hook;
    for (int k = 0; k <= kTurnHookChords; ++k)
        hook.push_back(BernsteinPointAt(q, start + (end.t1 - start) * k / kTurnHookChords));
    return Crossings(hook, false).empty() ? end.t1 : turn;
}

// The spline keeps its spans before the first passage's, that span up to the crossing,
// the second passage's span from the crossing, and the spans after it. Both parts of the
// cut spans end exactly at the crossing, which lies within the chords' tolerance of both.
// The spurs kept (see kShortestSpur) are the first passage from the crossing to the loop's
// farthest point, cut of their own loops in turn.
bool CutSpline(CVecCont& c, const CImageInk& image, std::vector<CVecCont>& spurs, int& budget)
{
    bool cut = false;
    std::vector<Chord> chords;
    std::vector<char> unsure, closer;
    while (budget > 0)
    {
        std::vector<C2DPoint> line = DrawnSpline(c, chords);
        const bool closed = line.size() > 3 && line.front() == line.back();
        unsure.assign(chords.size(), 0);
        Crossing x;
        if (!FirstLoopOverInk(line, closed, image, x, &unsure))
        {
            // The chords show no loop over ink: where they leave a crossing open, look again
            // with closer chords there. A crossing the chords hide lies between two pieces
            // whose chords are both flagged; the rest were searched already.
            if (!FlagSharpTurns(line, closed, unsure))
                break;
            line = CloserSpline(c, line, unsure, chords, closer);
            if (!FirstLoopOverInk(line, closed, image, x, nullptr, &closer, kThinnestLoop))
                break;
        }
        --budget;
        const Chord first = chords[x.i];
        const Chord second = chords[x.j];
        const double t1 = first.t0 + (first.t1 - first.t0) * x.u;
        const double t2 = second.t0 + (second.t1 - second.t0) * x.v;
        double reach = 0.0;
        const size_t far = FarthestOfLoop(line, x, reach);
        if (reach >= kShortestSpur)
        {
            // Drawn point far ends chord far - 1; the loop's first point after the
            // crossing ends chord x.i, so far - 1 >= x.i and the spur runs forward.
            const Chord& end = chords[far - 1];
            const double spanStart = end.span == first.span ? t1 : 0.0;
            const double tEnd = TurnOfSpur(c, x.at, end, std::max(end.t0, spanStart), spanStart);
            CVecCont spur = SplinePart(c, x.at, first.span, t1, end.span, tEnd);
            CutSpline(spur, image, spurs, budget);
            spurs.push_back(std::move(spur));
        }
        const size_t s = first.span, u = second.span;
        const C2DPoint qs[4] = {c[s], c.Ctrl()[2 * s], c.Ctrl()[2 * s + 1], c[s + 1]};
        const C2DPoint qu[4] = {c[u], c.Ctrl()[2 * u], c.Ctrl()[2 * u + 1], c[u + 1]};
        C2DPoint before[4], after[4], unused[4];
        SplitSpan(qs, t1, before, unused);
        SplitSpan(qu, t2, unused, after);
        // A fold's crossing may lie at the very start of the first passage's span or the
        // very end of the second's: that span's part is then no span at all.
        const bool keepBefore = t1 > 0.0, keepAfter = t2 < 1.0;
        std::vector<C2DPoint> pts(c.begin(), c.begin() + static_cast<long>(s + 1));
        std::vector<C2DPoint> ctrl(c.Ctrl().begin(), c.Ctrl().begin() + static_cast<long>(2 * s));
        if (keepBefore)
        {
            pts.push_back(x.at);
            ctrl.insert(ctrl.end(), {before[1], before[2]});
        }
        // Without the second's part the crossing stands for the end of its span.
        if (keepAfter)
            ctrl.insert(ctrl.end(), {after[1], after[2]});
        pts.insert(pts.end(), c.begin() + static_cast<long>(keepAfter ? u + 1 : u + 2), c.end());
        ctrl.insert(ctrl.end(), c.Ctrl().begin() + static_cast<long>(2 * u + 2), c.Ctrl().end());
        c.clear();
        c.insert(c.end(), pts.begin(), pts.end());
        c.Ctrl().clear();
        c.Ctrl().insert(c.Ctrl().end(), ctrl.begin(), ctrl.end());
        cut = true;
    }
    return cut;
}

// Cuts the contour's loops; the spurs kept are appended to `more` with its colour and width.
void CutLoops(CVecCont& c, const CImageInk& image, std::vector<CVecCont>& more)
{
    const int n = c.Size();
    const bool spline = c.IsSpline();
    if (n < 2 || (spline && c.Ctrl().size() != static_cast<size_t>(2 * (n - 1))))
        return;
    std::vector<C2DPoint> line(c.begin(), c.end());
    if (spline)
    {
        // The path through the points and controls in drawing order.
        line.assign(1, c[0]);
        for (int k = 0; k + 1 < n; ++k)
            line.insert(line.end(), {c.Ctrl()[2 * k], c.Ctrl()[2 * k + 1], c[k + 1]});
    }
    if (!Judged(line) || TurnsLessThanHalfATurn(line))
        return;
    if (spline)
    {
        int budget = kMostSplineCuts;
        if (!CutSpline(c, image, more, budget))
            return;
    }
    else
    {
        std::vector<std::vector<C2DPoint>> spurs;
        if (n < 4 || !CutPolyline(line, image, spurs))
            return;
        c.clear();
        c.insert(c.end(), line.begin(), line.end());
        for (const std::vector<C2DPoint>& spur : spurs)
        {
            more.emplace_back();
            more.back().insert(more.back().end(), spur.begin(), spur.end());
        }
    }
    c.UpdateBox();
    for (CVecCont& spur : more)
    {
        spur.color = c.color;
        spur.widthCount = c.widthCount;
        spur.widthSum = c.widthSum;
        spur.UpdateBox();
    }
}

// Points this close are one where a line retraces itself: the halves of a span cut at a
// crossing are computed apart, and may differ by rounding.
constexpr double kRetraceTolerance = 1e-6;

bool Same(const C2DPoint& a, const C2DPoint& b) { return abs(a - b) <= kRetraceTolerance; }

// Controls this close are one where a spline retraces itself. A cut finds the crossing's
// parameter on each passage's span apart, and near a span's end, where a flat span moves
// slowly, the two come out a thousandth of a pixel or so apart; a curve lies no farther
// from its neighbour than its controls do, so passages this close hold no paper between
// them at any scale a drawing is seen at.
constexpr double kRetraceControlTolerance = 1e-2;

bool SameControl(const C2DPoint& a, const C2DPoint& b) { return abs(a - b) <= kRetraceControlTolerance; }

// Whether the closed line runs out and back along one way: its second half is its first
// reversed, point for point and (on a spline) control for control. Such a line holds no
// paper however it turns; FoldAt leaves it, having no part of it to keep but a point.
bool RetracesItself(const CVecCont& c)
{
    const int n = c.Size();
    if (n < 3 || n % 2 == 0 || c.front() != c.back())
        return false;
    for (int k = 0; k < n / 2; ++k)
        if (!Same(c[k], c[n - 1 - k]))
            return false;
    if (!c.IsSpline())
        return true;
    const size_t spans = static_cast<size_t>(n - 1);
    if (c.Ctrl().size() != 2 * spans)
        return false;
    for (size_t k = 0; k < spans; ++k)
        if (!SameControl(c.Ctrl()[2 * k], c.Ctrl()[2 * (spans - 1 - k) + 1]))
            return false;
    return true;
}

// A closed line that retraces itself over no paper is a stroke traced there and back,
// which a cut can leave of a closed line whose loops lay over ink: it goes on as its way
// out, an open line, when that reaches as far as a spur kept by a cut must (kShortestSpur),
// and is dropped as a hook when it reaches less. False when nothing of it is left.
bool OpenRetracedLine(CVecCont& c, const CImageInk& image)
{
    if (!RetracesItself(c))
        return true;
    std::vector<Chord> chords;
    const std::vector<C2DPoint> drawn =
        c.IsSpline() ? DrawnSpline(c, chords) : std::vector<C2DPoint>(c.begin(), c.end());
    if (!Judged(drawn) || HoldsPaper(drawn, image))
        return true;
    double reach = 0.0;
    for (const C2DPoint& p : drawn)
        reach = std::max(reach, abs(p - c[0]));
    if (reach < kShortestSpur)
        return false;
    const int half = c.Size() / 2;
    CVecCont out;
    out.insert(out.end(), c.begin(), c.begin() + half + 1);
    if (c.IsSpline())
        out.Ctrl().insert(out.Ctrl().end(), c.Ctrl().begin(), c.Ctrl().begin() + 2 * half);
    c.clear();
    c.insert(c.end(), out.begin(), out.end());
    c.Ctrl().swap(out.Ctrl());
    c.closed = false;
    c.UpdateBox();
    return true;
}

// Opens the contour if it retraces itself, cuts its loops (see CutLoops) and opens what is
// left if that retraces itself; false when nothing of the contour is left to keep.
bool CutContour(CVecCont& c, const CImageInk& image, std::vector<CVecCont>& more)
{
    if (!OpenRetracedLine(c, image))
        return false;
    CutLoops(c, image, more);
    return OpenRetracedLine(c, image);
}
} // namespace

void CutLoopsOverInk(std::list<CVecCont>& contours, const CImageInk& image)
{
    if (image.Empty())
        return;
    std::vector<CVecCont*> index;
    index.reserve(contours.size());
    for (CVecCont& c : contours)
        index.push_back(&c);
    const long long n = static_cast<long long>(index.size());
    // Spurs kept per contour, so that the order of the list does not depend on the threads.
    std::vector<std::vector<CVecCont>> more(index.size());
    std::vector<char> kept(index.size(), 1);
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 16)
    for (long long i = 0; i < n; ++i)
        failure.Run([&] {
            const size_t k = static_cast<size_t>(i);
            kept[k] = CutContour(*index[k], image, more[k]) ? 1 : 0;
        });
    failure.Rethrow();
    size_t k = 0;
    for (auto it = contours.begin(); it != contours.end(); ++k)
        it = kept[k] ? std::next(it) : contours.erase(it);
    for (std::vector<CVecCont>& list : more)
        for (CVecCont& c : list)
            contours.push_back(std::move(c));
}
