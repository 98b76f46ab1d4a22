#include "engine/KeepOnInk.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <queue>
#include <utility>

#include "engine/StrokeCheck.h"
#include "engine/ThreadFailure.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "geometry/SegmentDistance.h"

namespace
{
// A little inside half a pixel: the writers round coordinates, and a point exactly on
// the bound must not fall beyond it in the file.
constexpr double kBound = 0.48;
// Sample spacing along a piece; between two samples the distance to the ink can rise
// no higher than the mean of theirs plus half the spacing.
constexpr double kStep = 0.25;
// Spacing below which a stretch that still cannot be shown on the ink counts as off it.
constexpr double kFinest = 1.0 / 256.0;
// How far round a point the nearest ink is looked for (pixels).
constexpr int kSearch = 3;
// A vertex off the ink moves to this distance from the nearest ink square.
constexpr double kInside = 0.25;
// Sagitta of the chords a rejected arc becomes.
constexpr double kArcSagitta = 0.05;
// Longest piece examined at all (pixels); anything longer is not a traced line.
constexpr double kMaxLength = 1.0e6;

void SetPoints(C2DPointArr& target, const std::vector<C2DPoint>& pts)
{
    target.clear();
    target.insert(target.end(), pts.begin(), pts.end());
}

double SquareDistance(const C2DPoint& p, int x, int y)
{
    const double dx = std::max(0.0, std::fabs(p.x - x) - 0.5), dy = std::max(0.0, std::fabs(p.y - y) - 0.5);
    return std::sqrt(dx * dx + dy * dy);
}

// The ink pixel whose square lies nearest p (centre distance breaks ties) within the
// search window; false without one.
bool NearestInkPixel(const C2DPoint& p, const CStrokeCheck& ink, int& bx, int& by)
{
    if (!(std::fabs(p.x) < kMaxLength && std::fabs(p.y) < kMaxLength))
        return false;
    const int cx = static_cast<int>(std::floor(p.x + 0.5)), cy = static_cast<int>(std::floor(p.y + 0.5));
    double best = 1e300;
    for (int y = cy - kSearch; y <= cy + kSearch; ++y)
        for (int x = cx - kSearch; x <= cx + kSearch; ++x)
        {
            if (!ink.IsInk(x, y))
                continue;
            const double d = SquareDistance(p, x, y) * 1e3 + std::hypot(p.x - x, p.y - y);
            if (d < best)
                best = d, bx = x, by = y;
        }
    return best < 1e300;
}

// Finds a point on [t0, t1] of a path (point at t: path(t), moving no faster than
// speed) farther from the ink than the bound, given the distances f0 and f1 at the
// ends; at receives its parameter.
template <class Path>
bool OffBetween(const Path& path, double speed, double t0, double t1, double f0, double f1, const CStrokeCheck& ink,
                double& at)
{
    const double h = (t1 - t0) * speed;
    if (f0 + f1 + h <= 2.0 * kBound)
        return false;
    const double tm = 0.5 * (t0 + t1);
    const double fm = DistanceOffInk(path(tm), ink);
    if (fm > kBound || h < kFinest)
    {
        at = tm;
        return true;
    }
    return OffBetween(path, speed, t0, tm, f0, fm, ink, at) || OffBetween(path, speed, tm, t1, fm, f1, ink, at);
}

// A point of the segment off the ink, as its parameter; false when there is none.
// The steps grow where the samples lie well inside the bound (a pixel at most on the
// ink itself), and shrink to a quarter pixel and below where they do not. A segment
// that cannot be judged (not finite, or longer than any traced line) is off the ink
// from its start.
bool FindOffInk(const C2DPoint& a, const C2DPoint& b, const CStrokeCheck& ink, double& at)
{
    const C2DPoint d = b - a;
    const double len = abs(d);
    if (!(len < kMaxLength))
    {
        at = 0.0;
        return true;
    }
    double f0 = DistanceOffInk(a, ink);
    if (f0 > kBound)
    {
        at = 0.0;
        return true;
    }
    for (double s0 = 0.0; s0 < len;)
    {
        const double s1 = std::min(len, s0 + std::max(kStep, 2.0 * (kBound - f0)));
        const double t0 = s0 / len, t1 = s1 / len;
        const double f1 = DistanceOffInk(a + d * t1, ink);
        if (f1 > kBound)
        {
            at = t1;
            return true;
        }
        if (OffBetween([&](double t) { return a + d * t; }, len, t0, t1, f0, f1, ink, at))
            return true;
        s0 = s1;
        f0 = f1;
    }
    return false;
}

// p itself when it keeps to the ink, else the point a quarter pixel off the nearest
// ink square on the way to p (unchanged when there is no ink near).
C2DPoint PullOntoInk(const C2DPoint& p, const CStrokeCheck& ink)
{
    if (DistanceOffInk(p, ink) <= kBound)
        return p;
    int x = 0, y = 0;
    if (!NearestInkPixel(p, ink, x, y))
        return p;
    const C2DPoint q(std::clamp(p.x, x - 0.5, x + 0.5), std::clamp(p.y, y - 0.5, y + 0.5));
    const double off = abs(p - q);
    return off > kInside ? q + (p - q) * (kInside / off) : p;
}

// The centres of a chain of 8-neighbouring ink pixels from the one nearest `from` to
// the one nearest `to`, kept close to the straight line between them (each step costs
// its length plus its distance from that line); false when the ink in the box round
// the two does not join them.
bool InkPath(const C2DPoint& from, const C2DPoint& to, const CStrokeCheck& ink, std::vector<C2DPoint>& path)
{
    int fx = 0, fy = 0, tx = 0, ty = 0;
    if (!NearestInkPixel(from, ink, fx, fy) || !NearestInkPixel(to, ink, tx, ty))
        return false;
    const int x0 = std::min(fx, tx) - kSearch, y0 = std::min(fy, ty) - kSearch;
    const int w = std::abs(fx - tx) + 2 * kSearch + 1, h = std::abs(fy - ty) + 2 * kSearch + 1;
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    thread_local std::vector<double> cost;
    thread_local std::vector<int> from_;
    cost.assign(cells, 1e300);
    from_.assign(cells, -1);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const int start = (fy - y0) * w + (fx - x0), goal = (ty - y0) * w + (tx - x0);
    cost[static_cast<size_t>(start)] = 0.0;
    open.push({0.0, start});
    while (!open.empty())
    {
        const auto [c, i] = open.top();
        open.pop();
        if (c > cost[static_cast<size_t>(i)])
            continue;
        if (i == goal)
            break;
        const int x = i % w, y = i / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h || !ink.IsInk(x0 + nx, y0 + ny))
                    continue;
                const C2DPoint centre(x0 + nx, y0 + ny);
                const double step = (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0) + SegmentDistance(centre, from, to);
                const int j = ny * w + nx;
                if (c + step < cost[static_cast<size_t>(j)])
                {
                    cost[static_cast<size_t>(j)] = c + step;
                    from_[static_cast<size_t>(j)] = i;
                    open.push({c + step, j});
                }
            }
    }
    if (cost[static_cast<size_t>(goal)] >= 1e300)
        return false;
    path.clear();
    for (int i = goal; i != -1; i = from_[static_cast<size_t>(i)])
        path.push_back(C2DPoint(x0 + i % w, y0 + i / w));
    std::reverse(path.begin(), path.end());
    return true;
}

