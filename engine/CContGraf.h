#pragma once
// The skeleton graph of the centreline route. Every skeleton chain becomes a rib and
// every point where chain ends meet a top; ribs point at their contours in the
// engine's result list, so joining, trimming and removing ribs edits the results in
// place. The ortho pass builds a second graph from finished contours to find where
// contour ends meet.
#include <list>
#include <vector>

#include "engine/CVecOptions.h"
#include "engine/CGraf.h"
#include "engine/CRibData.h"
#include "engine/CTopData.h"
#include "geometry/C2DPoint.h"
#include "geometry/CVecCont.h"

class CChainCont;
class CGeoTransform;

// Length in pixels added to a rib's average width to get the distance over which the
// direction of a rib end is measured. Defined with the engine.
extern double AzimutBase;

// A chain or contour end waiting to be grouped into a top.
struct CGraphEnd
{
    double x = 0.0;
    double y = 0.0;
    CRibData* rib = nullptr;
    BYTE end = 0;   // 0 the rib's start, 1 its end
    BYTE used = 0;
};

// A proposal of the smart trace: join ribs a and b through top.
struct CJoinCandidate
{
    CRibData* a = nullptr;
    CRibData* b = nullptr;
    CTopData* top = nullptr;
    float score = 0.0f;
};

// A proposal of the gap closing: free ends `from` and `to` (positions in the sorted
// free-end list), with the smaller of the two end cosines.
struct CGapCandidate
{
    int from = 0;
    int to = 0;
    float score = 0.0f;
    double cosine = 0.0;
};

class CContGraf : public CGraf<CTopData, CRibData>
{
public:
    CContGraf();
    ~CContGraf() override = default;

    void Clear() override;

    // Copies the options and sets the global direction length from them.
    void SetOptions(const CVecOptions& options);
    const CVecOptions& Options() const { return m_options; }
    CVecOptions& Options() { return m_options; }

    // Number of tops with n ribs; every top for n < 0.
    int CountTops(int n) const;

    // ---- edits of single ribs and tops ----
    // Puts a rib end on a top. A full top cannot take it: a new top at the same point
    // does, so that a rib never refers to a top that does not list it.
    void AttachEnd(CRibData& rib, int end, CTopData& top);
    // Moves either or both ends of a rib to new tops (null keeps that end). The old
    // entry is dropped before the new one is added.
    void Reattach(CRibData& rib, CTopData* newStart, CTopData* newEnd);
    void ReverseRib(CRibData& rib);
    // Appends b's contour and chain to a's and empties b's.
    void AppendRib(CRibData& a, CRibData& b);
    void RemoveRib(CRibData& rib);
    void RemoveTop(CTopData& top);

    // ---- small measures ----
    static double RibLength(const CRibData& rib);
    static double RibAverageWidth(const CRibData& rib);
    // True when the rib has a contour of at least two points to measure.
    static bool HasGeometry(const CRibData& rib);
    static double Azimuth(const C2DPoint& a, const C2DPoint& b);
    static double AngleDifference(double a, double b);
    static double SnapValue(double v, double step);
    // The contour's point at one end of the rib (first for 0, last for 1).
    static C2DPoint RibEndPoint(const CRibData& rib, int end);
    // End byte of the rib at the top: 0 start, 1 end, -1 when it does not end there.
    static int EndAt(const CRibData& rib, const CTopData* top);

    // ---- construction ----
    // Build, BuildFromContours and SmartTrace start or end by dropping removed ribs
    // and tops for good; no pointer to one may be held across them.
    void Build(std::vector<CChainCont>& chains, std::list<CVecCont>& contours);
    void BuildFromContours(std::list<CVecCont>& contours);
    void JoinThroughTops();
    // False when nothing was joined (a loop, or a rib that does not end at the top).
    bool JoinAtTop(CRibData& a, CRibData& b, CTopData& p);
    bool IsShortBridge(const CRibData& rib) const;
    // Where a clean three-way junction belongs: the point from which its three lines
    // run on as they arrive (false: it stays).
    bool JunctionPlace(const CTopData& top, C2DPoint& place) const;
    // Moves the junction there and bends its ribs' ends to it.
    void MoveJunction(CTopData& top, const C2DPoint& p);
    void CollapseRib(CRibData& rib);
    // Of two ribs between the same two end points that run within half a pixel of each
    // other all along, drops one (a spur rather than a line that leads on): written
    // both, one line would be drawn twice.
    void RemoveDoubledRibs();

    // ---- grid snap ----
    void ToWorld(const CGeoTransform& transform);
    void SnapToGrid(double step);
    void ToPixel(const CGeoTransform& transform);
    // The three in order, skipped as a whole when the step leaves every value alone.
    void SnapGraphToGrid(const CGeoTransform& transform, double step);

    // ---- tracing ----
    void SmartTrace();
    void RemoveBridgesAndDeadEnds();
    bool IsBridge(const CRibData& rib, double length, bool useWidth) const;
    void CollectJoinCandidates();
    void ProposeJoins(CTopData& top);
    int ApplyJoins();
    float JoinScore(const CJoinCandidate& candidate) const;
    int CloseGaps(double maxGap, double maxAngleDeg, std::vector<CVecCont>* out);
    bool JoinAcrossGap(CRibData& a, CRibData& b, CTopData& ta, CTopData& tb);
    void RemoveShortRibs(double length);

