// Construction of the skeleton graph: chain ends that meet become tops, lines that
// meet two at a time are joined, every rib gets its contour, and three-way junctions
// are cleaned (moved to where their lines continue, or merged across a short bridge
// into one four-way crossing).
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "engine/CChainCont.h"
#include "engine/CContGraf.h"
#include "engine/FindInOrder.h"
#include "engine/ThreadFailure.h"
#include "platform/LargeBlocks.h"

namespace
{
// A run of at most six ends at one point, to become one top.
struct CEndChunk
{
    size_t leader = 0;  // index of its first end in the original order
    size_t begin = 0;   // position of its first end in the point order
    size_t count = 0;
};

// Two ribs closer than this everywhere draw one line: a plotter would go over it twice.
constexpr double kSameLine = 0.5;

// Every point of a's polyline (its vertices and samples at most kSameLine apart
// between them) lies within kSameLine of b's.
bool RunsAlong(const CVecCont& a, const CVecCont& b)
{
    const int n = a.Size();
    for (int k = 0; k < n; ++k)
    {
        const C2DPoint p = a[static_cast<size_t>(k)];
        if (b.DistanceToContour(p) > kSameLine)
            return false;
        if (k + 1 == n)
            break;
        const C2DPoint d = a[static_cast<size_t>(k + 1)] - p;
        const int steps = static_cast<int>(std::ceil(abs(d) / kSameLine));
        for (int i = 1; i < steps; ++i)
            if (b.DistanceToContour(p + d * (static_cast<double>(i) / steps)) > kSameLine)
                return false;
    }
    return true;
}

bool IsFinite(const C2DPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool EndsFree(const CRibData& rib)
{
    return (rib.startTop && rib.startTop->ribCount == 1) || (rib.endTop && rib.endTop->ribCount == 1);
}

// A rib's two end points, the smaller first: ribs between the same two points share it
// whichever way they run and whichever tops (at one place) they end on.
std::pair<C2DPoint, C2DPoint> EndKey(const CVecCont& c)
{
    const C2DPoint a = c.front(), b = c.back();
    return b < a ? std::make_pair(b, a) : std::make_pair(a, b);
}

bool TopIsCleanJunction(const CContGraf& g, const CTopData* top)
{
    if (!top || top->ribCount != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (g.IsShortBridge(*top->ribs[i]))
            return false;
    return true;
}
} // namespace

// The ends are grouped by exact position, six at most per top, the tops being opened
// in the order of their first end along x (ties in the original order). Sorting by
// the full position first keeps this linear after the sort however many ends share
// one column.
void CContGraf::GroupEndsIntoTops(std::vector<CGraphEnd>& ends)
{
    const size_t n = ends.size();
    // The tables of a large drawing hold millions of ends: mapped in huge pages up front
    // rather than a fault per small page as they are filled.
    std::vector<size_t> order;
    ReserveLargeTable(order, n);
    order.resize(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CGraphEnd& ea = ends[a];
        const CGraphEnd& eb = ends[b];
        if (ea.x != eb.x)
            return ea.x < eb.x;
        if (ea.y != eb.y)
            return ea.y < eb.y;
        return a < b;
    });

    std::vector<CEndChunk> chunks;
    ReserveLargeTable(chunks, n);
    for (size_t i = 0; i < n;)
    {
        size_t j = i + 1;
        while (j < n && ends[order[j]].x == ends[order[i]].x && ends[order[j]].y == ends[order[i]].y)
            ++j;
        for (size_t k = i; k < j; k += CTopData::MaxRibs)
        {
            CEndChunk c;
            c.leader = order[k];
            c.begin = k;
            c.count = std::min<size_t>(CTopData::MaxRibs, j - k);
            chunks.push_back(c);
        }
        i = j;
    }
    std::sort(chunks.begin(), chunks.end(), [&](const CEndChunk& a, const CEndChunk& b) {
        const double xa = ends[a.leader].x, xb = ends[b.leader].x;
        if (xa != xb)
            return xa < xb;
        return a.leader < b.leader;
    });

    for (const CEndChunk& c : chunks)
    {
        const CGraphEnd& first = ends[c.leader];
        CTopData& top = NewTop(first.x, first.y);
        for (size_t k = c.begin; k < c.begin + c.count; ++k)
        {
            CGraphEnd& e = ends[order[k]];
            top.AddRib(e.rib, e.end);
            e.rib->SetTopAt(e.end, &top);
            e.used = 1;
        }
    }
}

void CContGraf::Build(std::vector<CChainCont>& chains, std::list<CVecCont>& contours)
{
    contours.clear();
    Clear();

    std::vector<CGraphEnd> ends;
    ReserveLargeTable(ends, chains.size() * 2);
    // A skeleton of one cell has no line to join or trace; it is kept aside as a dot,
    // taken before joins empty the chains they append.
    for (CChainCont& chain : chains)
    {
        if (chain.codes.empty())
        {
            m_dots.emplace_back(chain.startX, chain.startY);
            continue;
        }
        CRibData& rib = NewRib();
        rib.chain = &chain;
        CGraphEnd e;
        e.rib = &rib;
        e.x = chain.startX;
        e.y = chain.startY;
        e.end = 0;
        ends.push_back(e);
        e.x = chain.curX;
        e.y = chain.curY;
        e.end = 1;
        ends.push_back(e);
    }
    GroupEndsIntoTops(ends);
    std::vector<CGraphEnd>().swap(ends);

    JoinThroughTops();
    MakeRibContours(contours);
    if (!m_options.LeastSquareApprox)
        CleanJunctions();
    PurgeRemoved();
}

void CContGraf::BuildFromContours(std::list<CVecCont>& contours)
{
    Clear();
    std::vector<CGraphEnd> ends;
    for (CVecCont& c : contours)
    {
        if (c.Size() < 1)
            continue;
        const C2DPoint a = c.front(), b = c.back();
        // An end that is not a number has no place in the ordering; its rib is left
        // without a top there.
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        CRibData& rib = NewRib();
        rib.contour = &c;
        CGraphEnd e;
        e.rib = &rib;
        e.x = a.x;
        e.y = a.y;
        e.end = 0;
        ends.push_back(e);
        e.x = b.x;
        e.y = b.y;
        e.end = 1;
        ends.push_back(e);
    }
    GroupEndsIntoTops(ends);
}

void CContGraf::MakeRibContours(std::list<CVecCont>& contours)
{
    const bool lsa = m_options.LeastSquareApprox;
    const bool smooth = m_options.IsSmooth;
    const double tol = m_options.SmoothTolerance;
    std::vector<CRibData*> ribs;
    for (CRibData& rib : m_ribs)
        if (rib.chain)
            ribs.push_back(&rib);
    // Each rib's line is made from its own chain and the tops at its ends, which nothing
    // here changes: the lines of a large drawing are made on all threads, then go to the
    // list in rib order and are numbered in it.
    std::vector<std::vector<CVecCont>> made(ribs.size());
    const long long count = static_cast<long long>(ribs.size());
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 64) if (count >= 1024)
    for (long long i = 0; i < count; ++i)
        failure.Run([&] {
            const CRibData& rib = *ribs[static_cast<size_t>(i)];
            std::vector<CVecCont>& pieces = made[static_cast<size_t>(i)];
            const CChainCont& chain = *rib.chain;
            CVecCont c;
            if (lsa)
                chain.ToPoints(c);
            else
                chain.ToTrimmedCorners(c, TopIsCleanJunction(*this, rib.startTop), TopIsCleanJunction(*this, rib.endTop));
            const int widthCount = static_cast<int>(chain.codes.size()) + 1;
            const int widthSum = static_cast<int>(chain.widthSum + 0.5);
            if (lsa)
            {
                // The pieces stand on their own; the rib keeps no contour. Without
                // smoothing there is nothing to fit, and the line goes out as traced
                // rather than not at all.
                if (smooth)
                    c.FitStraightPieces(tol, pieces);
                else
                    pieces.push_back(c);
                // A two-point line is already straight; the fit hands back no piece for it,
                // and the line would be lost.
                if (pieces.empty() && c.Size() == 2)
                    pieces.push_back(c);
            }
            else
            {
                if (smooth)
                    c.Simplify(tol, nullptr);
                pieces.push_back(std::move(c));
            }
            for (CVecCont& piece : pieces)
            {
                piece.widthCount = widthCount;
                piece.widthSum = widthSum;
                piece.UpdateBox();
            }
        });
    failure.Rethrow();
    int nextId = 1;
    for (size_t i = 0; i < ribs.size(); ++i)
        for (CVecCont& piece : made[i])
        {
            piece.id = nextId++;
            contours.push_back(std::move(piece));
            if (!lsa)
                ribs[i]->contour = &contours.back();
        }
}

