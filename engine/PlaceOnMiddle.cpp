#include "engine/PlaceOnMiddle.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/CContGraf.h"
#include "engine/FullStops.h"
#include "engine/StrokeCheck.h"
#include "engine/ThreadFailure.h"
#include "geometry/CVecCont.h"
#include "geometry/SegmentDistance.h"
#include "platform/LargeBlocks.h"

namespace
{
// Samples a pixel apart; a sample's direction is that of the line from two pixels
// before it to two after, which steps over the stairs of a traced line.
constexpr double kStep = 1.0;
constexpr double kTangentHalf = 2.0;
// Samples from each end that the survey of a piece measures one by one: more than the
// longest end stretch fitted (ArmSpan) plus a junction's blob before it.
constexpr int kSurveyEnds = 56;
// A sample that the tracing put beside a thin stroke looks this far across for it.
constexpr double kOffInkReach = 1.5;
// Ink runs longer than this either way are blots, not strokes.
constexpr double kMaxHalf = 200.0;
// A simplified line that turns more than this (sine of 40 degrees) at a vertex turns
// at a corner of its stroke; gentler turns are bends of a curve.
constexpr double kSharpSine = 0.64;
// Caps of strokes up to this wide look the same in pixels, round or flat.
constexpr double kAmbiguousCap = 5.5;
// How far in from a cap's farthest ink its chords are judged.
constexpr double kEdgeSteps = 1.5;
// Sides that meet at less than this (sine of 20 degrees) run straight through.
constexpr double kCornerSine = 0.34;
// Runs across one stroke agree within pixel steps: within 2 px, or a tenth of the
// width on wide strokes.
constexpr double kAgreeingRuns = 2.0;
constexpr double kAgreeingShare = 0.1;
// The middles of a straight stroke lie within half a pixel of its axis, for the
// pixel steps, with a margin for the measuring, a little more on wide strokes.
constexpr double kStraightSteps = 0.55;
constexpr double kStraightShare = 0.02;

struct CSample
{
    C2DPoint mid;  // the middle of the ink run across the traced line; where that
                   // middle is not the stroke's (not regular), the traced point
    float atX, atY; // the traced point (floats keep the scratch small: a 60000 px
                    // drawing still resolves 1/200 px)
    float along;
    float width;   // length of that run, -1 without one
    bool regular;  // a run of the stroke's own width: its middle is the stroke's
};

// A straight stretch next to an end: a point on it and its unit direction, pointing
// out of the piece through that end.
struct CArm
{
    C2DPoint c, d;
    C2DPoint anchor;  // the middle nearest the end
    bool good = false;
};

// The samples of a piece, in its thread's scratch buffer. They are measured twice,
// once for the piece's width and end stretches and once more when the piece is
// rebuilt: keeping every piece's samples from one pass to the next took fresh memory
// for all of them, and first touches of fresh pages cost more than the measuring.
struct CSamples
{
    CSample* p = nullptr;
    size_t n = 0;
    CSample& operator[](size_t i) const { return p[i]; }
    size_t size() const { return n; }
    CSample* begin() const { return p; }
    CSample* end() const { return p + n; }
};

// A stretch of a contour between two nodes (tops, or the contour's own ends).
struct CPiece
{
    CVecCont* contour = nullptr;
    int first = 0, last = 0;
    int node[2] = {-1, -1};
    double length = 0.0;
    CSamples samples;
    double width = 0.0;   // median run length: the stroke's width
    bool measured = false;
    bool collapsed = false;  // a spur inside a junction's blob: nothing of it is kept
    int junction = -1;       // the node of that blob, which the spur shrinks to
    int freeEnd = -1;        // the free end of a leg from a sharp corner, which tells its width
    CArm arm[2];
};

// Piece and end of every arm of a node, in one array shared by all nodes (a vector
// per node cost an allocation for each of tens of thousands of nodes).
using CArmRef = std::pair<int, int>;
struct CArmSpan
{
    const CArmRef* p = nullptr;
    size_t n = 0;
    const CArmRef* begin() const { return p; }
    const CArmRef* end() const { return p + n; }
    size_t size() const { return n; }
    const CArmRef& operator[](size_t i) const { return p[i]; }
};

struct CNode
{
    C2DPoint pos, moved;
    CArmSpan arms;
    bool corner = false;  // a sharp corner's middle the tracing joined through
};

// Points along a polyline by arc length, for positions that mostly move forward: a
// hint remembers the segment of the last answer.
class CWalker
{
public:
    CWalker(const C2DPoint* p, int n)
        : m_p(p), m_cum(static_cast<size_t>(n), 0.0), m_unit(static_cast<size_t>(n), C2DPoint(0.0, 0.0))
    {
        for (int i = 1; i < n; ++i)
        {
            const double len = abs(p[i] - p[i - 1]);
            m_cum[static_cast<size_t>(i)] = m_cum[static_cast<size_t>(i - 1)] + len;
            if (len > 0.0)
                m_unit[static_cast<size_t>(i)] = (p[i] - p[i - 1]) / len;
        }
    }
    double Length() const { return m_cum.back(); }
    C2DPoint At(double s, size_t& hint) const
    {
        const size_t n = m_cum.size();
        if (s <= 0.0)
            return m_p[0];
        if (s >= m_cum.back())
            return m_p[n - 1];
        // The segment k - 1..k with cum[k - 1] <= s < cum[k].
        size_t k = std::max<size_t>(1, std::min(hint, n - 1));
        while (k > 1 && m_cum[k - 1] > s)
            --k;
        while (k < n - 1 && m_cum[k] <= s)
            ++k;
        hint = k;
        const double seg = m_cum[k] - m_cum[k - 1];
        const double t = seg > 0.0 ? (s - m_cum[k - 1]) / seg : 0.0;
        return m_p[k - 1] + (m_p[k] - m_p[k - 1]) * t;
    }
    // The unit direction of the line from s - h to s + h, given the segment `hint`
    // that holds s (as At left it). Most windows lie inside one segment, whose own
    // direction it then is.
    C2DPoint Direction(double s, double h, size_t hint) const
    {
        const size_t k = std::max<size_t>(1, std::min(hint, m_cum.size() - 1));
        if (s - h >= m_cum[k - 1] && s + h <= m_cum[k])
            return m_unit[k];
        size_t back = k, ahead = k;
        const C2DPoint d = At(std::min(Length(), s + h), ahead) - At(std::max(0.0, s - h), back);
        const double len = abs(d);
        return len > 0.0 ? d / len : C2DPoint(0.0, 0.0);
    }

private:
    const C2DPoint* m_p;
    std::vector<double> m_cum;
    std::vector<C2DPoint> m_unit;
};

C2DPoint Normal(const C2DPoint& d) { return C2DPoint(-d.y, d.x); }

// Least-squares line through the points; false when they are too few or too bent to
// be a straight stretch. d points from the last point towards the first.
bool FitLineThrough(const std::vector<C2DPoint>& pts, double width, C2DPoint& c, C2DPoint& d)
{
    const size_t count = pts.size();
    if (count < 4)
        return false;
    C2DPoint mean(0.0, 0.0);
    for (const C2DPoint& p : pts)
        mean += p;
    mean /= static_cast<double>(count);
    double sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (const C2DPoint& p : pts)
    {
        const C2DPoint v = p - mean;
        sxx += v.x * v.x;
        sxy += v.x * v.y;
        syy += v.y * v.y;
    }
    const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
    d = C2DPoint(std::cos(angle), std::sin(angle));
    double sq = 0.0;
    for (const C2DPoint& p : pts)
    {
        const double r = Cross(p - mean, d);
        sq += r * r;
    }
    // Middles of a straight stroke scatter by pixel steps, a little more on wide ones.
    if (std::sqrt(sq / static_cast<double>(count)) > 0.3 + 0.03 * width)
        return false;
    if (Dot(pts.front() - pts.back(), d) < 0.0)
        d = -d;
    c = mean;
    return true;
}

// The same through the middles of samples from..to (either order, both included); d
// points from `to` towards `from`.
bool FitLine(const CSamples& s, int from, int to, double width, C2DPoint& c, C2DPoint& d)
{
    thread_local std::vector<C2DPoint> pts;
    pts.clear();
    const int step = to >= from ? 1 : -1;
    for (int k = from; k != to + step; k += step)
        pts.push_back(s[static_cast<size_t>(k)].mid);
    return FitLineThrough(pts, width, c, d);
}

// The regular samples from `start` on in the direction `step`, as long as they run
// unbroken and within the span; answers the last one taken.
int StraightRun(const CSamples& s, int start, int step, double span)
{
    int k = start;
    const double origin = s[static_cast<size_t>(start)].along;
    while (true)
    {
        const int next = k + step;
        if (next < 0 || next >= static_cast<int>(s.size()) || !s[static_cast<size_t>(next)].regular)
            break;
        if (std::fabs(s[static_cast<size_t>(next)].along - origin) > span)
            break;
        k = next;
    }
    return k;
}

double ArmSpan(double width) { return std::min(40.0, std::max(6.0, 2.0 * width + 4.0)); }

void FitArm(CPiece& pc, int end)
{
    const CSamples& s = pc.samples;
    const int n = static_cast<int>(s.size());
    const int step = end == 0 ? 1 : -1;
    int r = end == 0 ? 0 : n - 1;
    while (r >= 0 && r < n && !s[static_cast<size_t>(r)].regular)
        r += step;
    if (r < 0 || r >= n)
        return;
    const int inner = StraightRun(s, r, step, ArmSpan(pc.width));
    CArm& arm = pc.arm[end];
    arm.good = FitLine(s, r, inner, pc.width, arm.c, arm.d);
    arm.anchor = s[static_cast<size_t>(r)].mid;
}

// A stroke close to an axis steps sideways by a pixel only every so many pixels, and
// an end stretch shorter than that sees one step or none: its line runs along one
// row of pixels, up to half a pixel off the stroke's axis and tilted, and a line whose
// end is put there cannot reach the other end within the tolerance but as a staircase.
// When the middles of the whole piece lie along one line, within the pixel steps of a
// straight stroke, and that line steps sideways by less than a pixel along an end
// stretch, it is the end stretch at both ends. (Steeper strokes step within every end
// stretch, which then holds their direction and keeps to the ink nearest the end.)
void FitStraightPiece(CPiece& pc)
{
    const double span = ArmSpan(pc.width);
    if (!(pc.length > span) || !pc.arm[0].good || !pc.arm[1].good)
        return;
    thread_local std::vector<C2DPoint> pts;
    pts.clear();
    for (const CSample& s : pc.samples)
        if (s.regular)
            pts.push_back(s.mid);
    C2DPoint c, d;
    if (!FitLineThrough(pts, pc.width, c, d))
        return;
    if (!(std::min(std::fabs(d.x), std::fabs(d.y)) * span < 1.0))
        return;
    const double bound = kStraightSteps + kStraightShare * pc.width;
    for (const C2DPoint& p : pts)
        if (std::fabs(Cross(p - c, d)) > bound)
            return;
    // d points from the last middle towards the first: out through end 0.
    pc.arm[0].c = pc.arm[1].c = c;
    pc.arm[0].d = d;
    pc.arm[1].d = -d;
}

// The width of a piece's stroke from the lengths of its runs across the line. Most
// runs cross the stroke, and their median is its width. Where the stroke turns sharp
// corners within a few widths (a zigzag), the runs next to each corner go on into the
// ink of the other side and come out two or three times too long, and when they are
// the majority the median is one of them. A run is never much shorter than its stroke
// is wide but at a cap, and one that reaches into other ink grows at once by that
// ink's width. So the width is that of the shortest runs that agree within pixel
// steps when they are no stray handful (a sixth of the runs or more), the median is
// too long to cross a stroke of their width, and the longer runs jump there: hardly
// any (a quarter of their number) lie between them and that limit. A stroke whose
// width varies along it (a pen stroke from three quarters of its width to five
// quarters) has runs of every length between and keeps its median. Sorts the lengths.
double StrokeWidth(std::vector<double>& widths)
{
    std::sort(widths.begin(), widths.end());
    const size_t n = widths.size();
    const double median = widths[n / 2];
    const size_t enough = std::max<size_t>(3, (n + 5) / 6);
    for (size_t i = 0, j = 0; i < n && widths[i] < median; ++i)
    {
        const double span = std::max(kAgreeingRuns, kAgreeingShare * widths[i]);
        j = std::max(j, i);
        while (j < n && widths[j] <= widths[i] + span)
            ++j;
        if (j - i < enough)
            continue;
        const double group = widths[(i + j) / 2];
        const double limit = CStrokeCheck::RegularChordLimit(group);
        size_t between = j;
        while (between < n && widths[between] <= limit)
            ++between;
        const bool jump = 4 * (between - j) <= j - i;
        return median > limit && jump ? group : median;
    }
    return median;
}

// Surveys the piece (survey true: its width and its end stretches), or fills its
// samples again for the rebuild, judged against the surveyed width. The samples go
// into the thread's scratch.
void Measure(CPiece& pc, const CStrokeCheck& ink, bool survey)
{
    thread_local std::vector<CSample> scratch;
    pc.samples.n = 0;
    const C2DPoint* pts = pc.contour->GetData() + pc.first;
    const int m = pc.last - pc.first + 1;
    if (m < 2)
        return;
    const CWalker walk(pts, m);
    const double length = walk.Length();
    pc.length = length;
    // A length this far beyond any image comes from corrupt coordinates.
    if (!(length > 0.0 && length < 1e9))
        return;
    if (!survey && !pc.measured)
        return;
    pc.samples.n = static_cast<size_t>(std::max(2, static_cast<int>(std::ceil(length / kStep)) + 1));
    if (scratch.size() < pc.samples.n)
        scratch.resize(pc.samples.n);
    pc.samples.p = scratch.data();
    const int count = static_cast<int>(pc.samples.size());
    thread_local std::vector<double> widths;
    widths.clear();
    size_t here = 1;
    for (int k = 0; k < count; ++k)
    {
        CSample& s = pc.samples[static_cast<size_t>(k)];
        const double along = length * k / (count - 1);
        s.along = static_cast<float>(along);
        const C2DPoint at = walk.At(along, here);
        s.mid = at;
        s.atX = static_cast<float>(at.x);
        s.atY = static_cast<float>(at.y);
        s.width = -1.0f;
        s.regular = false;
        // The survey needs every sample only where an end stretch may be fitted; in
        // between, every fourth one tells the width.
        if (survey && k > kSurveyEnds && k + kSurveyEnds < count && k % 4 != 0)
            continue;
        const C2DPoint n = Normal(walk.Direction(along, kTangentHalf, here));
        double lo = 0.0, hi = 0.0;
        if ((n.x == 0.0 && n.y == 0.0) || !ink.Chord(at, n, kOffInkReach, kMaxHalf, lo, hi))
            continue;
        s.width = static_cast<float>(hi - lo);
        s.mid = at + n * (0.5 * (lo + hi));
        if (survey)
            widths.push_back(hi - lo);
    }
    if (survey && pc.freeEnd >= 0)
    {
        // Next to a sharp corner the runs cross the wedge or reach into the other leg,
        // two or three times too long, and on a leg a few widths long they are most of
        // its runs: the width of a leg from a corner to a free end is told by the half
        // at that end, which the end's cap is placed by.
        widths.clear();
        const int from = pc.freeEnd == 1 ? count / 2 : 0, to = pc.freeEnd == 0 ? count / 2 : count - 1;
        for (int k = from; k <= to; ++k)
            if (pc.samples[static_cast<size_t>(k)].width >= 0.0f)
                widths.push_back(pc.samples[static_cast<size_t>(k)].width);
    }
    if (survey)
    {
        if (widths.size() < 3)
            return;
        const double width = StrokeWidth(widths);
        // A piece shorter than its runs are long lies inside other ink (a short bridge
        // between two strokes): its runs go along those strokes, not across its own.
        if (length < width)
            return;
        pc.width = width;
    }
    const double w = pc.width;
    for (CSample& s : pc.samples)
    {
        const C2DPoint at(s.atX, s.atY);
        s.regular = s.width >= 0.0 && s.width <= CStrokeCheck::RegularChordLimit(w) && abs(s.mid - at) <= 0.5 * w + 1.5;
        if (!s.regular)
            s.mid = at;
    }
    if (survey)
    {
        pc.measured = true;
        FitArm(pc, 0);
        FitArm(pc, 1);
        FitStraightPiece(pc);
    }
}

// Where the stroke of a free end ends, along its last straight stretch: the edge of a
// flat cap, or the centre of a round one (its chords narrow like a half disc's).
C2DPoint EndOfStroke(const CArm& arm, double width, const C2DPoint& old, const CStrokeCheck& ink)
{
    const C2DPoint q0 = arm.c + arm.d * Dot(arm.anchor - arm.c, arm.d);
    if (!ink.IsInkAt(q0))
        return old;
    const double limit = std::max(Dot(old - q0, arm.d), 0.0) + width + 4.0;
    double t = 0.0;
    constexpr double kMarch = 0.25;
    while (t + kMarch <= limit && ink.IsInkAt(q0 + arm.d * (t + kMarch)))
        t += kMarch;
    if (t + kMarch > limit)
        return old;
    double inkT = t, paperT = t + kMarch;
    for (int i = 0; i < 6; ++i)
    {
        const double mid = 0.5 * (inkT + paperT);
        (ink.IsInkAt(q0 + arm.d * mid) ? inkT : paperT) = mid;
    }
    // The last point known to be on ink: a stroke cut by the image's border ends on it.
    const double edge = inkT;
    // Up to 5 px a round cap in pixels has rows as full as a flat one's: the shapes
    // cannot tell them apart, and the end goes where a round cap's centre would be (a
    // flat cap's edge is then at most 2.5 px further on). Wider caps are told apart by
    // their chords inside the edge, from a pixel and a half in: the edge of a flat end
    // cut aslant the pixel grid is a staircase, and the march along the middle reaches
    // the step that juts out farthest, where the chords just inside are short as a
    // disc's.
    // A piece's width is the median of its runs; on legs of two widths between sharp
    // corners most runs cross a corner and come out too long. The stroke's width next
    // to the end is the run half that width inside it, where a round cap is as wide
    // as its stroke too.
    const C2DPoint n = Normal(arm.d);
    double r = 0.5 * width;
    {
        double lo = 0.0, hi = 0.0;
        if (ink.Chord(q0 + arm.d * (edge - r), n, 0.0, 2.0 * width + 2.0, lo, hi) && hi - lo < width &&
            hi - lo >= 0.75 * width)
            r = 0.5 * (hi - lo);
    }
    bool round = width <= kAmbiguousCap;
    if (!round)
    {
        double flatError = 0.0, roundError = 0.0;
        for (double inside = kEdgeSteps; inside <= r; inside += 0.5)
        {
            double lo = 0.0, hi = 0.0;
            const double chord =
                ink.Chord(q0 + arm.d * (edge - inside), n, 0.0, 2.0 * width + 2.0, lo, hi) ? hi - lo : 0.0;
            const double disc = 2.0 * std::sqrt(std::max(0.0, 2.0 * r * inside - inside * inside));
            flatError += (chord - 2.0 * r) * (chord - 2.0 * r);
            roundError += (chord - disc) * (chord - disc);
        }
        round = roundError < flatError;
    }
    const double end = round ? edge - r : edge;
    return q0 + arm.d * std::max(end, 0.0);
}

// The point nearest in the least-squares sense to the middle lines of the straight
// arms among `arms`, with a faint pull towards `around`: lines that all run one way
// meet nowhere in particular, and the pull picks the point on them nearest to it.
// Answers the number of straight arms used; p is set only for two or more.
int ArmCrossing(const CArmSpan& arms, const std::vector<CPiece>& pieces, const C2DPoint& around, C2DPoint& p,
                double& widest)
{
    double a11 = 0.0, a12 = 0.0, a22 = 0.0, b1 = 0.0, b2 = 0.0;
    widest = 0.0;
    int good = 0;
    for (const auto& [piece, end] : arms)
    {
        const CPiece& pc = pieces[static_cast<size_t>(piece)];
        const CArm& arm = pc.arm[end];
        if (!pc.measured || !arm.good)
            continue;
        // Distance to the line squared is (p - c)^T (I - d d^T) (p - c).
        const double m11 = 1.0 - arm.d.x * arm.d.x, m12 = -arm.d.x * arm.d.y, m22 = 1.0 - arm.d.y * arm.d.y;
        a11 += m11;
        a12 += m12;
        a22 += m22;
        b1 += m11 * arm.c.x + m12 * arm.c.y;
        b2 += m12 * arm.c.x + m22 * arm.c.y;
        widest = std::max(widest, pc.width);
        ++good;
    }
    if (good < 2)
        return good;
    const double eps = 1e-3 * good;
    a11 += eps;
    a22 += eps;
    b1 += eps * around.x;
    b2 += eps * around.y;
    const double det = a11 * a22 - a12 * a12;
    if (!(std::fabs(det) > 1e-12))
        return 0;
    p = C2DPoint((a22 * b1 - a12 * b2) / det, (a11 * b2 - a12 * b1) / det);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return 0;
    // The arms must really meet there: lines that pass it by (two junctions close
    // together, a bent arm) give no common point.
    for (const auto& [piece, end] : arms)
    {
        const CPiece& pc = pieces[static_cast<size_t>(piece)];
        const CArm& arm = pc.arm[end];
        if (pc.measured && arm.good && std::fabs(Cross(p - arm.c, arm.d)) > std::max(0.75, 0.25 * pc.width))
            return 0;
    }
    return good;
}

// Where the straight stretches meeting at a node cross; the node stays when fewer
// than two of them are straight, or the crossing is off the ink or far away.
void PlaceNode(CNode& node, const std::vector<CPiece>& pieces, const CStrokeCheck& ink)
{
    node.moved = node.pos;
    // A corner's middle was found on the wedge's bisector; the legs' end stretches bend
    // round the corner's inside and are no better guide to it.
    if (node.corner)
        return;
    if (node.arms.size() == 1)
    {
        const CPiece& pc = pieces[static_cast<size_t>(node.arms[0].first)];
        const CArm& arm = pc.arm[node.arms[0].second];
        if (pc.measured && arm.good)
            node.moved = EndOfStroke(arm, pc.width, node.pos, ink);
        return;
    }
    C2DPoint p;
    double widest = 0.0;
    const int good = ArmCrossing(node.arms, pieces, node.pos, p, widest);
    if (good == 1)
    {
        // One straight rib and the rest bent or short: the node at least goes onto
        // that rib's middle line.
        for (const auto& [piece, end] : node.arms)
        {
            const CPiece& pc = pieces[static_cast<size_t>(piece)];
            const CArm& arm = pc.arm[end];
            if (!pc.measured || !arm.good)
                continue;
            const C2DPoint q = arm.c + arm.d * Dot(node.pos - arm.c, arm.d);
            if (abs(q - node.pos) <= 0.5 * pc.width + 1.0 && ink.IsInkAt(q))
                node.moved = q;
        }
        return;
    }
    if (good >= 2 && abs(p - node.pos) <= widest + 2.0 && ink.IsInkAt(p))
        node.moved = p;
}

// Junctions that the thinning split in two (an X becomes two forks joined by a short
// bridge): the forks go together to where all their straight arms cross, and the
// bridge shrinks to nothing. False when the arms give no such point; each node is
// then placed on its own.
bool PlaceCluster(std::vector<CNode>& nodes, const std::vector<int>& members, const std::vector<CPiece>& pieces,
                  const std::vector<char>& bridge, const CStrokeCheck& ink)
{
    std::vector<CArmRef> arms;
    C2DPoint around(0.0, 0.0);
    for (int m : members)
    {
        around += nodes[static_cast<size_t>(m)].pos;
        for (const auto& arm : nodes[static_cast<size_t>(m)].arms)
            if (!bridge[static_cast<size_t>(arm.first)])
                arms.push_back(arm);
    }
    around /= static_cast<double>(members.size());
    double spread = 0.0;
    for (int m : members)
        spread = std::max(spread, abs(nodes[static_cast<size_t>(m)].pos - around));
    C2DPoint p;
    double widest = 0.0;
    if (ArmCrossing(CArmSpan{arms.data(), arms.size()}, pieces, around, p, widest) < 2 || abs(p - around) > 0.5 * widest + 1.0 + spread ||
        !ink.IsInkAt(p))
        return false;
    for (int m : members)
        nodes[static_cast<size_t>(m)].moved = p;
    return true;
}

// The corner where the straight stretches before sample i and after sample j meet,
// when they do meet at an angle, near the traced samples and on the ink.
bool Corner(const CPiece& pc, int i, int j, const CStrokeCheck& ink, C2DPoint& corner, bool& straight)
{
    straight = false;
    const CSamples& s = pc.samples;
    const double span = ArmSpan(pc.width);
    C2DPoint c1, d1, c2, d2;
    if (!FitLine(s, i, StraightRun(s, i, -1, span), pc.width, c1, d1) ||
        !FitLine(s, j, StraightRun(s, j, 1, span), pc.width, c2, d2))
        return false;
    const double cross = Cross(d1, d2);
    if (std::fabs(cross) < kCornerSine)
    {
        // Straight through only when the line goes on the way it came and on the same
        // middle line (d2 points back along the line); a line that turns back up a
        // parallel stroke keeps its turn as traced.
        straight = Dot(d1, d2) < 0.0 && std::fabs(Cross(c2 - c1, d1)) <= std::max(1.0, 0.25 * pc.width);
        return false;
    }
    // c1 + d1 t = c2 + d2 u
    const double t = Cross(c2 - c1, d2) / cross;
    corner = c1 + d1 * t;
    double nearest = 1e300;
    for (int k = i; k <= j; ++k)
        nearest = std::min(nearest, abs(s[static_cast<size_t>(k)].mid - corner));
    return nearest <= 2.0 * pc.width + 3.0 && ink.IsInkAt(corner);
}

// Whether p lies within half a pixel of an ink pixel's square.
bool NearInk(const C2DPoint& p, const CStrokeCheck& ink)
{
    if (ink.IsInkAt(p))
        return true;
    if (!(std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9))
        return false;
    const int cx = static_cast<int>(std::floor(p.x + 0.5)), cy = static_cast<int>(std::floor(p.y + 0.5));
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
        {
            const double dx = std::max(0.0, std::fabs(p.x - x) - 0.5), dy = std::max(0.0, std::fabs(p.y - y) - 0.5);
            if (dx * dx + dy * dy <= 0.25 + 1e-9 && ink.IsInk(x, y))
                return true;
        }
    return false;
}

// Whether the segment keeps within half a pixel of the ink all along. Samples half a
// pixel apart, and between two that both lie off the ink's squares one more: there a
// segment cutting an outer corner of a thin stroke could pass a tenth of a pixel
// beyond the bound between them. (Next to a sample on an ink square every point is
// within a quarter pixel of the ink anyway.)
bool SegmentOnInk(const C2DPoint& a, const C2DPoint& b, const CStrokeCheck& ink)
{
    const C2DPoint d = b - a;
    const double len = abs(d);
    const int steps = std::max(1, static_cast<int>(std::ceil(2.0 * len)));
    bool lastOnSquare = true;
    for (int i = 0; i <= steps; ++i)
    {
        const C2DPoint p = a + d * (static_cast<double>(i) / steps);
        const bool onSquare = ink.IsInkAt(p);
        if (!onSquare && !NearInk(p, ink))
            return false;
        if (!onSquare && !lastOnSquare && !NearInk(a + d * ((i - 0.5) / steps), ink))
            return false;
        lastOnSquare = onSquare;
    }
    return true;
}

// Douglas-Peucker: every point of `in` within t of the polyline through the points
// whose indices go to `out`, and every segment of it on the ink (a thin curved stroke
// is narrower than t, and a chord within t of its middles may still cut the paper
// beside it).
void SimplifyWithin(const std::vector<C2DPoint>& in, double t, const CStrokeCheck& ink, std::vector<size_t>& out)
{
    out.clear();
    const size_t n = in.size();
    if (n <= 2)
    {
        for (size_t k = 0; k < n; ++k)
            out.push_back(k);
        return;
    }
    thread_local std::vector<char> keep;
    thread_local std::vector<std::pair<size_t, size_t>> stack;
    keep.assign(n, 0);
    keep[0] = keep[n - 1] = 1;
    stack.clear();
    stack.push_back({0, n - 1});
    while (!stack.empty())
    {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double worst = -1.0;
        size_t at = a;
        for (size_t k = a + 1; k < b; ++k)
        {
            const double d = SegmentDistance(in[k], in[a], in[b]);
            if (d > worst)
                worst = d, at = k;
        }
        if (at > a && (worst > t || !SegmentOnInk(in[a], in[b], ink)))
        {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    for (size_t k = 0; k < n; ++k)
        if (keep[k] && (out.empty() || !(in[k] == in[out.back()])))
            out.push_back(k);
    if (out.size() == 1)
        out.push_back(n - 1);
}

// A vertex where the simplified line turns sharply between two long straight sides is
// a corner of the stroke: the middles near it bend round the inside of the corner,
// so the vertex goes where the two sides' middle lines meet (fitted away from it).
void RefineCorners(std::vector<C2DPoint>& dense, const std::vector<size_t>& kept, double width,
                   const CStrokeCheck& ink)
{
    const double side = std::max(6.0, 2.0 * width);
    const double clear = width + 1.0;
    thread_local std::vector<C2DPoint> before, after;
    for (size_t k = 1; k + 1 < kept.size(); ++k)
    {
        const C2DPoint a = dense[kept[k - 1]], v = dense[kept[k]], b = dense[kept[k + 1]];
        const C2DPoint u1 = v - a, u2 = b - v;
        const double l1 = abs(u1), l2 = abs(u2);
        if (l1 < side || l2 < side || std::fabs(Cross(u1, u2)) < kSharpSine * l1 * l2)
            continue;
        before.clear();
        after.clear();
        for (size_t i = kept[k - 1]; i < kept[k]; ++i)
            if (abs(dense[i] - v) >= clear)
                before.push_back(dense[i]);
        for (size_t i = kept[k + 1]; i > kept[k]; --i)
            if (abs(dense[i] - v) >= clear)
                after.push_back(dense[i]);
        C2DPoint c1, d1, c2, d2;
        if (!FitLineThrough(before, width, c1, d1) || !FitLineThrough(after, width, c2, d2))
            continue;
        const double cross = Cross(d1, d2);
        if (std::fabs(cross) < kCornerSine)
            continue;
        const C2DPoint corner = c1 + d1 * (Cross(c2 - c1, d2) / cross);
        if (abs(corner - v) <= 2.0 * width + 2.0 && ink.IsInkAt(corner) && SegmentOnInk(a, corner, ink) &&
            SegmentOnInk(corner, b, ink))
            dense[kept[k]] = corner;
    }
}

// How closely a rebuilt line follows its middles.
struct CLineTolerance
{
    double tolerance;  // how far a written line may lie from the stroke's middle
    bool smooth;       // smoothing on; off, lines keep more of their shape

    // For a stroke of the given width: the middle bound, which keeps the line on its ink;
    // without smoothing half the tolerance (the smoothing stage's floor) where that is
    // finer.
    double For(double width) const
    {
        if (!(tolerance > 0.0))
            return 0.25;
        const double bound = CStrokeCheck::MiddleBound(tolerance, width);
        return smooth ? bound : std::min(bound, 0.5 * tolerance);
    }
};

// Inside a sharp corner's blob the runs cross the wedge beyond it, not a leg, and
// those that pass as runs across the stroke have their middles strung along the
// corner's bisector, off either leg: the line would run out along it and back.
// Middles within a stroke width of a corner go, the corner's sides' meeting point
// stands for them, and corners found that close to each other (one blob seen from
// its two sides) become one at their mean.
void ClearCorners(std::vector<C2DPoint>& out, const std::vector<size_t>& corners, double width)
{
    if (corners.empty())
        return;
    const double radius = std::max(width, 1.0);
    thread_local std::vector<C2DPoint> kept;
    kept.clear();
    size_t next = 0;
    bool lastWasCorner = false;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool isCorner = next < corners.size() && corners[next] == i;
        if (isCorner)
        {
            ++next;
            if (lastWasCorner && abs(kept.back() - out[i]) <= radius)
            {
                kept.back() = (kept.back() + out[i]) * 0.5;
                continue;
            }
            kept.push_back(out[i]);
            lastWasCorner = true;
            continue;
        }
        const bool inBlob = i > 0 && i + 1 < out.size() &&
                            std::any_of(corners.begin(), corners.end(),
                                        [&](size_t c) { return abs(out[c] - out[i]) < radius; });
        if (inBlob)
            continue;
        kept.push_back(out[i]);
        lastWasCorner = false;
    }
    out.swap(kept);
}

// The rebuilt piece, from its start node to its end node, into `result`.
void Assemble(CPiece& pc, const std::vector<CNode>& nodes, const CStrokeCheck& ink, const CLineTolerance& tolerance,
              std::vector<C2DPoint>& result)
{
    const C2DPoint a = nodes[static_cast<size_t>(pc.node[0])].moved;
    const C2DPoint b = nodes[static_cast<size_t>(pc.node[1])].moved;
    // A bridge between the halves of a junction placed as one.
    if (a == b && pc.node[0] != pc.node[1] && pc.length <= 2.0 * std::max(pc.width, 1.0) + 4.0)
    {
        result.assign(1, a);
        return;
    }
    // The dense line goes into the thread's scratch; only the simplified one is kept.
    thread_local std::vector<C2DPoint> out;
    thread_local std::vector<size_t> corners;
    out.clear();
    corners.clear();
    const CSamples& s = pc.samples;
    const int n = static_cast<int>(s.size());
    int r0 = 0;
    while (r0 < n && !(pc.measured && s[static_cast<size_t>(r0)].regular))
        ++r0;
    if (r0 == n)
    {
        // Nothing measured: the line as traced, between its nodes.
        const C2DPoint* pts = pc.contour->GetData();
        result.assign(pts + pc.first, pts + pc.last + 1);
        result.front() = a;
        result.back() = b;
        return;
    }
    int r1 = n - 1;
    while (!s[static_cast<size_t>(r1)].regular)
        --r1;
    const double w = pc.width;
    // Irregular runs at the ends are junction blobs or caps, which the node now spans;
    // a long one is kept as traced, since the node did not come from it.
    auto keepRun = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            out.push_back(s[static_cast<size_t>(k)].mid);
    };
    out.push_back(a);
    if (r0 > 0 && s[static_cast<size_t>(r0)].along > 2.0 * w + 4.0)
        keepRun(1, r0);
    for (int k = r0; k <= r1;)
    {
        if (s[static_cast<size_t>(k)].regular)
        {
            out.push_back(s[static_cast<size_t>(k)].mid);
            ++k;
            continue;
        }
        int j = k;
        while (!s[static_cast<size_t>(j)].regular)
            ++j;
        C2DPoint corner;
        bool straight = false;
        if (Corner(pc, k - 1, j, ink, corner, straight))
        {
            corners.push_back(out.size());
            out.push_back(corner);
        }
        else if (!straight)
            keepRun(k, j);
        k = j;
    }
    if (r1 < n - 1 && s[static_cast<size_t>(n - 1)].along - s[static_cast<size_t>(r1)].along > 2.0 * w + 4.0)
        keepRun(r1 + 1, n - 1);
    out.push_back(b);
    ClearCorners(out, corners, w);

    // Middles beyond a moved end (a round cap's, a junction's) are dropped, and so is
    // anything closer to an end than half a pixel: the leading ones from each end, up
    // to the first that is not beyond (a loop comes back round to its own node).
    const double near = ArmSpan(w);
    // Inside a sharp corner's blob the runs cross the wedge, not the leg: their middles
    // stray to either side of the leg, and the corner's middle stands for them.
    auto beyond = [&](const C2DPoint& p, const C2DPoint& endPoint, const CArm& arm, bool corner) {
        const double d = abs(p - endPoint);
        if (d < 0.5 || (corner && d < w))
            return true;
        return arm.good && d <= near && Dot(p - endPoint, arm.d) > -0.25;
    };
    size_t from = 1, to = out.size() - 1;
    const bool cornerA = nodes[static_cast<size_t>(pc.node[0])].corner;
    const bool cornerB = nodes[static_cast<size_t>(pc.node[1])].corner;
    while (from < to && beyond(out[from], a, pc.arm[0], cornerA))
        ++from;
    while (to > from && beyond(out[to - 1], b, pc.arm[1], cornerB))
        --to;
    thread_local std::vector<C2DPoint> kept;
    kept.clear();
    kept.push_back(a);
    kept.insert(kept.end(), out.begin() + static_cast<long>(from), out.begin() + static_cast<long>(to));
    kept.push_back(b);

    const double t = tolerance.For(w);
    thread_local std::vector<size_t> index;
    SimplifyWithin(kept, t, ink, index);
    RefineCorners(kept, index, w, ink);
    result.clear();
    for (size_t i : index)
        result.push_back(kept[i]);
}

// A line the tracing left with no length is kept as a dot where its ink is a compact
// blob, at the blob's middle; its length was judged with the other lines. False for a
// point inside a longer stroke, which is no dot.
bool CentreDot(CVecCont& c, const CStrokeCheck& ink)
{
    C2DPoint p = c[0];
    if (!CentreFullStop(p, ink, 0.0))
        return false;
    c[0] = c[1] = p;
    c.UpdateBox();
    return true;
}

// The thread's rebuilt contour, as RebuildContour left it.
std::vector<C2DPoint>& RebuiltPoints()
{
    thread_local std::vector<C2DPoint> points;
    return points;
}

// Rebuilds the pieces first..last - 1 of one contour, in order, into RebuiltPoints.
// With judge, every end node that moved and whose neighbouring point the line reaches
// only across paper goes into offInk.
void RebuildContour(std::vector<CPiece>& pieces, size_t first, size_t last, const std::vector<CNode>& nodes,
                    const CStrokeCheck& ink, const CLineTolerance& tolerance, bool judge, std::vector<int>& offInk)
{
    std::vector<C2DPoint>& points = RebuiltPoints();
    thread_local std::vector<C2DPoint> piece;
    points.clear();
    for (size_t i = first; i < last; ++i)
    {
        CPiece& pc = pieces[i];
        if (pc.collapsed)
        {
            piece.assign(1, nodes[static_cast<size_t>(pc.junction)].moved);
        }
        else
        {
            Measure(pc, ink, false);
            Assemble(pc, nodes, ink, tolerance, piece);
        }
        const size_t n = piece.size();
        if (judge && n >= 2)
        {
            const CNode& a = nodes[static_cast<size_t>(pc.node[0])];
            const CNode& b = nodes[static_cast<size_t>(pc.node[1])];
            if (!(a.moved == a.pos) && !SegmentOnInk(piece[0], piece[1], ink))
                offInk.push_back(pc.node[0]);
            if (!(b.moved == b.pos) && !SegmentOnInk(piece[n - 2], piece[n - 1], ink))
                offInk.push_back(pc.node[1]);
        }
        for (const C2DPoint& q : piece)
            if (points.empty() || !(q == points.back()))
                points.push_back(q);
    }
}

// Index of p in the sorted node positions, -1 when it is none of them.
int NodeAt(const std::vector<C2DPoint>& positions, const C2DPoint& p)
{
    const auto it = std::lower_bound(positions.begin(), positions.end(), p);
    return it != positions.end() && *it == p ? static_cast<int>(it - positions.begin()) : -1;
}

// A line of two or more points that is split into pieces between nodes: not a curve,
// and not a dot (two points in one place).
bool IsSplitLine(const CVecCont& c)
{
    const int n = c.Size();
    return n >= 2 && !c.spline && !(n == 2 && c[0] == c[1]);
}

// A point of a line that lies on a node.
struct CNodeHit
{
    int index;  // of the point in its line
    int node;   // in the sorted positions
};

// For each line that is split into pieces, its points that lie on a node, in line
// order. Each line is searched on its own and the positions are only read, so the
// lines are shared among the threads.
std::vector<std::vector<CNodeHit>> FindNodeHits(const std::vector<CVecCont*>& lines,
                                                const std::vector<C2DPoint>& positions)
{
    std::vector<std::vector<CNodeHit>> hits(lines.size());
    const long long count = static_cast<long long>(lines.size());
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 64) if (count >= 1024)
    for (long long k = 0; k < count; ++k)
        failure.Run([&] {
            const CVecCont& c = *lines[static_cast<size_t>(k)];
            if (!IsSplitLine(c))
                return;
            std::vector<CNodeHit>& at = hits[static_cast<size_t>(k)];
            const int n = c.Size();
            for (int i = 0; i < n; ++i)
            {
                const int id = NodeAt(positions, c[static_cast<size_t>(i)]);
                if (id >= 0)
                    at.push_back({i, id});
            }
        });
    failure.Rethrow();
    return hits;
}
} // namespace

