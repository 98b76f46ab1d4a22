// Tracing of the skeleton graph: which ribs continue each other through a top, which
// short pieces are spurs or crossing bridges, and the direction estimates all of it
// rests on.
#include <algorithm>
#include <cmath>

#include "engine/CChainCont.h"
#include "engine/CContGraf.h"

namespace
{
// The point at arc length s from the first (fromEnd false) or the last point of a
// polyline, without building a parameterised copy: only the segments up to s are read.
C2DPoint PointFromEnd(const CVecCont& c, bool fromEnd, double s)
{
    // at(i) counts from the last point when fromEnd, so the same walk serves both ends. For points
    // (0,0), (2,0), (2,3) and s = 3, the first segment ends at 2, and the second yields (2,0) +
    // (0,1) * 1 = (2,1). Any s past the total length gives the far end point.
    const int n = c.Size();
    auto at = [&](int i) -> const C2DPoint& { return c[static_cast<size_t>(fromEnd ? n - 1 - i : i)]; };
    if (s <= 0.0)
        return at(0);
    double walked = 0.0;
    for (int k = 0; k + 1 < n; ++k)
    {
        const C2DPoint& a = at(k);
        const C2DPoint& b = at(k + 1);
        const double len = abs(b - a);
        // A vertex exactly at s is returned here, since the strict test below would skip it; it
        // also means a zero-length segment is never normalised.
        if (walked == s)
            return a;
        if (walked < s && s < walked + len)
            return a + (b - a).Normalized() * (s - walked);
        walked += len;
    }
    return at(n - 1);
}

// The direction segment of a chain end as one vector, zero without a chain.
C2DPoint ChainEndVector(const CRibData& rib, int end)
{
    if (!rib.chain)
        return C2DPoint(0.0, 0.0);
    C2DPoint p1, p2;
    // The chain's end-direction pair for the given end, with 1.5 passed as the last argument; the
    // difference points from p2 to p1.
    rib.chain->EndDirection(end == 1, p1, p2, 1.5);
    return p1 - p2;
}

bool HasFreeEnd(const CRibData& rib)
{
    return (rib.startTop && rib.startTop->ribCount == 1) || (rib.endTop && rib.endTop->ribCount == 1);
}

bool IsTwoEqualPoints(const CVecCont& c) { return c.Size() == 2 && c[0] == c[1]; }
} // namespace

// The angle from the rib's end at top toward a point s along the rib, where s is the average width
// plus AzimutBase but never past half the rib. A top that is not the start top is taken as the far
// end.
double CContGraf::RibAzimuth(const CRibData& rib, const CTopData* top) const
{
    if (!HasGeometry(rib))
        return 0.0;
    const CVecCont& c = *rib.contour;
    const double length = LengthOf(rib);
    const double s = std::min(c.GetAverageWidth() + AzimutBase, length * 0.5);
    const bool fromEnd = rib.startTop != top;
    const C2DPoint e = fromEnd ? c.back() : c.front();
    const C2DPoint p = PointFromEnd(c, fromEnd, s);
    return std::atan2(p.y - e.y, p.x - e.x);
}

// dir points from a point on the rib to its end q, aimed by default at the end's neighbour nb. It
// is left untouched when the rib has no geometry.
void CContGraf::RibEndDirection(const CRibData& rib, int end, C2DPoint& dir) const
{
    if (!HasGeometry(rib))
        return;
    const CVecCont& c = *rib.contour;
    const int n = c.Size();
    const bool fromEnd = end == 1;
    const C2DPoint q = fromEnd ? c.back() : c.front();
    const C2DPoint nb = fromEnd ? c[static_cast<size_t>(n - 2)] : c[1];
    const double w = c.GetAverageWidth();
    const double t = abs(q - nb);
    double g = w + AzimutBase;
    C2DPoint point = nb;
    // When nb is closer than g, points are sampled past nb in steps f, but never beyond the next
    // point. The walk stops at the first point whose box with q lies more than f from nb, i.e.
    // where the rib bends away, and that point is kept.
    if (t < g && n > 2)
    {
        const C2DPoint next = fromEnd ? c[static_cast<size_t>(n - 3)] : c[2];
        g = std::min(g, t + abs(next - nb));
        const double f = std::max(0.5 * w, 1.5);
        for (double F = t; F < g; F += f)
        {
            point = PointFromEnd(c, fromEnd, F);
            if (C2DBox(q, point).DistanceTo(nb) > f)
                break;
        }
    }
    dir = q - point;
}

// Cosines between the gap from t to b and the outward end directions of each top's first rib; 1
// means the end points straight at the other top.
bool CContGraf::GapCosines(const CTopData& t, const CTopData& b, double& cosT, double& cosB) const
{
    if (t.ribCount < 1 || b.ribCount < 1)
        return false;
    C2DPoint vt, vb;
    RibEndDirection(*t.ribs[0], t.ends[0], vt);
    RibEndDirection(*b.ribs[0], b.ends[0], vb);
    const double lt = abs(vt), lb = abs(vb);
    // An end without a direction cannot be aimed at anything.
    if (lt == 0.0 || lb == 0.0)
        return false;
    const C2DPoint tp(t.x, t.y), bp(b.x, b.y);
    const C2DPoint d = bp - tp;
    const double len = abs(d);
    if (len == 0.0)
    {
        // Coinciding tops count as perfectly aimed at each other.
        cosT = cosB = 1.0;
        return true;
    }
    cosT = Dot(d, vt) / (lt * len);
    cosB = Dot(tp - bp, vb) / (lb * len);
    return true;
}

