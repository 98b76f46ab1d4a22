// Gap closing of the smart trace, and its plainer variant: free line ends that point
// at each other across a small gap are joined, best pairs first. Partners are looked
// up through a grid of cells as large as the gap limit, so the cost follows the number
// of close pairs rather than the square of the number of ends.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// The tops with one rib that has a contour to measure, in top-list order.
std::vector<CFreeEnd> CollectFreeEnds(CContGraf::TopList& tops)
{
    std::vector<CFreeEnd> ends;
    for (CTopData& t : tops)
    {
        if (t.ribCount != 1 || !CContGraf::HasGeometry(*t.ribs[0]))
            continue;
        CFreeEnd e;
        e.top = &t;
        e.pos = C2DPoint(t.x, t.y);
        e.length = CContGraf::RibLength(*t.ribs[0]);
        e.width = CContGraf::RibAverageWidth(*t.ribs[0]);
        ends.push_back(e);
    }
    return ends;
}

// Free ends bucketed into square cells as large as the gap limit: every end within the
// limit of a point lies in the point's cell or one of the eight around it.
class CEndGrid
{
public:
    CEndGrid(const std::vector<CFreeEnd>& ends, double size) : m_size(size), m_cells(ends.size())
    {
        for (size_t i = 0; i < ends.size(); ++i)
        {
            m_cells[i].cx = CellOf(ends[i].pos.x, size);
            m_cells[i].cy = CellOf(ends[i].pos.y, size);
            m_cells[i].index = static_cast<int>(i);
        }
        std::sort(m_cells.begin(), m_cells.end());
    }

    // Replaces `out` by the ends of the nine cells around p other than `self`, in
    // ascending index order within each cell.
    void Near(const C2DPoint& p, int self, std::vector<int>& out) const
    {
        out.clear();
        const std::int64_t cx = CellOf(p.x, m_size), cy = CellOf(p.y, m_size);
        for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx)
            for (std::int64_t gy = cy - 1; gy <= cy + 1; ++gy)
            {
                CCellEntry key;
                key.cx = gx;
                key.cy = gy;
                key.index = -1;
                for (auto it = std::lower_bound(m_cells.begin(), m_cells.end(), key);
                     it != m_cells.end() && it->cx == gx && it->cy == gy; ++it)
                    if (it->index != self)
                        out.push_back(it->index);
            }
    }

private:
    double m_size;
    std::vector<CCellEntry> m_cells;
};
} // namespace

int CContGraf::CloseGaps(double maxGap, double maxAngleDeg, std::vector<CVecCont>* out)
{
    if (!(maxGap > 0.0) || !(maxAngleDeg > 0.0))
        return 0;

    std::vector<CFreeEnd> ends = CollectFreeEnds(m_tops);
    std::stable_sort(ends.begin(), ends.end(), [](const CFreeEnd& a, const CFreeEnd& b) { return a.pos.x < b.pos.x; });
    const int n = static_cast<int>(ends.size());

    const CEndGrid grid(ends, maxGap);

    const double alpha = maxAngleDeg * 3.14159265359 / 180.0;
    const double c0 = std::cos(alpha);
    std::vector<CGapCandidate> gaps;
    std::vector<int> near;
    for (int o = 0; o < n; ++o)
    {
        CFreeEnd& t = ends[static_cast<size_t>(o)];
        // Every end within the gap limit, in the order of a scan along x: first the
        // following ends upward, then the preceding ones downward.
        grid.Near(t.pos, o, near);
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
        if (!JoinFreeEnds(*t.top, *b.top))
            continue;
        t.joined = true;
        b.joined = true;
        ++joins;
    }
    return joins;
}

int CContGraf::CloseGapsSimple(double maxGap, double maxAngleDeg)
{
    if (!(maxGap > 0.0) || !(maxAngleDeg > 0.0))
        return 0;
    std::vector<CFreeEnd> ends = CollectFreeEnds(m_tops);
    const int n = static_cast<int>(ends.size());
    const CEndGrid grid(ends, maxGap);
    const double c0 = std::cos(maxAngleDeg * 3.14159265359 / 180.0);

    // Each end's partner: the nearest end it may reach, the earlier in top-list order
    // of equally near ones.
    std::vector<double> bestGap(static_cast<size_t>(n), std::numeric_limits<double>::infinity());
    std::vector<int> near;
    for (int o = 0; o < n; ++o)
    {
        CFreeEnd& t = ends[static_cast<size_t>(o)];
        double& best = bestGap[static_cast<size_t>(o)];
        grid.Near(t.pos, o, near);
        std::sort(near.begin(), near.end());
        for (int q : near)
        {
            const CFreeEnd& b = ends[static_cast<size_t>(q)];
            const double d = abs(b.pos - t.pos);
            if (!(d > 0.0 && d <= maxGap) || d >= best)
                continue;
            double cosT = 0.0, cosB = 0.0;
            if (!GapCosines(*t.top, *b.top, cosT, cosB) || cosT < c0 || cosB < c0)
                continue;
            best = d;
            t.best = q;
        }
    }

    std::vector<CGapCandidate> pairs;
    for (int o = 0; o < n; ++o)
    {
        const int q = ends[static_cast<size_t>(o)].best;
        if (q <= o || ends[static_cast<size_t>(q)].best != o)
            continue;
        CGapCandidate g;
        g.from = o;
        g.to = q;
        pairs.push_back(g);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [&](const CGapCandidate& a, const CGapCandidate& b) {
        return bestGap[static_cast<size_t>(a.from)] < bestGap[static_cast<size_t>(b.from)];
    });

    // Partners pair up one to one, so no end can be offered twice.
    int joins = 0;
    for (const CGapCandidate& g : pairs)
        joins += JoinFreeEnds(*ends[static_cast<size_t>(g.from)].top, *ends[static_cast<size_t>(g.to)].top) ? 1 : 0;
    return joins;
}

bool CContGraf::JoinFreeEnds(CTopData& t, CTopData& b)
{
    if (!t.alive || !b.alive || t.ribCount != 1 || b.ribCount != 1)
        return false;
    CRibData& rt = *t.ribs[0];
    CRibData& rb = *b.ribs[0];
    if (&rt != &rb)
    {
        if (!JoinAcrossGap(rt, rb, t, b))
            return false;
        RemoveTop(t);
        RemoveTop(b);
        return true;
    }
    if (!rt.contour || rt.contour->Size() < 1)
        return false;
    const bool tAtFirst = rt.contour->front() == C2DPoint(t.x, t.y);
    rt.contour->CloseContour();
    CTopData& keep = tAtFirst ? t : b;
    CTopData& drop = tAtFirst ? b : t;
    Reattach(rt, &keep, &keep);
    RemoveTop(drop);
    return true;
}

bool CContGraf::JoinAcrossGap(CRibData& a, CRibData& b, CTopData& ta, CTopData& tb) { return Join(a, b, ta, tb); }
