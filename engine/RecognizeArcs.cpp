#include "engine/RecognizeArcs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/CProgress.h"
#include "engine/CircleOnMiddle.h"
#include "engine/StrokeCheck.h"
#include "engine/ThreadFailure.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
constexpr int kRefineIterations = 100;
// A run of fewer points than this is never tested.
constexpr int kMinRunPoints = 4;
// Below this much work (sum of squared point counts) a block of contours is searched
// on the calling thread: starting threads would cost more than they save.
constexpr double kParallelWork = 40000.0;

struct CArcSearch
{
    double minAngle = 0.0;
    double minLength = 0.0;
    double relTolerance = 0.05;
    long long missLimit = 1;
    const CStrokeCheck* stroke = nullptr;
};

// Squared distance of both kinds of samples (points and edge midpoints) of s..e,
// summed through f(dsq) and averaged.
template <class F>
double MeanOverSamples(const CVecCont& c, int s, int e, const C2DPoint& centre, F f)
{
    double sum = 0.0;
    for (int k = s; k <= e; ++k)
    {
        const C2DPoint& p = c[static_cast<size_t>(k)];
        sum += f(DistanceSq(p, centre));
        if (k < e)
        {
            const C2DPoint m = (p + c[static_cast<size_t>(k) + 1]) * 0.5;
            sum += f(DistanceSq(m, centre));
        }
    }
    const int samples = 2 * (e - s) + 1;
    return sum / samples;
}

// Sum of the edge lengths of s..e reaches the minimum; the same running sum as the
// arc test uses, so both agree on the borderline run.
bool LongEnough(const CVecCont& c, int s, int e, double minLength)
{
    double sum = 0.0;
    for (int j = s + 1; j <= e; ++j)
    {
        sum += Distance(c[static_cast<size_t>(j - 1)], c[static_cast<size_t>(j)]);
        if (sum > minLength)
            return true;
    }
    return !(sum < minLength);
}

// First end e >= s + 3 whose run passes the length test, -1 when none does. The
// test walks the edges from s with a running sum; edge lengths are not negative and
// rounding is monotone, so once that sum reaches the minimum it stays there: every
// shorter run fails the arc test and every longer one passes this part of it. A start
// without such an end leaves none to later starts either (their sums are no larger).
int FirstLongEnoughEnd(const CVecCont& c, int s, double minLength)
{
    const int n = c.Size();
    const int first = s + kMinRunPoints - 1;
    if (first > n - 1)
        return -1;
    double sum = 0.0;
    for (int j = s + 1; j < n; ++j)
    {
        sum += Distance(c[static_cast<size_t>(j - 1)], c[static_cast<size_t>(j)]);
        if (!(sum < minLength))
            return std::max(j, first);
    }
    return -1;
}

// Farthest any point of the polyline s..e lies from the circle: along a segment the
// distance from the centre is largest at an end and smallest at the foot of the
// perpendicular from the centre.
double FarthestFromCircle(const CVecCont& c, int s, int e, const CVecArc& circle)
{
    const C2DPoint centre = circle.Centre();
    double worst = 0.0;
    for (int k = s; k <= e; ++k)
    {
        const C2DPoint& a = c[static_cast<size_t>(k)];
        worst = std::max(worst, std::fabs(Distance(a, centre) - circle.radius));
        if (k == e)
            break;
        const C2DPoint d = c[static_cast<size_t>(k) + 1] - a;
        const double len2 = Dot(d, d);
        const double t = len2 > 0.0 ? std::clamp(Dot(centre - a, d) / len2, 0.0, 1.0) : 0.0;
        worst = std::max(worst, std::fabs(Distance(a + d * t, centre) - circle.radius));
    }
    return worst;
}

