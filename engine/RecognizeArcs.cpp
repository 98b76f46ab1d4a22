#include "engine/RecognizeArcs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/CProgress.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
constexpr int kRefineIterations = 100;
// A run of fewer points than this is never tested.
constexpr int kMinRunPoints = 4;
// Contours up to this many points are searched over every pair of start and end.
constexpr int kExhaustivePoints = 100;

struct CArcSearch
{
    double minAngle = 0.0;
    double minLength = 0.0;
    double relTolerance = 0.05;
    long long missLimit = 1;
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

// Shortest end e >= s + 3 whose run is long enough; -1 when no run from s is.
int ShortestRunEnd(const CVecCont& c, int s, double minLength)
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

// Longest end b with TestArc(s, b) true, for a start whose shortest run passes.
// A run that strays from its circle does not come back to it when it grows, so the
// passing ends form a prefix: gallop outwards and bisect the first failure instead
// of testing every end (each test costs the length of the run).
int LongestPassingEnd(const CVecCont& c, int s, int shortest, double width, const CArcSearch& p, CVecArc& best)
{
    const int last = c.Size() - 1;
    int good = shortest;
    int bad = -1;
    CVecArc trial;
    for (int step = 1; good < last; step = std::min(step * 2, last))
    {
        const int cand = std::min(good + step, last);
        if (!TestArc(c, s, cand, p.minLength, width, p.relTolerance, trial))
        {
            bad = cand;
            break;
        }
        good = cand;
        best = trial;
    }
    if (bad < 0)
        return good;
    while (bad - good > 1)
    {
        const int mid = good + (bad - good) / 2;
        if (TestArc(c, s, mid, p.minLength, width, p.relTolerance, trial))
        {
            good = mid;
            best = trial;
        }
        else
        {
            bad = mid;
        }
    }
    return good;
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

// Every start against every end: for each start the longest passing run is taken,
// even when it lies beyond runs that fail. Cubic in the point count, so kept for short
// contours (simplified traces are short).
void SearchAllRuns(const CVecCont& c, const CArcSearch& p, double width, std::vector<CVecArc>& arcs,
                   std::vector<int>& breaks)
{
    const int n = c.Size();
    int s = 0;
    while (s < n - 3)
    {
        bool found = false;
        long long misses = 0;
        CVecArc best, trial;
        int bestEnd = -1;
        int resume = -1;
        for (int i = s + 3; i <= n - 1; ++i)
        {
            if (TestArc(c, s, i, p.minLength, width, p.relTolerance, trial))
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
                    resume = i + 1;
                    break;
                }
            }
        }
        if (resume < 0 && found && best.GetSweepAngle() >= p.minAngle)
        {
            AcceptArc(best, s, bestEnd, arcs, breaks);
            resume = n;
        }
        s = resume >= 0 ? resume : s + 1;
    }
}

// The same search for long contours, without trying every end from every start:
// a start is searched only when its shortest run passes, the longest passing run is
// found by galloping, and a start whose run is too flat lets the search step over
// part of that run.
void SearchGrowingRuns(const CVecCont& c, const CArcSearch& p, double width, std::vector<CVecArc>& arcs,
                       std::vector<int>& breaks)
{
    const int n = c.Size();
    int s = 0;
    while (s < n - 3)
    {
        CVecArc best;
        int end = -1;
        // A closed run to the last point is the longest candidate of all.
        if (c[static_cast<size_t>(s)] == c[static_cast<size_t>(n - 1)] &&
            TestArc(c, s, n - 1, p.minLength, width, p.relTolerance, best))
        {
            end = n - 1;
        }
        else
        {
            const int shortest = ShortestRunEnd(c, s, p.minLength);
            if (shortest < 0)
                break; // later starts have even shorter runs
            if (TestArc(c, s, shortest, p.minLength, width, p.relTolerance, best))
                end = LongestPassingEnd(c, s, shortest, width, p, best);
        }
        if (end < 0)
        {
            ++s;
            continue;
        }
        if (best.GetSweepAngle() >= p.minAngle)
        {
            AcceptArc(best, s, end, arcs, breaks);
            // The search goes on only after missLimit failed tests behind the arc.
            const long long resume = static_cast<long long>(end) + p.missLimit + 1;
            if (resume > n - 1)
                break;
            s = static_cast<int>(resume);
            continue;
        }
        // Too flat: later starts inside the same run sweep even less. Step over part
        // of it so that a long gentle curve is not refitted from every one of its points.
        s += std::max(1, (end - s) / 8);
    }
}

// Finds the arcs of one contour; breaks gets 0, the first and last index of every
// accepted arc, and the last index.
void SearchContour(const CVecCont& c, const CArcSearch& p, std::vector<CVecArc>& arcs, std::vector<int>& breaks)
{
    const int n = c.Size();
    breaks.clear();
    breaks.push_back(0);
    const double width = c.GetAverageWidth();
    if (n <= kExhaustivePoints)
        SearchAllRuns(c, p, width, arcs, breaks);
    else
        SearchGrowingRuns(c, p, width, arcs, breaks);
    breaks.push_back(n - 1);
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
                   double relTolerance, double missLimit, std::vector<CVecArc>& arcs, CProgress* progress)
{
    arcs.clear();
    CArcSearch params;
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

    const long long total = static_cast<long long>(contours.size());
    const long long reportStep = total / 100 > 99 ? total / 100 : 100;
    std::list<CVecCont> collected;
    std::vector<int> breaks;
    long long index = 0;
    for (auto it = contours.begin(); it != contours.end(); ++index)
    {
        if (progress && index % reportStep == 0 &&
            !progress->SetStepValue(static_cast<double>(index) / static_cast<double>(total)))
            break;
        const size_t before = arcs.size();
        SearchContour(*it, params, arcs, breaks);
        if (arcs.size() == before)
        {
            ++it;
            continue;
        }
        std::list<CVecCont> pieces;
        CutPieces(*it, breaks, pieces);
        JoinAcrossClosingPoint(pieces);
        collected.splice(collected.end(), pieces);
        it = contours.erase(it);
    }
    contours.splice(contours.end(), collected);
}
