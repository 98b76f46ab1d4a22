// Graph operations offered to callers besides the routes: other ways to build the
// graph, a junction placement by line crossings, direction and rib queries, and a test
// of whether two free ends face each other.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/CContGraf.h"
#include "geometry/C2DBox.h"
#include "geometry/CVecCont.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Only the first and last points are tested. A contour with no points, or with a non-finite end
// coordinate, gets no rib, whatever its inner points hold.
bool FiniteEnds(const CVecCont& c)
{
    return c.Size() > 0 && std::isfinite(c.front().x) && std::isfinite(c.front().y) && std::isfinite(c.back().x) &&
           std::isfinite(c.back().y);
}

// One new rib per contour whose ends are finite, and both ends of each (start first) as
// candidates for grouping into tops.
template <class Contours>
std::vector<CGraphEnd> NewRibsWithEnds(CContGraf& graph, Contours& contours)
{
    std::vector<CGraphEnd> ends;
    for (CVecCont& c : contours)
    {
        if (!FiniteEnds(c))
            continue;
        CRibData& rib = graph.NewRib();
        // The rib keeps the address of the caller's contour, so the container must neither drop
        // nor move that element while the graph is in use.
        rib.contour = &c;
        CGraphEnd e;
        e.rib = &rib;
        e.x = c.front().x;
        e.y = c.front().y;
        ends.push_back(e);
        e.x = c.back().x;
        e.y = c.back().y;
        e.end = 1;
        ends.push_back(e);
    }
    return ends;
}

// Crossing of the line through a and b with the line through c and d; false when
// they are parallel or a line has no direction.
bool LineCrossing(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, const C2DPoint& d, C2DPoint& out)
{
    const C2DPoint u = b - a, v = d - c;
    const double den = Cross(u, v);
    if (den == 0.0 || !std::isfinite(den))
        return false;
    // t places the crossing along a-b. With a=(0,0), b=(1,0), c=(2,-1) and d=(2,1), den is 2 and
    // the numerator is 4, so t is 2 and out is (2,0).
    const double t = Cross(c - a, v) / den;
    out = a + u * t;
    return std::isfinite(out.x) && std::isfinite(out.y);
}
// Crossing of the line through n and e with the segment a-b (its ends included).
bool LineMeetsSegment(const C2DPoint& n, const C2DPoint& e, const C2DPoint& a, const C2DPoint& b, C2DPoint& out)
{
    const C2DPoint d = e - n, s = b - a;
    const double den = Cross(d, s);
    if (den == 0.0 || !std::isfinite(den))
        return false;
    const double u = Cross(a - n, d) / den;
    // The negated test also rejects a NaN u. The line through n and e runs both ways, so a
    // crossing behind n counts too.
    if (!(u >= 0.0 && u <= 1.0))
        return false;
    out = a + s * u;
    return std::isfinite(out.x) && std::isfinite(out.y);
}
} // namespace

bool CContGraf::FreeEndDirection(const CTopData& top, C2DPoint& unit) const
{
    // Only a live top with exactly one rib has a direction here. A zero or non-finite length
    // refuses.
    if (!top.alive || top.ribCount != 1 || !top.ribs[0])
        return false;
    C2DPoint dir(0.0, 0.0);
    RibEndDirection(*top.ribs[0], top.ends[0], dir);
    const double len = abs(dir);
    if (!(len > 0.0) || !std::isfinite(len))
        return false;
    unit = dir / len;
    return true;
}

void CContGraf::BuildFromContourVector(std::vector<CVecCont>& contours)
{
    Clear();
    std::vector<CGraphEnd> ends = NewRibsWithEnds(*this, contours);
    GroupEndsIntoTops(ends);
}