// The first circle of a closed run, as the arc test takes it, without the test.
bool RoughCircle(const CVecCont& c, int s, int e, double minLength, CVecArc& arc)
{
    C2DPoint centre;
    double radius = 0.0;
    bool full = false;
    if (!LongEnough(c, s, e, minLength) || !EstimateCircle(c, s, e, centre, radius, full) || !full)
        return false;
    RefineCircle(centre, radius, c, s, e);
    if (!(radius > 0.0) || !std::isfinite(radius))
        return false;
    // Where the line starts, as the arc test puts a whole circle's angles.
    const C2DPoint& ps = c[static_cast<size_t>(s)];
    const double at = std::atan2(ps.y - centre.y, ps.x - centre.x);
    arc = CVecArc(centre, radius, at, at, true);
    return true;
}

// A whole circle that passed the arc test, judged as the stroke's middle circle: fitted
// to the line's vertices it lies between them and the chords that cut inside, off the
// middle by that alone. Within the bound everywhere it may lie as far from the middle
// on average as the closed line it replaces: the pixel steps of a thin ring's middles
// can take even its true circle past the usual mean.
bool WholeCircleOnStroke(const CVecCont& c, int s, int e, double width, const CStrokeCheck& stroke, CVecArc& arc)
{
    const double tolerance = stroke.MiddleTolerance();
    FitCircleToMiddle(arc, stroke, width);
    if (stroke.ArcOnStroke(arc, tolerance))
        return true;
    const double lineMean = stroke.PolylineMeanOffset(c.GetData() + s, e - s + 1);
    return lineMean > CStrokeCheck::kMeanOffset && stroke.ArcOnStroke(arc, tolerance, lineMean);
}

// An open arc that passed the arc test, judged as the stroke's middle arc. Fitted to
// the line's vertices and chords it lies off the middle by their pixel steps and by the
// chords cutting inside (for a quarter circle of radius 100, about a pixel and a half
// off centre), far enough for the check to turn down an arc the drawing plainly has;
// moved onto the middles of the stroke along its sweep it lies where the ink puts it.
// Its ends are the run's ends seen from the moved centre, in the same turn.
bool OpenArcOnStroke(const CVecCont& c, int s, int e, double width, const CStrokeCheck& stroke, CVecArc& arc)
{
    const double tolerance = stroke.MiddleTolerance();
    if (stroke.ArcOnStroke(arc, tolerance))
        return true;
    CVecArc middle = arc;
    if (!FitCircleToMiddle(middle, stroke, width))
        return false;
    const C2DPoint& ps = c[static_cast<size_t>(s)];
    const C2DPoint& pe = c[static_cast<size_t>(e)];
    const bool fromStart = arc.start == std::atan2(ps.y - arc.cy, ps.x - arc.cx);
    const double angleS = std::atan2(ps.y - middle.cy, ps.x - middle.cx);
    const double angleE = std::atan2(pe.y - middle.cy, pe.x - middle.cx);
    middle.start = fromStart ? angleS : angleE;
    middle.end = fromStart ? angleE : angleS;
    if (!stroke.ArcOnStroke(middle, tolerance))
        return false;
    arc = middle;
    return true;
}

// A closed line that the arc test turned down for its few vertices (a small ring
// simplified to a few chords leaves its circle by more than the relative tolerance at
// its corners) is still the circle when it lies all round within the middle bound of
// its stroke's middle circle, and that circle keeps to the middle as closely as any
// curve must. (A small polygon that only looks round, a diamond of a few pixels, does
// not.)
bool LineAlongMiddleCircle(const CVecCont& c, int s, int e, double width, const CStrokeCheck& stroke,
                           CVecArc& arc)
{
    const double tolerance = stroke.MiddleTolerance();
    return FitCircleToMiddle(arc, stroke, width) &&
           FarthestFromCircle(c, s, e, arc) <= CStrokeCheck::MiddleBound(tolerance, width) &&
           stroke.ArcOnStroke(arc, tolerance);
}

