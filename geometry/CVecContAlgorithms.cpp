// Contour algorithms: the operations that rewrite the vertices or the control points of
// one contour. Each reads and writes only its own contour (and the output it is given),
// so different contours may be processed in parallel.
#include "geometry/CVecCont.h"

#include "geometry/CubicBezier.h"
#include "geometry/FitLineTotalLeastSquares.h"
#include "geometry/SimplifyPolyline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
bool IsFixed(const C2DPointArr* fixed, const C2DPoint& p) { return fixed && fixed->ContainsSorted(p); }

// One fitted straight run of points s .. e.
struct CRun
{
    int s;
    int e;
    C2DBox seg;
};

CVecCont TwoPointContour(const C2DPoint& a, const C2DPoint& b)
{
    CVecCont c;
    c.push_back(a);
    c.push_back(b);
    c.UpdateBox();
    return c;
}

// Where two fitted lines meet, when they meet close enough to count as one corner.
bool JointOf(const C2DBox& a, const C2DBox& b, double t, C2DPoint& joint)
{
    int parallel = 0;
    const C2DPoint p = a.IntersectLines(b, parallel);
    if (parallel)
        return false;
    if ((abs(p - a.P1()) <= 2.0 * t && abs(p - b.P0()) <= 2.0 * t) || a.IsNear(p, 0.001) || b.IsNear(p, 0.001))
    {
        joint = p;
        return true;
    }
    return false;
}

// Some vertex but the ends is a fixed node: the simplified loop is what the caller fixed.
bool HasFixedInside(const std::vector<C2DPoint>& v, const C2DPointArr* fixed)
{
    for (size_t i = 1; i + 1 < v.size(); ++i)
        if (IsFixed(fixed, v[i]))
            return true;
    return false;
}

// The vertex of v[from .. to) farthest from the line through a along `axis` (a unit
// vector), or 0 when none lies off it.
size_t FarthestFromLine(const std::vector<C2DPoint>& v, size_t from, size_t to, const C2DPoint& a,
                        const C2DPoint& axis)
{
    size_t best = 0;
    double bestOff = 1e-9;
    for (size_t i = from; i < to; ++i)
    {
        const C2DPoint d = v[i] - a;
        const double off = std::fabs(axis.x * d.y - axis.y * d.x);
        if (off > bestOff)
        {
            bestOff = off;
            best = i;
        }
    }
    return best;
}

// A closed loop no wider than the tolerance simplifies to its start alone, or to a line
// there and back, and a small ring of the drawing (the bowl of a small letter, a degree
// sign) would go out as a point or a stroke. It keeps its start, the vertex farthest
// from it and, on each side of the line through both, the vertex farthest from that
// line, in loop order: the quadrilateral a loop a little wider than the tolerance keeps.
// Empty when the loop has no width (all its vertices on one line).
std::vector<C2DPoint> LoopOutline(const std::vector<C2DPoint>& v)
{
    const size_t n = v.size();
    size_t far = 0;
    double farDist = 0.0;
    for (size_t i = 1; i + 1 < n; ++i)
        if (abs(v[i] - v[0]) > farDist)
        {
            farDist = abs(v[i] - v[0]);
            far = i;
        }
    if (far == 0)
        return {};
    const C2DPoint axis = (v[far] - v[0]) * (1.0 / farDist);
    const size_t before = FarthestFromLine(v, 1, far, v[0], axis);
    const size_t after = FarthestFromLine(v, far + 1, n - 1, v[0], axis);
    if (before == 0 && after == 0)
        return {};
    std::vector<C2DPoint> out{v[0]};
    if (before != 0)
        out.push_back(v[before]);
    out.push_back(v[far]);
    if (after != 0)
        out.push_back(v[after]);
    out.push_back(v[0]);
    return out;
}
} // namespace

void CVecCont::RemoveDuplicatePoints()
{
    if (m_v.size() <= 2)
        return;
    const C2DPoint last = m_v.back();
    const auto tail = std::unique(m_v.begin(), m_v.end());
    m_v.erase(tail, m_v.end());
    if (m_v.size() == 1)
        m_v.push_back(last);
}

