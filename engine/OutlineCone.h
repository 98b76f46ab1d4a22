#pragma once
// The cone of directions an edge of the optimal polygon may still take from its start.
#include <cstring>

#include "engine/OutlineVector.h"

namespace outline_shape
{

// Directions of the cone of rays from one point that a polygon edge may still take.
//
// A cone that is neither open nor empty has bounds that passed the closing test at the end
// of Add when they were set, so that a step that leaves them as they are need not test them
// again. Bounds set from outside (ExactWalk's, in integers) must have passed the same test.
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
            //
            // The tests need four products: Cross(b, a) is -Cross(a, b) to the bit (the same
            // two products, subtracted the other way round), so that l lies in this cone when
            // lIn once l lies before hi, lo lies in the other when l does not and lo lies
            // before h, and the same for h; written with cl and ch, a NaN still closes it.
            const double cl = Cross(lo, l), ch = Cross(h, hi);
            const bool lIn = cl > 0.0, hIn = ch > 0.0;
            const bool lBeforeHi = Cross(l, hi) >= 0.0, loBeforeH = Cross(lo, h) >= 0.0;
            if (!(lIn ? lBeforeHi : cl <= 0.0 && loBeforeH) || !(hIn ? loBeforeH : ch <= 0.0 && lBeforeHi))
            {
                empty = true;
                return;
            }
            // Bounds left as they were passed the closing test below when they were set.
            if (!lIn && !hIn)
                return;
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
        if (!any && !empty && BoundsWellInside(c, side, margin))
        {
            // Add would keep the cone as it is.
            return;
        }
        NarrowBy(c, side, margin);
    }

    // KeepSide computed in full: the pixel's own cone, added. A test holds KeepSide to it.
    void NarrowBy(const V& c, int side, double margin)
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

    // Whether both bounds keep c on their side by the margin with a turn of more than kClear
    // radians to spare, side Cross(d, c) > |d| (margin + kClear |c|) for d = lo and hi: the
    // pixel's cone then holds this one, and Add would find so however the pixel's bounds
    // round, since their directions are off by less than kClear / 1e5 (by 1e-16 / cos(beta)
    // or so, and where cos(beta) is small the spare turn is kClear / cos(beta)). Most pixels
    // beside a walk narrow its cone by nothing: this spares them the roots and the quotient.
    // Tested in squares, by (a + b)^2 <= (1 + e) a^2 + (1 + 1 / e) b^2 with e = 1e-3.
    bool BoundsWellInside(const V& c, int side, double margin) const
    {
        constexpr double kClear = 1e-10;
        const double xl = side * Cross(lo, c), xh = side * Cross(hi, c);
        if (!(xl > 0.0 && xh > 0.0))
            return false;
        const double need = 1.001 * margin * margin + 1001.0 * kClear * kClear * Dot(c, c);
        return xl * xl > Dot(lo, lo) * need && xh * xh > Dot(hi, hi) * need;
    }
};

// A cone of pixels that skips a pixel kept again right after itself: a walk meets the pixel
// in the corner of a turn as the last of one run and the first of the next. Keeping it again
// changes nothing: a pixel centre lies at least half a diagonal from the origin (a corner of
// the staircase), so its cone's bounds l and h (a turn of pi - 2 beta apart, the margin
// positive) have Cross(l, h) > 0 by far more than rounding; Add then finds each bound it
// left either its own (Cross zero) or one it already held against l and h, and moves
// neither; KeepSide's shortcut leaves the cone as it is too. The centre is compared by its
// bits, in fewer steps than two compared coordinates: a zero of the other sign is then kept
// again, which changes nothing either (the products it enters differ by the sign of a zero).
struct KeptCone
{
    static_assert(sizeof(V) == 2 * sizeof(double), "a centre's bits are its two coordinates");

    Cone cone;
    V last;
    double margin = 0.0;
    int side = 0;

    void KeepSide(const V& centre, const V& o, int towards, double need)
    {
        if (std::memcmp(&centre, &last, sizeof last) == 0 && towards == side && need == margin && need > 0.0)
            return;
        cone.KeepSide(centre - o, towards, need);
        last = centre;
        side = towards;
        margin = need;
    }
};

} // namespace outline_shape