// The arc test, and with a stroke check also that the arc stays on the ink: a run
// whose arc would leave the stroke counts as a run that does not pass.
bool PassesArcTest(const CVecCont& c, int s, int e, double width, const CArcSearch& p, CVecArc& arc)
{
    const bool passed = TestArc(c, s, e, p.minLength, width, p.relTolerance, arc);
    if (!p.stroke)
        return passed;
    if (passed)
        return arc.full ? WholeCircleOnStroke(c, s, e, width, *p.stroke, arc)
                        : OpenArcOnStroke(c, s, e, width, *p.stroke, arc);
    const bool closed = e > s && c[static_cast<size_t>(s)] == c[static_cast<size_t>(e)];
    return closed && RoughCircle(c, s, e, p.minLength, arc) && LineAlongMiddleCircle(c, s, e, width, *p.stroke, arc);
}

void AcceptArc(CVecArc arc, int s, int e, std::vector<CVecArc>& arcs, std::vector<int>& breaks)
{
    arc.id = 0;
    arc.color = 0;
    arc.userData.clear();
    arcs.push_back(arc);
    breaks.push_back(s);
    breaks.push_back(e);
}

// The scan of one start, end by end upwards: the latest passing run is the best one,
// and it is judged when missLimit failures follow it or the last end is reached. A
// best run too flat to accept lets the scan go on. Answers the index after which the
// search resumes, or -1 when this start gave no arc. Runs shorter than firstEnd fail
// the length test and count as failures without being tried.
int ScanUpwards(const CVecCont& c, int s, int firstEnd, const CArcSearch& p, double width,
                std::vector<CVecArc>& arcs, std::vector<int>& breaks)
{
    const int n = c.Size();
    bool found = false;
    long long misses = 0;
    CVecArc best, trial;
    int bestEnd = -1;
    for (int i = s + 3; i <= n - 1; ++i)
    {
        if (i >= firstEnd && PassesArcTest(c, s, i, width, p, trial))
        {
            best = trial;
            bestEnd = i;
            misses = 0;
            found = true;
            continue;
        }
        ++misses;
        if ((misses >= p.missLimit || i == n - 1) && found)
        {
            misses = 0;
            found = false;
            if (best.GetSweepAngle() >= p.minAngle)
            {
                AcceptArc(best, s, bestEnd, arcs, breaks);
                return i + 1;
            }
        }
    }
    if (found && best.GetSweepAngle() >= p.minAngle)
    {
        AcceptArc(best, s, bestEnd, arcs, breaks);
        return n;
    }
    return -1;
}

// The same scan when the miss limit exceeds the contour: the best run can then only
// be judged at the last end, so it is the longest passing run. Trying the ends from
// the last one downwards finds it with the first pass and skips every shorter run.
int ScanDownwards(const CVecCont& c, int s, int firstEnd, const CArcSearch& p, double width,
                  std::vector<CVecArc>& arcs, std::vector<int>& breaks)
{
    const int n = c.Size();
    CVecArc best;
    for (int e = n - 1; e >= firstEnd; --e)
    {
        if (!PassesArcTest(c, s, e, width, p, best))
            continue;
        if (!(best.GetSweepAngle() >= p.minAngle))
            return -1;
        AcceptArc(best, s, e, arcs, breaks);
        return n;
    }
    return -1;
}

// Every start against every end, as the search is defined: for each start the best
// passing run is taken, even when it lies beyond runs that fail. Only runs that cannot
// pass are skipped, so the arcs are those of the plain search.
void SearchAllRuns(const CVecCont& c, const CArcSearch& p, double width, std::vector<CVecArc>& arcs,
                   std::vector<int>& breaks)
{
    const int n = c.Size();
    // After a pass, misses count from 0; they reach the limit before the last end only
    // when the limit is below the number of ends that follow a start.
    const bool judgedAtLastEnd = p.missLimit >= static_cast<long long>(n);
    int s = 0;
    while (s < n - 3)
    {
        const int firstEnd = FirstLongEnoughEnd(c, s, p.minLength);
        if (firstEnd < 0)
            break;
        const int resume = judgedAtLastEnd ? ScanDownwards(c, s, firstEnd, p, width, arcs, breaks)
                                           : ScanUpwards(c, s, firstEnd, p, width, arcs, breaks);
        s = resume >= 0 ? resume : s + 1;
    }
}

