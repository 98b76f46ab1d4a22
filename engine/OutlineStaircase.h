#pragma once
// The staircase of pixel edges that the outline stage traces, unrolled twice, with its
// runs, thin pixels and point sums.
#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/OutlineVector.h"
#include "engine/SimplifyOutline.h"
#include "engine/ThinLines.h"
#include "engine/TraceOutlineShape.h"
#include "geometry/C2DPointArr.h"
#include "platform/LargeBlocks.h"

namespace outline_shape
{

// An edge beside the end pixel of a one-pixel line (see Staircase::MarkLineEnds).
constexpr unsigned char kLineEndBit = 8;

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
    std::vector<V> inkCentres;            // ink pixels the polygon keeps where the ink is thin across it
    ThinLines thinLines, endLines, inkLines;  // their lines, once they are sorted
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

    // Whether the curves and chords have pixels to keep.
    bool AnyKept() const { return !thinCentres.empty() || !endCentres.empty() || !inkCentres.empty(); }

    // The caller's index of position i < 3n.
    int Caller(int i) const
    {
        const int j = c0 + i;
        return j < n ? j : j < 2 * n ? j - n : j - 2 * n;
    }

    // Fills every table afresh: a staircase kept from an earlier outline keeps only its
    // vectors' memory. Each table is written in as few passes as it can be: the larger
    // outlines' tables do not fit in the caches.
    bool Build(const C2DPointArr& staircase, const std::vector<unsigned char>* thin)
    {
        anyThin = false;
        thinEdges = 0;
        thinCentres.clear();
        endCentres.clear();
        inkCentres.clear();
        thinLines.Clear();
        endLines.Clear();
        inkLines.Clear();
        const int count = staircase.GetSize();
        if (count < 5 || !(staircase[0] == staircase[static_cast<size_t>(count - 1)]))
            return false;
        n = count - 1;
        // The direction of the caller's step k, or -1 for a step that is not one pixel long.
        auto stepDir = [&](int k) {
            const double dx = staircase[static_cast<size_t>(k + 1)].x - staircase[static_cast<size_t>(k)].x;
            const double dy = staircase[static_cast<size_t>(k + 1)].y - staircase[static_cast<size_t>(k)].y;
            if (std::fabs(std::fabs(dx) + std::fabs(dy) - 1.0) > 1e-9)
                return -1;
            return dx > 0.5 ? 0 : dy > 0.5 ? 1 : dx < -0.5 ? 2 : 3;
        };
        // The first corner: the first step whose direction differs from the step before it.
        c0 = -1;
        for (int k = 0, before = stepDir(n - 1); k < n && c0 < 0; ++k)
        {
            const int d = stepDir(k);
            if (d < 0 || before < 0)
                return false;
            if (d != before)
                c0 = k;
            before = d;
        }
        if (c0 < 0)
            return false;
        // The largest outline comes first and sizes the tables: their pages are faulted in a
        // huge page at a time.
        const size_t edges = 2 * static_cast<size_t>(n);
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
        // Position i is the caller's point c0 + i, its step the caller's step: from c0 to the
        // end, then from the start up to c0. The second turn repeats the first, and position
        // n is a corner as position 0 is.
        const size_t turn = static_cast<size_t>(n);
        q.resize(2 * turn + 1);
        dirOf.resize(2 * turn);
        for (int i = 0, j = c0; i < n; ++i, ++j)
        {
            if (j == n)
                j = 0;
            const int d = stepDir(j);
            if (d < 0)
                return false;
            const C2DPoint& p = staircase[static_cast<size_t>(j)];
            q[static_cast<size_t>(i)] = V(p.x, p.y);
            dirOf[static_cast<size_t>(i)] = static_cast<unsigned char>(d);
        }
        std::copy(q.begin(), q.begin() + n, q.begin() + n);
        q[2 * turn] = q[0];
        std::copy(dirOf.begin(), dirOf.begin() + n, dirOf.begin() + n);
        corner.clear();
        corner.push_back(0);
        for (int e = 1; e < n; ++e)
            if (dirOf[static_cast<size_t>(e)] != dirOf[static_cast<size_t>(e - 1)])
                corner.push_back(e);
        m = static_cast<int>(corner.size());
        if (m < 4)
            return false;
        for (int k = 0; k < m; ++k)
            corner.push_back(corner[static_cast<size_t>(k)] + n);
        corner.push_back(2 * n);
        // Runs are a couple of edges long: each written by a plain loop, the second turn's
        // the first's a turn of runs on.
        runOf.resize(2 * turn);
        for (int k = 0; k < m; ++k)
            for (int e = corner[static_cast<size_t>(k)]; e < corner[static_cast<size_t>(k + 1)]; ++e)
                runOf[static_cast<size_t>(e)] = k;
        for (size_t e = 0; e < turn; ++e)
            runOf[e + turn] = runOf[e] + m;

        // The point sums and the turn's area in one pass over the points about q[0]. One
        // turn of sums is enough: the second copy's sums are the first's again (SumsTo).
        const size_t len = static_cast<size_t>(n) + 2;
        // Every entry is written, the first as the empty sum.
        sums.resize(len);
        sums[0] = PointSums();
        double area2 = 0.0;
        {
            // The sums so far stay in registers: each entry is the last one plus a point.
            const V o = q[0];
            double x = 0.0, y = 0.0;
            PointSums a;
            const auto add = [&]() { a = PointSums{a.x + x, a.y + y, a.xx + x * x, a.xy + x * y, a.yy + y * y}; };
            for (size_t i = 0; i < turn; ++i)
            {
                const V b = q[i + 1] - o;
                area2 += Cross(V(x, y), b);
                add();
                sums[i + 1] = a;
                x = b.x, y = b.y;
            }
            // The last entry adds q[n] (q[0] again) and closes no area.
            add();
            sums[len - 1] = a;
        }
        inside = area2 >= 0.0 ? 1.0 : -1.0;

        // Both turns are written from the marks when there are marks, else cleared.
        if (thin && static_cast<int>(thin->size()) >= n)
        {
            thinBits.resize(2 * turn);
            for (int e = 0, j = c0; e < n; ++e, j = j + 1 == n ? 0 : j + 1)
                thinBits[static_cast<size_t>(e)] = (*thin)[static_cast<size_t>(j)] & (3 | kPinchBit);
            std::copy(thinBits.begin(), thinBits.begin() + n, thinBits.begin() + n);
        }
        else
            thinBits.assign(2 * turn, 0);
        MarkStrokeEnds();
        MarkLineEnds();
        // The runs of the first turn, each entry written below; the second turn's are
        // theirs again a turn on.
        nextIn.resize(2 * turn);
        nextOut.resize(2 * turn);
        lastIn.resize(2 * static_cast<size_t>(m));
        lastOut.resize(2 * static_cast<size_t>(m));
        for (int k = 0; k < m; ++k)
        {
            int in = -1, out = -1, lastI = -1, lastO = -1;
            for (int e = corner[static_cast<size_t>(k + 1)] - 1; e >= corner[static_cast<size_t>(k)]; --e)
            {
                const unsigned char t = thinBits[static_cast<size_t>(e)];
                if (t & 1)
                    in = e, lastI = lastI < 0 ? e : lastI;
                if (t & 2)
                    out = e, lastO = lastO < 0 ? e : lastO;
                nextIn[static_cast<size_t>(e)] = in;
                nextOut[static_cast<size_t>(e)] = out;
            }
            lastIn[static_cast<size_t>(k)] = lastI;
            lastOut[static_cast<size_t>(k)] = lastO;
        }
        const auto onTurn = [n = n](int e) { return e < 0 ? e : e + n; };
        std::transform(nextIn.begin(), nextIn.begin() + n, nextIn.begin() + n, onTurn);
        std::transform(nextOut.begin(), nextOut.begin() + n, nextOut.begin() + n, onTurn);
        std::transform(lastIn.begin(), lastIn.begin() + m, lastIn.begin() + m, onTurn);
        std::transform(lastOut.begin(), lastOut.begin() + m, lastOut.begin() + m, onTurn);
        for (int e = 0; e < n; ++e)
        {
            const unsigned char t = thinBits[static_cast<size_t>(e)];
            if (t == 0)
                continue;
            anyThin = true;
            std::vector<V>& to = (t & kLineEndBit) ? endCentres : thinCentres;
            if (t & 1)
                to.push_back(PixelBeside(e, 1.0));
            if (t & 2)
                to.push_back(PixelBeside(e, -1.0));
            thinEdges += (t & 3) != 0;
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
        // Most ranges start on the first turn already: no division for them.
        if (static_cast<unsigned>(i) < static_cast<unsigned>(n))
            return j <= 2 * n;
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
        // The pixels RunThin names, each tested as it comes: the first on the wrong side
        // ends the test.
        const int sideIn = inside > 0.0 ? 1 : -1;
        auto keeps = [&](int e, double towardInside, int side) {
            const V c = PixelBeside(e, towardInside);
            return !(side * Cross(d, c - A) < (need < 0.0 ? MarginAt(e) : need) * len);
        };
        for (int e = i; e < j;)
        {
            const int k = runOf[static_cast<size_t>(e)];
            const int fi = nextIn[static_cast<size_t>(e)], fo = nextOut[static_cast<size_t>(e)];
            if (fi >= 0)
            {
                const int li = lastIn[static_cast<size_t>(k)];
                if (!keeps(fi, 1.0, sideIn) || (li != fi && !keeps(li, 1.0, sideIn)))
                    return false;
            }
            if (fo >= 0)
            {
                const int lo = lastOut[static_cast<size_t>(k)];
                if (!keeps(fo, -1.0, -sideIn) || (lo != fo && !keeps(lo, -1.0, -sideIn)))
                    return false;
            }
            e = corner[static_cast<size_t>(k + 1)];
        }
        return true;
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

    // Penalty(i0, j, upToJ) and Penalty(i1, j, upToJ) at once, equal to them to the last bit:
    // the two lanes of packed doubles take Penalty's steps in its order, each step rounded
    // as the single one is, with no fused multiply-add (the polygon search compares the sums
    // of these, and a bit of difference could pick another polygon).
    void Penalties(int i0, int i1, int j, const PointSums& upToJ, double& p0, double& p1) const
    {
#if defined(__SSE2__)
        const PointSums f0 = SumsTo(i0), f1 = SumsTo(i1);
        const __m128d c = _mm_set_pd(static_cast<double>(j - i1 + 1), static_cast<double>(j - i0 + 1));
        const __m128d x = _mm_sub_pd(_mm_set1_pd(upToJ.x), _mm_set_pd(f1.x, f0.x));
        const __m128d y = _mm_sub_pd(_mm_set1_pd(upToJ.y), _mm_set_pd(f1.y, f0.y));
        const __m128d xx = _mm_sub_pd(_mm_set1_pd(upToJ.xx), _mm_set_pd(f1.xx, f0.xx));
        const __m128d xy = _mm_sub_pd(_mm_set1_pd(upToJ.xy), _mm_set_pd(f1.xy, f0.xy));
        const __m128d yy = _mm_sub_pd(_mm_set1_pd(upToJ.yy), _mm_set_pd(f1.yy, f0.yy));
        const V o = q[0], a0 = q[static_cast<size_t>(i0)], a1 = q[static_cast<size_t>(i1)];
        const V b = q[static_cast<size_t>(j)] - o;
        const __m128d ax = _mm_sub_pd(_mm_set_pd(a1.x, a0.x), _mm_set1_pd(o.x));
        const __m128d ay = _mm_sub_pd(_mm_set_pd(a1.y, a0.y), _mm_set1_pd(o.y));
        const __m128d dx = _mm_sub_pd(_mm_set1_pd(b.x), ax), dy = _mm_sub_pd(_mm_set1_pd(b.y), ay);
        const __m128d len = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
        const __m128d ux = _mm_div_pd(dx, len), uy = _mm_div_pd(dy, len);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d cax = _mm_mul_pd(c, ax);
        const __m128d XX = _mm_add_pd(_mm_sub_pd(xx, _mm_mul_pd(_mm_mul_pd(two, ax), x)), _mm_mul_pd(cax, ax));
        const __m128d YY = _mm_add_pd(_mm_sub_pd(yy, _mm_mul_pd(_mm_mul_pd(two, ay), y)),
                                      _mm_mul_pd(_mm_mul_pd(c, ay), ay));
        const __m128d XY =
            _mm_add_pd(_mm_sub_pd(_mm_sub_pd(xy, _mm_mul_pd(ax, y)), _mm_mul_pd(ay, x)), _mm_mul_pd(cax, ay));
        const __m128d ss = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(ux, ux), YY), _mm_mul_pd(_mm_mul_pd(uy, uy), XX)),
                                      _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(two, ux), uy), XY));
        // max(ss, 0) is ss when ss > 0, else 0 (NaN too), as std::max(0.0, ss) is.
        const __m128d r = _mm_mul_pd(len, _mm_sqrt_pd(_mm_div_pd(_mm_max_pd(ss, _mm_setzero_pd()), c)));
        // A segment of no length has none.
        const __m128d out = _mm_and_pd(_mm_cmpgt_pd(len, _mm_setzero_pd()), r);
        p0 = _mm_cvtsd_f64(out);
        p1 = _mm_cvtsd_f64(_mm_unpackhi_pd(out, out));
#else
        p0 = Penalty(i0, j, upToJ);
        p1 = Penalty(i1, j, upToJ);
#endif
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

} // namespace outline_shape