    double RibAzimuth(const CRibData& rib, const CTopData* top) const;
    // Direction in which the rib leaves through an end; untouched for fewer than two points.
    void RibEndDirection(const CRibData& rib, int end, C2DPoint& dir) const;
    // The end cosines of a gap between two free-end tops; false when either end has
    // no direction to measure.
    bool GapCosines(const CTopData& t, const CTopData& b, double& cosT, double& cosB) const;

    // ---- offered operations that the routes do not call ----
    // One rib per contour of the vector, ends grouped into tops as BuildFromContours
    // groups them. The vector must not reallocate while the graph refers to it.
    void BuildFromContourVector(std::vector<CVecCont>& contours);
    // As BuildFromContours, but ends whose x and y each lie within the tolerance of a
    // group's first end (in x order) join that group; the top takes the mean of its
    // ends, and every rib end is moved onto its top.
    void BuildFromContoursWithTolerance(std::list<CVecCont>& contours, double tolerance);
    // Moves a three-way top to the mean of the pairwise crossings of the lines through
    // each rib's end point and the contour point next to it, and puts the ribs' end
    // points there. With a positive minimum spacing the top stays when two of its rib
    // ends lie closer than that to each other. False when the top stays.
    bool PlaceJunctionAtCrossings(CTopData& top, double minSpacing);
    // Direction from one end of the rib into it (0 its start, 1 its end), measured as
    // RibAzimuth measures it.
    double RibAzimuthAtEnd(const CRibData& rib, int end) const;
    // Square of the folded difference of the two ribs' directions at the top.
    double SquaredAzimuthDifference(const CRibData& a, const CRibData& b, const CTopData& top) const;
    // A stricter bridge: both tops three-way and distinct, the rib no longer than the
    // length, and every other rib at both tops at least three times as long.
    bool IsStrictBridge(const CRibData& rib, double length) const;
    // Removes every rib with exactly one free end that is not longer than the factor
    // times its own average width; answers the number removed.
    int RemoveShortDeadEnds(double factor);
    // Lengths of all rib contour segments summed per direction bin: bins of the given
    // width (radians) over [0, pi), the last one possibly narrower. Empty for a width
    // that is not positive.
    std::vector<double> DirectionHistogram(double binWidth) const;
    // Moves every free end (a top with one rib) onto the crossing of the line through
    // its end segment with the nearest other rib contour whose box, grown by that
    // contour's average width, holds the end and whose crossing lies within that
    // width of it; the top moves along. Answers the number of ends moved.
    int ExtendFreeEndsToContours();
    // The plain gap closing. Each free end's partner is the nearest other free end no
    // farther than the gap limit whose two end directions both lie within the angle of
    // the line between them; of equally near ones the earlier in top-list order. Ends
    // that are each other's partner are joined as CloseGaps joins them, nearest pairs
    // first. Nothing weighs widths, rib lengths or how straight the ends aim, so a
    // thin line may meet a thick one and a gap at the limit counts as much as a short
    // one. Answers the number of joins; a limit or an angle that is not positive
    // joins nothing.
    int CloseGapsSimple(double maxGap, double maxAngleDeg);
    // Whether two free ends face each other across a gap of at most the distance. Each
    // end walks a quarter and three quarters of the gap along its own end direction:
    // those points must stay within half the distance of the straight gap, and each
    // quarter point must come closer to the other end than its own end is, which
    // parallel ends side by side and ends turned away fail. False unless both tops are
    // free ends with a direction, and for a gap of zero length, which has no line to
    // judge against.
    bool FreeEndsMeet(const CTopData& t, const CTopData& b, double distance) const;

    std::vector<CJoinCandidate>& JoinCandidates() { return m_candidates; }
    const std::vector<CJoinCandidate*>& CandidateOrder() const { return m_order; }
    std::vector<CVecCont>& ExtraContours() { return m_extra; }
    // Skeletons of one cell, which Build found and made no rib of; the grid snap moves
    // them with the rest of the graph.
    std::vector<C2DPoint>& Dots() { return m_dots; }
    const std::vector<C2DPoint>& Dots() const { return m_dots; }

private:
    // Joins a (at pa) and b (at pb): a ends up running from its far end through the
    // join to b's far end. False when either is a loop or does not end at its top.
    bool Join(CRibData& a, CRibData& b, CTopData& pa, CTopData& pb);
    // Joins two free ends: across the gap when their ribs differ, by closing the rib
    // into a loop when they are its two ends; the tops the join leaves empty go. False
    // when either is no longer a free end or the ribs refuse the join.
    bool JoinFreeEnds(CTopData& t, CTopData& b);
    // Unit vector in which a free end's rib leaves through it; false for a top that is
    // no free end or whose rib has no direction there.
    bool FreeEndDirection(const CTopData& top, C2DPoint& unit) const;
    void MakeRibContours(std::list<CVecCont>& contours);
    void GroupEndsIntoTops(std::vector<CGraphEnd>& ends);
    void CleanJunctions();
    void DetachRib(CRibData& rib);
    // Contour length, from the per-pass cache while join candidates are scored: a long
    // rib touching many junctions is then measured once per pass, not once per junction.
    double LengthOf(const CRibData& rib) const { return m_lengthsCached ? rib.cachedLength : RibLength(rib); }
    void FreeRib(CRibData& rib);

    std::vector<CJoinCandidate> m_candidates;
    std::vector<CJoinCandidate*> m_order;
    CVecOptions m_options;
    std::vector<CVecCont> m_extra;
    std::vector<C2DPoint> m_dots;
    bool m_lengthsCached = false;
};