void CContGraf::CleanJunctions()
{
    // Where each clean junction goes depends only on its ribs' chains and their end points
    // at it, which moving another junction leaves alone: found on all threads on a large
    // drawing. The ribs are then bent to them in top order, as each bend reads the line
    // a junction moved before it may have bent.
    std::vector<CTopData*> junctions;
    BeginTopWalk();
    while (CTopData* t = NextTop())
        if (TopIsCleanJunction(*this, t))
            junctions.push_back(t);
    const auto placed = FindInOrder<C2DPoint>(
        junctions, 1024, [this](const CTopData& top, C2DPoint& place) { return JunctionPlace(top, place); });
    for (const auto& [top, place] : placed)
        MoveJunction(*top, place);

    BeginRibWalk();
    while (CRibData* r = NextRib())
        if (IsShortBridge(*r))
            CollapseRib(*r);

    const double tol = m_options.SmoothTolerance;
    for (CRibData& r : m_ribs)
    {
        const bool atJunction = (r.startTop && r.startTop->ribCount == 3) || (r.endTop && r.endTop->ribCount == 3);
        if (!atJunction || !r.contour)
            continue;
        r.contour->Simplify(tol, nullptr);
        r.contour->UpdateBox();
    }
    RemoveDoubledRibs();
}

// Two strokes a pixel apart thin to a ladder where the cleaning bridged their gap: two
// rails with short rungs between them. Collapsing the rungs puts both rails between
// the same two tops, and on a short stretch both become the one straight line between
// them (or the one middle they are centred on); written twice it is drawn twice. One
// of them goes, and the tops it leaves with two ribs are joined through by the tracing.
void CContGraf::RemoveDoubledRibs()
{
    // The ribs by their end points: a stable sort keeps the ribs of each group in rib order
    // and the groups in the order of their ends, at a fraction of a map's cost on a drawing
    // of many ribs (nearly all of them alone in their group).
    using Entry = std::pair<std::pair<C2DPoint, C2DPoint>, CRibData*>;
    std::vector<Entry> byEnds;
    ReserveLargeTable(byEnds, RibCount());
    for (CRibData& r : m_ribs)
        if (HasGeometry(r) && IsFinite(r.contour->front()) && IsFinite(r.contour->back()))
            byEnds.emplace_back(EndKey(*r.contour), &r);
    std::stable_sort(byEnds.begin(), byEnds.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    for (size_t lo = 0, hi = 0; lo < byEnds.size(); lo = hi)
    {
        for (hi = lo + 1; hi < byEnds.size() && !(byEnds[lo].first < byEnds[hi].first);)
            ++hi;
        for (size_t i = lo; i < hi; ++i)
            for (size_t j = i + 1; j < hi && byEnds[i].second->alive; ++j)
            {
                CRibData* a = byEnds[i].second;
                CRibData* b = byEnds[j].second;
                if (!b->alive || !RunsAlong(*a->contour, *b->contour) || !RunsAlong(*b->contour, *a->contour))
                    continue;
                // A spur laid along its neighbour goes rather than a line that leads on.
                RemoveRib(EndsFree(*b) || !EndsFree(*a) ? *b : *a);
            }
    }
}

void CContGraf::JoinThroughTops()
{
    BeginTopWalk();
    while (CTopData* t = NextTop())
    {
        if (t->ribCount != 2 || t->ribs[0] == t->ribs[1])
            continue;
        // A join that cannot happen (a loop among the two) leaves both ribs alone.
        if (Join(*t->ribs[0], *t->ribs[1], *t, *t) && t->ribCount == 0)
            RemoveTop(*t);
    }
}

bool CContGraf::JoinAtTop(CRibData& a, CRibData& b, CTopData& p) { return Join(a, b, p, p); }

bool CContGraf::Join(CRibData& a, CRibData& b, CTopData& pa, CTopData& pb)
{
    if (&a == &b || !a.alive || !b.alive || a.IsClosedLoop() || b.IsClosedLoop())
        return false;
    const int ea = EndAt(a, &pa);
    const int eb = EndAt(b, &pb);
    if (ea < 0 || eb < 0)
        return false;
    CTopData* farA = a.TopAt(1 - ea);
    CTopData* farB = b.TopAt(1 - eb);

    // b leaves the graph first, so that its place at its far top is free for a.
    DetachRib(b);
    auto moveEnd = [&](int end, CTopData* to) {
        if (CTopData* old = a.TopAt(end))
            old->RemoveRibEnd(&a, end);
        if (to)
            AttachEnd(a, end, *to);
        else
            a.SetTopAt(end, nullptr);
    };
    if (ea == 0)
        moveEnd(0, farA);
    moveEnd(1, farB);

    if (ea == 0)
        ReverseRib(a);
    if (eb == 1)
        ReverseRib(b);
    AppendRib(a, b);
    FreeRib(b);
    return true;
}

bool CContGraf::IsShortBridge(const CRibData& rib) const
{
    const CTopData* s = rib.startTop;
    const CTopData* e = rib.endTop;
    if (!s || !e || s == e || s->ribCount != 3 || e->ribCount != 3 || !rib.chain)
        return false;
    const long long n = static_cast<long long>(rib.chain->codes.size()) + 1;
    long long w = static_cast<long long>(rib.chain->widthSum / static_cast<double>(n) + 0.5);
    w = std::max(w, 2LL);
    if (w < n)
        return false;
    for (const CTopData* t : {s, e})
        for (int i = 0; i < t->ribCount; ++i)
        {
            const CRibData* other = t->ribs[i];
            if (other == &rib)
                continue;
            if (!other->chain || static_cast<long long>(other->chain->codes.size()) + 1 < w)
                return false;
        }
    return true;
}

bool CContGraf::JunctionPlace(const CTopData& top, C2DPoint& place) const
{
    if (top.ribCount != 3)
        return false;
    C2DPoint dir[3], endPt[3];
    double dirAngle[3];
    const C2DPoint t(top.x, top.y);
    double m = 1e100;
    for (int i = 0; i < 3; ++i)
    {
        const CRibData& rib = *top.ribs[i];
        if (!rib.contour || rib.contour->Size() < 2 || !rib.chain)
            return false;
        C2DPoint p1, p2;
        rib.chain->EndDirection(top.ends[i] == 1, p1, p2, 1.5);
        dir[i] = p1 - p2;
        if (dir[i].x == 0.0 && dir[i].y == 0.0)
            return false;
        dirAngle[i] = std::atan2(dir[i].y, dir[i].x);
        endPt[i] = RibEndPoint(rib, top.ends[i]);
        m = std::min(m, std::floor(abs(endPt[i] - t)));
    }

    C2DPoint p = t;
    C2DPoint bestPt = p;
    double best = 1e100;
    for (double moves = 0; moves < m; moves += 1.0)
    {
        const C2DPoint centre = p;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const C2DPoint q(centre.x + dx, centre.y + dy);
                double score = 0.0;
                for (int i = 0; i < 3; ++i)
                {
                    if (q == endPt[i])
                        continue;
                    const C2DPoint v = q - endPt[i];
                    const double a = AngleDifference(dirAngle[i], std::atan2(v.y, v.x));
                    score += a * a;
                }
                if (score < best)
                {
                    best = score;
                    bestPt = q;
                }
            }
        if (bestPt == p)
            break;
        p = bestPt;
    }
    place = p;
    return true;
}

