#include "engine/TraceOutlineShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "engine/SimplifyOutline.h"
#include "geometry/C2DPointArr.h"
#include "geometry/CubicBezier.h"
#include "geometry/CVecCont.h"
#include "platform/LargeBlocks.h"

namespace
{
struct V
{
    double x = 0.0, y = 0.0;
    V() = default;
    V(double px, double py) : x(px), y(py) {}
    V operator+(const V& b) const { return V(x + b.x, y + b.y); }
    V operator-(const V& b) const { return V(x - b.x, y - b.y); }
    V operator*(double s) const { return V(x * s, y * s); }
    bool operator==(const V& b) const { return x == b.x && y == b.y; }
};
double Cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }
double Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y; }
double Norm(const V& a) { return std::sqrt(a.x * a.x + a.y * a.y); }
V Mid(const V& a, const V& b) { return V(0.5 * (a.x + b.x), 0.5 * (a.y + b.y)); }
V Rotate(const V& a, double c, double s) { return V(a.x * c - a.y * s, a.x * s + a.y * c); }

// i modulo m (m > 0) in [0, m): most indices are in range already and need no division.
inline int Wrap(int i, int m)
{
    if (static_cast<unsigned>(i) < static_cast<unsigned>(m))
        return i;
    const int w = i % m;
    return w < 0 ? w + m : w;
}

// The square of the distance from p to the segment from a to b.
double SegmentDistance2(const V& p, const V& a, const V& b)
{
    const V ab = b - a, ap = p - a;
    const double l2 = Dot(ab, ab);
    double t = l2 > 0.0 ? Dot(ap, ab) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const V e = ap - ab * t;
    return Dot(e, e);
}

double SegmentDistance(const V& p, const V& a, const V& b) { return std::sqrt(SegmentDistance2(p, a, b)); }

V Bezier(const V* p, double t)
{
    const double s = 1.0 - t;
    const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
    return V(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

// Signed area swept by the cubic about the origin: the integral of (x dy - y dx) / 2. The
// integrand is a polynomial of degree 5, which three Gauss points integrate exactly.
double BezierArea(const V* p)
{
    static const double t3[3] = {0.5 - 0.5 * 0.7745966692414834, 0.5, 0.5 + 0.5 * 0.7745966692414834};
    static const double w3[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};
    double area = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        const double t = t3[k], s = 1.0 - t;
        const V q = Bezier(p, t);
        const V d = (p[1] - p[0]) * (3.0 * s * s) + (p[2] - p[1]) * (6.0 * s * t) + (p[3] - p[2]) * (3.0 * t * t);
        area += w3[k] * Cross(q, d);
    }
    return 0.5 * area;
}

// An edge beside the end pixel of a one-pixel line (see Staircase::MarkLineEnds).
constexpr unsigned char kLineEndBit = 8;

// The unit steps of the directions 0 to 3 (+x, +y, -x, -y).
const V kUnit[4] = {V(1, 0), V(0, 1), V(-1, 0), V(0, -1)};

// Directions of the cone of rays from one point that a polygon edge may still take.
struct Cone
{
    bool any = true, empty = false;
    V lo, hi;  // the allowed directions run counter-clockwise from lo to hi

    void Add(const V& l, const V& h)
    {
        if (any)
        {
            lo = l;
            hi = h;
            any = false;
        }
        else if (!empty)
        {
            // Two cones of less than a half turn meet, if at all, in one whose bounds are
            // bounds of theirs: each new bound is the one of the pair that lies in the other
            // cone. A thin pixel's cone need not share a direction with the cone so far, and
            // then neither of a pair does (comparing the bounds alone would turn two cones
            // on opposite sides into one of nearly a half turn).
            const bool lIn = Cross(lo, l) > 0.0, hIn = Cross(h, hi) > 0.0;
            if ((lIn && !Contains(l)) || (!lIn && !(Cross(l, lo) >= 0.0 && Cross(lo, h) >= 0.0)) ||
                (hIn && !Contains(h)) || (!hIn && !(Cross(l, hi) >= 0.0 && Cross(hi, h) >= 0.0)))
            {
                empty = true;
                return;
            }
            if (lIn)
                lo = l;
            if (hIn)
                hi = h;
        }
        if (Cross(lo, hi) < 0.0 || (Cross(lo, hi) == 0.0 && Dot(lo, hi) < 0.0))
            empty = true;
    }
    bool Contains(const V& d) const { return any || (Cross(lo, d) >= 0.0 && Cross(d, hi) >= 0.0); }

    // Narrows the cone of rays from a point to those that keep c (relative to the point) on
    // their side by the margin: side +1 left of the ray, -1 right of it. Empty when c lies
    // within the margin of the point.
    void KeepSide(const V& c, int side, double margin)
    {
        const double len = Norm(c);
        if (len <= margin)
        {
            empty = true;
            return;
        }
        const double sb = margin / len, cb = std::sqrt(1.0 - sb * sb);
        // Left of the ray: from c turned back by pi - beta to c turned back by beta; right of
        // it: from c turned on by beta to pi - beta.
        if (side > 0)
            Add(Rotate(c, -cb, -sb), Rotate(c, cb, -sb));
        else
            Add(Rotate(c, cb, sb), Rotate(c, -cb, sb));
    }
};

// A pixel centre that must stay on one side of every edge over it: side +1 on the left of
// the edge's direction, -1 on the right.
struct ThinPixel
{
    V centre;
    int side = 0;
};

// The staircase unrolled twice from its first corner, with what the polygon needs of it.
struct Staircase
{
    int n = 0;                 // distinct points
    std::vector<V> q;          // 2n + 1 points, q[i] = q[i mod n]
    std::vector<int> corner;   // positions of the corners in q, 2m + 1 of them
    int m = 0;                 // corners
    std::vector<int> runOf;    // per edge e < 2n: the run k (corner k to k + 1) it is in
    std::vector<unsigned char> dirOf;     // per edge: 0 +x, 1 +y, 2 -x, 3 -y
    std::vector<unsigned char> thinBits;  // per edge: bit 0 inside pixel thin, bit 1 outside, kPinchBit
    std::vector<int> nextIn, nextOut;     // per edge: the next edge of its run with that bit, or -1
    std::vector<int> lastIn, lastOut;     // per run: its last edge with that bit, or -1
    std::vector<V> thinCentres;           // every thin pixel beside the outline, but ...
    std::vector<V> endCentres;            // ... those at the end of a one-pixel line
    // Prefix sums of the points about q[0] over the first turn, from q[0] up to (not
    // including) position p, all five of a position side by side.
    struct PointSums
    {
        double x = 0.0, y = 0.0, xx = 0.0, xy = 0.0, yy = 0.0;
    };
    std::vector<PointSums> sums;
    int c0 = 0;                // the caller's index of q[0]
    bool anyThin = false;
    int thinEdges = 0;  // edges beside a thin pixel, inside or out
    double inside = 1.0;
    double margin = kLineMargin;
    // How far the thin pixels, and those at a one-pixel line's end, stay on their sides of
    // the outline as drawn (curves, or a polygon's chords).
    double drawnMargin = kLineMargin, drawnEndMargin = kThinMargin;
    std::vector<unsigned char> dir;  // per edge of the caller's staircase

    // The caller's index of position i < 3n.
    int Caller(int i) const
    {
        const int j = c0 + i;
        return j < n ? j : j < 2 * n ? j - n : j - 2 * n;
    }

    // Fills every table afresh: a staircase kept from an earlier outline keeps only its
    // vectors' memory.
    bool Build(const C2DPointArr& staircase, const std::vector<unsigned char>* thin)
    {
        anyThin = false;
        thinEdges = 0;
        thinCentres.clear();
        endCentres.clear();
        const int count = staircase.GetSize();
        if (count < 5 || !(staircase[0] == staircase[static_cast<size_t>(count - 1)]))
            return false;
        n = count - 1;
        // The largest outline comes first and sizes the tables: their pages are faulted in a
        // huge page at a time.
        const size_t edges = 2 * static_cast<size_t>(n);
        ReserveLargeTable(dir, static_cast<size_t>(n));
        ReserveLargeTable(q, edges + 1);
        ReserveLargeTable(dirOf, edges);
        ReserveLargeTable(corner, edges + 1);
        ReserveLargeTable(runOf, edges);
        ReserveLargeTable(thinBits, edges);
        ReserveLargeTable(nextIn, edges);
        ReserveLargeTable(nextOut, edges);
        ReserveLargeTable(lastIn, edges);
        ReserveLargeTable(lastOut, edges);
        ReserveLargeTable(sums, static_cast<size_t>(n) + 2);
        dir.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
        {
            const double dx = staircase[static_cast<size_t>(k + 1)].x - staircase[static_cast<size_t>(k)].x;
            const double dy = staircase[static_cast<size_t>(k + 1)].y - staircase[static_cast<size_t>(k)].y;
            if (std::fabs(std::fabs(dx) + std::fabs(dy) - 1.0) > 1e-9)
                return false;
            dir[static_cast<size_t>(k)] = dx > 0.5 ? 0 : dy > 0.5 ? 1 : dx < -0.5 ? 2 : 3;
        }
        c0 = -1;
        for (int k = 0; k < n && c0 < 0; ++k)
            if (dir[static_cast<size_t>(k)] != dir[static_cast<size_t>(k == 0 ? n - 1 : k - 1)])
                c0 = k;
        if (c0 < 0)
            return false;
        // Caller(i), stepped along; the second turn repeats the first, and position n is a
        // corner as position 0 is.
        const size_t turn = static_cast<size_t>(n);
        q.resize(2 * turn + 1);
        for (int i = 0, j = c0; i < n; ++i, j = j + 1 == n ? 0 : j + 1)
        {
            const C2DPoint& p = staircase[static_cast<size_t>(j)];
            q[static_cast<size_t>(i)] = V(p.x, p.y);
        }
        std::copy(q.begin(), q.begin() + n, q.begin() + n);
        q[2 * turn] = q[0];
        dirOf.resize(2 * turn);
        std::rotate_copy(dir.begin(), dir.begin() + c0, dir.end(), dirOf.begin());
        std::copy(dirOf.begin(), dirOf.begin() + n, dirOf.begin() + n);
        corner.clear();
        for (int e = 0; e < n; ++e)
            if (e == 0 || dirOf[static_cast<size_t>(e)] != dirOf[static_cast<size_t>(e - 1)])
                corner.push_back(e);
        m = static_cast<int>(corner.size());
        if (m < 4)
            return false;
        for (int k = 0; k < m; ++k)
            corner.push_back(corner[static_cast<size_t>(k)] + n);
        corner.push_back(2 * n);
        runOf.resize(2 * turn);
        for (int k = 0; k < m; ++k)
            std::fill(runOf.begin() + corner[static_cast<size_t>(k)], runOf.begin() + corner[static_cast<size_t>(k + 1)], k);
        std::transform(runOf.begin(), runOf.begin() + n, runOf.begin() + n, [this](int k) { return k + m; });

        double area2 = 0.0;
        for (int i = 0; i < n; ++i)
            area2 += Cross(q[static_cast<size_t>(i)] - q[0], q[static_cast<size_t>(i + 1)] - q[0]);
        inside = area2 >= 0.0 ? 1.0 : -1.0;

        thinBits.assign(2 * turn, 0);
        if (thin && static_cast<int>(thin->size()) >= n)
        {
            for (int e = 0, j = c0; e < n; ++e, j = j + 1 == n ? 0 : j + 1)
                thinBits[static_cast<size_t>(e)] = (*thin)[static_cast<size_t>(j)] & (3 | kPinchBit);
            std::copy(thinBits.begin(), thinBits.begin() + n, thinBits.begin() + n);
        }
        MarkStrokeEnds();
        MarkLineEnds();
        // The runs cover every edge: each entry is written below.
        nextIn.resize(2 * turn);
        nextOut.resize(2 * turn);
        lastIn.assign(2 * static_cast<size_t>(m), -1);
        lastOut.assign(2 * static_cast<size_t>(m), -1);
        for (int k = 0; k < 2 * m; ++k)
        {
            int in = -1, out = -1;
            for (int e = corner[static_cast<size_t>(k + 1)] - 1; e >= corner[static_cast<size_t>(k)]; --e)
            {
                const unsigned char t = thinBits[static_cast<size_t>(e)];
                if (t & 1)
                {
                    if (lastIn[static_cast<size_t>(k)] < 0)
                        lastIn[static_cast<size_t>(k)] = e;
                    in = e;
                }
                if (t & 2)
                {
                    if (lastOut[static_cast<size_t>(k)] < 0)
                        lastOut[static_cast<size_t>(k)] = e;
                    out = e;
                }
                nextIn[static_cast<size_t>(e)] = in;
                nextOut[static_cast<size_t>(e)] = out;
            }
        }
        for (int e = 0; e < n; ++e)
        {
            const unsigned char t = thinBits[static_cast<size_t>(e)];
            std::vector<V>& to = (t & kLineEndBit) ? endCentres : thinCentres;
            if (t & 1)
                to.push_back(PixelBeside(e, 1.0));
            if (t & 2)
                to.push_back(PixelBeside(e, -1.0));
            anyThin = anyThin || t != 0;
            thinEdges += (t & 3) != 0;
        }

        // One turn is enough: the second copy's sums are the first's again (Sums).
        const size_t len = static_cast<size_t>(n) + 2;
        sums.assign(len, PointSums());
        for (size_t i = 0; i + 1 < len; ++i)
        {
            const double x = q[i].x - q[0].x, y = q[i].y - q[0].y;
            const PointSums& a = sums[i];
            sums[i + 1] = PointSums{a.x + x, a.y + y, a.xx + x * x, a.xy + x * y, a.yy + y * y};
        }
        return true;
    }

    // The end of a stroke two or three pixels wide is a short run between runs of opposite
    // directions (the staircase turns back) whose sides stay as far apart as its length for
    // a few steps back, and its pixels are no thinner than the stroke's: an edge along one
    // side may end on that run a pixel past the corner, as a line of slope 1/length would,
    // cutting off a wedge the stroke's length long (a bar traced as a triangle). The pixels
    // the turn encloses keep their centres as thin ones do. A wide shape's corner, a wedge's
    // tip or a bump on an edge, whose sides part, and a thinner line's end, whose sides close
    // in, keep their smoothing.
    void MarkStrokeEnds()
    {
        constexpr int kEndRun = 3, kEndSteps = 3;
        if (n < 2 * kEndSteps + kEndRun)
            return;
        // The runs of the second turn: a position kEndSteps before one stays on the staircase.
        for (int k = m; k < 2 * m; ++k)
        {
            const int a = corner[static_cast<size_t>(k)], b = corner[static_cast<size_t>(k + 1)];
            const int before = dirOf[static_cast<size_t>(a - 1)], along = dirOf[static_cast<size_t>(a)];
            if (b - a > kEndRun || before == dirOf[static_cast<size_t>(b % n)])
                continue;
            const V u = kUnit[along];
            bool stroke = true;
            for (int t = 1; t <= kEndSteps && stroke; ++t)
                stroke = std::fabs(Dot(q[static_cast<size_t>((b + t) % n)] - q[static_cast<size_t>(a - t)], u)) == b - a;
            if (!stroke)
                continue;
            // Turning left (from +x to +y) into the run, the turn encloses its left side.
            const bool left = ((along - before) & 3) == 1;
            const unsigned char bit = left == (inside > 0.0) ? 1 : 2;
            for (int e = a - n; e < b - n; ++e)
            {
                thinBits[static_cast<size_t>(e)] |= bit;
                thinBits[static_cast<size_t>(e + n)] |= bit;
            }
        }
    }

    // The end of a one-pixel line is a run of one edge, its pixel thin, between runs of
    // opposite directions. Along the line a thin pixel keeps the small margin that lets a
    // straight edge follow a gentle slope; the end pixel keeps the wide one, or the line's
    // sides would meet at a point that covers less than half of it.
    void MarkLineEnds()
    {
        // The runs of the second turn: each has a run before it on the staircase.
        for (int k = m; k < 2 * m; ++k)
        {
            const int a = corner[static_cast<size_t>(k)], b = corner[static_cast<size_t>(k + 1)];
            if (b - a != 1 || !(thinBits[static_cast<size_t>(a)] & 1) ||
                (dirOf[static_cast<size_t>(a - 1)] ^ dirOf[static_cast<size_t>(b % (2 * n))]) != 2)
                continue;
            thinBits[static_cast<size_t>(a - n)] |= kLineEndBit;
            thinBits[static_cast<size_t>(a)] |= kLineEndBit;
        }
    }

    // The margin of the thin pixels beside edge e.
    double MarginAt(int e) const { return (thinBits[static_cast<size_t>(e)] & kLineEndBit) ? kThinMargin : margin; }

    // The centre of the pixel beside edge e (q[e] to q[e + 1]), on the inside or outside.
    V PixelBeside(int e, double towardInside) const
    {
        const V a = q[static_cast<size_t>(e)], b = q[static_cast<size_t>(e + 1)];
        const double s = 0.5 * towardInside * inside;
        return Mid(a, b) + V(-s * (b.y - a.y), s * (b.x - a.x));
    }

    // Calls f(centre, side) for the thin pixels that bound those beside the edges of run k
    // from edge `from` on (side +1: the pixel must stay left of an edge over it). A pixel's
    // side of a line is linear along the run, so the first and the last of each kind do.
    template <class F>
    void RunThin(int k, int from, F&& f) const
    {
        const int fi = nextIn[static_cast<size_t>(from)], fo = nextOut[static_cast<size_t>(from)];
        const int sideIn = inside > 0.0 ? 1 : -1;
        if (fi >= 0)
        {
            f(PixelBeside(fi, 1.0), sideIn, MarginAt(fi));
            if (lastIn[static_cast<size_t>(k)] != fi)
                f(PixelBeside(lastIn[static_cast<size_t>(k)], 1.0), sideIn, MarginAt(lastIn[static_cast<size_t>(k)]));
        }
        if (fo >= 0)
        {
            f(PixelBeside(fo, -1.0), -sideIn, MarginAt(fo));
            if (lastOut[static_cast<size_t>(k)] != fo)
                f(PixelBeside(lastOut[static_cast<size_t>(k)], -1.0), -sideIn, MarginAt(lastOut[static_cast<size_t>(k)]));
        }
    }

    // Whether position i is a corner the outline passes twice.
    bool Pinch(int i) const { return (thinBits[static_cast<size_t>(i % n)] & kPinchBit) != 0; }

    // From the corner at position i to the centre of the pixel across it from the one both
    // its edges border: at a corner passed twice, a pixel of the other passage.
    V AcrossCorner(int i) const
    {
        const size_t at = static_cast<size_t>(i % n + n);
        const V u = q[at] - q[at - 1], w = q[at + 1] - q[at];
        return (u - w) * 0.5;
    }

    // The staircase repeats every n positions: the range from position i to position j is
    // moved onto its first copy; false when it reaches past the second.
    bool OntoFirstTurn(int& i, int& j) const
    {
        const int turns = i >= 0 ? i / n : -((-i + n - 1) / n);
        i -= turns * n;
        j -= turns * n;
        return j <= 2 * n;
    }

    // Every thin pixel beside the edges from position i to position j keeps its side of the
    // segment from A to B by the margin (the last run counts whole).
    bool KeepsThin(int i, int j, const V& A, const V& B) const { return KeepsThin(i, j, A, B, -1.0); }
    // need < 0: each pixel's own margin.
    bool KeepsThin(int i, int j, const V& A, const V& B, double need) const
    {
        if (!anyThin)
            return true;
        if (!OntoFirstTurn(i, j))
            return false;
        const V d = B - A;
        const double len = Norm(d);
        if (!(len > 0.0))
            return false;
        bool ok = true;
        for (int e = i; e < j && ok;)
        {
            const int k = runOf[static_cast<size_t>(e)];
            RunThin(k, e, [&](const V& c, int side, double own) {
                if (side * Cross(d, c - A) < (need < 0.0 ? own : need) * len)
                    ok = false;
            });
            e = corner[static_cast<size_t>(k + 1)];
        }
        return ok;
    }

    // Whether the centre of every ink pixel beside the edges from position i to position j
    // stays on the inside of the segment from A to B, by the margin of a corner's tip.
    bool KeepsInk(int i, int j, const V& A, const V& B) const
    {
        if (!OntoFirstTurn(i, j))
            return false;
        const V d = B - A;
        const double len = Norm(d);
        for (int e = i; e < j; ++e)
            if (inside * Cross(d, PixelBeside(e, 1.0) - A) < kCornerTipMargin * len)
                return false;
        return true;
    }

    // The prefix sums up to position p <= 2n + 1: past the first turn, the whole turn's sums
    // plus the first turn's again.
    PointSums SumsTo(int p) const
    {
        if (p <= n)
            return sums[static_cast<size_t>(p)];
        const PointSums& t = sums[static_cast<size_t>(n)];
        const PointSums& a = sums[static_cast<size_t>(p - n)];
        return PointSums{t.x + a.x, t.y + a.y, t.xx + a.xx, t.xy + a.xy, t.yy + a.yy};
    }

    // Sums of the points from q[i] to q[j] inclusive, about q[0].
    void Sums(int i, int j, double& c, double& x, double& y, double& xx, double& xy, double& yy) const
    {
        c = static_cast<double>(j - i + 1);
        const PointSums a = SumsTo(i), b = SumsTo(j + 1);
        x = b.x - a.x;
        y = b.y - a.y;
        xx = b.xx - a.xx;
        xy = b.xy - a.xy;
        yy = b.yy - a.yy;
    }

    // Length of the segment from q[i] to q[j] times the root mean square distance of the
    // points between from its line; upToJ: SumsTo(j + 1), which a search over i for one j
    // takes once.
    double Penalty(int i, int j, const PointSums& upToJ) const
    {
        const double c = static_cast<double>(j - i + 1);
        const PointSums from = SumsTo(i);
        const double x = upToJ.x - from.x, y = upToJ.y - from.y;
        const double xx = upToJ.xx - from.xx, xy = upToJ.xy - from.xy, yy = upToJ.yy - from.yy;
        const V a = q[static_cast<size_t>(i)] - q[0], b = q[static_cast<size_t>(j)] - q[0];
        const V d = b - a;
        const double len = Norm(d);
        if (!(len > 0.0))
            return 0.0;
        const double ux = d.x / len, uy = d.y / len;
        // Sums about a.
        const double XX = xx - 2.0 * a.x * x + c * a.x * a.x;
        const double YY = yy - 2.0 * a.y * y + c * a.y * a.y;
        const double XY = xy - a.x * y - a.y * x + c * a.x * a.y;
        const double ss = ux * ux * YY + uy * uy * XX - 2.0 * ux * uy * XY;
        return len * std::sqrt(std::max(0.0, ss) / c);
    }

    // Sum of the squared distances of q[i] .. q[j] from the line through A and B.
    double Residual(int i, int j, const V& A, const V& B) const
    {
        double c, x, y, xx, xy, yy;
        Sums(i, j, c, x, y, xx, xy, yy);
        const V a = A - q[0], d = B - A;
        const double len2 = Dot(d, d);
        if (!(len2 > 0.0))
            return 0.0;
        const double XX = xx - 2.0 * a.x * x + c * a.x * a.x;
        const double YY = yy - 2.0 * a.y * y + c * a.y * a.y;
        const double XY = xy - a.x * y - a.y * x + c * a.x * a.y;
        return std::max(0.0, d.x * d.x * YY + d.y * d.y * XX - 2.0 * d.x * d.y * XY) / len2;
    }

    // The line that best fits q[i] .. q[j]: a point on it and its unit normal.
    void FitLine(int i, int j, V& centre, V& normal) const
    {
        double c, x, y, xx, xy, yy;
        Sums(i, j, c, x, y, xx, xy, yy);
        const double mx = x / c, my = y / c;
        const double a = xx / c - mx * mx, b = xy / c - mx * my, d = yy / c - my * my;
        centre = V(mx, my) + q[0];
        // The normal is the eigenvector of the smaller eigenvalue of [[a, b], [b, d]].
        const double h = 0.5 * (a - d), r = std::sqrt(h * h + b * b);
        const double small = 0.5 * (a + d) - r;
        V n1(b, small - a), n2(small - d, b);
        V nrm = Dot(n1, n1) >= Dot(n2, n2) ? n1 : n2;
        double l = Norm(nrm);
        if (!(l > 1e-12))
        {
            // Isotropic points: the normal of the chord.
            const V ch = q[static_cast<size_t>(j)] - q[static_cast<size_t>(i)];
            nrm = V(-ch.y, ch.x);
            l = Norm(nrm);
            if (!(l > 0.0))
                nrm = V(0.0, 1.0), l = 1.0;
        }
        normal = nrm * (1.0 / l);
    }
};

struct IntV
{
    long long x = 0, y = 0;
};
inline long long Cross(const IntV& a, const IntV& b) { return a.x * b.y - a.y * b.x; }

// The staircase's runs laid out flat for the walks of ComputeReach: where each ends, its
// direction and whether a thin pixel is beside it; and, when the walks can be taken in
// integers (see ExactWalk), each run's end as whole offsets from q[0].
struct ReachRuns
{
    struct Run
    {
        int end = 0, endX = 0, endY = 0;
        unsigned char dir = 0, thin = 0;
    };
    std::vector<Run> run;
    // Each run's end as whole offsets from q[0], x and y side by side (the cone's steps read
    // nothing else).
    std::vector<int> ends;
    // Per run k: the first run from k on in each direction, the first from k on by which all
    // four directions have occurred (where every walk entering at k ends), and the first from
    // k on with thin pixels beside it; the run count where there is none.
    std::vector<std::array<int, 4>> nextDir;
    std::vector<int> allFour, nextThin;
    bool exact = false;
    long long r = 0;
    // The corners of the square about a run's end that bound the cone, as offsets from the
    // end by the signs of its offset from the walk's origin (index 3 (sx + 1) + sy + 1):
    // the most clockwise and the most counter-clockwise corner as seen from the origin.
    IntV offLo[9], offHi[9];

    void Build(const Staircase& s, double corridor, bool integers)
    {
        const int runs = 2 * s.m;
        ReserveLargeTable(run, static_cast<size_t>(runs));
        run.resize(static_cast<size_t>(runs));
        for (int k = 0; k < runs; ++k)
        {
            Run& u = run[static_cast<size_t>(k)];
            u.end = s.corner[static_cast<size_t>(k + 1)];
            u.dir = s.dirOf[static_cast<size_t>(s.corner[static_cast<size_t>(k)])];
            u.thin = s.lastIn[static_cast<size_t>(k)] >= 0 || s.lastOut[static_cast<size_t>(k)] >= 0;
        }
        // Whole offsets of at most 2^24 and a whole corridor keep every product of the walk
        // below 2^53, so that the doubles of the general walk are exact and the integers
        // reproduce them.
        constexpr double kMaxOffset = 16777216.0;
        exact = integers && corridor >= 0.0 && corridor <= kMaxOffset && corridor == std::floor(corridor);
        // The second turn repeats the first point for point.
        const size_t turn = std::min(s.q.size(), static_cast<size_t>(s.n) + 1);
        for (size_t i = 0; i < turn && exact; ++i)
        {
            const double dx = s.q[i].x - s.q[0].x, dy = s.q[i].y - s.q[0].y;
            exact = std::fabs(dx) <= kMaxOffset && std::fabs(dy) <= kMaxOffset &&
                    dx == static_cast<double>(static_cast<int>(dx)) && dy == static_cast<double>(static_cast<int>(dy));
        }
        if (!exact)
            return;
        r = static_cast<long long>(corridor);
        ReserveLargeTable(nextDir, static_cast<size_t>(runs));
        ReserveLargeTable(allFour, static_cast<size_t>(runs));
        ReserveLargeTable(nextThin, static_cast<size_t>(runs));
        ReserveLargeTable(ends, 2 * static_cast<size_t>(runs));
        nextDir.resize(static_cast<size_t>(runs));
        allFour.resize(static_cast<size_t>(runs));
        nextThin.resize(static_cast<size_t>(runs));
        std::array<int, 4> next = {runs, runs, runs, runs};
        int thinRun = runs;
        for (int k = runs - 1; k >= 0; --k)
        {
            const Run& u = run[static_cast<size_t>(k)];
            next[u.dir] = k;
            if (u.thin)
                thinRun = k;
            nextDir[static_cast<size_t>(k)] = next;
            allFour[static_cast<size_t>(k)] = *std::max_element(next.begin(), next.end());
            nextThin[static_cast<size_t>(k)] = thinRun;
        }
        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = -1; sy <= 1; ++sy)
            {
                const int c = 3 * (sx + 1) + sy + 1;
                offLo[c] = IntV{sy != 0 ? r * sy : -r * sx, sx != 0 ? -r * sx : -r * sy};
                offHi[c] = IntV{sy != 0 ? -r * sy : -r * sx, sx != 0 ? r * sx : -r * sy};
            }
        ends.resize(2 * run.size());
        for (size_t k = 0; k < run.size(); ++k)
        {
            Run& u = run[k];
            const V& p = s.q[static_cast<size_t>(u.end)];
            u.endX = ends[2 * k] = static_cast<int>(p.x - s.q[0].x);
            u.endY = ends[2 * k + 1] = static_cast<int>(p.y - s.q[0].y);
        }
    }
};