void CVecCont::Simplify(double t, const C2DPointArr* fixed)
{
    const size_t n = m_v.size();
    if (n <= 2)
        return;
    if (n == 3)
    {
        if (C2DBox(m_v[0], m_v[2]).DistanceTo(m_v[1]) <= t && !IsFixed(fixed, m_v[1]))
            m_v.erase(m_v.begin() + 1);
        return;
    }
    std::vector<C2DPoint> kept = SimplifyPolyline(m_v, t, fixed);
    if (m_v.front() == m_v.back() && kept.size() < 4 && !HasFixedInside(kept, fixed))
    {
        std::vector<C2DPoint> outline = LoopOutline(m_v);
        if (!outline.empty())
            kept = std::move(outline);
    }
    m_v = std::move(kept);
    RemoveDuplicatePoints();
}

void CVecCont::FitStraightPieces(double t, std::vector<CVecCont>& pieces)
{
    pieces.clear();
    const int n = Size();
    if (n <= 2)
        return;
    double sumSq = 0.0;
    C2DBox seg;
    if (n == 3)
    {
        const double err = FitLineToRange(*this, 0, 2, seg, sumSq);
        if (err <= t)
            m_v.assign({seg.P0(), seg.P1()});
        pieces.push_back(TwoPointContour(seg.P0(), seg.P1()));
        return;
    }

    // The runs: grow a window while one line fits it; when it stops fitting, try dropping
    // its first point before closing the run.
    std::vector<CRun> runs;
    int c = 0;
    for (int b = 2; b < n; ++b)
    {
        const double err = FitLineToRange(*this, c, b, seg, sumSq);
        if (err > t)
        {
            C2DBox shifted;
            if (c < b - 1 && FitLineToRange(*this, c + 1, b, shifted, sumSq) <= t)
            {
                c = c + 1;
                if (b == n - 1)
                    runs.push_back({c, b, shifted});
                continue;
            }
            C2DBox previous;
            FitLineToRange(*this, c, b - 1, previous, sumSq);
            runs.push_back({c, b - 1, previous});
            c = b;
        }
        else if (b == n - 1)
        {
            runs.push_back({c, b, seg});
        }
    }

    // The pieces: long runs are refitted without their end points, which are the least
    // reliable points of a run.
    for (CRun& run : runs)
    {
        const int m = static_cast<int>(std::sqrt((run.e - run.s) * 0.1));
        if (m >= 1)
            FitLineToRange(*this, run.s + m, run.e - m, run.seg, sumSq);
        pieces.push_back(TwoPointContour(run.seg.P0(), run.seg.P1()));
    }

    // The joints.
    std::vector<C2DPoint> result;
    result.reserve(runs.size() * 2 + 2);
    result.push_back(m_v[0]);
    for (size_t k = 1; k < runs.size(); ++k)
    {
        const C2DBox& a = runs[k - 1].seg;
        const C2DBox& b = runs[k].seg;
        C2DPoint joint;
        if (JointOf(a, b, t, joint))
            result.push_back(joint);
        else
        {
            result.push_back(a.P1());
            result.push_back(b.P0());
        }
    }
    C2DPoint joint;
    if (m_v.front() == m_v.back() && !runs.empty() && JointOf(runs.back().seg, runs.front().seg, t, joint))
    {
        result.front() = joint;
        result.push_back(joint);
    }
    else
        result.push_back(m_v.back());
    m_v.swap(result);
    RemoveDuplicatePoints();
}

void CVecCont::ResizeControlPoints()
{
    const int n = Size();
    if (n >= 2)
        ctrl.SetSize(2 * (n - 1));
    else
        ctrl.FreeVectorStorage();
}

void CVecCont::MakeSpline()
{
    const size_t n = m_v.size();
    if (spline || n < 2)
        return;
    spline = true;
    ResizeControlPoints();
    for (size_t i = 1; i + 1 < n; ++i)
        GetControlPoints(m_v[i - 1], m_v[i], m_v[i + 1], ctrl[2 * i - 1], ctrl[2 * i]);
    ctrl[0] = MidPoint(m_v[0], m_v[1]);
    ctrl[2 * n - 3] = MidPoint(m_v[n - 2], m_v[n - 1]);
}