// A contour rebuilt piece by piece: its points and, for a spline, two controls per
// span. A new piece starts where the ink the line ran on ends.
struct CPieces
{
    bool spline = false;
    std::vector<std::vector<C2DPoint>> pts, ctrl;

    void Start(const C2DPoint& p)
    {
        pts.push_back({p});
        ctrl.emplace_back();
    }
    const C2DPoint& Last() const { return pts.back().back(); }
    // A straight span to `to`; a span of no length only where asked for (a dot is a
    // line of no length).
    void Straight(const C2DPoint& to, bool evenIfEmpty = false)
    {
        const C2DPoint from = Last();
        if (to == from && !evenIfEmpty)
            return;
        if (spline)
        {
            ctrl.back().push_back(from + (to - from) / 3.0);
            ctrl.back().push_back(from + (to - from) * (2.0 / 3.0));
        }
        pts.back().push_back(to);
    }
    void Curve(const C2DPoint& c1, const C2DPoint& c2, const C2DPoint& to)
    {
        ctrl.back().push_back(c1);
        ctrl.back().push_back(c2);
        pts.back().push_back(to);
    }
};

// Continues the pieces from their last point (on the ink) to b (on the ink). Where
// the segment crosses paper, the stretch from a little before to the first point
// after it back on the ink is replaced by the fewest straight steps along a chain of
// ink pixels that keep to the ink: neighbouring pixel centres always do, and so does
// a point within the bound of its nearest pixel's square with that pixel's centre
// (the distance to a square falls all the way to a point inside it). Where no ink
// joins the two sides the line stops before the paper and starts again after it, or
// crosses it straight when gaps were closed on purpose.
void MendSegment(const C2DPoint& b, const CStrokeCheck& ink, bool keepBridges, CPieces& out)
{
    C2DPoint from = out.Last();
    for (;;)
    {
        double t = 0.0;
        if (!FindOffInk(from, b, ink, t))
            break;
        const C2DPoint d = b - from;
        const double len = abs(d);
        // No ink path can be walked along a segment that cannot be judged: the line breaks.
        if (!(len < kMaxLength))
        {
            out.Start(b);
            return;
        }
        // Two pixels before the first point off the ink, and on after it to the next
        // point on it (b at the latest).
        const C2DPoint c0 = from + d * std::max(0.0, t - 2.0 / len);
        double t1 = std::min(1.0, t + 2.0 / len);
        while (t1 < 1.0 && DistanceOffInk(from + d * t1, ink) > kBound)
            t1 = std::min(1.0, t1 + 1.0 / len);
        const C2DPoint c1 = t1 < 1.0 ? from + d * t1 : b;
        out.Straight(c0);
        thread_local std::vector<C2DPoint> path;
        if (!InkPath(c0, c1, ink, path))
        {
            if (keepBridges)
                out.Straight(c1);
            else
                out.Start(c1);
        }
        else
        {
            path.push_back(c1);
            C2DPoint at = c0;
            size_t next = 0;
            while (next < path.size())
            {
                size_t far = path.size() - 1;
                while (far > next && !SegmentKeepsToInk(at, path[far], ink))
                    --far;
                at = path[far];
                out.Straight(at);
                next = far + 1;
            }
        }
        if (t1 >= 1.0)
            return;
        from = c1;
    }
    out.Straight(b, true);
}