bool CContGraf::IsBridge(const CRibData& rib, double length, bool useWidth) const
{
    const CTopData* s = rib.startTop;
    const CTopData* e = rib.endTop;
    // Only a rib between two distinct three-rib tops can be a bridge.
    if (!s || !e || s == e || s->ribCount != 3 || e->ribCount != 3 || !rib.contour)
        return false;
    double limit = length;
    if (useWidth)
    {
        const double w = rib.contour->GetAverageWidth();
        // With useWidth, a rib wider than the length limit is measured against its width instead.
        if (w >= length)
            limit = w;
    }
    if (rib.contour->GetLength() > limit)
        return false;

    C2DPoint sv[2], ev[2];
    auto collect = [&](const CTopData* top, C2DPoint* out) {
        int k = 0;
        for (int i = 0; i < top->ribCount && k < 2; ++i)
            if (top->ribs[i] != &rib)
                out[k++] = ChainEndVector(*top->ribs[i], top->ends[i]);
    };
    collect(s, sv);
    collect(e, ev);
    const double T = 2.1048670779053;
    const double S = 0.314159265359;
    // A rib is a bridge only when, at each end, the other two ribs' end vectors are no wider apart
    // than T. It is also not a bridge when one cross pair is wider than T and the opposite cross
    // pair narrower than S.
    if (AngleBetween(sv[0], sv[1]) > T || AngleBetween(ev[0], ev[1]) > T)
        return false;
    const double a00 = AngleBetween(sv[0], ev[0]), a01 = AngleBetween(sv[0], ev[1]);
    const double a10 = AngleBetween(sv[1], ev[0]), a11 = AngleBetween(sv[1], ev[1]);
    if ((a00 > T && a11 < S) || (a01 > T && a10 < S) || (a10 > T && a01 < S) || (a11 > T && a00 < S))
        return false;
    return true;
}

void CContGraf::RemoveBridgesAndDeadEnds()
{
    BeginRibWalk();
    while (CRibData* r = NextRib())
    {
        // Ribs without geometry (straight-piece mode) have nothing to measure.
        if (!r->contour)
            continue;
        if (IsBridge(*r, m_options.BridgeContLen, true))
        {
            CollapseRib(*r);
            continue;
        }
        const double length = r->contour->GetLength();
        if (length <= 1e-6)
        {
            RemoveRib(*r);
            continue;
        }
        if (!r->startTop || !r->endTop)
            continue;
        const bool freeStart = r->startTop->ribCount == 1;
        const bool freeEnd = r->endTop->ribCount == 1;
        // Only a rib with exactly one free end is a dead end; isolated ribs and ribs between
        // junctions stay.
        if (freeStart == freeEnd)
            continue;
        const CTopData* junction = freeStart ? r->endTop : r->startTop;
        double widest = 0.0;
        for (int i = 0; i < junction->ribCount; ++i)
            if (junction->ribs[i] != r)
                widest = std::max(widest, RibAverageWidth(*junction->ribs[i]));
        // Removed when not longer than half the widest other rib at the junction plus
        // DeadEndContLen: with widest 6 and DeadEndContLen 3, a length of up to 6 goes.
        if (length <= widest * 0.5 + m_options.DeadEndContLen)
            RemoveRib(*r);
    }
}

float CContGraf::JoinScore(const CJoinCandidate& c) const
{
    const CRibData& a = *c.a;
    const CRibData& b = *c.b;
    const CTopData& p = *c.top;
    const double d = AngleDifference(RibAzimuth(a, &p), RibAzimuth(b, &p));
    double f = 1.0;
    if (p.ribCount >= 3 && (HasFreeEnd(a) || HasFreeEnd(b)))
    {
        double sum = 0.0;
        for (int i = 0; i < p.ribCount; ++i)
            sum += LengthOf(*p.ribs[i]);
        // Ribs of no length at all give no share to weigh by.
        f = sum > 0.0 ? (LengthOf(a) + LengthOf(b)) / sum : 0.0;
    }
    const double wa = RibAverageWidth(a), wb = RibAverageWidth(b);
    const double hi = std::max(wa, wb);
    const double r = hi > 0.0 ? std::min(wa, wb) / hi : 1.0;
    // The score grows with the square of the azimuth difference, scaled by the width ratio (widths
    // 2 and 4 give 0.5). Where a free end meets a top of three or more ribs, it is also scaled by
    // the pair's share of the ribs' total length.
    return static_cast<float>(r * d * d * f);
}