// How many positions in a row a walk passes over that are no vertices: the corner of a step
// and a point or two beside it.
constexpr int kPassOver = 3;

// Where one walk of ComputeReach stands: the cone of directions still open, the directions
// used, the reach so far, and the run k being walked from position `start`.
struct ReachWalk
{
    Cone cone;
    bool gap = false;    // a position before best that is no vertex
    bool clean = true;   // every position so far is one
    int stop = 0;        // the last position before the first that is none
    bool cut = false;    // whether thin pixels ended it before the corridor did
    unsigned mask = 0;
    int best = 0, start = 0, k = 0;
};

// The walk from o = q[i] on to its end, run by run: the points of each run must lie in the
// cone, and a run taken whole narrows the cone to its end corner's square.
void GeneralWalk(const Staircase& s, const ReachRuns& runs, double r, int limit, int origin, ReachWalk& w,
                 std::vector<int>& holes, int passOver)
{
    const V* q = s.q.data();
    const V& o = q[origin];
    Cone& cone = w.cone;
    // The thin pixels' directions, and (once the walk has passed a position of no vertex, see
    // below) the ink pixels'.
    Cone thin, ink;
    bool inked = false;
    // Ink pixels beside the edges from position `from` to `to` (within one run) keep their
    // side of every later segment: the first and the last do (a thin one already keeps it
    // by more).
    const int sideIn = s.inside > 0.0 ? 1 : -1;
    auto addInk = [&](int from, int to) {
        for (const int e : {from, to - 1})
            if (!ink.empty && !(s.thinBits[static_cast<size_t>(e)] & 1))
                ink.KeepSide(s.PixelBeside(e, 1.0) - o, sideIn, kCornerTipMargin);
    };
    while (w.start < limit)
    {
        const ReachRuns::Run& run = runs.run[static_cast<size_t>(w.k)];
        const int start = w.start;
        const int end = std::min(run.end, limit);
        const unsigned char d = run.dir;
        w.mask |= 1u << d;
        if (w.mask == 15u)
            break;
        if (run.thin)
        {
            bool ok = true;
            s.RunThin(w.k, start, [&](const V& centre, int side, double need) {
                if (!ok)
                    return;
                thin.KeepSide(centre - o, side, need);
                ok = !thin.empty;
            });
            if (!ok)
            {
                w.cut = true;
                break;
            }
        }
        // The points of this run: D(t) = d0 + t u for t = 1 .. end - start.
        const V d0 = q[start] - o, u = kUnit[d];
        const int len = end - start;
        // Within the corridor up to tmax; keeping the thin pixels from tlo to thi.
        double tmax = len, tlo = 1.0, thi = len;
        auto bound = [&](const Cone& c, double& lo, double& hi) {
            // cross(lo, D(t)) >= 0 and cross(D(t), hi) >= 0, each linear in t: a0 + a1 t >= 0.
            auto one = [&](double a0, double a1) {
                if (a1 < 0.0)
                    hi = std::min(hi, a0 / -a1);
                else if (a1 > 0.0)
                    lo = std::max(lo, -a0 / a1);
                else if (a0 < 0.0)
                    hi = -1.0;
            };
            one(Cross(c.lo, d0), Cross(c.lo, u));
            one(Cross(d0, c.hi), Cross(u, c.hi));
        };
        if (!cone.any)
        {
            double lo = 1.0;
            bound(cone, lo, tmax);
            // The corridor holds the run's first points (see ExactWalk); one that leaves
            // it ends the walk.
            if (lo > 1.0 + 1e-12)
                break;
        }
        const int t = std::min(len, static_cast<int>(tmax + 1e-12));
        if (t < 1)
            break;
        w.cut = false;
        if (!thin.any)
            bound(thin, tlo, thi);
        // A point whose segment would cross a thin pixel is no vertex, but a later one may
        // be: the chord into a step of a one-pixel line cuts the step's pixel, the chord
        // past it does not. A segment past such a point has left the staircase's own
        // bounds, which keep the wider pixels inside where the walk stops there: from the
        // first such segment on every ink pixel beside the walk's edges is kept too.
        int last = std::min(t, static_cast<int>(thi + 1e-12));
        int first = static_cast<int>(std::ceil(tlo - 1e-12));
        if (w.clean && !(first == 1 && last == t))
        {
            w.clean = false;
            w.stop = first == 1 && first <= last ? start + last : w.best;
        }
        // Positions of no vertex before this run's first: a longer run of them than the walk
        // may pass over ends it there.
        const bool past = first <= last && start + first > w.best + 1;
        if (past && start + first - 1 - w.best > passOver)
        {
            w.cut = true;
            break;
        }
        if (inked || past)
        {
            if (!inked)
                for (int k = s.runOf[static_cast<size_t>(origin)]; k < w.k; ++k)
                    addInk(std::max(origin, s.corner[static_cast<size_t>(k)]), s.corner[static_cast<size_t>(k + 1)]);
            inked = true;
            addInk(start, end);
            if (ink.empty)
            {
                w.cut = true;
                break;
            }
            if (!ink.any)
            {
                bound(ink, tlo, thi);
                last = std::min(t, static_cast<int>(thi + 1e-12));
                first = static_cast<int>(std::ceil(tlo - 1e-12));
                if (first <= last && start + first - 1 - w.best > passOver)
                {
                    w.cut = true;
                    break;
                }
            }
        }
        if (first <= last)
        {
            if (start + first > w.best + 1)
            {
                w.gap = true;
                holes.push_back(w.best + 1);
                holes.push_back(start + first - 1);
            }
            w.best = start + last;
        }
        if (w.best < start + t)
        {
            w.cut = true;
            // Those points are a step's few: a longer run of them ends the walk.
            if (start + t - w.best > passOver)
                break;
        }
        if (t < len || end == limit)
            break;
        // The whole run is in: its end corner's square bounds every later segment. Seen
        // from the origin, the square's outline runs between two of its corners.
        const V p = q[end] - o;
        if (std::max(std::fabs(p.x), std::fabs(p.y)) > r)
        {
            // The most clockwise and the most counter-clockwise corner of the square as
            // seen from the origin; of two equally far round, the nearer one.
            const double sx = p.x > 0.0 ? 1.0 : p.x < 0.0 ? -1.0 : 0.0;
            const double sy = p.y > 0.0 ? 1.0 : p.y < 0.0 ? -1.0 : 0.0;
            const V lo = p + V(sy != 0.0 ? r * sy : -r * sx, sx != 0.0 ? -r * sx : -r * sy);
            const V hi = p + V(sy != 0.0 ? -r * sy : -r * sx, sx != 0.0 ? r * sx : -r * sy);
            cone.Add(lo, hi);
            if (cone.empty)
                break;
        }
        w.start = end;
        ++w.k;
    }
}