void PlaceLinesOnMiddle(std::list<CVecCont>& contours, CContGraf& graph, const CStrokeCheck& ink, double tolerance,
                        bool smooth, const std::vector<C2DPoint>& corners)
{
    const CLineTolerance lineTolerance{tolerance, smooth};
    std::vector<C2DPoint> positions;
    for (const CTopData& top : graph.Tops())
        if (top.alive && std::isfinite(top.x) && std::isfinite(top.y))
            positions.emplace_back(top.x, top.y);
    for (const C2DPoint& p : corners)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            positions.push_back(p);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Which points of each line are nodes takes a search per traced point, found on all
    // threads; the pieces and the contour ends' own nodes are then numbered in contour
    // order.
    std::vector<CVecCont*> lines;
    lines.reserve(contours.size());
    for (CVecCont& c : contours)
        lines.push_back(&c);
    const std::vector<std::vector<CNodeHit>> hits = FindNodeHits(lines, positions);
    // The tables of a large drawing run to tens of megabytes; sized exactly, they are
    // mapped in a few huge pages instead of a fault per small page as they grow.
    size_t pieceCount = 0, ownNodes = 0;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        const CVecCont& c = *lines[k];
        if (!IsSplitLine(c))
            continue;
        const std::vector<CNodeHit>& at = hits[k];
        const int last = c.Size() - 1;
        const bool startHit = !at.empty() && at[0].index == 0;
        const bool endHit = !at.empty() && at.back().index == last;
        pieceCount += at.size() - (startHit ? 1 : 0) + (endHit ? 0 : 1);
        ownNodes += (startHit ? 0 : 1) + (endHit || c.back() == c.front() ? 0 : 1);
    }
    std::vector<CNode> nodes;
    ReserveLargeTable(nodes, positions.size() + ownNodes);
    nodes.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        nodes[i].pos = positions[i];
    for (const C2DPoint& p : corners)
    {
        const int id = NodeAt(positions, p);
        if (id >= 0)
            nodes[static_cast<size_t>(id)].corner = true;
    }

    // Pieces between nodes; a contour end that is no top is a node of its own, and a
    // closed contour's two ends are one.
    std::vector<const CVecCont*> gone;
    std::vector<std::pair<CVecCont*, std::pair<size_t, size_t>>> owners;
    std::vector<CPiece> pieces;
    ReserveLargeTable(pieces, pieceCount);
    for (size_t k = 0; k < lines.size(); ++k)
    {
        CVecCont& c = *lines[k];
        const int n = c.Size();
        if (!IsSplitLine(c))
        {
            if (n == 2 && !c.spline && c[0] == c[1] && !CentreDot(c, ink))
                gone.push_back(&c);
            continue;
        }
        auto ownNode = [&](const C2DPoint& p) {
            CNode own;
            own.pos = p;
            nodes.push_back(own);
            return static_cast<int>(nodes.size()) - 1;
        };
        const size_t begin = pieces.size();
        const std::vector<CNodeHit>& at = hits[k];
        size_t h = 0;
        const int startNode = !at.empty() && at[0].index == 0 ? at[h++].node : ownNode(c.front());
        int from = 0;
        int fromNode = startNode;
        auto addPiece = [&](int i, int id) {
            CPiece pc;
            pc.contour = &c;
            pc.first = from;
            pc.last = i;
            pc.node[0] = fromNode;
            pc.node[1] = id;
            pieces.push_back(std::move(pc));
            from = i;
            fromNode = id;
        };
        for (; h < at.size(); ++h)
            addPiece(at[h].index, at[h].node);
        // The last point ends a piece whether or not it is a node.
        if (from != n - 1)
            addPiece(n - 1, c.back() == c.front() ? startNode : ownNode(c.back()));
        owners.push_back({&c, {begin, pieces.size()}});
    }
    std::vector<size_t> firstArm(nodes.size() + 1, 0);
    for (const CPiece& pc : pieces)
        for (int end = 0; end < 2; ++end)
            ++firstArm[static_cast<size_t>(pc.node[end]) + 1];
    for (size_t i = 1; i <= nodes.size(); ++i)
        firstArm[i] += firstArm[i - 1];
    std::vector<CArmRef> allArms(firstArm.back());
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].arms = CArmSpan{allArms.data() + firstArm[i], 0};
    for (size_t i = 0; i < pieces.size(); ++i)
        for (int end = 0; end < 2; ++end)
        {
            CArmSpan& arms = nodes[static_cast<size_t>(pieces[i].node[end])].arms;
            allArms[static_cast<size_t>(arms.p - allArms.data()) + arms.n++] = {static_cast<int>(i), end};
        }
    for (CPiece& pc : pieces)
    {
        const CNode& a = nodes[static_cast<size_t>(pc.node[0])];
        const CNode& b = nodes[static_cast<size_t>(pc.node[1])];
        if (a.corner && b.arms.size() == 1)
            pc.freeEnd = 1;
        else if (b.corner && a.arms.size() == 1)
            pc.freeEnd = 0;
    }
    const long long count = static_cast<long long>(pieces.size());
    CThreadFailure failure;