void CContGraf::ProposeJoins(CTopData& top)
{
    top.candidate = 1;
    CJoinCandidate found[6];
    int k = 0;
    const int n = top.ribCount;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            CRibData* a = top.ribs[i];
            CRibData* b = top.ribs[j];
            if (a->IsClosedLoop() || b->IsClosedLoop() || !HasGeometry(*a) || !HasGeometry(*b))
                continue;
            if (IsTwoEqualPoints(*a->contour) || IsTwoEqualPoints(*b->contour))
                continue;
            // A top has at most four ribs here, so six pairs always fit.
            if (k >= 6)
                continue;
            CJoinCandidate& c = found[k++];
            c.a = a;
            c.b = b;
            c.top = &top;
            c.score = JoinScore(c);
        }
    // Nothing is proposed unless every pair is usable (one, three or six pairs for two, three or
    // four ribs) or there is a single usable pair; four ribs with three usable pairs match no
    // branch below and propose nothing either.
    if (k != 1 && k != 3 && k != 6)
        return;
    if (n == 3)
    {
        int best = -1;
        for (int i = 0; i < k; ++i)
            if (found[i].score > 0.0f && (best < 0 || found[i].score > found[best].score))
                best = i;
        if (best >= 0 && found[best].score > 0.4f)
            m_candidates.push_back(found[best]);
        return;
    }
    if (n == 4 && k == 6)
    {
        // Pairs are found in order (0,1), (0,2), (0,3), (1,2), (1,3), (2,3). Each row names two
        // pairs that share no rib, e.g. {0, 5} is (0,1) with (2,3), so the three rows are the
        // three ways to split four ribs in two.
        static const int pairings[3][2] = {{0, 5}, {2, 3}, {1, 4}};
        int best = -1;
        float bestSum = 0.0f;
        for (int p = 0; p < 3; ++p)
        {
            const float sum = found[pairings[p][0]].score + found[pairings[p][1]].score;
            if (sum > bestSum)
            {
                bestSum = sum;
                best = p;
            }
        }
        if (best < 0)
            return;
        for (int q = 0; q < 2; ++q)
            if (found[pairings[best][q]].score > 0.4f)
                m_candidates.push_back(found[pairings[best][q]]);
        return;
    }
    if (n == 2 || (n == 4 && k == 1))
    {
        if (found[0].score > 0.4f)
            m_candidates.push_back(found[0]);
    }
}

void CContGraf::CollectJoinCandidates()
{
    // Lengths are filled before the cache flag is raised, so JoinScore reads fresh values.
    for (CRibData& r : m_ribs)
        r.cachedLength = RibLength(r);
    {
        // The cache is only valid while nothing edits the graph; it is dropped on
        // every way out, an allocation failure included.
        struct CCacheScope
        {
            bool& flag;
            explicit CCacheScope(bool& f) : flag(f) { flag = true; }
            ~CCacheScope() { flag = false; }
        } scope(m_lengthsCached);
        for (CTopData& t : m_tops)
            if (t.ribCount >= 2 && t.ribCount <= 4)
                ProposeJoins(t);
    }
    m_order.clear();
    m_order.reserve(m_candidates.size());
    for (CJoinCandidate& c : m_candidates)
        m_order.push_back(&c);
    // m_order points into m_candidates, which must not grow until the joins are applied. The sort
    // is highest score first, keeping the proposal order among equal scores.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [](const CJoinCandidate* a, const CJoinCandidate* b) { return a->score > b->score; });
}

int CContGraf::ApplyJoins()
{
    int joins = 0;
    for (CJoinCandidate* c : m_order)
    {
        CTopData* top = c->top;
        if (!top->alive || !top->candidate || c->a == c->b || !c->a->alive || !c->b->alive)
            continue;
        // Every top of either rib stops being a candidate before the join is tried, even when it
        // fails, so each top takes at most one join per round. A four-rib top stays open for its
        // second pair.
        for (CRibData* r : {c->a, c->b})
            for (CTopData* t : {r->startTop, r->endTop})
                if (t)
                    t->candidate = 0;
        if (top->ribCount == 4)
            top->candidate = 1;
        // Only a join that happened counts, so the caller's repeat loop always ends.
        if (!JoinAtTop(*c->a, *c->b, *top))
            continue;
        if (top->ribCount == 0)
            RemoveTop(*top);
        ++joins;
    }
    return joins;
}

void CContGraf::SmartTrace()
{
    JoinThroughTops();
    RemoveBridgesAndDeadEnds();
    // Candidates are rebuilt after each round, since joins change the ribs and tops they were
    // scored on.
    for (;;)
    {
        m_candidates.clear();
        m_order.clear();
        CollectJoinCandidates();
        if (ApplyJoins() == 0)
            break;
    }
    m_candidates.clear();
    m_order.clear();
    // Gaps are closed until a pass closes none, and then removed items are purged.
    while (CloseGaps(m_options.MaxGapLen, 90.0, nullptr) > 0)
    {
    }
    PurgeRemoved();
}

void CContGraf::RemoveShortRibs(double length)
{
    // The negated test also turns away a NaN length.
    if (!(length > 0.0))
        return;
    BeginRibWalk();
    while (CRibData* r = NextRib())
        if (r->contour && r->contour->IsShorterThan(length))
            RemoveRib(*r);
}