void CVecCont::CloseContour()
{
    if (m_v.empty())
        return;
    if (m_v.front() == m_v.back())
    {
        closed = true;
        return;
    }
    m_v.push_back(m_v.front());
    if (spline)
    {
        const size_t m = m_v.size();
        ctrl.resize(2 * (m - 1));
        GetControlPoints(m_v[m - 1], m_v[m - 2], m_v[m - 3], ctrl[2 * m - 4], ctrl[2 * m - 5]);
        GetControlPoints(m_v[1], m_v[0], m_v[m - 2], ctrl[0], ctrl[2 * m - 3]);
    }
    closed = true;
}

void CVecCont::Append(CVecCont& other, bool smoothJoint)
{
    if (&other == this)
    {
        CVecCont copy(other);
        Append(copy, smoothJoint);
        return;
    }
    if (spline && !other.spline)
        other.MakeSpline();
    Append(static_cast<const CVecCont&>(other), smoothJoint);
}

void CVecCont::Append(const CVecCont& o, bool smoothJoint)
{
    if (&o == this || (spline && !m_v.empty() && o.Size() >= 2 &&
                       (!o.spline || static_cast<int>(o.ctrl.size()) != 2 * (o.Size() - 1))))
    {
        // The other contour must be read as a spline with consistent control points.
        CVecCont copy(o);
        if (copy.spline && static_cast<int>(copy.ctrl.size()) != 2 * (copy.Size() - 1))
        {
            copy.spline = false;
            copy.ctrl.clear();
        }
        copy.MakeSpline();
        Append(copy, smoothJoint);
        return;
    }
    if (m_v.empty())
    {
        *this = o;
        return;
    }
    widthCount += o.widthCount;
    widthSum += o.widthSum;
    if (o.m_v.empty())
    {
        UpdateBox();
        return;
    }
    const size_t n = m_v.size();
    const size_t m = o.m_v.size();
    const C2DPoint last = m_v.back();
    const C2DPoint first = o.m_v.front();
    const bool gap = last != first;

    if (spline)
    {
        if (ctrl.size() != 2 * (n - 1))
            ResizeControlPoints();
        const C2DPoint& prev = n >= 2 ? m_v[n - 2] : last;
        const C2DPoint& next = m >= 2 ? o.m_v[1] : first;
        C2DPoint in, out;
        if (gap)
        {
            // The gap becomes a curved segment; the other's first segment gets a new first control.
            GetControlPoints(prev, last, first, in, out);
            if (n >= 2)
                ctrl[2 * n - 3] = in;
            ctrl.push_back(out);
            GetControlPoints(last, first, next, in, out);
            ctrl.push_back(in);
            if (m >= 2)
            {
                ctrl.push_back(out);
                ctrl.AppendRange(o.ctrl.data() + 1, o.ctrl.size() - 1);
            }
        }
        else
        {
            ctrl.Append(o.ctrl);
            if (smoothJoint && n >= 2 && m >= 2)
                GetControlPoints(prev, last, next, ctrl[2 * n - 3], ctrl[2 * n - 2]);
        }
    }
    if (gap)
        AppendRange(o.m_v.data(), m);
    else
        AppendRange(o.m_v.data() + 1, m - 1);
    UpdateBox();
}

void CVecCont::CopyRangeTo(int a, int b, CVecCont& target) const
{
    target.Reset();
    a = std::max(a, 0);
    b = std::min(b, Size() - 1);
    if (a > b)
        return;
    target.AppendRange(m_v.data() + a, static_cast<size_t>(b - a + 1));
    target.UpdateBox();
}

void CVecCont::GetBezierPoints(C2DPointArr& out) const
{
    out.clear();
    const size_t n = m_v.size();
    if (n == 0)
        return;
    out.reserve(3 * n - 2);
    out.push_back(m_v[0]);
    const bool haveCtrl = spline && ctrl.size() == 2 * (n - 1);
    for (size_t k = 0; k + 1 < n; ++k)
    {
        // Without valid control points a segment is written as a straight cubic.
        out.push_back(haveCtrl ? ctrl[2 * k] : m_v[k]);
        out.push_back(haveCtrl ? ctrl[2 * k + 1] : m_v[k + 1]);
        out.push_back(m_v[k + 1]);
    }
}