#pragma omp parallel for schedule(dynamic, 16)
    for (long long i = 0; i < count; ++i)
        failure.Run([&] { Measure(pieces[static_cast<size_t>(i)], ink, true); });
    failure.Rethrow();
    // Short pieces between two junctions are bridges of one split junction.
    std::vector<int> root(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        root[i] = static_cast<int>(i);
    auto find = [&](int i) {
        while (root[static_cast<size_t>(i)] != i)
            i = root[static_cast<size_t>(i)] = root[static_cast<size_t>(root[static_cast<size_t>(i)])];
        return i;
    };
    std::vector<char> bridge(pieces.size(), 0);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const CPiece& pc = pieces[i];
        const CNode& a = nodes[static_cast<size_t>(pc.node[0])];
        const CNode& b = nodes[static_cast<size_t>(pc.node[1])];
        if (pc.node[0] == pc.node[1] || a.arms.size() < 3 || b.arms.size() < 3)
            continue;
        double widest = pc.width;
        for (const CNode* n : {&a, &b})
            for (const auto& arm : n->arms)
                widest = std::max(widest, pieces[static_cast<size_t>(arm.first)].width);
        // An X of strokes w wide splits into forks about w / 2 apart; a short stroke
        // between two real junctions (the bar of a small A) is longer than that.
        if (pc.length > 0.75 * std::max(widest, 1.0) + 1.5)
            continue;
        bridge[i] = 1;
        root[static_cast<size_t>(find(pc.node[0]))] = find(pc.node[1]);
    }
    // Nodes of a cluster, grouped by their root; every other node on its own.
    std::vector<std::pair<int, int>> grouped;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const int r = find(static_cast<int>(i));
        if (r != static_cast<int>(i) || root[i] != static_cast<int>(i))
            grouped.push_back({r, static_cast<int>(i)});
    }
    std::vector<char> inCluster(nodes.size(), 0);
    for (const auto& [r, i] : grouped)
        inCluster[static_cast<size_t>(r)] = inCluster[static_cast<size_t>(i)] = 1;
    // Each node reads the pieces and writes only its own place.
    const long long nodeCount = static_cast<long long>(nodes.size());