// Whether the cone (lo, hi) has closed.
inline bool ConeEmpty(const IntV& lo, const IntV& hi)
{
    const long long c = Cross(lo, hi);
    return c < 0 || (c == 0 && lo.x * hi.x + lo.y * hi.y < 0);
}

// NarrowCone's steps while the run ends lie in one quadrant about the origin, of signs kSx and
// kSy: the square's bounding corners are then fixed offsets from its centre p, (kSy, -kSx) r
// and (-kSy, kSx) r, and the terms of the narrowing tests, kSx r lo.x + kSy r lo.y and the
// same of hi, change only with the cone (to kSx r p.x + kSy r p.y, for either side). Answers
// the first run not taken, with `out` set when its end lies outside the cone (else it lies
// in another quadrant, or is kStop), or -1 - k when the square at run k's end closes the cone.
template <int kSx, int kSy, bool kUnitCorridor>
int QuadrantSteps(const int* ends, long long r, int ox, int oy, int k, int kStop, IntV& lo, IntV& hi, bool& out)
{
    if (kUnitCorridor)
        r = 1;
    long long termLo = r * (kSx * lo.x + kSy * lo.y), termHi = r * (kSx * hi.x + kSy * hi.y);
    for (; k < kStop; ++k)
    {
        const long long px = ends[2 * k] - ox, py = ends[2 * k + 1] - oy;
        if (!(kSx * px > 0 && kSy * py > 0))
            return k;
        const long long a = lo.x * py - lo.y * px, b = px * hi.y - py * hi.x;
        if ((a | b) < 0)
        {
            out = true;
            return k;
        }
        // Within the corridor of o: no square.
        if (kSx * px <= r && kSy * py <= r)
            continue;
        const bool narrowLo = a > termLo, narrowHi = b > termHi;
        if (!(narrowLo || narrowHi))
            continue;
        const long long term = r * (kSx * px + kSy * py);
        if (narrowLo)
            lo = IntV{px + kSy * r, py - kSx * r}, termLo = term;
        if (narrowHi)
            hi = IntV{px - kSy * r, py + kSx * r}, termHi = term;
        if (ConeEmpty(lo, hi))
            return -1 - k;
    }
    return k;
}

// The runs from k on (up to kStop) while the cone from o, bounded by squares, holds their ends:
// answers the first run whose end lies outside it (or kStop), or -1 - k when the square at run
// k's end closes it. Each step needs Cross(lo, p) and Cross(p, hi) for the test; the square
// narrows the cone when Cross(lo, p + offLo) or Cross(p + offHi, hi) is positive, which are
// those two plus a term of the offset alone. Off the axes the offsets are the signs of p
// turned by a right angle (QuadrantSteps); on them, ReachRuns' table has them. The corridor
// of a pixel is the common one: its loop has r as a constant.
template <bool kUnitCorridor>
int NarrowCone(const ReachRuns& runs, int ox, int oy, int k, int kStop, IntV& coneLo, IntV& coneHi)
{
    const long long r = kUnitCorridor ? 1 : runs.r;
    const int* ends = runs.ends.data();
    IntV lo = coneLo, hi = coneHi;
    while (k < kStop)
    {
        const long long px = ends[2 * k] - ox, py = ends[2 * k + 1] - oy;
        if (px != 0 && py != 0)
        {
            bool out = false;
            if (px > 0)
                k = py > 0 ? QuadrantSteps<1, 1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out)
                           : QuadrantSteps<1, -1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out);
            else
                k = py > 0 ? QuadrantSteps<-1, 1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out)
                           : QuadrantSteps<-1, -1, kUnitCorridor>(ends, r, ox, oy, k, kStop, lo, hi, out);
            if (k < 0)
                return k;
            if (out)
                break;
            continue;
        }
        const long long a = lo.x * py - lo.y * px, b = px * hi.y - py * hi.x;
        if ((a | b) < 0)
            break;
        // Within the corridor of o: no square.
        if (static_cast<unsigned long long>(px + r) > static_cast<unsigned long long>(2 * r) ||
            static_cast<unsigned long long>(py + r) > static_cast<unsigned long long>(2 * r))
        {
            const int c = 3 * ((px > 0) - (px < 0) + 1) + (py > 0) - (py < 0) + 1;
            const IntV l{px + runs.offLo[c].x, py + runs.offLo[c].y}, h{px + runs.offHi[c].x, py + runs.offHi[c].y};
            const bool narrowLo = Cross(lo, l) > 0, narrowHi = Cross(h, hi) > 0;
            if (narrowLo)
                lo = l;
            if (narrowHi)
                hi = h;
            if ((narrowLo || narrowHi) && ConeEmpty(lo, hi))
                return -1 - k;
        }
        ++k;
    }
    coneLo = lo;
    coneHi = hi;
    return k;
}

// How many of the points d0 + t u, t = 1 .. len, from the first on lie in the cone (lo, hi)
// (0 when the first does not): where a walk ends within a run that starts at d0 from its
// origin and goes along u. GeneralWalk's bounds in integers: each is a whole quotient or
// lies at least 1 / |Cross| off one, far more than the doubles' rounding within the offsets'
// limit.
int PointsInCone(const IntV& d0, const IntV& u, int len, const IntV& lo, const IntV& hi)
{
    long long t = len;
    // Each bound c0 + c1 t >= 0.
    const long long c[2][2] = {{Cross(lo, d0), Cross(lo, u)}, {Cross(d0, hi), Cross(u, hi)}};
    for (const auto& b : c)
    {
        if (b[1] > 0 ? -b[0] > b[1] : b[1] == 0 && b[0] < 0)
            return 0;
        if (b[1] < 0)
            t = b[0] < 0 ? 0 : std::min(t, b[0] / -b[1]);
    }
    return static_cast<int>(t);
}

// The walk from o (whole offsets ox, oy from q[0]) over the runs that it takes whole, in
// integers, while the cone is bounded by squares alone. A run is taken whole exactly when its
// last point lies in the cone, which is what the general walk's division finds when all its
// numbers are exact: both bounds are linear along the run, and its first corner is always in
// the cone (it passed the test of the run before, and a square's bounding corners lie on
// either side of its centre). The runs that end every walk from w.k on (the fourth
// direction), that need the general walk (thin pixels beside them) or that reach `kLimit`
// (the first run ending at the walk's limit) are known beforehand, so the loop tests none of
// that. The run where the walk ends, when no thin pixels are beside it, is the general walk's
// last and needs none of its cones: it is walked here too. Answers true when the walk has
// ended; false when it must go on in GeneralWalk from w.
bool ExactWalk(const ReachRuns& runs, int ox, int oy, int limit, int kLimit, ReachWalk& w)
{
    const long long r = runs.r;
    const IntV* offLo = runs.offLo;
    const IntV* offHi = runs.offHi;
    const ReachRuns::Run* run = runs.run.data();
    const int k0 = w.k;
    const int dirStop = runs.allFour[static_cast<size_t>(k0)];
    const int kStop = std::min({dirStop, runs.nextThin[static_cast<size_t>(k0)], kLimit});
    auto far = [r](const IntV& p) { return std::max(p.x < 0 ? -p.x : p.x, p.y < 0 ? -p.y : p.y) > r; };
    auto signs = [](const IntV& p) { return 3 * ((p.x > 0) - (p.x < 0) + 1) + (p.y > 0) - (p.y < 0) + 1; };
    IntV lo, hi;
    int k = k0;
    // Open to every direction until the first corner beyond the corridor.
    bool any = true;
    for (; k < kStop && any; ++k)
    {
        const IntV p{run[k].endX - ox, run[k].endY - oy};
        if (!far(p))
            continue;
        const int c = signs(p);
        lo = IntV{p.x + offLo[c].x, p.y + offLo[c].y};
        hi = IntV{p.x + offHi[c].x, p.y + offHi[c].y};
        any = false;
        if (ConeEmpty(lo, hi))
        {
            w.best = run[k].end;
            return true;
        }
    }
    if (!any && k < kStop)
    {
        k = r == 1 ? NarrowCone<true>(runs, ox, oy, k, kStop, lo, hi) : NarrowCone<false>(runs, ox, oy, k, kStop, lo, hi);
        if (k < 0)
        {
            w.best = run[-1 - k].end;
            return true;
        }
    }
    if (k > k0)
        w.best = w.start = run[k - 1].end;
    if (k == dirStop)
        return true;
    // Run k reaches the limit or leaves the cone: the walk ends within it.
    if (k < runs.nextThin[static_cast<size_t>(k0)])
    {
        static constexpr int kStepX[4] = {1, 0, -1, 0}, kStepY[4] = {0, 1, 0, -1};
        const int len = std::min(run[k].end, limit) - w.start;
        const IntV d0 = k > k0 ? IntV{run[k - 1].endX - ox, run[k - 1].endY - oy} : IntV{};
        const int t = any ? len : PointsInCone(d0, IntV{kStepX[run[k].dir], kStepY[run[k].dir]}, len, lo, hi);
        if (t >= 1)
            w.best = w.start + t;
        return true;
    }
    // The general walk goes on at run k with the directions of the runs before it.
    const std::array<int, 4>& next = runs.nextDir[static_cast<size_t>(k0)];
    for (int d = 0; d < 4; ++d)
        if (next[static_cast<size_t>(d)] < k)
            w.mask |= 1u << d;
    w.k = k;
    if (!any)
    {
        w.cone.any = false;
        w.cone.lo = V(static_cast<double>(lo.x), static_cast<double>(lo.y));
        w.cone.hi = V(static_cast<double>(hi.x), static_cast<double>(hi.y));
    }
    return false;
}

// What the walks of ComputeReach found, per position i < n.
struct Reach
{
    std::vector<int> reach, stops;
    std::vector<unsigned char> gaps;
    // The runs of positions that are no vertices within reach[i]: first and last of each, for
    // walk i from holes[holeAt[i]] to holes[holeAt[i + 1]].
    std::vector<int> holes, holeAt;
    // Whether reach[i] was cut to the reach of position i + 1 (see ComputeReach).
    bool capped = false;

    // Whether the segment from position i (< n) to position j within its reach ends at a
    // vertex (positions j in i's own numbering, i + 1 on).
    bool Ends(int i, int j) const
    {
        if (gaps.empty() || !(gaps[static_cast<size_t>(i)] & 1))
            return true;
        for (int h = holeAt[static_cast<size_t>(i)]; h < holeAt[static_cast<size_t>(i) + 1]; h += 2)
            if (j >= holes[static_cast<size_t>(h)] && j <= holes[static_cast<size_t>(h) + 1])
                return false;
        return true;
    }
};

// The first run that ends at position `limit` (< 2n) or beyond it.
int RunEndingFrom(const Staircase& s, int limit)
{
    const int k = s.runOf[static_cast<size_t>(limit)];
    return s.corner[static_cast<size_t>(k)] == limit ? k - 1 : k;
}

// The walk from position i (< n), up to position `limit` at most.
ReachWalk WalkFrom(const Staircase& s, const ReachRuns& runs, double r, int passOver, int i, int limit,
                   std::vector<int>& holes)
{
    ReachWalk w;
    w.best = i + 1;
    w.start = i;
    w.k = s.runOf[static_cast<size_t>(i)];
    const V& o = s.q[static_cast<size_t>(i)];
    const bool ended = runs.exact && ExactWalk(runs, static_cast<int>(o.x - s.q[0].x),
                                               static_cast<int>(o.y - s.q[0].y), limit, RunEndingFrom(s, limit), w);
    if (!ended)
        GeneralWalk(s, runs, r, limit, i, w, holes, passOver);
    return w;
}

// The farthest any walk from position i may go: the polygon closes at i + n.
int WalkLimit(const Staircase& s, int i) { return i + s.n - 2; }