// Finds the arcs of one contour; breaks gets 0, the first and last index of every
// accepted arc, and the last index.
void SearchContour(const CVecCont& c, const CArcSearch& p, std::vector<CVecArc>& arcs, std::vector<int>& breaks)
{
    const int n = c.Size();
    breaks.clear();
    breaks.push_back(0);
    SearchAllRuns(c, p, c.GetAverageWidth(), arcs, breaks);
    breaks.push_back(n - 1);
}

// The arcs and break list of one contour.
struct CContourArcs
{
    std::vector<CVecArc> arcs;
    std::vector<int> breaks;
};

// Searches contours first..last-1 into found. Each search reads its own contour
// only, so they run side by side when the block holds enough work to share.
void SearchBlock(const std::vector<std::list<CVecCont>::iterator>& order, long long first, long long last,
                 const CArcSearch& p, std::vector<CContourArcs>& found)
{
    const long long count = last - first;
    found.assign(static_cast<size_t>(count), CContourArcs());
    // A run costs about its length in every refinement pass, and a start tries every
    // end: the square of the point count is a fair, cheap measure of a contour's work.
    double work = 0.0;
    for (long long f = first; f < last; ++f)
    {
        const double n = static_cast<double>(order[static_cast<size_t>(f)]->Size());
        work += n * n;
    }
    const bool share = work > kParallelWork;
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 1) if (share)
    for (long long k = 0; k < count; ++k)
        failure.Run([&] {
            CContourArcs& result = found[static_cast<size_t>(k)];
            SearchContour(*order[static_cast<size_t>(first + k)], p, result.arcs, result.breaks);
        });
    failure.Rethrow();
}

// Cuts c at the break list into pieces with the contour's width statistics.
void CutPieces(const CVecCont& c, const std::vector<int>& breaks, std::list<CVecCont>& pieces)
{
    for (size_t k = 0; k + 1 < breaks.size(); k += 2)
    {
        const int a = breaks[k];
        const int b = breaks[k + 1];
        if (a >= b)
            continue;
        CVecCont piece;
        c.CopyRangeTo(a, b, piece);
        piece.widthCount = c.widthCount;
        piece.widthSum = c.widthSum;
        piece.UpdateBox();
        pieces.push_back(std::move(piece));
    }
}

// On a closed contour the pieces before the first arc and after the last one meet at
// the closing point: join them into one.
void JoinAcrossClosingPoint(std::list<CVecCont>& pieces)
{
    if (pieces.size() < 2)
        return;
    CVecCont& first = pieces.front();
    CVecCont& last = pieces.back();
    if (first.Size() == 0 || last.Size() == 0 || last.back() != first.front())
        return;
    last.Append(first, true);
    last.RemoveDuplicatePoints();
    last.UpdateBox();
    pieces.pop_front();
}
} // namespace

double CircleCost(const CVecCont& contour, int s, int e, const C2DPoint& centre, double radius)
{
    const double r2 = radius * radius;
    return MeanOverSamples(contour, s, e, centre, [r2](double dsq) { return std::fabs(dsq - r2); });
}

double MeanCircleDistance(const CVecCont& contour, int s, int e, const C2DPoint& centre)
{
    return MeanOverSamples(contour, s, e, centre, [](double dsq) { return std::sqrt(dsq); });
}