void CVecCont::InsertNode(int i, const C2DPoint& p)
{
    const int n = Size();
    if (i < 0 || i > n)
        return;
    const bool inner = i >= 1 && i <= n - 1;
    if (spline && inner && static_cast<int>(ctrl.size()) == 2 * (n - 1))
    {
        const C2DPoint q = (m_v[static_cast<size_t>(i - 1)] - m_v[static_cast<size_t>(i)]) * 0.25;
        // Incoming control towards the previous vertex, outgoing one away from it.
        const C2DPoint both[2] = {p + q, p - q};
        ctrl.insert(ctrl.begin() + (2 * i - 1), both, both + 2);
    }
    InsertAt(i, p);
    if (spline && !inner)
    {
        spline = false;
        ctrl.clear();
        MakeSpline();
    }
    UpdateBox();
}

void CVecCont::AddPoint(bool atEnd, const C2DPoint& p)
{
    const size_t n = m_v.size();
    const bool keepCtrl = spline && n >= 1 && ctrl.size() == 2 * (n - 1);
    if (atEnd)
    {
        m_v.push_back(p);
        if (keepCtrl)
        {
            C2DPoint in, out;
            if (n >= 2)
            {
                GetControlPoints(m_v[n - 2], m_v[n - 1], p, in, out);
                ctrl[2 * n - 3] = in;
            }
            else
                out = MidPoint(m_v[0], p);
            ctrl.push_back(out);
            ctrl.push_back(MidPoint(m_v[n - 1], p));
        }
    }
    else
    {
        m_v.insert(m_v.begin(), p);
        if (keepCtrl)
        {
            C2DPoint in, out;
            if (n >= 2)
            {
                GetControlPoints(p, m_v[1], m_v[2], in, out);
                ctrl[0] = out;
            }
            else
                in = MidPoint(p, m_v[1]);
            const C2DPoint front[2] = {MidPoint(p, m_v[1]), in};
            ctrl.insert(ctrl.begin(), front, front + 2);
        }
    }
    UpdateBox();
}

void CVecCont::SplineToPolyline(C2DPolyline& out, double t) const
{
    out.clear();
    const size_t n = m_v.size();
    if (n == 0)
        return;
    if (!spline || ctrl.size() != 2 * (n - 1))
    {
        out.AppendRange(m_v.data(), n);
        return;
    }
    out.push_back(m_v[0]);
    for (size_t k = 0; k + 1 < n; ++k)
    {
        const C2DPoint seg[4] = {m_v[k], ctrl[2 * k], ctrl[2 * k + 1], m_v[k + 1]};
        FlattenCubic(seg, t, out);
    }
}

void CVecCont::GetSmoothBezierPoints(C2DPointArr& out) const
{
    CVecCont smooth;
    smooth.m_v = m_v;
    smooth.MakeSpline();
    const size_t n = smooth.m_v.size();
    if (n >= 3 && smooth.IsClosed())
        GetControlPoints(m_v[n - 2], m_v[0], m_v[1], smooth.ctrl[2 * n - 3], smooth.ctrl[0]);
    smooth.GetBezierPoints(out);
}

void CVecCont::GetFilletBezierPoints(double r, C2DPointArr& out) const
{
    out.clear();
    const size_t n = m_v.size();
    if (n == 0)
        return;
    out.push_back(m_v[0]);
    const auto straightTo = [&out](const C2DPoint& q) {
        const C2DPoint from = out.back();
        out.push_back(from);
        out.push_back(q);
        out.push_back(q);
    };
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const C2DPoint corner = m_v[i];
        const C2DPoint din = m_v[i - 1] - corner, dout = m_v[i + 1] - corner;
        const double a = std::min(r, abs(din) / 2.0), b = std::min(r, abs(dout) / 2.0);
        const C2DPoint start = corner + din.Normalized() * a;
        const C2DPoint end = corner + dout.Normalized() * b;
        straightTo(start);
        // A cubic whose controls sit two thirds of the way towards the corner approximates
        // a round fillet.
        out.push_back(start + (corner - start) * (2.0 / 3.0));
        out.push_back(end + (corner - end) * (2.0 / 3.0));
        out.push_back(end);
    }
    if (n >= 2)
        straightTo(m_v[n - 1]);
}

