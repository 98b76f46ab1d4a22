#include "engine/WedgeSpurs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/CContGraf.h"
#include "engine/FindInOrder.h"
#include "engine/StrokeCheck.h"
#include "geometry/C2DPoint.h"
#include "geometry/CVecCont.h"
#include "geometry/SegmentDistance.h"

namespace
{
constexpr double kDegree = 3.141592653589793 / 180.0;
// The least clearance at the junction (half a stroke width) whose spurs are judged here.
constexpr double kMinClearance = 3.0;
// Corners between 25 and 125 degrees: sharper ones are rarely drawn mitred, and the
// spur of a wider one stays within half the stroke width of its corner.
constexpr double kMinHalfAngle = 12.5 * kDegree;
constexpr double kMaxHalfAngle = 62.5 * kDegree;
// How far the spur may turn from the outer bisector of its legs. The legs' own
// directions near a fork are bent by the thinning, the more so the shorter they are.
constexpr double kBisectorSlack = 25.0 * kDegree;
// A flat end's two spurs part at about a right angle; a leg leaves its corner's spur
// at 180 degrees less half the corner, 117 degrees or more (the thinning bends short
// legs by a few degrees).
constexpr double kMinLegTurn = 110.0 * kDegree;

// Distance from p to the edge of the nearest paper pixel, searched up to the limit, in
// square rings round p's pixel: a ring r cells out lies at least r - 1 from that edge,
// so the search ends as soon as no farther ring can hold a nearer one, and a point on
// a thin stroke costs a few cells however far the limit.
double Clearance(const CStrokeCheck& ink, const C2DPoint& p, double limit)
{
    const int reach = static_cast<int>(std::ceil(limit)) + 1;
    const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
    double best = limit;
    auto look = [&](int x, int y) {
        if (!ink.IsInk(x, y))
            best = std::min(best, std::hypot(x - p.x, y - p.y) - 0.5);
    };
    for (int r = 0; r <= reach && r - 1.0 <= best; ++r)
    {
        if (r == 0)
        {
            look(cx, cy);
            continue;
        }
        for (int d = -r; d <= r; ++d)
        {
            look(cx + d, cy - r);
            look(cx + d, cy + r);
        }
        for (int d = -r + 1; d <= r - 1; ++d)
        {
            look(cx - r, cy + d);
            look(cx + r, cy + d);
        }
    }
    return std::max(0.0, best);
}

// The point of the rib's contour the given length along it from one end (0 its start,
// 1 its end); the far end when the rib is shorter.
C2DPoint PointFrom(const CRibData& rib, int end, double length)
{
    const CVecCont& c = *rib.contour;
    const int n = c.GetSize();
    const int step = end ? -1 : 1;
    int i = end ? n - 1 : 0;
    double walked = 0.0;
    for (; i + step >= 0 && i + step < n; i += step)
    {
        const double d = Distance(c[i], c[i + step]);
        if (walked + d >= length && d > 0.0)
            return c[i] + (c[i + step] - c[i]) * ((length - walked) / d);
        walked += d;
    }
    return c[i];
}

// A wedge's spur found: where the corner's middle lies on it.
struct CWedge
{
    CRibData* spur = nullptr;
    CTopData* fork = nullptr;
    C2DPoint corner;
    double misfit = 0.0;  // the most the clearance strays from the even taper
};

// Whether the rib, free at one end and meeting two legs at its top, is a wedge's spur;
// sets where the corner's middle lies: on the spur, where the wedge is as wide as the
// legs. The thinning forks where the ink is widest, farther in.
bool IsWedgeSpur(CRibData& spur, int freeEnd, const CStrokeCheck& ink, CWedge& wedge)
{
    CTopData& top = *spur.TopAt(1 - freeEnd);
    const C2DPoint tip = CContGraf::RibEndPoint(spur, freeEnd);
    const C2DPoint fork(top.x, top.y);
    const double length = Distance(tip, fork);
    if (length <= 0.0 || spur.contour->GetLength() > 1.15 * length + 1.0)
        return false;
    const double clearance = Clearance(ink, fork, length);
    if (clearance < kMinClearance || clearance >= length)
        return false;
    // The clearance along a wedge's bisector grows by sin(half its angle) per unit.
    const double taper = clearance / length;
    const double half = std::asin(taper);
    if (half < kMinHalfAngle || half > kMaxHalfAngle)
        return false;
    const double slack = 1.0 + 0.15 * clearance;
    double misfit = 0.0;
    for (double t : {0.25, 0.5, 0.75})
    {
        const C2DPoint p = tip + (fork - tip) * t;
        misfit = std::max(misfit, std::fabs(Clearance(ink, p, clearance + slack) - taper * t * length));
        if (misfit > slack)
            return false;
    }
    C2DPoint legs[2];
    double legHalf = clearance;
    int k = 0;
    for (int i = 0; i < top.ribCount; ++i)
    {
        const CRibData* leg = top.ribs[i];
        if (leg == &spur)
            continue;
        if (k == 2 || leg->IsClosedLoop() || !CContGraf::HasGeometry(*leg))
            return false;
        // A short free leg is the other spur of a flat end's fork, no leg, when it parts
        // from the spur as those do; a leg from a corner to a flat end near by is as
        // short, but runs on the far side of the corner.
        const CTopData* far = leg->TopAt(1 - top.ends[i]);
        const double legLength = leg->contour->GetLength();
        const C2DPoint away = PointFrom(*leg, top.ends[i], 2.0 * clearance) - fork;
        if ((!far || far->ribCount == 1) && legLength < 2.0 * clearance &&
            (legLength < clearance || AngleBetween(tip - fork, away) < kMinLegTurn))
            return false;
        if (abs(away) == 0.0)
            return false;
        legs[k++] = away / abs(away);
        // The leg's half width: its skeleton wanders by a pixel off the middle, where the
        // clearance is smaller; the most of three points about the leg's middle.
        double widest = 0.0;
        for (double at : {0.4, 0.5, 0.6})
            widest = std::max(widest, Clearance(ink, PointFrom(*leg, top.ends[i], at * legLength), clearance));
        legHalf = std::min(legHalf, widest);
    }
    if (k != 2)
        return false;
    const C2DPoint inward = legs[0] + legs[1];
    if (abs(inward) == 0.0 || AngleBetween(tip - fork, inward * -1.0) > kBisectorSlack)
        return false;
    wedge.spur = &spur;
    wedge.fork = &top;
    wedge.corner = tip + (fork - tip) * (std::min(legHalf / taper, length) / length);
    wedge.misfit = misfit;
    return true;
}

// A flat end of a thick stroke thins to a fork: two short spurs into the end's
// corners, inside the end's own ink. Both go into `spurs` when the top holds two ribs
// with free far ends, each no longer than one and a half times the clearance at the
// top (three quarters of the stroke's width), and a third, the longest, that is longer
// than the stroke is wide: the stroke then ends at the top, and the placing on the
// middle takes the end on to the end's edge or a round cap's centre. The stroke's own
// far end may be free as well, as a lone stroke's is.
void FindEndFork(const CTopData& top, const CStrokeCheck& ink, std::vector<CRibData*>& spurs)
{
    int legAt = -1;
    for (int i = 0; i < top.ribCount; ++i)
    {
        const CRibData* rib = top.ribs[i];
        if (rib->IsClosedLoop() || !CContGraf::HasGeometry(*rib))
            return;
        if (legAt < 0 || rib->contour->GetLength() > top.ribs[legAt]->contour->GetLength())
            legAt = i;
    }
    CRibData* free[2] = {};
    int k = 0;
    double longest = 0.0;
    for (int i = 0; i < top.ribCount; ++i)
    {
        if (i == legAt)
            continue;
        CRibData* rib = top.ribs[i];
        const CTopData* far = rib->TopAt(1 - top.ends[i]);
        if (!far || far->ribCount != 1 || k == 2)
            return;
        free[k++] = rib;
        longest = std::max(longest, rib->contour->GetLength());
    }
    if (k != 2 || legAt < 0)
        return;
    const CRibData* leg = top.ribs[legAt];
    // Searched far enough to tell the least clearance judged here, however short the spurs.
    const double clearance = Clearance(ink, C2DPoint(top.x, top.y), std::max(1.5 * longest, kMinClearance) + 1.0);
    if (clearance < kMinClearance || longest > 1.5 * clearance || leg->contour->GetLength() <= 2.0 * clearance)
        return;
    spurs.push_back(free[0]);
    spurs.push_back(free[1]);
}

// Moves the top, and the ends of its ribs that stand on it, to p.
void MoveTop(CTopData& top, const C2DPoint& p)
{
    const C2DPoint old(top.x, top.y);
    for (int k = 0; k < top.ribCount; ++k)
    {
        CVecCont& c = *top.ribs[k]->contour;
        C2DPoint& end = top.ends[k] ? c[c.GetSize() - 1] : c[0];
        if (end == old)
            end = p;
    }
    top.x = p.x;
    top.y = p.y;
}

// Two sharp corners of a thick zigzag one short leg apart may thin to a single
// four-way junction halfway along that leg: the spurs into both corners' wedges meet
// the two outer legs there, and the leg between the corners thins to nothing. Found
// here: where the corners' middles lie, and which outer leg goes to which corner.
struct CCornerPair
{
    CTopData* junction = nullptr;
    CRibData* spur[2] = {};
    CRibData* leg[2] = {};  // leg[i] meets the middle leg at corner[i]
    C2DPoint corner[2];
};

// Where a wedge becomes as wide as its legs, the middle of its corner: the ink eroded
// by the legs' half width ends in that point. Searched in rings half a pixel apart
// round the tip, out to the radius: the mean of the points of the first ring whose
// clearance reaches the given one (a few neighbours about the bisector). False when
// no point within the radius is that wide.
bool NearestWide(const CStrokeCheck& ink, const C2DPoint& tip, double radius, double need, C2DPoint& found)
{
    for (double r = 0.5; r <= radius; r += 0.5)
    {
        const int n = static_cast<int>(std::ceil(4.0 * 3.141592653589793 * r));
        C2DPoint sum;
        int hits = 0;
        for (int k = 0; k < n; ++k)
        {
            const double a = 2.0 * 3.141592653589793 * k / n;
            const C2DPoint p(tip.x + r * std::cos(a), tip.y + r * std::sin(a));
            if (Clearance(ink, p, need + 1.0) >= need)
            {
                sum = sum + p;
                ++hits;
            }
        }
        if (hits > 0)
        {
            found = sum / hits;
            return true;
        }
    }
    return false;
}

// Whether the free rib from the junction ends in a wedge's tip whose corner's middle
// lies on the way to the junction: the clearance grows evenly from nothing at the tip
// to the legs' half width at the corner, at the rate of a corner of 25 to 125 degrees,
// and keeps that width on to the junction, along the middle leg.
bool IsCornerSpur(const CRibData& spur, int freeEnd, double legHalf, const CStrokeCheck& ink, C2DPoint& corner)
{
    const CTopData& top = *spur.TopAt(1 - freeEnd);
    const C2DPoint tip = CContGraf::RibEndPoint(spur, freeEnd);
    const C2DPoint fork(top.x, top.y);
    const double length = Distance(tip, fork);
    if (length <= 0.0 || spur.contour->GetLength() > 1.15 * length + 1.0)
        return false;
    // The legs' half width is measured on skeletons a pixel off the middle.
    const double need = legHalf - 0.25;
    // A corner sharper than those judged here reaches farther from its tip.
    if (!NearestWide(ink, tip, std::min(length, need / std::sin(kMinHalfAngle)), need, corner))
        return false;
    const double reach = Distance(tip, corner);
    const double taper = need / reach;
    if (taper >= 1.0)
        return false;
    const double half = std::asin(taper);
    if (half < kMinHalfAngle || half > kMaxHalfAngle)
        return false;
    const double slack = 1.0 + 0.15 * legHalf;
    for (double t : {0.25, 0.5, 0.75})
    {
        const C2DPoint p = tip + (corner - tip) * t;
        if (std::fabs(Clearance(ink, p, need + slack) - taper * t * reach) > slack)
            return false;
    }
    // From the corner on, the middle leg: as wide as the legs all the way.
    for (double t : {0.5, 1.0})
        if (Clearance(ink, corner + (fork - corner) * t, need) < need - slack)
            return false;
    return true;
}

// Whether the leg and the middle leg meet at the corner as a mitred corner's legs do:
// its spur runs out along their outer bisector, and the middle leg turns off the spur's
// line by at least the least half corner judged here (the ribs of an X run straight
// on). The outer leg's own direction is bent by the thinning and only checked
// through the bisector.
bool LegsMeetAtCorner(const C2DPoint& corner, const C2DPoint& tip, const C2DPoint& onLeg, const C2DPoint& other)
{
    const C2DPoint a = onLeg - corner, b = other - corner, out = tip - corner;
    if (abs(a) == 0.0 || abs(b) == 0.0 || abs(out) == 0.0)
        return false;
    const C2DPoint inward = a / abs(a) + b / abs(b);
    if (abs(inward) == 0.0 || AngleBetween(out, inward * -1.0) > kBisectorSlack)
        return false;
    return AngleBetween(out * -1.0, b) >= kMinHalfAngle;
}

// Whether the four-way top is such a junction: two of its ribs are corner spurs whose
// corners lie on either side of the top along one straight middle leg, and the other
// two ribs each meet that leg at one of the corners. Two strokes crossing in an X
// keep their four arms: an arm's ink does not taper like a wedge, and two arms'
// corners would lie across the crossing with no corner between them and a leg.
bool FindCornerPair(CTopData& top, const CStrokeCheck& ink, CCornerPair& pair)
{
    const C2DPoint fork(top.x, top.y);
    int spurs[2], legs[2];
    int ns = 0, nl = 0;
    for (int i = 0; i < top.ribCount; ++i)
    {
        const CRibData* rib = top.ribs[i];
        if (rib->IsClosedLoop() || !CContGraf::HasGeometry(*rib))
            return false;
        const CTopData* far = rib->TopAt(1 - top.ends[i]);
        const bool free = far && far->ribCount == 1;
        if (free && ns < 2)
            spurs[ns++] = i;
        else if (nl < 2)
            legs[nl++] = i;
        else
            return false;
    }
    if (ns != 2 || nl != 2)
        return false;
    // The top lies on the middle leg, whose half width it tells; the outer legs'
    // skeletons cut across the corners' insides and tell nothing.
    const double legHalf = Clearance(ink, fork, 2.0 * kMinClearance + 16.0);
    if (legHalf < kMinClearance)
        return false;
    C2DPoint corners[2], tips[2];
    for (int k = 0; k < 2; ++k)
    {
        const CRibData& spur = *top.ribs[spurs[k]];
        const int freeEnd = 1 - top.ends[spurs[k]];
        if (!IsCornerSpur(spur, freeEnd, legHalf, ink, corners[k]))
            return false;
        tips[k] = CContGraf::RibEndPoint(spur, freeEnd);
    }
    // The top lies on the middle leg between the corners.
    const double span = Distance(corners[0], corners[1]);
    if (span < legHalf || SegmentDistance(fork, corners[0], corners[1]) > std::max(1.0, 0.25 * legHalf))
        return false;
    for (int k = 0; k < 2; ++k)
        if (Distance(fork, corners[k]) < 0.25 * span)
            return false;
    // Each outer leg goes to the corner at which it meets the middle leg as a corner's
    // legs meet; the other way round must fail, or the legs tell nothing.
    C2DPoint away[2];
    for (int k = 0; k < 2; ++k)
        away[k] = PointFrom(*top.ribs[legs[k]], top.ends[legs[k]], 2.0 * legHalf);
    auto fits = [&](int first) {
        return LegsMeetAtCorner(corners[0], tips[0], away[first], corners[1]) &&
               LegsMeetAtCorner(corners[1], tips[1], away[1 - first], corners[0]);
    };
    const bool straight = fits(0), crossed = fits(1);
    if (straight == crossed)
        return false;
    const int first = straight ? 0 : 1;
    pair.junction = &top;
    for (int k = 0; k < 2; ++k)
    {
        pair.spur[k] = top.ribs[spurs[k]];
        pair.corner[k] = corners[k];
    }
    pair.leg[0] = top.ribs[legs[first]];
    pair.leg[1] = top.ribs[legs[1 - first]];
    return true;
}

// Cuts the pair's spurs and runs the first outer leg on through both corners: the
// junction moves onto the second corner, where the second outer leg starts.
void MendCornerPair(CContGraf& graph, CCornerPair& pair)
{
    CTopData& top = *pair.junction;
    graph.RemoveRib(*pair.spur[0]);
    graph.RemoveRib(*pair.spur[1]);
    MoveTop(top, pair.corner[1]);
    CRibData& leg = *pair.leg[0];
    const int end = CContGraf::EndAt(leg, &top);
    CVecCont& c = *leg.contour;
    c.InsertNode(end ? c.GetSize() - 1 : 1, pair.corner[0]);
}
} // namespace