// reach[i] for every position i < n: the last position j such that the segments from q[i]
// to every q[i + 1] .. q[j] stay within the corridor of the staircase's corners between and
// use at most three of the four directions, and the segment to q[j] keeps the thin pixels.
// Segments to positions before it may not (gaps bit 0; stops[i] is the last position before
// the first such); gaps bit 1 when thin pixels, not the corridor, ended the walk. It does not
// depend on where the outline is taken to start.
//
// Where no walk passes over positions, the polygon search reads reach[i] only as the least
// reach of the positions from i on (on round to its start a turn on), and none past its
// start's next turn: a walk from i need not go past the reach of i + 1. The walks then go
// from the last position back, each stopped there (position n - 1 at the reach of position
// 0 a turn on, walked first and in full); a stopped walk finds the lesser of its reach and
// that position, so that a cut reach equals the next one's (capped; FullReach has the
// whole).
void ComputeReach(const Staircase& s, double r, bool integers, int passOver, ReachRuns& runs, Reach& out)
{
    std::vector<int>& reach = out.reach;
    std::vector<unsigned char>& gaps = out.gaps;
    std::vector<int>& stops = out.stops;
    std::vector<int>& holes = out.holes;
    std::vector<int>& holeAt = out.holeAt;
    const int n = s.n;
    ReserveLargeTable(reach, static_cast<size_t>(n));
    reach.assign(static_cast<size_t>(n), 0);
    gaps.clear();
    stops.clear();
    holeAt.clear();
    holes.clear();
    runs.Build(s, r, integers);
    out.capped = passOver == 0;
    if (out.capped)
    {
        reach[0] = WalkFrom(s, runs, r, 0, 0, WalkLimit(s, 0), holes).best;
        int cap = reach[0] + n;
        for (int i = n - 1; i > 0; --i)
            cap = reach[static_cast<size_t>(i)] =
                WalkFrom(s, runs, r, 0, i, std::min(WalkLimit(s, i), cap), holes).best;
        return;
    }
    ReserveLargeTable(gaps, static_cast<size_t>(n));
    gaps.resize(static_cast<size_t>(n));
    ReserveLargeTable(stops, static_cast<size_t>(n));
    stops.resize(static_cast<size_t>(n));
    ReserveLargeTable(holeAt, static_cast<size_t>(n) + 1);
    holeAt.resize(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
    {
        holeAt[static_cast<size_t>(i)] = static_cast<int>(holes.size());
        const ReachWalk w = WalkFrom(s, runs, r, passOver, i, WalkLimit(s, i), holes);
        reach[static_cast<size_t>(i)] = w.best;
        gaps[static_cast<size_t>(i)] = static_cast<unsigned char>((w.gap ? 1 : 0) | (w.cut ? 2 : 0));
        stops[static_cast<size_t>(i)] = w.clean ? w.best : w.stop;
    }
    holeAt[static_cast<size_t>(n)] = static_cast<int>(holes.size());
}

// reach[i] as its walk finds it when left to go on past the reach of position i + 1.
int FullReach(const Staircase& s, const ReachRuns& runs, double r, const Reach& walks, int i)
{
    const int got = walks.reach[static_cast<size_t>(i)];
    if (!walks.capped)
        return got;
    const int next = i + 1 < s.n ? walks.reach[static_cast<size_t>(i) + 1] : walks.reach[0] + s.n;
    if (got < next || got >= WalkLimit(s, i))
        return got;
    std::vector<int> none;
    return WalkFrom(s, runs, r, 0, i, WalkLimit(s, i), none).best;
}

// The tables of BestPolygon, kept from one call to the next.
struct PolygonTables
{
    std::vector<int> reach, clip1, seg0, seg1, prev, level;
    std::vector<unsigned char> keep;
    std::vector<double> pen;
};

// Positions (ascending from `from`, the last one from + n standing for it again) of the
// polygon through q[from] with the fewest edges, and of those the smallest total penalty
// (written to *total): the levels of the fewest edges are found greedily from both ends,
// and the search for the penalty runs between them. `skipping`: the walks passed over
// positions of no vertex (their holes), which the polygon then avoids.
std::vector<int> BestPolygon(const Staircase& s, const Reach& walks, bool skipping, int from, double* total,
                             PolygonTables& tables)
{
    const std::vector<int>& raw = walks.reach;
    const std::vector<unsigned char>& gaps = walks.gaps;
    const int n = s.n;
    // The reach of the positions from `from` on, counted from `from`, made non-decreasing (a
    // segment valid from i is then valid from every point between i and its end).
    std::vector<int>& reach = tables.reach;
    if (from == 0)
    {
        const size_t size = static_cast<size_t>(n) + 1;
        ReserveLargeTable(reach, size);
        ReserveLargeTable(tables.clip1, size);
        ReserveLargeTable(tables.pen, size);
        ReserveLargeTable(tables.prev, size);
    }
    reach.resize(static_cast<size_t>(n));
    auto rawAt = [&](int t) {
        const int p = from + t, base = p >= n ? n : 0;
        return raw[static_cast<size_t>(p - base)] + base - from;
    };
    // Thin pixels break that: the chord from the corner of a one-pixel line's step cuts the
    // pixel ahead of it, so a step's corners reach a run where the points before them reach
    // the whole line. A position that reaches less far than the last vertex before it is no
    // vertex, so that it does not cut short the reach of those before it. (The position that
    // such a vertex reaches is one: the last vertex before it reaches no farther.)
    std::vector<unsigned char>& keep = tables.keep;
    bool careful = false;
    if (skipping)
    {
        keep.assign(static_cast<size_t>(n) + 1, 1);
        auto gapsAt = [&](int t) { return gaps[static_cast<size_t>(from + t < n ? from + t : from + t - n)]; };
        careful = (gapsAt(0) & 1) != 0;
        for (int t = 1, last = rawAt(0), lastGaps = gapsAt(0); t < n; ++t)
        {
            const int r = rawAt(t);
            const unsigned char g = gapsAt(t);
            careful = careful || (g & 1);
            if (r < last && (g & 2) && (lastGaps & 1))
                keep[static_cast<size_t>(t)] = 0, careful = true;
            else
                last = r, lastGaps = g;
        }
    }
    {
        int low = n;
        for (int t = n - 1; t >= 0; --t)
        {
            if (!skipping || keep[static_cast<size_t>(t)])
                low = std::min(low, rawAt(t));
            reach[static_cast<size_t>(t)] = low;
        }
    }
    // Whether the segment from i to j, within i's reach, ends at a vertex: not so at a
    // position that i's walk passed over.
    auto valid = [&](int i, int j) {
        const int p = from + i < n ? from + i : from + i - n;
        return !skipping || walks.Ends(p, p + j - i);
    };
    // clip1[j]: the first position from which j can be reached.
    std::vector<int>& clip1 = tables.clip1;
    clip1.assign(static_cast<size_t>(n) + 1, 0);
    {
        int j = 1;
        for (int i = 0; i < n; ++i)
            for (; j <= reach[static_cast<size_t>(i)] && j <= n; ++j)
                clip1[static_cast<size_t>(j)] = i;
        for (; j <= n; ++j)
            clip1[static_cast<size_t>(j)] = n;
    }
    std::vector<int>& seg0 = tables.seg0;
    seg0.assign(1, 0);
    while (seg0.back() < n)
    {
        int next = std::min(reach[static_cast<size_t>(seg0.back())], n);
        while (next > seg0.back() && !((!skipping || keep[static_cast<size_t>(next)]) && valid(seg0.back(), next)))
            --next;
        if (next <= seg0.back())
            return {};
        seg0.push_back(std::min(next, n));
    }
    const int levels = static_cast<int>(seg0.size()) - 1;
    std::vector<int>& seg1 = tables.seg1;
    seg1.resize(static_cast<size_t>(levels) + 1);
    seg1[static_cast<size_t>(levels)] = n;
    for (int l = levels - 1; l >= 0; --l)
        seg1[static_cast<size_t>(l)] = clip1[static_cast<size_t>(seg1[static_cast<size_t>(l + 1)])];
    seg1[0] = 0;
    std::vector<double>& pen = tables.pen;
    pen.assign(static_cast<size_t>(n) + 1, std::numeric_limits<double>::max());
    std::vector<int>& prev = tables.prev;
    prev.assign(static_cast<size_t>(n) + 1, -1);
    pen[0] = 0.0;
    // The level at which each position was reached: where positions that are no vertices
    // widen the windows of two levels until they overlap, a path of more edges (along the
    // staircase, of no penalty) must not take the place of one of fewer.
    // Where every position is a vertex and every walk stopped at its first position of none,
    // the search is the plain one.
    std::vector<int>& level = tables.level;
    auto search = [&](auto careful) {
        constexpr bool kCareful = decltype(careful)::value;
        if (kCareful)
        {
            level.assign(static_cast<size_t>(n) + 1, std::numeric_limits<int>::max());
            level[0] = 0;
        }
        for (int l = 1; l <= levels; ++l)
        {
            const int jlo = seg1[static_cast<size_t>(l)], jhi = seg0[static_cast<size_t>(l)];
            for (int j = jlo; j <= jhi; ++j)
            {
                if (kCareful && (!keep[static_cast<size_t>(j)] || level[static_cast<size_t>(j)] < l))
                    continue;
                const Staircase::PointSums upToJ = s.SumsTo(from + j + 1);
                const int ilo = std::max(seg1[static_cast<size_t>(l - 1)], clip1[static_cast<size_t>(j)]);
                const int ihi = std::min(seg0[static_cast<size_t>(l - 1)], j - 1);
                // j's entries, kept in registers over the loop (every i lies before j).
                double best = pen[static_cast<size_t>(j)];
                int bestFrom = -1;
                for (int i = ihi; i >= ilo; --i)
                {
                    // A penalty is never negative: from i, no better than pen[i] (or unreachable).
                    if (!(pen[static_cast<size_t>(i)] < best))
                        continue;
                    if (kCareful && (!keep[static_cast<size_t>(i)] || level[static_cast<size_t>(i)] != l - 1 || !valid(i, j)))
                        continue;
                    const double p = pen[static_cast<size_t>(i)] + s.Penalty(from + i, from + j, upToJ);
                    if (p < best)
                        best = p, bestFrom = i;
                }
                if (bestFrom < 0)
                    continue;
                pen[static_cast<size_t>(j)] = best;
                prev[static_cast<size_t>(j)] = bestFrom;
                if (kCareful)
                    level[static_cast<size_t>(j)] = l;
            }
        }
    };
    if (careful)
        search(std::true_type());
    else
        search(std::false_type());
    std::vector<int> v;
    if (prev[static_cast<size_t>(n)] < 0 || levels < 3)
        return v;
    for (int j = n; j > 0; j = prev[static_cast<size_t>(j)])
    {
        v.push_back(from + j);
        if (prev[static_cast<size_t>(j)] < 0)
            return {};
    }
    v.push_back(from);
    std::reverse(v.begin(), v.end());
    if (total)
        *total = pen[static_cast<size_t>(n)];
    return v;
}

// The best polygon through the staircase's first corner, and through the sharpest corner of
// that polygon when it is another one: the first corner is only where tracing began, and a
// vertex forced there can cost an edge.
std::vector<int> BestCyclicPolygon(const Staircase& s, const Reach& walks, bool skipping, PolygonTables& tables)
{
    double first = 0.0;
    std::vector<int> v = BestPolygon(s, walks, skipping, 0, &first, tables);
    const int k = static_cast<int>(v.size()) - 1;
    if (k < 3)
        return v;
    int sharpest = 0;
    double best = 2.0;
    for (int i = 0; i < k; ++i)
    {
        const V a = s.q[static_cast<size_t>(v[static_cast<size_t>((i + k - 1) % k)])];
        const V b = s.q[static_cast<size_t>(v[static_cast<size_t>(i)])];
        const V c = s.q[static_cast<size_t>(v[static_cast<size_t>(i + 1)])];
        const V ab = b - a, bc = c - b;
        const double cosine = Dot(ab, bc) / (Norm(ab) * Norm(bc));
        if (cosine < best)
            best = cosine, sharpest = i;
    }
    if (sharpest == 0)
        return v;
    double second = 0.0;
    std::vector<int> w = BestPolygon(s, walks, skipping, v[static_cast<size_t>(sharpest)], &second, tables);
    if (w.size() < 4 || w.size() > v.size() || (w.size() == v.size() && second >= first))
        return v;
    return w;
}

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

// How far a vertex may lie from the ink's edge (the staircase).
constexpr double kNearInk = 1.0;

// A position e from i to j - 1 whose staircase edge (q[e] to q[e + 1]) lies within kNearInk
// of p, or -1.
int EdgeNear(const Staircase& s, const V& p, int i, int j)
{
    const double reach2 = kNearInk * kNearInk;
    // The edge's position on the first turn, stepped along without a division each time.
    int w = Wrap(i, s.n);
    for (int e = i; e < j; ++e, w = w + 1 == s.n ? 0 : w + 1)
    {
        const V& a = s.q[static_cast<size_t>(w)];
        const V& b = s.q[static_cast<size_t>(w) + 1];
        // Unit edges: the box test rejects most of them without the distance.
        if (std::min(std::fabs(p.x - a.x), std::fabs(p.x - b.x)) > kNearInk ||
            std::min(std::fabs(p.y - a.y), std::fabs(p.y - b.y)) > kNearInk)
            continue;
        const double d = SegmentDistance(p, a, b);
        if (d * d <= reach2)
            return e;
    }
    return -1;
}

// Whether p lies within kNearInk of the staircase's edges from position i to position j.
bool NearStaircase(const Staircase& s, const V& p, int i, int j) { return EdgeNear(s, p, i, j) >= 0; }

// The points of a drawn run, in order along the staircase from position i to position j,
// that lie farther than kNearInk from it go to `far`; `from` and `to` pick the points.
void FarFromInk(const Staircase& s, int i, int j, const std::vector<V>& points, size_t from, size_t to,
                std::vector<V>& far)
{
    // Each point is looked for a little way on from where the one before it was found, then
    // a little way back.
    int hint = i;
    for (size_t t = from; t < to; ++t)
    {
        const V& p = points[t];
        int at = EdgeNear(s, p, hint, std::min(j, hint + 64));
        if (at < 0)
            at = EdgeNear(s, p, std::max(i, hint - 8), hint);
        if (at < 0)
            at = EdgeNear(s, p, i, j);
        if (at < 0)
            far.push_back(p);
        else
            hint = at;
    }
}

bool InsideImage(const V& p, const OutlineShapeOptions& o)
{
    return p.x >= o.left && p.x <= o.right && p.y >= o.top && p.y <= o.bottom;
}

// Vertex adjustment: vertex i goes where the lines fitted to its two edges' points meet, kept
// within half a pixel of its corner and inside the image. Worked out as a move from the
// corner, so that a corner both lines pass through stays exactly where it is; a little pull
// toward the corner settles a vertex between lines that are (nearly) one.
V AdjustedVertex(const OutlineShapeOptions& options, const std::vector<V>& original, const std::vector<V>& centre,
                 const std::vector<V>& normal, int i, bool* clamped = nullptr)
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
void SlideClampedVertices(const Staircase& s, const OutlineShapeOptions& options, const ReachRuns& runs,
                          const Reach& walks, std::vector<int>& poly, std::vector<V>& original, std::vector<V>& centre,
                          std::vector<V>& normal, std::vector<V>& x)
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
    // from those edges.
    auto cost = [&](int i) {
        double c = 0.0;
        for (int e = i - 2; e <= i + 1; ++e)
        {
            const int a = pos(e), b = pos(e + 1), t = turn(a);
            c += s.Residual(a - t, b - t, x[at(e)], x[at(e + 1)]);
        }
        return c;
    };
    // A vertex that slides can leave its neighbour clamped in turn: a few passes.
    for (int pass = 0; pass < 3; ++pass)
    {
        bool moved = false;
        for (int i = 0; i < k; ++i)
        {
            bool clamped = false;
            AdjustedVertex(options, original, centre, normal, i, &clamped);
            if (!clamped)
                continue;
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
            double best = cost(i) - kSlideGain;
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
                const double c = cost(i);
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

// A corner that falls between two points of the staircase can take two vertices a pixel
// apart, the optimal polygon's vertices being staircase points: an edge shorter than two
// pixels whose neighbours' fitted lines meet within a pixel and a half of its middle is
// replaced by that meeting point (or, where that lies too far out, a point between it and
// the edge's middle), when the thin pixels keep their sides and the point stays on the image
// and within kNearInk of the ink's edge (lines that meet at a narrow angle meet far out,
// beyond the ink).
void CollapseShortEdges(const Staircase& s, const OutlineShapeOptions& options, std::vector<int>& poly,
                        std::vector<V>& centre, std::vector<V>& normal, std::vector<V>& x)
{
    constexpr double kShort = 2.0, kNear = 1.5, kMinSine = 0.34;  // lines at 20 degrees or more
    for (bool merged = true; merged;)
    {
        merged = false;
        int k = static_cast<int>(x.size());
        for (int i = 0; i < k && k > 3; ++i)
        {
            const int j = (i + 1) % k;
            const V a = x[static_cast<size_t>(i)], b = x[static_cast<size_t>(j)];
            if (Norm(b - a) >= kShort)
                continue;
            const size_t before = static_cast<size_t>((i + k - 1) % k), after = static_cast<size_t>(j);
            const V n1 = normal[before], n2 = normal[after];
            const double det = Cross(n1, n2);
            if (std::fabs(det) < kMinSine)
                continue;
            const double d1 = Dot(n1, centre[before]), d2 = Dot(n2, centre[after]);
            V p((d1 * n2.y - d2 * n1.y) / det, (n1.x * d2 - n2.x * d1) / det);
            if (!(Norm(p - Mid(a, b)) <= kNear))
                continue;
            const int ib = (i + k - 1) % k;
            // Positions of the vertices from the one before i to the one after j, unrolled
            // so that they ascend.
            const int pb = poly[static_cast<size_t>(ib)] - (ib > i ? s.n : 0);
            const int pi = poly[static_cast<size_t>(i)];
            const int pj = poly[static_cast<size_t>(j)] + (j < i ? s.n : 0);
            const int pa = poly[static_cast<size_t>((j + 1) % k)] + ((j + 1) % k <= i ? s.n : 0);
            // The pixels at a corner's tip (of a wedge of ink or of paper) are thin but no
            // thin line: they keep their centres on their sides, without the margin that keeps
            // a line's pixels drawn.
            // A tip pixel whose centre lies past where the lines meet moves the corner out
            // along the corner's bisector, by up to half a pixel.
            const V prevV = x[static_cast<size_t>(ib)], nextV = x[static_cast<size_t>((j + 1) % k)];
            V out = p - prevV, back = p - nextV;
            const double lo = Norm(out), lb = Norm(back);
            if (!(lo > 0.0) || !(lb > 0.0))
                continue;
            out = out * (1.0 / lo) + back * (1.0 / lb);
            const double lout = Norm(out);
            if (lout > 0.0)
                out = out * (1.0 / lout);
            bool kept = false;
            V q = p;
            // Out along the bisector; failing that (lines that meet far out, at a narrow
            // angle), back toward the middle of the edge that goes.
            const V middle = Mid(a, b);
            for (const double step : {0.0, 0.15, 0.3, 0.5, -0.25, -0.5, -0.75})
            {
                q = step >= 0.0 ? p + out * step : p + (middle - p) * -step;
                if (!InsideImage(q, options) || !NearStaircase(s, q, pb, pa))
                    continue;
                if (s.KeepsThin(pb, pj, prevV, q, kCornerTipMargin) && s.KeepsThin(pi, pa, q, nextV, kCornerTipMargin))
                {
                    kept = true;
                    break;
                }
            }
            if (!kept)
                continue;
            p = q;
            if (j == 0)
            {
                // The meeting point takes vertex 0's place; vertex i and its edge go.
                x[0] = p;
                x.erase(x.begin() + i);
                poly.erase(poly.begin() + i);
                centre.erase(centre.begin() + i);
                normal.erase(normal.begin() + i);
            }
            else
            {
                x[static_cast<size_t>(i)] = p;
                x.erase(x.begin() + j);
                poly.erase(poly.begin() + j);
                centre.erase(centre.begin() + i);
                normal.erase(normal.begin() + i);
            }
            --k;
            merged = true;
        }
    }
}

// An edge whose middle lies farther than kNearInk from the ink's edge (a long edge across a
// bump the corridor lets it cut off, its ends moved out) is split at the staircase's corner
// nearest its middle, when the thin pixels keep their sides: the middles of edges are where
// curves meet, and the points a polygon's chords run through.
void SplitFarEdges(const Staircase& s, std::vector<int>& poly, std::vector<V>& x)
{
    for (size_t i = 0; i + 1 < poly.size();)
    {
        const size_t k = x.size(), j = (i + 1) % k;
        const int a = poly[i], b = poly[i + 1];
        const V mid = Mid(x[i], x[j]);
        if (b - a < 2 || NearStaircase(s, mid, a, b))
        {
            ++i;
            continue;
        }
        int best = -1;
        double nearest = std::numeric_limits<double>::max();
        for (int m = a + 1; m < b; ++m)
        {
            const V& c = s.q[static_cast<size_t>(m % s.n)];
            const double d = Norm(c - mid);
            if (d < nearest && s.KeepsThin(a, m, x[i], c) && s.KeepsThin(m, b, c, x[j]))
                nearest = d, best = m;
        }
        if (best < 0)
        {
            ++i;
            continue;
        }
        poly.insert(poly.begin() + static_cast<std::ptrdiff_t>(i) + 1, best);
        x.insert(x.begin() + static_cast<std::ptrdiff_t>(i) + 1, s.q[static_cast<size_t>(best % s.n)]);
    }
}

// One piece of the curve: a cubic from the middle of the edge before vertex `first` to the
// middle of the edge after vertex `last`, or (corner) the two half edges at vertex first.
struct Piece
{
    int first = 0, last = 0;
    bool corner = false;
    bool straight = false;  // a straight join (StraightJoins)
    // A corner whose half edge before (after) its vertex the curved piece beside it has
    // taken over (AbsorbHalfEdges): that half is not drawn.
    bool takenIn = false, takenOut = false;
    V p[4];
};

// A turn of more than 55 degrees between edges whose lengths differ threefold is a corner.
constexpr double kSharpTurnCos = 0.5735764363510461;
// The longest short edge of such a turn that is a line's end rather than a bar's, and the
// longest side of a line whose end curves round.
constexpr double kLineEndEdge = 1.5, kLineEndSide = 16.0;
constexpr double kEdgeRatio = 3.0;
constexpr double kRightTurnCos = 0.25881904510252074;  // 75 degrees
constexpr double kBoxEdge = 3.0;
// How far off an axis (the smaller component over the larger) a box's edge may run.
constexpr double kBoxAxisSlope = 0.1;

bool AlongAxis(const V& d)
{
    return std::min(std::fabs(d.x), std::fabs(d.y)) <= kBoxAxisSlope * std::max(std::fabs(d.x), std::fabs(d.y));
}

struct Shape
{
    const Staircase* s = nullptr;
    const OutlineShapeOptions* options = nullptr;
    std::vector<V> x;       // adjusted vertices, cyclic, k of them
    std::vector<int> pos;   // their positions in s->q (ascending, unrolled)
    std::vector<double> alpha;
    std::vector<bool> corner, noJoin;
    std::vector<bool> byAlpha;  // corners by the alpha test alone
    int k = 0;

    const V& X(int i) const { return x[static_cast<size_t>(Wrap(i, k))]; }
    // Position of vertex i in the staircase, counted on from q[0] over the turns.
    int Pos(int i) const
    {
        const int w = Wrap(i, k);
        return pos[static_cast<size_t>(w)] + (w == i ? 0 : s->n * ((i - w) / k));
    }
    const V& Q(int p) const { return s->q[static_cast<size_t>(Wrap(p, s->n))]; }
    V M(int i) const { return Mid(X(i), X(i + 1)); }  // middle of the edge from vertex i to i + 1
    double Turn(int i) const { return Cross(X(i) - X(i - 1), X(i + 1) - X(i)); }
    double Angle(int i) const
    {
        const V a = X(i) - X(i - 1), b = X(i + 1) - X(i);
        return std::fabs(std::atan2(Cross(a, b), Dot(a, b)));
    }

    void Classify(double alphaMax)
    {
        alpha.assign(static_cast<size_t>(k), 0.0);
        corner.assign(static_cast<size_t>(k), false);
        byAlpha.assign(static_cast<size_t>(k), false);
        for (int i = 0; i < k; ++i)
        {
            const V a = X(i - 1), b = X(i), c = X(i + 1);
            const V ac = c - a;
            const double len = Norm(ac);
            if (!(len > 0.0))
            {
                corner[static_cast<size_t>(i)] = true;
                continue;
            }
            const double dist = std::fabs(Cross(ac, b - a)) / len;
            const double dd = dist / ((std::fabs(ac.x) + std::fabs(ac.y)) / len);
            double al = dd > 1.0 ? (1.0 - 1.0 / dd) / 0.75 : 0.0;
            if (al > alphaMax)
                corner[static_cast<size_t>(i)] = byAlpha[static_cast<size_t>(i)] = true;
            // A sharp turn between a long edge and a short one (the end of a thin bar, the
            // tip of a leaf) is a corner too: rounded, it would bend half the long edge.
            const V ab = b - a, bc = c - b;
            const double lab = Norm(ab), lbc = Norm(bc);
            const double turn = Dot(ab, bc);
            // Not where the short edge leads to a turn the other way, when straight joins are
            // offered: that is a step of a staircase (a one-pixel line of gentle slope), which
            // the alpha test judges, and a straight join may then cross.
            const bool step = straightJoins && (lab < lbc ? Turn(i - 1) : Turn(i + 1)) * Turn(i) < 0.0;
            // Nor, for curves, at the end of a line a pixel or so wide: its end is rounded,
            // as the stroke's own end is, where the rounding keeps the end pixel (else the
            // repair makes it a corner); but for a long straight side, which the rounding
            // from its middle would taper.
            const bool lineEnd =
                options->curves && std::min(lab, lbc) <= kLineEndEdge && std::max(lab, lbc) <= kLineEndSide;
            if (!step && !lineEnd && turn < kSharpTurnCos * lab * lbc && std::max(lab, lbc) > kEdgeRatio * std::min(lab, lbc))
                corner[static_cast<size_t>(i)] = true, byAlpha[static_cast<size_t>(i)] = false;
            // So is a turn of a right angle or more between edges of three pixels or longer: a
            // small box is drawn as a box (a curve that round would span a whole circle of
            // its own size). Curves leave an oblique turn to the alpha test: the boxes of a
            // bitmap lie along its axes, and a stroke's bend at a slant is drawn round (a
            // corner there costs a piece a side). A polygon keeps every such turn, which
            // costs it nothing.
            if (turn < kRightTurnCos * lab * lbc && std::min(lab, lbc) >= kBoxEdge &&
                (!options->curves || (AlongAxis(ab) && AlongAxis(bc))))
                corner[static_cast<size_t>(i)] = true, byAlpha[static_cast<size_t>(i)] = false;
            al = std::clamp(al, 0.55, 1.0);
            alpha[static_cast<size_t>(i)] = al;
        }
    }

    // Per vertex, its rounded piece's area about q[0] and its middle point, which every
    // join over it needs.
    std::vector<double> area0;
    std::vector<V> apex;
    struct Join
    {
        bool ok = false;
        bool lost = false;  // within the tolerance, but the curve loses a thin pixel
        Piece piece;
        double penalty = 0.0;
    };
    mutable std::vector<std::vector<Join>> joins;  // per first vertex a, for b = a + 1 on
    mutable std::vector<std::vector<Join>> lines;  // the same for straight joins (StraightJoins)
    mutable std::vector<bool> linesKnown;
    bool straightJoins = true;  // whether JoinCurves offers them
    mutable std::unordered_map<long long, Piece> fitCache;  // FittedPiece
    mutable std::vector<V> drawnScratch, polygonScratch;
    bool judgeJoins = false;  // whether JoinCurves judges its joins' thin pixels
    void Prepare()
    {
        joins.assign(static_cast<size_t>(k), {});
        lines.assign(static_cast<size_t>(k), {});
        linesKnown.assign(static_cast<size_t>(k), false);
        area0.assign(static_cast<size_t>(k), 0.0);
        apex.assign(static_cast<size_t>(k), V());
        for (int i = 0; i < k; ++i)
        {
            const Piece p = Single(i);
            V rel[4];
            for (int c = 0; c < 4; ++c)
                rel[c] = p.p[c] - s->q[0];
            area0[static_cast<size_t>(i)] = BezierArea(rel);
            apex[static_cast<size_t>(i)] = Bezier(p.p, 0.5);
        }
    }

    Piece Single(int i) const
    {
        Piece p;
        p.first = p.last = i;
        p.corner = corner[static_cast<size_t>(Wrap(i, k))];
        const V b = X(i), m0 = M(i - 1), m1 = M(i);
        const double al = alpha[static_cast<size_t>(Wrap(i, k))];
        p.p[0] = m0;
        p.p[3] = m1;
        if (p.corner)
            p.p[1] = p.p[2] = b;
        else
        {
            p.p[1] = m0 + (b - m0) * al;
            p.p[2] = m1 + (b - m1) * al;
        }
        return p;
    }
};

// Points of a piece as drawn: a corner's two half edges, or the cubic cut into `steps` chords.
void Flatten(const Piece& p, int steps, std::vector<V>& out)
{
    out.clear();
    if (p.corner)
    {
        out = {p.p[0], p.p[1], p.p[3]};
        return;
    }
    for (int j = 0; j <= steps; ++j)
        out.push_back(Bezier(p.p, static_cast<double>(j) / steps));
}

// The root is monotonic and rounded exactly: the least distance is the root of the least
// square.
double DistanceToPolyline(const V& p, const std::vector<V>& line)
{
    double best = std::numeric_limits<double>::max();
    for (size_t j = 0; j + 1 < line.size(); ++j)
        best = std::min(best, SegmentDistance2(p, line[j], line[j + 1]));
    return best == std::numeric_limits<double>::max() ? best : std::sqrt(best);
}

// Whether DistanceToPolyline(p, line) < margin. A segment whose box lies a margin away from
// p on either axis (with a slack far above any rounding of the distance) cannot be nearer,
// and needs no division; the first one nearer answers.
bool NearPolyline(const V& p, const std::vector<V>& line, double margin)
{
    const double far = margin + 1e-6;
    for (size_t j = 0; j + 1 < line.size(); ++j)
    {
        const V& a = line[j];
        const V& b = line[j + 1];
        if (p.x - std::max(a.x, b.x) >= far || std::min(a.x, b.x) - p.x >= far || p.y - std::max(a.y, b.y) >= far ||
            std::min(a.y, b.y) - p.y >= far)
            continue;
        if (SegmentDistance(p, a, b) < margin)
            return true;
    }
    return false;
}

// A cubic for Newton's steps toward the parameter nearest a point, with x and y side by side:
// each lane does the operations of the scalar form (Bezier, Dot) in the same order, so the
// results are the same to the last bit.
typedef double Pair __attribute__((vector_size(16)));
Pair PairOf(const V& v) { return Pair{v.x, v.y}; }
Pair Both(double s) { return Pair{s, s}; }
double PairDot(const Pair& a, const Pair& b)
{
    const Pair m = a * b;
    return m[0] + m[1];
}

struct CubicPairs
{
    Pair p0, p1, p2, p3;
    Pair c10, c21, c32, s0, s1;  // the differences of the first and second derivatives

    explicit CubicPairs(const V* c)
        : p0(PairOf(c[0])), p1(PairOf(c[1])), p2(PairOf(c[2])), p3(PairOf(c[3])), c10(p1 - p0), c21(p2 - p1),
          c32(p3 - p2), s0(p2 - p1 * Both(2.0) + p0), s1(p3 - p2 * Both(2.0) + p1)
    {
    }
    Pair At(double t) const
    {
        const double s = 1.0 - t;
        const double a = s * s * s, b = 3.0 * s * s * t, c = 3.0 * s * t * t, d = t * t * t;
        return p0 * Both(a) + p1 * Both(b) + p2 * Both(c) + p3 * Both(d);
    }
    // One step of t toward the parameter nearest `to`; false where the step is undefined.
    bool Step(const Pair& to, double& t) const
    {
        const double r = 1.0 - t;
        const Pair e = At(t) - to;
        const Pair d1 = c10 * Both(3.0 * r * r) + c21 * Both(6.0 * r * t) + c32 * Both(3.0 * t * t);
        const Pair d2 = s0 * Both(6.0 * r) + s1 * Both(6.0 * t);
        const double den = PairDot(d1, d1) + PairDot(e, d2);
        if (!(den > 1e-12))
            return false;
        t = std::clamp(t - PairDot(e, d1) / den, 0.0, 1.0);
        return true;
    }
};

// Distance from p to the cubic, by Newton's steps from the parameter guessed.
double DistanceToCubic(const V* c, const V& p, double t)
{
    const CubicPairs cubic(c);
    const Pair at = PairOf(p);
    for (int steps = 0; steps < 4;)
        steps = cubic.Step(at, t) ? steps + 1 : 4;
    // The root is monotonic and rounded exactly: the least of three distances is the root of
    // the least of their squares.
    const Pair e = cubic.At(t) - at, e0 = cubic.p0 - at, e3 = cubic.p3 - at;
    return std::sqrt(std::min({PairDot(e, e), PairDot(e0, e0), PairDot(e3, e3)}));
}

// The alpha test reads the polygon alone, and the polygon's vertices are sparse where a
// straight run turns into a curve (a long edge, then a short one at a mild angle): it calls
// such a vertex a corner though its rounding follows the staircase. A vertex that is a
// corner by that test alone is rounded when the rounding stays within `reach` of every
// staircase point between its edges' middles.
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
        double worst = 0.0;
        for (int j = a; j <= b && fits; ++j)
        {
            worst = std::max(worst, DistanceToPolyline(sh.Q(j), drawn));
            fits = worst <= reach;
        }
        sh.corner[static_cast<size_t>(i)] = !fits;
    }
}

// Whether the cubic may be drawn: curves are drawn as they are, and must then lie on the
// image wholly, as their vertices do (a polygon's chords are laid onto the image where they
// are placed, FlattenRun). A single piece does (it keeps to the triangle of its vertex and
// its edges' middles); a joined one has its control points out on tangents that may meet
// far beyond the image, and between the points a join is measured at it may leave the image
// by more than its tolerance.
bool CubicDrawable(const V* p, const OutlineShapeOptions& o)
{
    if (!o.curves)
        return true;
    // Most are inside with their control points, which hold the curve.
    if (InsideImage(p[0], o) && InsideImage(p[1], o) && InsideImage(p[2], o) && InsideImage(p[3], o))
        return true;
    const C2DPoint seg[4] = {C2DPoint(p[0].x, p[0].y), C2DPoint(p[1].x, p[1].y), C2DPoint(p[2].x, p[2].y),
                             C2DPoint(p[3].x, p[3].y)};
    const C2DBox box = CubicBounds(seg);
    // The slack is rounding only: a curve that touches the image's edge is on it.
    constexpr double kSlack = 1e-9;
    return box.x0 >= o.left - kSlack && box.x1 <= o.right + kSlack && box.y0 >= o.top - kSlack &&
           box.y1 <= o.bottom + kSlack;
}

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
    penalty = 0.0;
    const double span = static_cast<double>(j - i + 1);
    auto check = [&](const V& p, double guess) {
        const double d = DistanceToCubic(out.p, p, guess);
        penalty += d * d;
        return d <= tolerance;
    };
    for (int v = i; v <= j; ++v)
    {
        if (v < j && !check(sh.M(v), (v - i + 1) / span))
            return false;
        if (!check(sh.apex[static_cast<size_t>(Wrap(v, sh.k))], (v - i + 0.5) / span))
            return false;
    }
    return true;
}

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