void CVecCont::SimplifyByAngle(double limitDeg, const C2DPointArr* fixed)
{
    const size_t n = m_v.size();
    if (n < 3)
        return;
    std::vector<C2DPoint> kept;
    kept.reserve(n);
    kept.push_back(m_v[0]);
    double sum = 0.0;
    for (size_t j = 1; j + 1 < n; ++j)
    {
        const double turn = AngleBetweenDeg(m_v[j] - m_v[j - 1], m_v[j + 1] - m_v[j]);
        if (turn <= limitDeg && sum + turn <= limitDeg && !IsFixed(fixed, m_v[j]))
        {
            sum += turn;
            continue;
        }
        kept.push_back(m_v[j]);
        sum = 0.0;
    }
    kept.push_back(m_v[n - 1]);
    m_v.swap(kept);
}

void CVecCont::RemoveFlatVertices()
{
    const size_t n = m_v.size();
    if (n < 3)
        return;
    // A vertex is flat when the triangle it spans with its neighbours is tiny compared
    // with the parallelogram of its two edges: the sine of the turn is below 0.01 and
    // the path goes on forwards.
    std::vector<C2DPoint> kept;
    kept.reserve(n);
    kept.push_back(m_v[0]);
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const C2DPoint a = m_v[i] - kept.back();
        const C2DPoint b = m_v[i + 1] - m_v[i];
        const double lens = abs(a) * abs(b);
        const bool flat = lens > 0.0 && std::fabs(a.Cross(b)) / lens < 0.01 && a.Dot(b) > 0.0;
        if (!flat)
            kept.push_back(m_v[i]);
    }
    kept.push_back(m_v[n - 1]);
    m_v.swap(kept);
}

void CVecCont::SimplifyBySegmentsImpl(double t, const C2DPointArr* fixed, double maxLength)
{
    const size_t n = m_v.size();
    if (n < 3)
        return;
    std::vector<char> drop(n, 0);
    size_t start = 0;
    while (start + 1 < n)
    {
        size_t end = start + 1;
        while (end + 1 < n)
        {
            if (abs(m_v[end] - m_v[start]) > maxLength)
                break;
            const C2DBox chord(m_v[start], m_v[end + 1]);
            bool fits = true;
            for (size_t i = start + 1; i <= end && fits; ++i)
                fits = chord.IsNear(m_v[i], t);
            if (!fits)
                break;
            ++end;
        }
        for (size_t i = start + 1; i < end; ++i)
            drop[i] = 1;
        start = end;
    }
    for (size_t i = 0; i < n; ++i)
        if (drop[i] && IsFixed(fixed, m_v[i]))
            drop[i] = 0;
    for (size_t i = 1; i < n; ++i)
        if (!drop[i] && !drop[i - 1] && m_v[i] == m_v[i - 1])
            drop[i] = 1;
    std::vector<C2DPoint> kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!drop[i])
            kept.push_back(m_v[i]);
    m_v.swap(kept);
}

void CVecCont::SimplifyBySegments(double t, const C2DPointArr* fixed) { SimplifyBySegmentsImpl(t, fixed, 1e100); }

void CVecCont::SimplifyBySegmentsMaxLength(double t, double maxLength)
{
    SimplifyBySegmentsImpl(t, nullptr, maxLength);
}

void CVecCont::JoinAtCommonEnd(const CVecCont& other)
{
    std::vector<C2DPoint> theirs = other.m_v;
    if (theirs.empty())
        return;
    if (m_v.empty())
    {
        m_v.swap(theirs);
        return;
    }
    bool shared = true;
    if (m_v.back() == theirs.front())
    {
    }
    else if (m_v.back() == theirs.back())
        std::reverse(theirs.begin(), theirs.end());
    else if (m_v.front() == theirs.front())
        std::reverse(m_v.begin(), m_v.end());
    else if (m_v.front() == theirs.back())
    {
        std::reverse(m_v.begin(), m_v.end());
        std::reverse(theirs.begin(), theirs.end());
    }
    else
        shared = false;
    m_v.insert(m_v.end(), theirs.begin() + (shared ? 1 : 0), theirs.end());
}