bool SpanKeepsToInk(const CVecCont& c, int k, bool spline, const CStrokeCheck& ink)
{
    if (!spline)
        return SegmentKeepsToInk(c[k], c[k + 1], ink);
    const C2DPoint q[4] = {c[k], c.Ctrl()[2 * k], c.Ctrl()[2 * k + 1], c[k + 1]};
    return CubicKeepsToInk(q, ink);
}

// False when every span of the contour keeps to the ink; else true with the mended
// pieces: vertices pulled onto the ink, spans that leave it made straight and mended
// (a spline's span keeps its controls where it and its ends stay).
bool MendContour(const CVecCont& c, const CStrokeCheck& ink, bool keepBridges, CPieces& out)
{
    const int n = c.Size();
    const bool spline = c.IsSpline() && n >= 2 && c.Ctrl().size() == static_cast<size_t>(2 * (n - 1));
    out.spline = spline;
    out.pts.clear();
    out.ctrl.clear();
    if (n == 1)
    {
        if (DistanceOffInk(c[0], ink) <= kBound)
            return false;
        out.Start(PullOntoInk(c[0], ink));
        return true;
    }
    thread_local std::vector<char> good;
    good.assign(static_cast<size_t>(std::max(0, n - 1)), 1);
    bool all = true;
    for (int k = 0; k + 1 < n; ++k)
    {
        good[static_cast<size_t>(k)] = SpanKeepsToInk(c, k, spline, ink);
        all = all && good[static_cast<size_t>(k)];
    }
    if (all)
        return false;
    out.Start(PullOntoInk(c[0], ink));
    for (int k = 0; k + 1 < n; ++k)
    {
        const C2DPoint b = PullOntoInk(c[k + 1], ink);
        if (good[static_cast<size_t>(k)] && out.Last() == c[k] && b == c[k + 1])
        {
            if (spline)
                out.Curve(c.Ctrl()[2 * k], c.Ctrl()[2 * k + 1], b);
            else
                out.Straight(b, true);
            continue;
        }
        MendSegment(b, ink, keepBridges, out);
    }
    return true;
}