// Parameters of the points from 0 to 1 by their distance along the polyline through them;
// false when the points do not move.
bool ChordParameters(const std::vector<V>& pts, std::vector<double>& u)
{
    u.resize(pts.size());
    double total = 0.0;
    for (size_t j = 1; j < pts.size(); ++j)
        total += Norm(pts[j] - pts[j - 1]);
    if (!(total > 0.0))
        return false;
    double run = 0.0;
    u[0] = 0.0;
    for (size_t j = 1; j < pts.size(); ++j)
    {
        run += Norm(pts[j] - pts[j - 1]);
        u[j] = run / total;
    }
    return true;
}

// The lengths of the arms of the cubic from c0 to c3 (x1 along u0, x2 along u1) that put
// its points at the parameters u nearest the points, by least squares; false when the
// points do not tell them apart.
bool ArmLengths(const std::vector<V>& pts, const std::vector<double>& u, const V& c0, const V& c3, const V& u0,
                const V& u1, double& x1, double& x2)
{
    double a11 = 0.0, a12 = 0.0, a22 = 0.0, r1 = 0.0, r2 = 0.0;
    for (size_t j = 0; j < pts.size(); ++j)
    {
        const double t = u[j], r = 1.0 - t;
        const double b0 = r * r * r, b1 = 3.0 * r * r * t, b2 = 3.0 * r * t * t, b3 = t * t * t;
        const V rest = pts[j] - (c0 * (b0 + b1) + c3 * (b2 + b3));
        const V d1 = u0 * b1, d2 = u1 * b2;
        a11 += Dot(d1, d1);
        a12 += Dot(d1, d2);
        a22 += Dot(d2, d2);
        r1 += Dot(d1, rest);
        r2 += Dot(d2, rest);
    }
    const double det = a11 * a22 - a12 * a12;
    if (!(std::fabs(det) > 1e-12))
        return false;
    x1 = (a22 * r1 - a12 * r2) / det;
    x2 = (a11 * r2 - a12 * r1) / det;
    return true;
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
    std::vector<V> pts;
    pts.reserve(static_cast<size_t>((pb - pa) / step + 1));
    for (int j = pa; j <= pb; j += step)
        pts.push_back(sh.Q(j));
    std::vector<double> u;
    if (!ChordParameters(pts, u))
        return;
    int iterations = 2;
    auto newton = [&](const V* c) {
        const CubicPairs cubic(c);
        double err = 0.0;
        for (size_t j = 0; j < pts.size(); ++j)
        {
            const Pair to = PairOf(pts[j]);
            double t = u[j];
            for (int steps = 0; steps < iterations;)
                steps = cubic.Step(to, t) ? steps + 1 : iterations;
            u[j] = t;
            const Pair e = cubic.At(t) - to;
            err += PairDot(e, e);
        }
        return err;
    };
    V best[4] = {p.p[0], p.p[1], p.p[2], p.p[3]};
    double bestErr = newton(best);
    iterations = 1;
    V cur[4] = {best[0], best[1], best[2], best[3]};
    for (int round = 0; round < 3; ++round)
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
void StraightJoins(const Shape& sh, int i, double tolerance, std::vector<Shape::Join>& out)
{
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
    auto keepSides = [&](int to) {
        for (; e < to && !cone.empty; ++e)
            for (const double toward : {1.0, -1.0})
            {
                const V c = s.PixelBeside(Wrap(e, s.n), toward) - p0;
                // Kept by both bounds of the cone (less than a half turn), it is kept by every
                // direction between them.
                const double side = toward * s.inside > 0.0 ? 1.0 : -1.0;
                if (!cone.any)
                {
                    const double lo = side * Cross(cone.lo, c), hi = side * Cross(cone.hi, c);
                    const double need = kStraightMargin * kStraightMargin * Dot(c, c);
                    if (lo > 0.0 && hi > 0.0 && lo * lo >= need * Dot(cone.lo, cone.lo) &&
                        hi * hi >= need * Dot(cone.hi, cone.hi))
                        continue;
                }
                cone.KeepSide(c, side > 0.0 ? 1 : -1, kStraightMargin);
                if (cone.empty)
                    break;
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
        Shape::Join join;
        // The points run along the segment, the first and the last within its ends.
        if (inflects && len2 > 0.0 && cone.Contains(d) && Dot(first, d) >= 0.0 && Dot(top - p0, d) <= len2)
        {
            join.ok = true;
            join.penalty = (d.x * d.x * syy - 2.0 * d.x * d.y * sxy + d.y * d.y * sxx) / len2;
            join.piece.first = i;
            join.piece.last = j;
            join.piece.straight = true;
            join.piece.p[0] = p0;
            join.piece.p[1] = p0 + d * (1.0 / 3.0);
            join.piece.p[2] = p0 + d * (2.0 / 3.0);
            join.piece.p[3] = p3;
        }
        out.push_back(join);
        narrow(p3);
        add(p3);
        if (cone.empty)
            break;
    }
}

bool CurveKeepsNearThin(const Shape& sh, const Piece& p);

// Pieces over the k vertices from vertex `start` on, with the fewest pieces (joins of runs
// of smooth vertices that turn one way by less than 179 degrees), least penalty among them.
std::vector<Piece> JoinCurves(const Shape& sh, int start, double tolerance)
{
    const int k = sh.k;
    const double inf = std::numeric_limits<double>::max();
    std::vector<int> count(static_cast<size_t>(k) + 1, std::numeric_limits<int>::max());
    std::vector<double> pen(static_cast<size_t>(k) + 1, inf);
    std::vector<Piece> via(static_cast<size_t>(k) + 1);
    std::vector<int> from(static_cast<size_t>(k) + 1, -1);
    count[0] = 0;
    pen[0] = 0.0;
    auto relax = [&](int a, int b, const Piece& p, double extra) {
        const int c = count[static_cast<size_t>(a)] + 1;
        const double q = pen[static_cast<size_t>(a)] + extra;
        if (c < count[static_cast<size_t>(b)] || (c == count[static_cast<size_t>(b)] && q < pen[static_cast<size_t>(b)]))
        {
            count[static_cast<size_t>(b)] = c;
            pen[static_cast<size_t>(b)] = q;
            via[static_cast<size_t>(b)] = p;
            from[static_cast<size_t>(b)] = a;
        }
    };
    auto idx = [&](int v) { return (start + v) % k; };
    for (int a = 0; a < k; ++a)
    {
        relax(a, a + 1, sh.Single(start + a), 0.0);
        const int va = idx(a);
        if (sh.corner[static_cast<size_t>(va)] || sh.noJoin[static_cast<size_t>(va)])
            continue;
        const double sign = sh.Turn(start + a);
        double turned = sh.Angle(start + a);
        for (int b = a + 1; b < k; ++b)
        {
            const int vb = idx(b);
            if (sh.corner[static_cast<size_t>(vb)] || sh.noJoin[static_cast<size_t>(vb)])
                break;
            if (sh.Turn(start + b) * sign <= 0.0)
                break;
            turned += sh.Angle(start + b);
            if (turned >= 179.0 * 3.14159265358979 / 180.0)
                break;
            // Joins do not change from one round of the thin-pixel check to the next. Those
            // from a are tried for b = a + 1, a + 2 and so on, in every round: a prefix of
            // them is known.
            std::vector<Shape::Join>& tried = sh.joins[static_cast<size_t>(a)];
            const size_t at = static_cast<size_t>(b - a - 1);
            Shape::Join made;
            if (at >= tried.size())
            {
                made.ok = JoinPieces(sh, start + a, start + b, tolerance, made.piece, made.penalty);
                // Curves are drawn as fitted, and a join that loses a thin pixel so would
                // only be split again: the fewest pieces are counted among those that keep
                // them. (A polygon's chords are judged a run at a time.)
                if (made.ok && sh.judgeJoins)
                {
                    made.piece = FittedPiece(sh, made.piece);
                    made.lost = !CurveKeepsNearThin(sh, made.piece);
                    made.ok = !made.lost;
                }
                if (at == tried.size())
                    tried.push_back(made);
            }
            const Shape::Join& found = at < tried.size() ? tried[at] : made;
            // A longer join may keep the pixel this one loses (it bends elsewhere).
            if (found.lost)
                continue;
            if (!found.ok)
                break;
            relax(a, b + 1, found.piece, found.penalty);
        }
        // Straight joins over vertices a .. a + m (m >= 1), found once, with the corners of
        // the first round (a vertex that became a corner since ends them). They start where
        // the turns change sides, as every pair of a zigzag does; a smooth run does not pay
        // for them.
        if (!sh.straightJoins || !(sh.Turn(start + a) * sh.Turn(start + a + 1) < 0.0))
            continue;
        std::vector<Shape::Join>& lines = sh.lines[static_cast<size_t>(va)];
        if (!sh.linesKnown[static_cast<size_t>(va)])
        {
            StraightJoins(sh, start + a, tolerance, lines);
            sh.linesKnown[static_cast<size_t>(va)] = true;
        }
        for (size_t m = 1; m < lines.size() && a + static_cast<int>(m) < k; ++m)
        {
            const size_t vm = static_cast<size_t>(idx(a + static_cast<int>(m)));
            if (sh.corner[vm] || sh.noJoin[vm])
                break;
            if (lines[m].ok)
            {
                Piece p = lines[m].piece;
                p.first = start + a;
                p.last = start + a + static_cast<int>(m);
                relax(a, a + static_cast<int>(m) + 1, p, lines[m].penalty);
            }
        }
    }
    std::vector<Piece> pieces;
    for (int b = k; b > 0; b = from[static_cast<size_t>(b)])
        pieces.push_back(via[static_cast<size_t>(b)]);
    std::reverse(pieces.begin(), pieces.end());
    return pieces;
}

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

// KeepsThin for the pixels thin[lo .. hi) with the loop's edges sorted into rows of a pixel
// from y0 - margin: the same answers, edge for edge, as NearPolyline and InsideLoop give.
bool KeepsThinByRows(const std::vector<V>& drawn, const std::vector<V>& polygon, const std::vector<V>& thin, size_t lo,
                     size_t hi, double margin, double x0, double x1, double y0, std::vector<V>* failed)
{
    const double far = margin + 1e-6, base = y0 - far;
    struct Edge
    {
        V a, b;
        bool drawn;
    };
    std::vector<Edge> edges;
    edges.reserve(drawn.size() + polygon.size() + 1);
    for (size_t j = 0; j + 1 < drawn.size(); ++j)
        edges.push_back(Edge{drawn[j], drawn[j + 1], true});
    edges.push_back(Edge{drawn.back(), polygon.back(), false});
    for (size_t j = polygon.size() - 1; j > 0; --j)
        edges.push_back(Edge{polygon[j], polygon[j - 1], false});
    edges.push_back(Edge{polygon.front(), drawn.front(), false});
    // Rows of the edges whose y range, widened by the margin, meets them.
    double top = base;
    for (const Edge& e : edges)
        top = std::max(top, std::max(e.a.y, e.b.y) + far);
    const size_t rows = static_cast<size_t>(top - base) + 1;
    std::vector<std::vector<unsigned>> byRow(rows);
    for (size_t i = 0; i < edges.size(); ++i)
    {
        const Edge& e = edges[i];
        const double ya = std::min(e.a.y, e.b.y) - far - base, yb = std::max(e.a.y, e.b.y) + far - base;
        const size_t r0 = static_cast<size_t>(std::max(0.0, ya)), r1 = std::min(rows - 1, static_cast<size_t>(yb));
        for (size_t r = r0; r <= r1; ++r)
            byRow[r].push_back(static_cast<unsigned>(i));
    }
    for (size_t t = lo; t < hi; ++t)
    {
        const V& c = thin[t];
        if (c.x < x0 - margin || c.x > x1 + margin)
            continue;
        const double at = c.y - base;
        if (at < 0.0 || at >= static_cast<double>(rows))
            continue;
        bool lost = false;
        int wind = 0;
        for (const unsigned i : byRow[static_cast<size_t>(at)])
        {
            const Edge& e = edges[i];
            if (e.drawn && !lost && !(c.x - std::max(e.a.x, e.b.x) >= far || std::min(e.a.x, e.b.x) - c.x >= far) &&
                SegmentDistance(c, e.a, e.b) < margin)
                lost = true;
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
    return !failed || failed->empty();
}

bool KeepsThin(const std::vector<V>& drawn, const std::vector<V>& polygon, const std::vector<V>& thin, double margin,
               std::vector<V>* failed)
{
    if (thin.empty())
        return true;
    double x0 = drawn[0].x, x1 = x0, y0 = drawn[0].y, y1 = y0;
    for (const std::vector<V>* l : {&drawn, &polygon})
        for (const V& v : *l)
        {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
    const size_t lo = LowerY(thin, y0 - margin);
    size_t hi = lo;
    while (hi < thin.size() && thin[hi].y <= y1 + margin)
        ++hi;
    // A long loop with many pixels in its box (a long run of a thin line's outline) is looked
    // up by rows: each pixel then meets only the edges whose rows it shares.
    if ((hi - lo) * (drawn.size() + polygon.size()) > kLoopRowsAbove)
        return KeepsThinByRows(drawn, polygon, thin, lo, hi, margin, x0, x1, y0, failed);
    for (size_t t = lo; t < hi; ++t)
    {
        const V& c = thin[t];
        if (c.x < x0 - margin || c.x > x1 + margin)
            continue;
        if (NearPolyline(c, drawn, margin) || InsideLoop(c, drawn, polygon))
        {
            if (!failed)
                return false;
            failed->push_back(c);
        }
    }
    return !failed || failed->empty();
}

// KeepsThin for both kinds of thin pixel of the staircase, each by its margin as drawn with
// `slack` more.
bool KeepsAllThin(const Staircase& s, const std::vector<V>& drawn, const std::vector<V>& polygon, double slack,
                  std::vector<V>* failed)
{
    const bool along = KeepsThin(drawn, polygon, s.thinCentres, s.drawnMargin + slack, failed);
    if (!along && !failed)
        return false;
    return KeepsThin(drawn, polygon, s.endCentres, s.drawnEndMargin + slack, failed) && along;
}

bool PieceKeepsThin(const Shape& sh, const Piece& p, const std::vector<V>& drawn, std::vector<V>& polygon)
{
    if ((sh.s->thinCentres.empty() && sh.s->endCentres.empty()) || p.corner)
        return true;
    PolygonOfPiece(sh, p, polygon);
    return KeepsAllThin(*sh.s, drawn, polygon, 0.0, nullptr);
}

// PieceKeepsThin for the piece's cubic as drawn.
bool CurveKeepsThin(const Shape& sh, const Piece& p)
{
    if ((sh.s->thinCentres.empty() && sh.s->endCentres.empty()) || p.corner)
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
    std::vector<V>& drawn = sh.drawnScratch;
    std::vector<V>& polygon = sh.polygonScratch;
    Flatten(p, 16, drawn);
    PolygonOfPiece(sh, p, polygon);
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
            if (NearPolyline(c, drawn, margin) || InsideLoop(c, drawn, polygon))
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

// The cubic from c[0] to c[3] that leaves along u0 and arrives along -u1 (unit vectors),
// its arms fitted by least squares to the points `pts`, whose parameters (`u`, scratch) are
// found again each round; false when no such cubic lies within `tolerance` of every point
// with its arms inside the triangle of its ends and the tangents' meeting point. With
// `sum`, the sum of the points' distances from the cubic goes there.
bool FitCubicTo(const std::vector<V>& pts, const V& u0, const V& u1, double tolerance, V* c, std::vector<double>& u,
                double* sum = nullptr)
{
    const double chord = Norm(c[3] - c[0]);
    double reach0 = 0.0, reach1 = 0.0;
    if (!(chord > 0.0) || !TangentReach(c[0], c[3], u0, u1, reach0, reach1) || !ChordParameters(pts, u))
        return false;
    // Arms at two thirds of the way to the tangents' meeting point: a start for the search.
    c[1] = c[0] + u0 * (reach0 * 2.0 / 3.0);
    c[2] = c[3] + u1 * (reach1 * 2.0 / 3.0);
    double x1 = -1.0, x2 = -1.0;
    for (int round = 0; round < 12; ++round)
    {
        const CubicPairs cubic(c);
        // Two steps toward the nearest points first, one each round on.
        for (size_t j = 0; j < pts.size(); ++j)
            for (int steps = round == 0 ? 0 : 1; steps < 2;)
                steps = cubic.Step(PairOf(pts[j]), u[j]) ? steps + 1 : 2;
        // Most cubics that cannot stand for the points are far from them after a few rounds.
        if (round == 2)
            for (size_t j = 0; j < pts.size(); ++j)
            {
                const Pair e = cubic.At(u[j]) - PairOf(pts[j]);
                if (PairDot(e, e) > 4.0 * tolerance * tolerance)
                    return false;
            }
        double n1 = 0.0, n2 = 0.0;
        if (!ArmLengths(pts, u, c[0], c[3], u0, u1, n1, n2))
            return false;
        n1 = std::clamp(n1, 0.02 * chord, reach0);
        n2 = std::clamp(n2, 0.02 * chord, reach1);
        c[1] = c[0] + u0 * n1;
        c[2] = c[3] + u1 * n2;
        const bool settled = std::fabs(n1 - x1) + std::fabs(n2 - x2) < 1e-3;
        x1 = n1;
        x2 = n2;
        if (settled)
            break;
    }
    double total = 0.0;
    for (size_t j = 0; j < pts.size(); ++j)
    {
        const double d = DistanceToCubic(c, pts[j], u[j]);
        if (d > tolerance)
            return false;
        total += d;
    }
    if (sum)
        *sum = total;
    return true;
}

// How far, as a share of the join tolerance, a cubic that takes over a corner's half edge
// may lie from the piece and the half edge it replaces (0.11 px at the default smoothing):
// well within a pixel's rounding, so that the outline keeps its shape and corners.
constexpr double kAbsorbShare = 0.25;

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
    if (sh.s->thinCentres.empty() && sh.s->endCentres.empty())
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
    TakeOverWork work;
    std::vector<Piece> saved;
    Piece q;
    for (size_t i = 0; i < count; ++i)
    {
        Piece& p = pieces[i];
        if (p.corner)
            continue;
        Piece& before = pieces[(i + count - 1) % count];
        Piece& after = pieces[(i + 1) % count];
        const bool canIn = before.corner && !before.takenOut;
        const bool canOut = after.corner && !after.takenIn;
        // Each half edge alone, and both where each alone is taken: both, else the one
        // after, else the one before.
        Piece qIn, qOut;
        const bool in = canIn && TakeOver(sh, p, before, after, true, false, tolerance, qIn, work);
        const bool out = canOut && TakeOver(sh, p, before, after, false, true, tolerance, qOut, work);
        if ((in || out) && saved.empty())
            saved = pieces;
        bool takeIn = false, takeOut = false;
        if (in && out && TakeOver(sh, p, before, after, true, true, tolerance, q, work))
        {
            p = q;
            takeIn = takeOut = true;
        }
        else if (out)
        {
            p = qOut;
            takeOut = true;
        }
        else if (in)
        {
            p = qIn;
            takeIn = true;
        }
        before.takenOut = before.takenOut || takeIn;
        after.takenIn = after.takenIn || takeOut;
    }
    // Outlines are measured, and those of no area dropped, by their vertices alone: a small
    // one whose half edges were all taken can be two cubics between two vertices, a drawing
    // of ink whose vertices enclose nothing. Such an outline keeps its corners whole.
    if (!saved.empty() && std::fabs(VertexArea(pieces)) < 0.5 * std::fabs(VertexArea(saved)))
        pieces = std::move(saved);
}

// Marks a piece that lost a thin pixel: a joined one is split back into its pieces, a
// single one becomes a corner. At once, the pieces a joined one splits into are judged
// (`keeps`) straight away, and those that lose a pixel too become corners in the same round.
// False when there was nothing left to change.
template <class Keeps>
bool GiveWay(Shape& sh, const Piece& p, bool atOnce, Keeps&& keeps)
{
    const int k = sh.k;
    auto at = [k](int v) { return static_cast<size_t>(Wrap(v, k)); };
    bool changed = false;
    if (p.last > p.first)
        for (int v = p.first; v <= p.last; ++v)
            if (!sh.noJoin[at(v)])
                sh.noJoin[at(v)] = changed = true;
    if (changed && atOnce)
        for (int v = p.first; v <= p.last; ++v)
            if (!sh.corner[at(v)] && !keeps(sh.Single(v)))
                sh.corner[at(v)] = true;
    if (!changed)
        for (int v = p.first; v <= p.last; ++v)
            if (!sh.corner[at(v)])
                sh.corner[at(v)] = changed = true;
    return changed;
}

// A run of curved pieces drawn as one polygon: vertices spaced evenly in the integral of
// the square root of the curvature (so that every chord bulges alike from its arc: the
// fewest chords for a given bulge), as many as keep the bulge within twice the flatness; a
// chord that still bulges more (a sharp turn between samples) is split where its arc is
// farthest from it. Each inner vertex is then moved out so that its chords cross their arcs
// (half the bulge on either side: the flatness), and kept on the image. Open runs keep their two ends; a closed run
// (a closed outline with no corner) is a ring whose last point repeats its first.
void FlattenRun(const std::vector<Piece>& pieces, size_t first, size_t count, bool closed,
                const OutlineShapeOptions& options, std::vector<V>& out)
{
    const double flatness = options.flatness;
    // Positions along the run: g = j + t is parameter t of its piece j.
    auto point = [&](double g) {
        const size_t j = std::min(static_cast<size_t>(std::max(0.0, g)), count - 1);
        // first and j are below the piece count: one turn at most, without a division.
        const size_t at = first + j < pieces.size() ? first + j : first + j - pieces.size();
        return Bezier(pieces[at].p, std::clamp(g - static_cast<double>(j), 0.0, 1.0));
    };
    constexpr int S = 16;
    // Denser toward the ends, where a piece that rounds a sharp corner turns.
    static const std::vector<double> ts = [] {
        std::vector<double> v(S + 1);
        for (int k = 0; k <= S; ++k)
            v[static_cast<size_t>(k)] = 0.5 - 0.5 * std::cos(3.14159265358979 * k / S);
        return v;
    }();
    std::vector<double> gs, mus;
    gs.reserve(count * S + 1);
    mus.reserve(count * S + 1);
    double mu = 0.0;
    for (size_t j = 0; j < count; ++j)
    {
        const Piece& p = pieces[(first + j) % pieces.size()];
        for (int k = 0; k < S; ++k)
        {
            const double t0 = ts[static_cast<size_t>(k)], t1 = ts[static_cast<size_t>(k + 1)];
            gs.push_back(static_cast<double>(j) + t0);
            mus.push_back(mu);
            const double tm = 0.5 * (t0 + t1), r = 1.0 - tm;
            const V d1 = (p.p[1] - p.p[0]) * (3.0 * r * r) + (p.p[2] - p.p[1]) * (6.0 * r * tm) + (p.p[3] - p.p[2]) * (3.0 * tm * tm);
            const V d2 = (p.p[2] - p.p[1] * 2.0 + p.p[0]) * (6.0 * r) + (p.p[3] - p.p[2] * 2.0 + p.p[1]) * (6.0 * tm);
            const double speed = Norm(d1);
            if (speed > 0.0)
                mu += std::sqrt(std::fabs(Cross(d1, d2)) / speed) * (t1 - t0);
        }
    }
    gs.push_back(static_cast<double>(count));
    mus.push_back(mu);
    auto gOfMu = [&](double m) {
        size_t i = static_cast<size_t>(std::upper_bound(mus.begin(), mus.end(), m) - mus.begin());
        i = std::clamp<size_t>(i, 1, mus.size() - 1) - 1;
        const double span = mus[i + 1] - mus[i];
        const double f = span > 0.0 ? std::clamp((m - mus[i]) / span, 0.0, 1.0) : 0.0;
        return gs[i] + f * (gs[i + 1] - gs[i]);
    };
    int n = static_cast<int>(std::ceil(mu / (4.0 * std::sqrt(flatness)) - 1e-9));
    n = std::max(n, closed ? 3 : 1);
    std::vector<double> g;
    g.reserve(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
        g.push_back(j == 0 ? 0.0 : j == n ? static_cast<double>(count) : gOfMu(mu * j / n));
    // The point of the arc between two positions farthest from their chord.
    auto farthest = [&](double ga, double gb, V& far, double& dist) {
        const V a = point(ga), b = point(gb);
        dist = -1.0;
        double at = 0.5 * (ga + gb);
        auto consider = [&](double gx) {
            const V p = point(gx);
            const double d = SegmentDistance(p, a, b);
            if (d > dist)
                dist = d, far = p, at = gx;
        };
        constexpr int kSamples = 8;
        for (int k = 1; k < kSamples; ++k)
            consider(ga + (gb - ga) * k / kSamples);
        for (double j = std::floor(ga) + 1.0; j < gb; j += 1.0)
            consider(j);
        return at;
    };
    std::vector<double> refined{g[0]};
    refined.reserve(2 * g.size());
    std::vector<std::pair<double, double>> stack;
    for (size_t j = 0; j + 1 < g.size(); ++j)
    {
        stack.assign(1, {g[j], g[j + 1]});
        while (!stack.empty())
        {
            auto [ga, gb] = stack.back();
            stack.pop_back();
            V far;
            double dist = 0.0;
            const double at = farthest(ga, gb, far, dist);
            if (dist > 2.0 * flatness && gb - ga > 1e-6 && refined.size() < 64 * count + 64)
            {
                stack.emplace_back(at, gb);
                stack.emplace_back(ga, at);
                continue;
            }
            refined.push_back(gb);
        }
    }
    g.swap(refined);
    n = static_cast<int>(g.size()) - 1;
    out.clear();
    out.reserve(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
        out.push_back(j == 0 ? pieces[first].p[0] : j == n ? pieces[(first + count - 1) % pieces.size()].p[3] : point(g[static_cast<size_t>(j)]));
    if (n < 2 && !closed)
        return;
    std::vector<V> bulge(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
    {
        V far;
        double dist = 0.0;
        farthest(g[static_cast<size_t>(j)], g[static_cast<size_t>(j + 1)], far, dist);
        const V a = out[static_cast<size_t>(j)], b = out[static_cast<size_t>(j + 1)], ab = b - a;
        const double l2 = Dot(ab, ab);
        const V foot = l2 > 0.0 ? a + ab * (Dot(far - a, ab) / l2) : a;
        bulge[static_cast<size_t>(j)] = dist > 0.0 ? far - foot : V(0.0, 0.0);
    }
    std::vector<V> moved = out;
    for (int j = closed ? 0 : 1; j < n; ++j)
    {
        // A curve along the image's edge may bulge past it: its chords stay on the image.
        const V m = out[static_cast<size_t>(j)] + (bulge[static_cast<size_t>((j + n - 1) % n)] + bulge[static_cast<size_t>(j)]) * 0.25;
        moved[static_cast<size_t>(j)] = V(std::clamp(m.x, options.left, options.right), std::clamp(m.y, options.top, options.bottom));
    }
    if (closed)
        moved[static_cast<size_t>(n)] = moved[0];
    out.swap(moved);
}

// A drawn segment of a curved outline: a cubic, or a straight line whose control points are
// its ends.
struct Seg
{
    V a, c1, c2, b;
    bool straight;
};

V UnitOr(const V& d, const V& fallback)
{
    const double len = Norm(d);
    return len > 1e-9 ? d * (1.0 / len) : fallback;
}

// The directions a segment leaves its start along and arrives at its end along.
V LeaveDirection(const Seg& g)
{
    return UnitOr(g.c1 - g.a, UnitOr(g.c2 - g.a, UnitOr(g.b - g.a, V(1, 0))));
}
V ArriveDirection(const Seg& g)
{
    return UnitOr(g.b - g.c2, UnitOr(g.b - g.c1, UnitOr(g.b - g.a, V(1, 0))));
}

// The segment's points from its start (excluded) to its end, about every half pixel.
void SampleSeg(const Seg& g, std::vector<V>& out)
{
    const V p[4] = {g.a, g.c1, g.c2, g.b};
    const double length = Norm(g.c1 - g.a) + Norm(g.c2 - g.c1) + Norm(g.b - g.c2);
    const int steps = std::clamp(static_cast<int>(std::ceil(2.0 * length)), 2, 256);
    for (int j = 1; j <= steps; ++j)
        out.push_back(Bezier(p, static_cast<double>(j) / steps));
}

// Whether every point of `drawn` lies within `tolerance` of the polyline `line`, the two
// running the same way: each point is looked for first near where the one before it was
// found, and only then along the whole line.
bool FollowsPolyline(const std::vector<V>& drawn, const std::vector<V>& line, double tolerance)
{
    if (line.size() < 2)
        return false;
    const double t2 = tolerance * tolerance;
    const size_t last = line.size() - 1;
    size_t at = 0;
    auto within = [&](const V& p, size_t lo, size_t hi) {
        for (size_t j = lo; j < hi; ++j)
            if (SegmentDistance2(p, line[j], line[j + 1]) <= t2)
            {
                at = j;
                return true;
            }
        return false;
    };
    for (const V& p : drawn)
        if (!within(p, at > 8 ? at - 8 : 0, std::min(last, at + 24)) && !within(p, 0, last))
            return false;
    return true;
}

// Segments that meet at a smaller turn than this may become one cubic (a thin line's
// staircase turns by less at each step).
constexpr double kMergeTurnCos = 0.7071067811865476;  // 45 degrees
// The direction of the outline where two merged runs meet: the chord of its points this far
// along each way, so that both runs leave and arrive along it.
constexpr double kMergeTangentReach = 2.0;
// A run is given up after this many longer tries that found no cubic in a row, and it
// spans at most this many points of the outline (about every half pixel).
constexpr int kMergeMisses = 8;
constexpr size_t kMergeSpanPoints = 600;
constexpr size_t kMergeFitPoints = 32;

// On outlines of thin lines the pieces follow the pixels' steps wherever a single cubic
// would come near a thin pixel's centre, and between them meet at the small turns of the
// steps: a one-pixel ring is a piece every few steps. Runs of drawn segments that meet at
// small turns become one cubic where one stays within the tolerance of them (and within a
// third of it on average, so that a long side is not moved as a whole), and keeps every
// thin pixel on its side by its margin, judged against the segments it replaces (which
// keep them). Where two such cubics meet, both run along the outline's direction there (a
// segment left alone keeps its own: fitted again to that direction it follows its steps
// less closely).
void MergeSmoothRuns(const Staircase& s, const OutlineShapeOptions& o, std::vector<Seg>& segs)
{
    const size_t n = segs.size();
    if (n < 4)
        return;
    const double tolerance = o.joinTolerance, meanLimit = tolerance / 3.0;
    // The whole outline's points, and where each segment ends among them.
    std::vector<V> all(1, segs[0].a);
    std::vector<size_t> endAt(n);
    for (size_t j = 0; j < n; ++j)
    {
        SampleSeg(segs[j], all);
        endAt[j] = all.size() - 1;
    }
    const size_t m = all.size() - 1;  // all[m] == all[0]
    std::vector<double> along(m + 1, 0.0);
    for (size_t j = 1; j <= m; ++j)
        along[j] = along[j - 1] + Norm(all[j] - all[j - 1]);
    const double total = along[m];
    if (!(total > 0.0))
        return;
    // Runs may go round past the last segment: a second turn of the points, and where each
    // segment ends on it (the ends of segments n .. 2n - 1).
    all.reserve(2 * m + 1);
    for (size_t j = 1; j <= m; ++j)
        all.push_back(all[j]);
    endAt.resize(2 * n);
    for (size_t j = 0; j < n; ++j)
        endAt[n + j] = endAt[j] + m;
    auto pointAt = [&](double d) {
        d = std::fmod(d, total);
        if (d < 0.0)
            d += total;
        const size_t k = static_cast<size_t>(std::upper_bound(along.begin(), along.end(), d) - along.begin());
        const size_t hi = std::clamp<size_t>(k, 1, m), lo = hi - 1;
        const double span = along[hi] - along[lo], t = span > 0.0 ? (d - along[lo]) / span : 0.0;
        return all[lo] + (all[hi] - all[lo]) * t;
    };
    // soft[j]: segments j and j + 1 meet at a small turn; tangent[j]: the direction there.
    std::vector<char> soft(n);
    std::vector<V> tangent(n);
    bool anyHard = false;
    for (size_t j = 0; j < n; ++j)
    {
        const V in = ArriveDirection(segs[j]);
        soft[j] = Dot(in, LeaveDirection(segs[(j + 1) % n])) >= kMergeTurnCos;
        anyHard = anyHard || !soft[j];
        const double d = along[endAt[j]];
        tangent[j] = soft[j] ? UnitOr(pointAt(d + kMergeTangentReach) - pointAt(d - kMergeTangentReach), in) : in;
    }
    // Runs start after a sharp turn, where there is one.
    size_t start = 0;
    if (anyHard)
        while (soft[(start + n - 1) % n])
            ++start;
    std::vector<V> old, pts, drawn;
    std::vector<size_t> ends;  // where each segment of the run ends among `old`
    std::vector<double> u;
    // Points of segment j (from its start, excluded, to its end) onto the run's.
    auto append = [&](size_t j, size_t from) {
        old.insert(old.end(), all.begin() + static_cast<std::ptrdiff_t>(from + 1),
                   all.begin() + static_cast<std::ptrdiff_t>(endAt[j] + 1));
        ends.push_back(old.size() - 1);
    };
    // One cubic for the segments i .. i + more, whose points are `old`.
    auto fit = [&](size_t i, size_t more, Seg& result) {
        const size_t before = (i + n - 1) % n, lastIdx = (i + more) % n;
        const Seg& last = segs[lastIdx];
        const V u0 = soft[before] ? tangent[before] : LeaveDirection(segs[i]);
        const V u1 = (soft[lastIdx] ? tangent[lastIdx] : ArriveDirection(last)) * -1.0;
        V c[4] = {segs[i].a, V(), V(), last.b};
        // The ends of the segments and a few dozen points between them are fitted (the
        // drawn cubic is then checked against them all).
        pts.clear();
        const size_t stride = std::max<size_t>(1, old.size() / kMergeFitPoints);
        for (size_t j = 1, e = 0; j + 1 < old.size(); ++j)
        {
            while (e < ends.size() && ends[e] < j)
                ++e;
            if (j % stride == 0 || (e < ends.size() && ends[e] == j))
                pts.push_back(old[j]);
        }
        double sum = 0.0;
        if (pts.size() < 2 || !FitCubicTo(pts, u0, u1, tolerance, c, u, &sum) || !CubicDrawable(c, o) ||
            sum > meanLimit * static_cast<double>(pts.size()))
            return false;
        const double length = Norm(c[1] - c[0]) + Norm(c[2] - c[1]) + Norm(c[3] - c[2]);
        const int steps = std::clamp(static_cast<int>(std::ceil(2.0 * length)), 16, 1024);
        drawn.clear();
        for (int j = 0; j <= steps; ++j)
            drawn.push_back(Bezier(c, static_cast<double>(j) / steps));
        if (!FollowsPolyline(drawn, old, tolerance) || !KeepsAllThin(s, drawn, old, 0.0, nullptr))
            return false;
        result = Seg{c[0], c[1], c[2], c[3], false};
        return true;
    };
    std::vector<Seg> out;
    out.reserve(n);
    for (size_t done = 0; done < n;)
    {
        const size_t i = (start + done) % n;
        Seg best = segs[i];
        size_t taken = 1;
        // The run's points start where segment i - 1 ends.
        const size_t first = i == 0 ? 0 : endAt[i - 1];
        old.assign(1, segs[i].a);
        ends.clear();
        append(i, first);
        Seg g;
        int misses = 0;
        for (size_t more = 1;
             done + more < n && soft[(i + more - 1) % n] && misses < kMergeMisses && old.size() < kMergeSpanPoints;
             ++more)
        {
            append(i + more, endAt[i + more - 1]);
            if (fit(i, more, g))
                best = g, taken = more + 1, misses = 0;
            else
                ++misses;
        }
        out.push_back(best);
        done += taken;
    }
    // A closed outline keeps three segments at least: a contour's area, by which empty ones
    // are dropped, is its vertices' polygon's, and two vertices have none.
    if (out.size() >= 3)
        segs.swap(out);
}

void EmitPolygon(const std::vector<V>& pts, CVecCont& output)
{
    // Drops points on a straight line between their neighbours (the middles of edges
    // between two corners).
    std::vector<V> v;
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
    output.clear();
    for (const V& p : v)
        output.push_back(C2DPoint(p.x, p.y));
    if (!v.empty())
        output.push_back(C2DPoint(v[0].x, v[0].y));
    output.spline = false;
    output.ctrl.clear();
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

// What a thread keeps from one outline to the next: the staircase's tables and the corridor's.
struct OutlineShapeWork::Tables
{
    Staircase staircase;
    ReachRuns runs;
    Reach walks;
    PolygonTables polygon;
};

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
        output.clear();
        for (int i = 0; i < staircase.GetSize(); ++i)
            output.push_back(staircase[static_cast<size_t>(i)]);
        output.spline = false;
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
    const bool passOver = s.n >= kPassOverFrom && s.thinEdges * (options.curves ? kCurvesThinShare : kThinShare) >= s.n;
    ComputeReach(s, options.corridor, options.integerCorridor, passOver ? kPassOver : 0, tables.runs, tables.walks);
    std::vector<int> poly = BestCyclicPolygon(s, tables.walks, passOver, tables.polygon);
    if (poly.empty() && passOver)
    {
        // The reach of walks that stop at the first position of no vertex.
        tables.walks.reach.swap(tables.walks.stops);
        for (unsigned char& g : tables.walks.gaps)
            g &= static_cast<unsigned char>(~1u);
        poly = BestCyclicPolygon(s, tables.walks, false, tables.polygon);
    }
    // No polygon of three edges or more (a feature of a few pixels): its corners.
    if (poly.empty())
        poly.assign(s.corner.begin(), s.corner.begin() + s.m + 1);

    Shape sh;
    sh.s = &s;
    sh.options = &options;
    sh.judgeJoins = options.curves && thinOutline;
    sh.k = static_cast<int>(poly.size()) - 1;
    int k = sh.k;
    sh.pos.resize(static_cast<size_t>(k));
    std::vector<V> original(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
    {
        sh.pos[static_cast<size_t>(i)] = poly[static_cast<size_t>(i)];
        original[static_cast<size_t>(i)] = s.q[static_cast<size_t>(sh.pos[static_cast<size_t>(i)])];
    }
    // Vertex adjustment: each vertex goes where the lines fitted to its two edges' points
    // meet, kept within half a pixel of its corner and inside the image.
    std::vector<V> centre(static_cast<size_t>(k)), normal(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        s.FitLine(poly[static_cast<size_t>(i)], poly[static_cast<size_t>(i + 1)], centre[static_cast<size_t>(i)],
                  normal[static_cast<size_t>(i)]);
    sh.x.resize(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i)
        sh.x[static_cast<size_t>(i)] = AdjustedVertex(options, original, centre, normal, i);
    SlideClampedVertices(s, options, tables.runs, tables.walks, poly, original, centre, normal, sh.x);
    // Where two ink pixels touch only at a corner, the outline passes it twice, and the pixel
    // across the corner belongs to the other passage, beside none of this one's edges: a
    // vertex moved toward it can land on its centre. Such a vertex stays on its corner.
    for (int i = 0; i < k; ++i)
    {
        const int p = poly[static_cast<size_t>(i)];
        if (!s.Pinch(p))
            continue;
        const V across = s.AcrossCorner(p), move = sh.x[static_cast<size_t>(i)] - original[static_cast<size_t>(i)];
        if (move.x * across.x > 0.0 && move.y * across.y > 0.0)
            sh.x[static_cast<size_t>(i)] = original[static_cast<size_t>(i)];
    }
    // Thin pixels: an edge that lost one moves its vertices back toward their corners, by
    // half their move each time, and onto them the third time.
    if (s.anyThin)
    {
        std::vector<int> halvings(static_cast<size_t>(k), 0);
        // A few passes settle every real outline; should one not, the vertices go back to
        // their corners, which keep the thin pixels by construction.
        constexpr int kPasses = 8;
        for (int pass = 0;; ++pass)
        {
            if (pass == kPasses)
            {
                sh.x = original;
                break;
            }
            bool changed = false;
            for (int i = 0; i < k; ++i)
            {
                const int j = (i + 1) % k;
                if (s.KeepsThin(poly[static_cast<size_t>(i)], poly[static_cast<size_t>(i + 1)],
                                sh.x[static_cast<size_t>(i)], sh.x[static_cast<size_t>(j)]))
                    continue;
                for (int v : {i, j})
                {
                    const V o = original[static_cast<size_t>(v)];
                    V& x = sh.x[static_cast<size_t>(v)];
                    if (x == o)
                        continue;
                    x = ++halvings[static_cast<size_t>(v)] >= 3 ? o : o + (x - o) * 0.5;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
    }
    CollapseShortEdges(s, options, poly, centre, normal, sh.x);
    SplitFarEdges(s, poly, sh.x);
    k = sh.k = static_cast<int>(sh.x.size());
    sh.pos.assign(poly.begin(), poly.end() - 1);
    if (!options.curves && options.flatness <= 0.0)
    {
        EmitPolygon(sh.x, output);
        return;
    }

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
    std::sort(s.thinCentres.begin(), s.thinCentres.end(), [](const V& a, const V& b) { return a.y < b.y; });
    std::sort(s.endCentres.begin(), s.endCentres.end(), [](const V& a, const V& b) { return a.y < b.y; });
    std::vector<Piece> pieces;
    std::vector<V> drawn, polygon, failed;
    // Whether a single piece keeps the thin pixels, as its curve.
    auto singleKeeps = [&](const Piece& p) { return CurveKeepsThin(sh, p); };
    // Runs of curved pieces between corners, as [first, first + count) of the pieces; a
    // closed outline without a corner is one closed run.
    struct Run
    {
        size_t first, count;
        bool closed;
    };
    auto runsOf = [](const std::vector<Piece>& pieces) {
        std::vector<Run> runs;
        bool anyCorner = false;
        for (const Piece& p : pieces)
            anyCorner = anyCorner || p.corner;
        if (!anyCorner)
            return std::vector<Run>{Run{0, pieces.size(), true}};
        for (size_t i = 0; i < pieces.size();)
        {
            if (pieces[i].corner)
            {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < pieces.size() && !pieces[j].corner)
                ++j;
            runs.push_back(Run{i, j - i, false});
            i = j;
        }
        return runs;
    };
    std::vector<std::vector<V>> runPoints;
    std::map<std::vector<long long>, std::vector<V>> runCache;  // runs that kept the thin pixels
    std::unordered_map<long long, bool> pieceKept;              // the same for single cubics
    // Every round splits or sharpens the pieces that lost a thin pixel; a few rounds settle
    // every real outline. Past them a joined piece that still loses one is split and its
    // pieces sharpened in the same round, piece by piece, so that a stubborn feature does not
    // straighten the rest of its outline. Should even that not settle it, the outline is
    // drawn as its polygon.
    const int lastRound = std::max(0, options.repairRounds) + 32;
    for (int round = 0; round <= lastRound; ++round)
    {
        const bool atOnce = round >= options.repairRounds;
        pieces = JoinCurves(sh, start, options.joinTolerance);
        for (Piece& p : pieces)
            if (!p.corner)
                p = FittedPiece(sh, p);
        bool ok = true;
        if (options.curves)
        {
            for (const Piece& p : pieces)
            {
                if (p.corner)
                    continue;
                const long long key = static_cast<long long>(p.first) * (2 * k + 2) + p.last;
                if (pieceKept.count(key))
                    continue;
                Flatten(p, 16, drawn);
                if (PieceKeepsThin(sh, p, drawn, polygon))
                {
                    pieceKept.emplace(key, true);
                    continue;
                }
                ok = false;
                if (p.straight && !atOnce)
                {
                    failed.clear();
                    KeepsAllThin(s, drawn, polygon, 0.0, &failed);
                    if (TrimStraight(sh, p, failed))
                        continue;
                }
                GiveWay(sh, p, atOnce, singleKeeps);
            }
        }
        else
        {
            const std::vector<Run> runs = runsOf(pieces);
            runPoints.assign(runs.size(), {});
            for (size_t r = 0; r < runs.size(); ++r)
            {
                const Run& run = runs[r];
                // A run whose pieces are those of an earlier round comes out as it did then.
                std::vector<long long> key;
                key.reserve(2 * run.count + 1);
                key.push_back(run.closed);
                for (size_t j = 0; j < run.count; ++j)
                {
                    const Piece& p = pieces[(run.first + j) % pieces.size()];
                    key.push_back(p.first);
                    key.push_back(p.last);
                }
                auto seen = runCache.find(key);
                if (seen != runCache.end())
                {
                    runPoints[r] = seen->second;
                    continue;
                }
                FlattenRun(pieces, run.first, run.count, run.closed, options, runPoints[r]);
                // The chords' points keep within reach of the ink's edge (an open run's ends
                // are middles of edges, which do already).
                const std::vector<V>& drawnRun = runPoints[r];
                const Piece& head = pieces[run.first];
                const Piece& tail = pieces[(run.first + run.count - 1) % pieces.size()];
                const int from = sh.Pos(head.first - 1), to = run.closed ? from + s.n : sh.Pos(tail.last + 1);
                failed.clear();
                FarFromInk(s, from, to, drawnRun, run.closed ? 0 : 1, drawnRun.size() - (run.closed ? 0 : 1), failed);
                if (s.thinCentres.empty() && s.endCentres.empty() && failed.empty())
                {
                    runCache.emplace(std::move(key), runPoints[r]);
                    continue;
                }
                polygon.clear();
                polygon.push_back(pieces[run.first].p[0]);
                for (size_t j = 0; j < run.count; ++j)
                {
                    const Piece& p = pieces[(run.first + j) % pieces.size()];
                    for (int v = p.first; v <= p.last; ++v)
                        polygon.push_back(sh.X(v));
                }
                polygon.push_back(pieces[(run.first + run.count - 1) % pieces.size()].p[3]);
                const bool near = failed.empty();
                if (KeepsAllThin(s, runPoints[r], polygon, 1e-9, &failed) && near)
                {
                    runCache.emplace(std::move(key), runPoints[r]);
                    continue;
                }
                ok = false;
                // The pieces whose curve and polygon part come near a pixel give way.
                bool any = false;
                for (size_t j = 0; j < run.count; ++j)
                {
                    const Piece& p = pieces[(run.first + j) % pieces.size()];
                    std::vector<V> box;
                    Flatten(p, 16, box);
                    for (int v = p.first; v <= p.last; ++v)
                        box.push_back(sh.X(v));
                    double x0 = box[0].x, x1 = x0, y0 = box[0].y, y1 = y0;
                    for (const V& v : box)
                    {
                        x0 = std::min(x0, v.x);
                        x1 = std::max(x1, v.x);
                        y0 = std::min(y0, v.y);
                        y1 = std::max(y1, v.y);
                    }
                    const double grow = kThinMargin + options.flatness + 0.5;
                    for (const V& f : failed)
                        if (f.x >= x0 - grow && f.x <= x1 + grow && f.y >= y0 - grow && f.y <= y1 + grow)
                        {
                            any = GiveWay(sh, p, atOnce, singleKeeps) || any;
                            break;
                        }
                }
                if (!any)
                    for (size_t j = 0; j < run.count; ++j)
                        GiveWay(sh, pieces[(run.first + j) % pieces.size()], atOnce, singleKeeps);
            }
        }
        if (ok)
            break;
        if (round == lastRound)
        {
            // Every vertex a corner: the polygon itself, which keeps the thin pixels.
            std::fill(sh.corner.begin(), sh.corner.end(), true);
            pieces = JoinCurves(sh, start, options.joinTolerance);
            runPoints.clear();
        }
    }

    if (!options.curves)
    {
        const std::vector<Run> runs = runsOf(pieces);
        std::vector<V> pts;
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
            std::vector<V> chords;
            if (r < runPoints.size() && runPoints.size() == runs.size())
                chords = runPoints[r];
            else
                FlattenRun(pieces, runs[r].first, runs[r].count, runs[r].closed, options, chords);
            pts.insert(pts.end(), chords.begin(), chords.end() - 1);
            i += runs[r].count;
            ++r;
        }
        EmitPolygon(pts, output);
        return;
    }

    AbsorbHalfEdges(sh, options.joinTolerance * kAbsorbShare, pieces);
    // Segments in order; a corner's two half edges join the straight neighbours they are in
    // line with.
    std::vector<Seg> segs;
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
    std::vector<Seg> merged;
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
    if (sh.judgeJoins)
        MergeSmoothRuns(s, options, merged);
    output.clear();
    output.ctrl.clear();
    for (const Seg& g : merged)
    {
        output.push_back(C2DPoint(g.a.x, g.a.y));
        output.ctrl.push_back(C2DPoint(g.c1.x, g.c1.y));
        output.ctrl.push_back(C2DPoint(g.c2.x, g.c2.y));
    }
    output.push_back(output[0]);
    output.spline = true;
}
