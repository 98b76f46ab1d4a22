// Gap closing of the smart trace: free line ends that point at each other across a
// small gap are joined, best pairs first. Partners are looked up through a grid of
// cells as large as the gap limit, so the cost follows the number of close pairs
// rather than the square of the number of ends.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/CContGraf.h"

namespace
{
struct CFreeEnd
{
    CTopData* top = nullptr;
    C2DPoint pos;
    double length = 0.0;
    double width = 1.0;
    int best = -1;
    float bestScore = -1e30f;
    bool joined = false;
};

struct CCellEntry
{
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    int index = 0;
    bool operator<(const CCellEntry& o) const
    {
        if (cx != o.cx)
            return cx < o.cx;
        if (cy != o.cy)
            return cy < o.cy;
        return index < o.index;
    }
};

std::int64_t CellOf(double v, double size)
{
    const double c = std::floor(v / size);
    // Coordinates are pixel or world values; clamping only guards absurd inputs.
    return static_cast<std::int64_t>(std::max(-4.0e18, std::min(4.0e18, c)));
}
} // namespace

int CContGraf::CloseGaps(double maxGap, double maxAngleDeg, std::vector<CVecCont>* out)
{
    if (!(maxGap > 0.0) || !(maxAngleDeg > 0.0))
        return 0;

    std::vector<CFreeEnd> ends;
    for (CTopData& t : m_tops)
    {
        if (t.ribCount != 1 || !HasGeometry(*t.ribs[0]))
            continue;
        CFreeEnd e;
        e.top = &t;
        e.pos = C2DPoint(t.x, t.y);
        e.length = RibLength(*t.ribs[0]);
        e.width = RibAverageWidth(*t.ribs[0]);
        ends.push_back(e);
    }
    std::stable_sort(ends.begin(), ends.end(), [](const CFreeEnd& a, const CFreeEnd& b) { return a.pos.x < b.pos.x; });
    const int n = static_cast<int>(ends.size());

    std::vector<CCellEntry> cells(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        cells[static_cast<size_t>(i)].cx = CellOf(ends[static_cast<size_t>(i)].pos.x, maxGap);
        cells[static_cast<size_t>(i)].cy = CellOf(ends[static_cast<size_t>(i)].pos.y, maxGap);
        cells[static_cast<size_t>(i)].index = i;
    }
    std::sort(cells.begin(), cells.end());

    const double alpha = maxAngleDeg * 3.14159265359 / 180.0;
    const double c0 = std::cos(alpha);
    std::vector<CGapCandidate> gaps;
    std::vector<int> near;
    for (int o = 0; o < n; ++o)
    {
        CFreeEnd& t = ends[static_cast<size_t>(o)];
        // Every end within the gap limit, in the order of a scan along x: first the
        // following ends upward, then the preceding ones downward.
        near.clear();
        const std::int64_t cx = CellOf(t.pos.x, maxGap), cy = CellOf(t.pos.y, maxGap);
        for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx)
            for (std::int64_t gy = cy - 1; gy <= cy + 1; ++gy)
            {
                CCellEntry key;
                key.cx = gx;
                key.cy = gy;
                key.index = -1;
                for (auto it = std::lower_bound(cells.begin(), cells.end(), key);
                     it != cells.end() && it->cx == gx && it->cy == gy; ++it)
                    if (it->index != o)
                        near.push_back(it->index);
            }
        std::sort(near.begin(), near.end(), [o](int a, int b) {
            const bool fa = a > o, fb = b > o;
            if (fa != fb)
                return fa;
            return fa ? a < b : a > b;
        });

        for (int q : near)
        {
            CFreeEnd& b = ends[static_cast<size_t>(q)];
            const double d = abs(b.pos - t.pos);
            if (d > maxGap || d == 0.0)
                continue;
            double cosT = 0.0, cosB = 0.0;
            if (!GapCosines(*t.top, *b.top, cosT, cosB))
                continue;
            if (cosT < c0 || cosB < c0)
                continue;
            if (d > cosT * cosT * maxGap || d > maxGap * cosB * cosB)
                continue;
            if (d > t.length + b.length || 7.0 * std::min(t.length, b.length) < d)
                continue;
            if (t.width >= 1.0 && b.width >= 1.0 && std::max(t.width, b.width) / std::min(t.width, b.width) > 3.0)
                continue;
            const double m = std::max(-1.0, std::min(1.0, std::min(cosT, cosB)));
            const float score = static_cast<float>((1.0 - d / maxGap) * (1.0 - std::acos(m) / alpha));
            CGapCandidate g;
            g.from = o;
            g.to = q;
            g.score = score;
            g.cosine = m;
            gaps.push_back(g);
            if (score > t.bestScore)
            {
                t.bestScore = score;
                t.best = q;
            }
        }
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const CGapCandidate& a, const CGapCandidate& b) { return a.score > b.score; });

    if (out)
        for (const CGapCandidate& g : gaps)
        {
            CVecCont c;
            c.push_back(ends[static_cast<size_t>(g.from)].pos);
            c.push_back(ends[static_cast<size_t>(g.to)].pos);
            c.height = g.score;
            out->push_back(std::move(c));
        }

    int joins = 0;
    for (const CGapCandidate& g : gaps)
    {
        CFreeEnd& t = ends[static_cast<size_t>(g.from)];
        CFreeEnd& b = ends[static_cast<size_t>(g.to)];
        if (t.best != g.to || b.best != g.from || t.joined || b.joined)
            continue;
        CTopData& tt = *t.top;
        CTopData& bt = *b.top;
        if (!tt.alive || !bt.alive || tt.ribCount != 1 || bt.ribCount != 1)
            continue;
        CRibData& rt = *tt.ribs[0];
        CRibData& rb = *bt.ribs[0];
        if (&rt == &rb)
        {
            if (!rt.contour || rt.contour->Size() < 1)
                continue;
            const bool tAtFirst = rt.contour->front() == t.pos;
            rt.contour->CloseContour();
            CTopData& keep = tAtFirst ? tt : bt;
            CTopData& drop = tAtFirst ? bt : tt;
            Reattach(rt, &keep, &keep);
            RemoveTop(drop);
        }
        else
        {
            if (!JoinAcrossGap(rt, rb, tt, bt))
                continue;
            RemoveTop(tt);
            RemoveTop(bt);
        }
        t.joined = true;
        b.joined = true;
        ++joins;
    }
    return joins;
}

bool CContGraf::JoinAcrossGap(CRibData& a, CRibData& b, CTopData& ta, CTopData& tb) { return Join(a, b, ta, tb); }