// Writes the mended pieces: the first into the contour, the others into `more`, with
// the contour's colour and width. A point alone is no line: a piece of one point is
// left out, unless the contour was one point (a dot) to begin with. False when
// nothing is left of the contour; it is then empty.
bool PlacePieces(CVecCont& c, CPieces& pieces, std::vector<CVecCont>& more)
{
    const bool split = pieces.pts.size() > 1;
    const size_t fewest = c.Size() == 1 ? 1 : 2;
    bool first = true;
    for (size_t i = 0; i < pieces.pts.size(); ++i)
    {
        if (pieces.pts[i].size() < fewest)
            continue;
        CVecCont* target = &c;
        if (!first)
        {
            more.push_back(CVecCont());
            target = &more.back();
            target->color = c.color;
            target->widthCount = c.widthCount;
            target->widthSum = c.widthSum;
        }
        SetPoints(*target, pieces.pts[i]);
        SetPoints(target->Ctrl(), pieces.ctrl[i]);
        target->SetSpline(pieces.spline);
        target->closed = c.closed && !split;
        target->UpdateBox();
        first = false;
    }
    if (!first)
        return true;
    c.clear();
    c.Ctrl().clear();
    return false;
}

// Every point of the arc keeps to the ink (samples a quarter pixel apart).
bool ArcKeepsToInk(const CVecArc& arc, const CStrokeCheck& ink)
{
    const double sweep = arc.GetSweepAngle();
    const double length = sweep * arc.radius;
    if (!(length < kMaxLength))
        return true;
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kStep)));
    const double h = length / steps;
    double f0 = DistanceOffInk(arc.PointAtAngle(arc.start), ink);
    if (f0 > kBound)
        return false;
    for (int i = 1; i <= steps; ++i)
    {
        const double f1 = DistanceOffInk(arc.PointAtAngle(arc.start + sweep * i / steps), ink);
        if (f1 > kBound)
            return false;
        if (f0 + f1 + h > 2.0 * kBound)
        {
            const double a0 = arc.start + sweep * (i - 1) / steps;
            const int fine = std::max(2, static_cast<int>(std::ceil(h / kFinest)));
            double g0 = f0;
            for (int j = 1; j <= fine; ++j)
            {
                const double g1 = DistanceOffInk(arc.PointAtAngle(a0 + sweep / steps * j / fine), ink);
                if (g1 > kBound || g0 + g1 + h / fine > 2.0 * kBound)
                    return false;
                g0 = g1;
            }
        }
        f0 = f1;
    }
    return true;
}

// The arc as a polyline of short chords, for mending.
CVecCont ArcAsPolyline(const CVecArc& arc)
{
    const double sweep = arc.GetSweepAngle();
    const double r = std::max(arc.radius, 1e-9);
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - kArcSagitta / r));
    const int n = std::max(2, static_cast<int>(std::ceil(sweep / std::max(step, 1e-3))));
    CVecCont c;
    for (int i = 0; i <= n; ++i)
        c.push_back(arc.PointAtAngle(arc.start + sweep * i / n));
    if (arc.full)
        c.back() = c.front();
    c.color = arc.color;
    c.closed = arc.full;
    return c;
}
} // namespace

double DistanceOffInk(const C2DPoint& p, const CStrokeCheck& ink)
{
    if (ink.IsInkAt(p))
        return 0.0;
    if (!(std::fabs(p.x) < kMaxLength && std::fabs(p.y) < kMaxLength))
        return 1.0;
    const int cx = static_cast<int>(std::floor(p.x + 0.5)), cy = static_cast<int>(std::floor(p.y + 0.5));
    // Squares two pixels away are a pixel or more off: the cap.
    double best = 1.0;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (ink.IsInk(x, y))
                best = std::min(best, SquareDistance(p, x, y));
    return best;
}