bool EstimateCircle(const CVecCont& contour, int s, int e, C2DPoint& centre, double& radius, bool& full)
{
    const int n = e - s;
    if (s < 0 || e >= contour.Size() || n < 1)
        return false;
    const C2DPoint& ps = contour[static_cast<size_t>(s)];
    const C2DPoint& pe = contour[static_cast<size_t>(e)];
    if (ps != pe)
    {
        const int f = n < 4 ? 1 : 2;
        std::vector<C2DPoint> centres;
        centres.reserve(static_cast<size_t>(n));
        C2DPoint sumCentre(0.0, 0.0);
        double sumRadius = 0.0;
        for (int k = s + 2 * f; k <= e; ++k)
        {
            CVecArc circle;
            if (!circle.SetBy3Points(contour[static_cast<size_t>(k - 2 * f)], contour[static_cast<size_t>(k - f)],
                                     contour[static_cast<size_t>(k)], false))
                continue;
            centres.push_back(circle.Centre());
            sumCentre += circle.Centre();
            sumRadius += circle.radius;
        }
        if (centres.empty())
            return false;
        const double count = static_cast<double>(centres.size());
        const C2DPoint meanCentre = sumCentre / count;
        const double meanRadius = sumRadius / count;
        double spread = 0.0;
        for (const C2DPoint& c : centres)
            spread += Distance(c, meanCentre);
        if (spread / count > meanRadius)
            return false;
        centre = meanCentre;
        radius = meanRadius;
        full = false;
        return true;
    }
    if (n <= 2)
        return false;
    C2DPoint sum(0.0, 0.0);
    for (int k = s; k <= e; ++k)
        sum += contour[static_cast<size_t>(k)];
    const C2DPoint mean = sum / static_cast<double>(n + 1);
    double dist = 0.0;
    for (int k = s; k <= e; ++k)
        dist += Distance(contour[static_cast<size_t>(k)], mean);
    centre = mean;
    radius = dist / static_cast<double>(n + 1);
    full = true;
    return true;
}

void RefineCircle(C2DPoint& centre, double& radius, const CVecCont& contour, int s, int e)
{
    if (s < 0 || e >= contour.Size() || e < s)
        return;
    double h = 0.05 * radius;
    const double threshold = std::max(0.5, 0.001 * radius);
    double bestCost = CircleCost(contour, s, e, centre, radius);
    for (int iter = 0; iter < kRefineIterations; ++iter)
    {
        const C2DPoint moves[4] = {C2DPoint(0.0, -h), C2DPoint(-h, 0.0), C2DPoint(h, 0.0), C2DPoint(0.0, h)};
        C2DPoint best = centre;
        bool improved = false;
        for (const C2DPoint& d : moves)
        {
            const C2DPoint cand = centre + d;
            const double cost = CircleCost(contour, s, e, cand, radius);
            if (cost < bestCost)
            {
                bestCost = cost;
                best = cand;
                improved = true;
            }
        }
        if (!improved)
        {
            if (!(h >= threshold))
                break;
            h *= 0.5;
        }
        centre = best;
        radius = MeanCircleDistance(contour, s, e, centre);
    }
}