std::vector<C2DPoint> CutWedgeSpurs(CContGraf& graph, const CStrokeCheck& ink)
{
    std::vector<CWedge> wedges;
    for (CRibData& rib : graph.Ribs())
    {
        if (!rib.alive || !CContGraf::HasGeometry(rib) || !rib.startTop || !rib.endTop || rib.IsClosedLoop())
            continue;
        const bool freeStart = rib.startTop->ribCount == 1, freeEnd = rib.endTop->ribCount == 1;
        if (freeStart == freeEnd)
            continue;
        const int tip = freeStart ? 0 : 1;
        const CTopData* fork = rib.TopAt(1 - tip);
        if (fork->ribCount != 3)
            continue;
        CWedge wedge;
        if (!IsWedgeSpur(rib, tip, ink, wedge))
            continue;
        // A short leg ending free may pass for a spur as well: the rib whose ink
        // tapers the most evenly is the one.
        const auto same = std::find_if(wedges.begin(), wedges.end(), [&](const CWedge& w) { return w.fork == fork; });
        if (same == wedges.end())
            wedges.push_back(wedge);
        else if (wedge.misfit < same->misfit)
            *same = wedge;
    }
    // Each four-way top is judged on its own from the graph and the ink, which the
    // judging does not change: those of a large drawing on all threads, kept in top order.
    std::vector<CTopData*> fourWay;
    for (CTopData& top : graph.Tops())
        if (top.alive && top.ribCount == 4)
            fourWay.push_back(&top);
    auto pairs = FindInOrder<CCornerPair>(
        fourWay, 256, [&ink](CTopData& top, CCornerPair& pair) { return FindCornerPair(top, ink, pair); });
    std::vector<CRibData*> endSpurs;
    for (CTopData& top : graph.Tops())
        if (top.alive && top.ribCount == 3 &&
            std::none_of(wedges.begin(), wedges.end(), [&](const CWedge& w) { return w.fork == &top; }))
            FindEndFork(top, ink, endSpurs);
    // Judged on the graph as built, then cut: a junction keeps its three ribs while
    // its spur is judged, whatever the order.
    std::vector<C2DPoint> corners;
    for (CWedge& w : wedges)
    {
        graph.RemoveRib(*w.spur);
        MoveTop(*w.fork, w.corner);
        corners.push_back(w.corner);
    }
    for (auto& found : pairs)
    {
        CCornerPair& pair = found.second;
        MendCornerPair(graph, pair);
        corners.push_back(pair.corner[0]);
        corners.push_back(pair.corner[1]);
    }
    for (CRibData* spur : endSpurs)
        graph.RemoveRib(*spur);
    return corners;
}