bool SegmentKeepsToInk(const C2DPoint& a, const C2DPoint& b, const CStrokeCheck& ink)
{
    double at = 0.0;
    return !FindOffInk(a, b, ink, at);
}

// Steps along the parameter as the segment's test does along its length; the curve
// moves no faster than three times its longest control leg. A curve whose legs cannot
// be judged (not finite, or longer than any traced line) does not keep to the ink.
bool CubicKeepsToInk(const C2DPoint* q, const CStrokeCheck& ink)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(q[i].x) < kMaxLength && std::fabs(q[i].y) < kMaxLength))
            return false;
    const double speed = 3.0 * std::max({abs(q[1] - q[0]), abs(q[2] - q[1]), abs(q[3] - q[2])});
    double f0 = DistanceOffInk(q[0], ink);
    if (f0 > kBound)
        return false;
    if (!(speed > 0.0))
        return true;
    const auto path = [q](double t) { return BernsteinPointAt(q, t); };
    for (double t0 = 0.0; t0 < 1.0;)
    {
        const double t1 = std::min(1.0, t0 + std::max(kStep, 2.0 * (kBound - f0)) / speed);
        const double f1 = DistanceOffInk(path(t1), ink);
        double at = 0.0;
        if (f1 > kBound || OffBetween(path, speed, t0, t1, f0, f1, ink, at))
            return false;
        t0 = t1;
        f0 = f1;
    }
    return true;
}

void KeepPiecesOnInk(std::list<CVecCont>& contours, std::vector<CVecArc>& arcs, const CStrokeCheck& ink,
                     bool keepGapBridges)
{
    std::vector<CVecCont*> index;
    index.reserve(contours.size());
    for (CVecCont& c : contours)
        index.push_back(&c);
    const long long n = static_cast<long long>(index.size());
    // Pieces split off a contour, kept per contour so that the order of the list does
    // not depend on the threads.
    std::vector<std::vector<CVecCont>> more(index.size());
    std::vector<char> gone(index.size(), 0);
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 16)
    for (long long i = 0; i < n; ++i)
        failure.Run([&] {
            CVecCont& c = *index[static_cast<size_t>(i)];
            thread_local CPieces pieces;
            if (c.Size() > 0 && MendContour(c, ink, keepGapBridges, pieces))
                gone[static_cast<size_t>(i)] = !PlacePieces(c, pieces, more[static_cast<size_t>(i)]);
        });
    failure.Rethrow();
    // A contour mended down to lone points leaves the list.
    auto at = contours.begin();
    for (size_t i = 0; i < gone.size(); ++i)
        at = gone[i] ? contours.erase(at) : std::next(at);
    for (std::vector<CVecCont>& list : more)
        for (CVecCont& c : list)
            contours.push_back(std::move(c));

    const long long m = static_cast<long long>(arcs.size());
    std::vector<char> off(arcs.size(), 0);
#pragma omp parallel for schedule(dynamic, 16)
    for (long long i = 0; i < m; ++i)
        failure.Run([&] { off[static_cast<size_t>(i)] = !ArcKeepsToInk(arcs[static_cast<size_t>(i)], ink); });
    failure.Rethrow();
    size_t kept = 0;
    for (size_t i = 0; i < arcs.size(); ++i)
    {
        if (off[i])
        {
            // Rare: the arc test of the arc stage samples more sparsely.
            CVecCont c = ArcAsPolyline(arcs[i]);
            CPieces pieces;
            std::vector<CVecCont> rest;
            if (MendContour(c, ink, keepGapBridges, pieces) && !PlacePieces(c, pieces, rest))
                continue;
            c.UpdateBox();
            contours.push_back(std::move(c));
            for (CVecCont& r : rest)
                contours.push_back(std::move(r));
            continue;
        }
        if (kept != i)
            arcs[kept] = std::move(arcs[i]);
        ++kept;
    }
    arcs.resize(kept);
}