#pragma omp parallel for schedule(dynamic, 256)
    for (long long i = 0; i < nodeCount; ++i)
        if (!inCluster[static_cast<size_t>(i)])
            failure.Run([&] { PlaceNode(nodes[static_cast<size_t>(i)], pieces, ink); });
    failure.Rethrow();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (inCluster[i] && find(static_cast<int>(i)) == static_cast<int>(i))
            grouped.push_back({static_cast<int>(i), static_cast<int>(i)});
    std::sort(grouped.begin(), grouped.end());
    grouped.erase(std::unique(grouped.begin(), grouped.end()), grouped.end());
    std::vector<int> members;
    for (size_t k = 0; k < grouped.size();)
    {
        members.clear();
        size_t e = k;
        for (; e < grouped.size() && grouped[e].first == grouped[k].first; ++e)
            members.push_back(grouped[e].second);
        k = e;
        if (PlaceCluster(nodes, members, pieces, bridge, ink))
            continue;
        for (int m : members)
            PlaceNode(nodes[static_cast<size_t>(m)], pieces, ink);
    }

    // A free end that stays inside the blob of a crossing it leaves is a spur of the
    // thinning there, not a stroke: it goes, with its node. (At a fork of three a
    // short end is more often a real stroke that stops on the other one.)
    for (CPiece& pc : pieces)
    {
        for (int end = 0; end < 2; ++end)
        {
            CNode& free = nodes[static_cast<size_t>(pc.node[end])];
            const CNode& junction = nodes[static_cast<size_t>(pc.node[1 - end])];
            if (free.arms.size() != 1 || junction.arms.size() < 4)
                continue;
            double widest = 0.0;
            for (const auto& arm : junction.arms)
                if (&pieces[static_cast<size_t>(arm.first)] != &pc)
                    widest = std::max(widest, pieces[static_cast<size_t>(arm.first)].width);
            const C2DPoint* pts = pc.contour->GetData();
            double reach = 0.0;
            for (int i = pc.first; i <= pc.last; ++i)
                reach = std::max(reach, abs(pts[i] - junction.moved));
            if (reach > 0.5 * widest + 1.5)
                continue;
            pc.collapsed = true;
            pc.junction = pc.node[1 - end];
            free.moved = junction.moved;
        }
    }

    // Each contour is rebuilt from its pieces in turn (they read its old points) on one
    // thread, straight into place; its old points are kept aside for another pass.
    // A node whose move would take a line across paper to its neighbouring point (a
    // crossing of parallel arms, a fork the bar of an A leaves from) goes back where
    // the tracing put it, and the contours through it are rebuilt.
    std::vector<char> emptied(owners.size(), 0);
    std::vector<std::vector<C2DPoint>> traced(owners.size());
    std::vector<size_t> todo(owners.size());
    for (size_t o = 0; o < owners.size(); ++o)
        todo[o] = o;
    constexpr int kPasses = 3;
    for (int pass = 0; pass < kPasses && !todo.empty(); ++pass)
    {
        const bool judge = pass + 1 < kPasses;
        std::vector<int> offInk;
        const long long owned = static_cast<long long>(todo.size());
#pragma omp parallel
        {
            std::vector<int> mine;
#pragma omp for schedule(dynamic, 8)
            for (long long t = 0; t < owned; ++t)
                failure.Run([&] {
                    const size_t o = todo[static_cast<size_t>(t)];
                    const auto& [contour, range] = owners[o];
                    if (pass > 0)
                        contour->Vector().swap(traced[o]);
                    RebuildContour(pieces, range.first, range.second, nodes, ink, lineTolerance, judge, mine);
                    traced[o].swap(contour->Vector());
                    contour->Vector().assign(RebuiltPoints().begin(), RebuiltPoints().end());
                    // A contour whose every point came together (a bridge of a merged
                    // junction) goes.
                    emptied[o] = RebuiltPoints().size() == 1;
                    contour->UpdateBox();
                });
#pragma omp critical(PlaceOnMiddleOffInk)
            failure.Run([&] { offInk.insert(offInk.end(), mine.begin(), mine.end()); });
        }
        failure.Rethrow();
        todo.clear();
        if (offInk.empty())
            break;
        std::sort(offInk.begin(), offInk.end());
        offInk.erase(std::unique(offInk.begin(), offInk.end()), offInk.end());
        for (int id : offInk)
            nodes[static_cast<size_t>(id)].moved = nodes[static_cast<size_t>(id)].pos;
        auto throughOffInk = [&](size_t o) {
            for (size_t i = owners[o].second.first; i < owners[o].second.second; ++i)
                for (int id : pieces[i].node)
                    if (std::binary_search(offInk.begin(), offInk.end(), id))
                        return true;
            return false;
        };
        for (size_t o = 0; o < owners.size(); ++o)
            if (throughOffInk(o))
                todo.push_back(o);
    }
    traced = {};
    // A spur's free end stands where its junction ended up.
    for (const CPiece& pc : pieces)
        if (pc.collapsed)
            for (int id : pc.node)
                if (id != pc.junction)
                    nodes[static_cast<size_t>(id)].moved = nodes[static_cast<size_t>(pc.junction)].moved;
    for (size_t o = 0; o < owners.size(); ++o)
        if (emptied[o])
            gone.push_back(owners[o].first);
    if (!gone.empty())
    {
        std::sort(gone.begin(), gone.end());
        for (CRibData& rib : graph.Ribs())
            if (std::binary_search(gone.begin(), gone.end(), rib.contour))
                rib.contour = nullptr;
        contours.remove_if([&](const CVecCont& c) { return std::binary_search(gone.begin(), gone.end(), &c); });
    }
    for (CTopData& top : graph.Tops())
    {
        if (!top.alive)
            continue;
        const int id = NodeAt(positions, C2DPoint(top.x, top.y));
        if (id < 0)
            continue;
        top.x = nodes[static_cast<size_t>(id)].moved.x;
        top.y = nodes[static_cast<size_t>(id)].moved.y;
    }
}