void CContGraf::MoveJunction(CTopData& top, const C2DPoint& p)
{
    top.x = p.x;
    top.y = p.y;
    const double tol = m_options.SmoothTolerance;
    for (int i = 0; i < 3; ++i)
    {
        CVecCont& c = *top.ribs[i]->contour;
        // The end point gives way to the junction only when the straight piece to the
        // junction passes within half the tolerance of it: with the line's whole width
        // as the tolerance, a junction on the stroke's edge would tilt a long rib off
        // the stroke's middle along its whole length.
        const double w = 0.5 * tol;
        const int n = c.Size();
        if (top.ends[i] == 1)
        {
            if (C2DBox(p, c[static_cast<size_t>(n - 2)]).DistanceTo(c.back()) > w)
                c.push_back(p);
            else
                c.back() = p;
        }
        else
        {
            if (C2DBox(p, c[1]).DistanceTo(c.front()) > w)
                c.InsertAt(0, p);
            else
                c.front() = p;
        }
    }
}

void CContGraf::CollapseRib(CRibData& rib)
{
    CTopData* s = rib.startTop;
    CTopData* e = rib.endTop;
    if (!s || !e || s == e || !rib.alive)
        return;
    s->x = (s->x + e->x) * 0.5;
    s->y = (s->y + e->y) * 0.5;
    RemoveRib(rib);

    const int k = std::min(2, static_cast<int>(e->ribCount));
    CRibData* moved[2] = {};
    int movedEnds[2] = {};
    for (int i = 0; i < k; ++i)
    {
        moved[i] = e->ribs[i];
        movedEnds[i] = e->ends[i];
    }
    for (int i = 0; i < k; ++i)
    {
        e->RemoveRibEnd(moved[i], movedEnds[i]);
        AttachEnd(*moved[i], movedEnds[i], *s);
    }
    RemoveTop(*e);

    const C2DPoint sp(s->x, s->y);
    for (int i = 0; i < s->ribCount; ++i)
    {
        CVecCont* c = s->ribs[i]->contour;
        if (!c || c->Size() < 1)
            continue;
        if (s->ends[i])
            c->back() = sp;
        else
            c->front() = sp;
    }
}