void CContGraf::BuildFromContoursWithTolerance(std::list<CVecCont>& contours, double tolerance)
{
    Clear();
    std::vector<CGraphEnd> ends = NewRibsWithEnds(*this, contours);
    // A negative or NaN tolerance becomes 0, so only ends with equal coordinates group.
    const double t = std::isfinite(tolerance) ? std::max(0.0, tolerance) : 0.0;
    std::vector<size_t> order(ends.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorting by x makes each seed's candidates a contiguous stretch after it. Grouping is greedy:
    // with t=1 and ends at x 0, 0.5 and 1.2 on one row, 0 takes 0.5, and 1.2 seeds its own top.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ends[a].x < ends[b].x; });
    std::vector<CGraphEnd*> group;
    for (size_t i = 0; i < order.size(); ++i)
    {
        CGraphEnd& first = ends[order[i]];
        if (first.used)
            continue;
        group.assign(1, &first);
        first.used = 1;
        for (size_t j = i + 1; j < order.size() && ends[order[j]].x - first.x <= t; ++j)
        {
            CGraphEnd& e = ends[order[j]];
            if (!e.used && std::fabs(e.y - first.y) <= t && group.size() < size_t(CTopData::MaxRibs))
            {
                e.used = 1;
                group.push_back(&e);
            }
        }
        C2DPoint mean(0.0, 0.0);
        for (const CGraphEnd* e : group)
            mean += C2DPoint(e->x, e->y);
        mean = mean / static_cast<double>(group.size());
        CTopData& top = NewTop(mean.x, mean.y);
        for (CGraphEnd* e : group)
        {
            top.AddRib(e->rib, e->end);
            // Each contour end is moved onto the mean so the ribs meet their top exactly. A
            // contour with both ends in one group is added to the top twice.
            e->rib->SetTopAt(e->end, &top);
            CVecCont& c = *e->rib->contour;
            (e->end ? c.back() : c.front()) = mean;
        }
    }
}

bool CContGraf::PlaceJunctionAtCrossings(CTopData& top, double minSpacing)
{
    if (top.RibCount() != 3)
        return false;
    // Each rib gives its end point and the point next to it. The line through them extends its
    // last segment, and the crossings of up to three pairs are averaged, skipping parallel pairs.
    C2DPoint end[3], next[3];
    for (int i = 0; i < 3; ++i)
    {
        const CRibData* rib = top.ribs[i];
        if (!rib || !rib->contour || rib->contour->Size() < 2)
            return false;
        const CVecCont& c = *rib->contour;
        const bool atEnd = top.ends[i] != 0;
        end[i] = atEnd ? c.back() : c.front();
        next[i] = atEnd ? c[static_cast<size_t>(c.Size() - 2)] : c[1];
    }
    // With a positive minSpacing, ends closer than it leave the top untouched.
    if (minSpacing > 0.0)
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (Distance(end[i], end[j]) < minSpacing)
                    return false;
    C2DPoint sum(0.0, 0.0);
    int crossings = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
        {
            C2DPoint p;
            if (LineCrossing(end[i], next[i], end[j], next[j], p))
            {
                sum += p;
                ++crossings;
            }
        }
    if (crossings == 0)
        return false;
    // The top and all three rib ends move to the mean crossing, so the ribs still meet at the top.
    const C2DPoint place = sum / static_cast<double>(crossings);
    top.x = place.x;
    top.y = place.y;
    for (int i = 0; i < 3; ++i)
    {
        CVecCont& c = *top.ribs[i]->contour;
        (top.ends[i] ? c.back() : c.front()) = place;
    }
    return true;
}

double CContGraf::RibAzimuthAtEnd(const CRibData& rib, int end) const
{
    // RibAzimuth measures from the last point for any top but the start top.
    CTopData elsewhere;
    return RibAzimuth(rib, end == 0 ? rib.startTop : &elsewhere);
}

double CContGraf::SquaredAzimuthDifference(const CRibData& a, const CRibData& b, const CTopData& top) const
{
    const double d = AngleDifference(RibAzimuth(a, &top), RibAzimuth(b, &top));
    return d * d;
}

bool CContGraf::IsStrictBridge(const CRibData& rib, double length) const
{
    const CTopData* s = rib.startTop;
    const CTopData* e = rib.endTop;
    if (!s || !e || s == e || s->RibCount() != 3 || e->RibCount() != 3)
        return false;
    const double own = RibLength(rib);
    if (own > length)
        return false;
    // Every other rib at both tops must be at least three times as long: a rib of length 2 needs
    // neighbours of 6 or more.
    for (const CTopData* t : {s, e})
        for (int i = 0; i < t->RibCount(); ++i)
            if (t->ribs[i] != &rib && RibLength(*t->ribs[i]) < 3.0 * own)
                return false;
    return true;
}

int CContGraf::RemoveShortDeadEnds(double factor)
{
    int removed = 0;
    for (auto it = m_ribs.begin(); it != m_ribs.end();)
    {
        // The iterator moves on before RemoveRib, so the loop does not need the current element to
        // survive.
        CRibData& rib = *it++;
        if (!rib.alive)
            continue;
        const bool freeStart = rib.startTop && rib.startTop->RibCount() == 1;
        const bool freeEnd = rib.endTop && rib.endTop->RibCount() == 1;
        // Ribs free at both ends, or at neither, are kept; only a rib with exactly one free end is
        // judged.
        if (freeStart == freeEnd)
            continue;
        if (RibLength(rib) <= factor * RibAverageWidth(rib))
        {
            RemoveRib(rib);
            ++removed;
        }
    }
    return removed;
}

std::vector<double> CContGraf::DirectionHistogram(double binWidth) const
{
    std::vector<double> bins;
    if (!(binWidth > 0.0) || !std::isfinite(binWidth))
        return bins;
    // Directions are folded into a half turn, so count bins of binWidth cover [0, π). More than
    // 1e7 bins gives an empty result.
    const double count = std::ceil(kPi / binWidth);
    if (count > 1.0e7)
        return bins;
    bins.assign(static_cast<size_t>(count), 0.0);
    for (const CRibData& rib : m_ribs)
    {
        if (!rib.alive || !rib.contour)
            continue;
        const CVecCont& c = *rib.contour;
        for (int i = 1; i < c.Size(); ++i)
        {
            const C2DPoint d = c[static_cast<size_t>(i)] - c[static_cast<size_t>(i - 1)];
            const double len = abs(d);
            if (!(len > 0.0) || !std::isfinite(len))
                continue;
            // Opposite directions share a bin: with binWidth π/4, segments (0,2) and (0,-2) both
            // fold to π/2, bin 2.
            double a = std::atan2(d.y, d.x);
            if (a < 0.0)
                a += kPi;
            if (a >= kPi)
                a -= kPi;
            const size_t bin = std::min(bins.size() - 1, static_cast<size_t>(a / binWidth));
            bins[bin] += len;
        }
    }
    return bins;
}

int CContGraf::ExtendFreeEndsToContours()
{
    int moved = 0;
    for (CTopData& top : m_tops)
    {
        // Only a free end is extended: the line through its last two points is crossed with every
        // other live rib's segments.
        if (!top.alive || top.RibCount() != 1 || !top.ribs[0] || !top.ribs[0]->contour)
            continue;
        const CRibData& rib = *top.ribs[0];
        CVecCont& c = *rib.contour;
        if (c.Size() < 2)
            continue;
        const bool atEnd = top.ends[0] != 0;
        const C2DPoint e = atEnd ? c.back() : c.front();
        const C2DPoint n = atEnd ? c[static_cast<size_t>(c.Size() - 2)] : c[1];
        double best = 1e300;
        C2DPoint target;
        for (const CRibData& other : m_ribs)
        {
            if (!other.alive || &other == &rib || !other.contour || other.contour->Size() < 2)
                continue;
            const CVecCont& o = *other.contour;
            const double w = o.GetAverageWidth();
            const C2DBox b = o.GetBox();
            // A contour whose box, grown by its average width, misses the end cannot hold a
            // crossing within that width, so its segments are skipped.
            if (!(b.x0 - w <= e.x && e.x <= b.x1 + w && b.y0 - w <= e.y && e.y <= b.y1 + w))
                continue;
            for (int i = 1; i < o.Size(); ++i)
            {
                C2DPoint x;
                if (!LineMeetsSegment(n, e, o[static_cast<size_t>(i - 1)], o[static_cast<size_t>(i)], x))
                    continue;
                const double d = Distance(x, e);
                // The nearest crossing within the other contour's average width wins. It may lie
                // behind the end, since the line runs both ways.
                if (d <= w && d < best)
                {
                    best = d;
                    target = x;
                }
            }
        }
        // Without a crossing the end stays where it was.
        if (best > 1e299)
            continue;
        (atEnd ? c.back() : c.front()) = target;
        top.x = target.x;
        top.y = target.y;
        ++moved;
    }
    return moved;
}

bool CContGraf::FreeEndsMeet(const CTopData& t, const CTopData& b, double distance) const
{
    C2DPoint ut, ub;
    if (!FreeEndDirection(t, ut) || !FreeEndDirection(b, ub))
        return false;
    const C2DPoint tp(t.x, t.y), bp(b.x, b.y);
    const double gap = abs(bp - tp);
    if (!(gap > 0.0) || !(gap <= distance))
        return false;
    const C2DPoint tQuarter = tp + ut * (0.25 * gap), bQuarter = bp + ub * (0.25 * gap);
    const C2DBox line(tp, bp);
    const double reach = 0.5 * distance;
    // The points a quarter and three quarters of the gap along each direction must stay within
    // half of `distance` of the box spanned by the two ends.
    for (const C2DPoint& p : {tQuarter, tp + ut * (0.75 * gap), bQuarter, bp + ub * (0.75 * gap)})
        if (!(line.DistanceTo(p) <= reach))
            return false;
    // Each end must head toward the other. With ends (0,0) and (4,0) and directions (1,0) and
    // (-1,0), each quarter point lies 3 from the far end, under the gap of 4. Turning the first to
    // (-1,0) puts its quarter point 5 away.
    return Distance(tQuarter, bp) < gap && Distance(bQuarter, tp) < gap;
}