bool TestArc(const CVecCont& contour, int s, int e, double minLength, double width, double relTolerance,
             CVecArc& arc)
{
    if (s < 0 || e >= contour.Size() || e - s < 1)
        return false;
    if (!LongEnough(contour, s, e, minLength))
        return false;
    C2DPoint centre;
    double radius = 0.0;
    bool full = false;
    if (!EstimateCircle(contour, s, e, centre, radius, full))
        return false;
    RefineCircle(centre, radius, contour, s, e);
    if (!(radius > 0.0) || !std::isfinite(radius))
        return false;

    const double w2 = width * width;
    const double runEdges = static_cast<double>(e - s);
    double sumM = 0.0, sumM2 = 0.0;
    for (int j = s + 1; j <= e; ++j)
    {
        const C2DPoint& a = contour[static_cast<size_t>(j - 1)];
        const C2DPoint& b = contour[static_cast<size_t>(j)];
        const double m = std::fabs(Distance((a + b) * 0.5, centre) - radius);
        if (m > width)
            return false;
        const double o = Distance(a, b);
        if (o > width && o > relTolerance * radius && m / o > 0.2)
            return false;
        sumM += m;
        sumM2 += m * m;
    }
    if (sumM2 / runEdges > w2 || sumM / radius / runEdges > relTolerance)
        return false;

    const double runPoints = runEdges + 1.0;
    double sumT = 0.0, sumT2 = 0.0;
    for (int k = s; k <= e; ++k)
    {
        const double t = std::fabs(Distance(contour[static_cast<size_t>(k)], centre) - radius);
        if (t > width)
            return false;
        sumT += t;
        sumT2 += t * t;
    }
    if (sumT2 / runPoints > w2 || sumT / radius / runPoints > relTolerance)
        return false;

    const C2DPoint& ps = contour[static_cast<size_t>(s)];
    const C2DPoint& pe = contour[static_cast<size_t>(e)];
    const double angleS = std::atan2(ps.y - centre.y, ps.x - centre.x);
    const double angleE = std::atan2(pe.y - centre.y, pe.x - centre.x);
    double turn = 0.0;
    for (int k = s; k < e; ++k)
    {
        const C2DPoint& a = contour[static_cast<size_t>(k)];
        const C2DPoint& b = contour[static_cast<size_t>(k) + 1];
        const double cross = Cross(a - centre, b - centre);
        if (cross > 0.0)
            turn += Distance(a, b);
        else if (cross < 0.0)
            turn -= Distance(a, b);
    }
    if (turn == 0.0 || std::isnan(turn))
        return false;
    arc.cx = centre.x;
    arc.cy = centre.y;
    arc.radius = radius;
    arc.full = full;
    arc.start = turn > 0.0 ? angleS : angleE;
    arc.end = turn > 0.0 ? angleE : angleS;
    return true;
}

void RecognizeArcs(std::list<CVecCont>& contours, double minAngle, double minLength, double /*unused*/,
                   double relTolerance, double missLimit, std::vector<CVecArc>& arcs, CProgress* progress,
                   const CStrokeCheck* stroke)
{
    arcs.clear();
    CArcSearch params;
    params.stroke = stroke;
    params.minAngle = minAngle;
    params.minLength = minLength;
    params.relTolerance = relTolerance;
    // A miss count is whole and at least one; a huge or undefined limit means "never".
    const double limit = std::ceil(missLimit);
    if (limit < 1.0)
        params.missLimit = 1;
    else if (limit < 1.0e15)
        params.missLimit = static_cast<long long>(limit);
    else
        params.missLimit = 1000000000000000LL;

    std::vector<std::list<CVecCont>::iterator> order;
    order.reserve(contours.size());
    for (auto it = contours.begin(); it != contours.end(); ++it)
        order.push_back(it);
    const long long total = static_cast<long long>(order.size());
    const long long reportStep = total / 100 > 99 ? total / 100 : 100;
    std::list<CVecCont> collected;
    std::vector<CContourArcs> found;
    for (long long first = 0; first < total; first += reportStep)
    {
        // The callback runs here, on the calling thread, between blocks of searches.
        if (progress && !progress->SetStepValue(static_cast<double>(first) / static_cast<double>(total)))
            break;
        const long long last = std::min(total, first + reportStep);
        SearchBlock(order, first, last, params, found);
        for (long long f = first; f < last; ++f)
        {
            CContourArcs& result = found[static_cast<size_t>(f - first)];
            if (result.arcs.empty())
                continue;
            auto it = order[static_cast<size_t>(f)];
            arcs.insert(arcs.end(), result.arcs.begin(), result.arcs.end());
            std::list<CVecCont> pieces;
            CutPieces(*it, result.breaks, pieces);
            JoinAcrossClosingPoint(pieces);
            collected.splice(collected.end(), pieces);
            contours.erase(it);
        }
    }
    contours.splice(contours.end(), collected);
}
