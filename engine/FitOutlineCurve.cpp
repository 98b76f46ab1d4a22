#include "engine/FitOutlineCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "engine/CChainCont.h"
#include "engine/SimplifyOutline.h"
#include "geometry/C2DBox.h"
#include "geometry/C2DPolyline.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"

C2DPoint UnitNormal(double x, double y)
{
    const double len = std::sqrt(x * x + y * y);
    if (len == 0.0)
        return C2DPoint(0.0, 0.0);
    return C2DPoint(-y / len, x / len);
}

bool SameSideOfChord(const C2DPoint& p0, const C2DPoint& p3, const C2DPoint& u, const C2DPoint& w)
{
    if (p3.x != p0.x)
    {
        auto f = [&](const C2DPoint& z) { return (p0.y - p3.y) * (z.x - p0.x) / (p3.x - p0.x) + (z.y - p0.y); };
        return f(u) * f(w) >= 0.0;
    }
    return (u.x - p0.x) * (w.x - p3.x) >= 0.0;
}

bool CutCorner(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, C2DPoint& p, C2DPoint& q)
{
    const C2DBox ac(a, c);
    const double dist = ac.DistanceTo(b);
    if (dist < 0.001)
        return false;
    if (dist <= 0.707)
    {
        p = q = b;
        return true;
    }
    const C2DPoint f = ac.Project(b);
    const double dx = f.x - b.x, dy = f.y - b.y;
    const double l = std::sqrt(dx * dx + dy * dy);
    const double cosine = Dot(a - b, c - b) / (abs(a - b) * abs(c - b));
    double o = 0.5;
    if (cosine < 0.0 && l - 0.707 > 0.0)
        o = 0.5 - 0.2 * cosine * (l - 0.707);
    const C2DPoint x(b.x + (dx >= 0.0 ? o : -o), b.y + (dy >= 0.0 ? o : -o));
    const C2DBox cut(x, x + UnitNormal(dx, dy));
    int parallel = 0;
    p = cut.IntersectLines(C2DBox(a, b), parallel);
    if (parallel)
        return false;
    // Written so that a NaN ratio (a degenerate edge) also refuses the cut.
    if (!(abs(a - p) / abs(a - b) * 4.0 / 3.0 <= 1.0))
        return false;
    q = cut.IntersectLines(C2DBox(c, b), parallel);
    return !parallel;
}

void BuildMidpointSpline(CVecCont& s, std::vector<int>& k)
{
    const int n = s.GetSize();
    if (n < 2)
        return;
    if (n == 2)
    {
        s.spline = true;
        s.ctrl.clear();
        s.ctrl.push_back(s[0]);
        s.ctrl.push_back(s[1]);
        return;
    }
    const int count = 2 * n - 1;
    std::vector<C2DPoint> e(static_cast<size_t>(count));
    std::vector<int> ei(static_cast<size_t>(count));
    e[0] = s[0];
    ei[0] = k[0];
    for (int i = 1; i < n; ++i)
    {
        e[2 * i - 1] = MidPoint(s[i - 1], s[i]);
        ei[2 * i - 1] = k[i - 1] + (k[i] - k[i - 1]) / 2;
        e[2 * i] = s[i];
        ei[2 * i] = k[i];
    }
    const bool closed = s[0] == s[n - 1];
    std::vector<C2DPoint> v, c;
    std::vector<int> vi;
    auto addV = [&](int j) {
        v.push_back(e[j]);
        vi.push_back(ei[j]);
    };
    C2DPoint p, q;
    if (!closed)
    {
        addV(0);
        addV(1);
        c.push_back(e[0]);
        c.push_back(e[1]);
    }
    else if (CutCorner(e[count - 2], e[0], e[1], p, q))
    {
        addV(count - 2);
        addV(1);
        c.push_back(p);
        c.push_back(q);
    }
    else
    {
        addV(count - 2);
        addV(0);
        addV(1);
        c.insert(c.end(), {e[count - 2], e[0], e[0], e[1]});
    }
    for (int j = 3; j < count; j += 2)
    {
        if (CutCorner(e[j - 2], e[j - 1], e[j], p, q))
        {
            c.push_back(p);
            c.push_back(q);
            addV(j);
        }
        else
        {
            c.push_back(e[j - 2]);
            c.push_back(e[j - 1]);
            addV(j - 1);
            c.push_back(e[j - 1]);
            c.push_back(e[j]);
            addV(j);
        }
    }
    if (!closed)
    {
        c.push_back(e[count - 2]);
        c.push_back(e[count - 1]);
        addV(count - 1);
    }
    // Straight runs: a point between two straight half-edges on one line goes.
    const size_t m = v.size();
    std::vector<bool> drop(m, false);
    for (size_t j = 1; j + 1 < m; ++j)
    {
        const bool straightBefore = c[2 * (j - 1)] == v[j - 1] && c[2 * (j - 1) + 1] == v[j];
        const bool straightAfter = c[2 * j] == v[j] && c[2 * j + 1] == v[j + 1];
        drop[j] = straightBefore && straightAfter && C2DBox(v[j - 1], v[j + 1]).DistanceTo(v[j]) <= 0.001;
    }
    s.spline = true;
    s.clear();
    s.ctrl.clear();
    k.clear();
    for (size_t j = 0; j < m; ++j)
    {
        if (drop[j])
            continue;
        if (j > 0)
        {
            s.ctrl.push_back(c[2 * (j - 1)]);
            s.ctrl.push_back(c[2 * (j - 1) + 1]);
        }
        s.push_back(v[j]);
        k.push_back(vi[j]);
    }
}

double FitMergedSegment(const C2DPoint& end, C2DPoint& endCtrl, const C2DPointArr& h, int ia, int ib,
                        const C2DPoint& start, C2DPoint& startCtrl)
{
    const double kNone = 1e100;
    if (!SameSideOfChord(start, end, startCtrl, endCtrl))
        return kNone;
    int parallel = 0;
    const C2DPoint x = C2DBox(start, startCtrl).IntersectLines(C2DBox(end, endCtrl), parallel);
    if (parallel || !SameSideOfChord(start, end, x, endCtrl))
        return kNone;
    const C2DBox chord(start, end);
    const double chordLen = chord.Length();
    const double u = chordLen > 0.0 ? std::fabs(Cross(chord.Direction(), x - start)) / chordLen : abs(x - start);
    if (u < 0.001)
        return kNone;
    const double trials = std::floor((u + 1.0) * 10.0);
    const int w = static_cast<int>(std::max(10.0, std::min(trials, static_cast<double>(kMaxMergeTrials))));

    const int n = h.GetSize();
    if (ia < 0 || ib < 0 || ia >= n || ib >= n)
        return kNone;
    std::vector<C2DPoint> samples;
    if (ib >= ia)
        samples.assign(h.begin() + ia, h.begin() + ib + 1);
    else
    {
        samples.assign(h.begin() + ia, h.end());
        samples.insert(samples.end(), h.begin() + 1, h.begin() + ib + 1);
    }
    std::vector<double> lengths(samples.size(), 0.0);
    for (size_t j = 1; j < samples.size(); ++j)
        lengths[j] = lengths[j - 1] + abs(samples[j] - samples[j - 1]);
    const double total = lengths.back();
    // All samples on one spot give no parameterisation: the merge cannot be judged.
    if (!(total > 0.0))
        return kNone;

    double bestSum = 1e100;
    double result = 0.0;
    for (int s = 0; s <= w; ++s)
    {
        const double f = static_cast<double>(s) / static_cast<double>(w);
        const C2DPoint poly[4] = {start, x + (start - x) * f, x + (end - x) * f, end};
        double sum = 0.0, worst = 0.0;
        for (size_t j = 0; j < samples.size(); ++j)
        {
            const double d = abs(BezierPointAt(poly, lengths[j] / total) - samples[j]);
            sum += d;
            worst = std::max(worst, d);
        }
        if (sum < bestSum)
        {
            bestSum = sum;
            result = worst;
            startCtrl = poly[1];
            endCtrl = poly[2];
        }
    }
    return result;
}

namespace
{
// Simplifies the staircase h, rounds it into the midpoint spline and merges its segments,
// all with the tolerance, into s.
void FitStaircase(const C2DPolyline& h, double tolerance, CVecCont& s)
{
    std::vector<int> k;
    SimplifyOutline(h, tolerance, s, &k);
    BuildMidpointSpline(s, k);

    const int m = s.GetSize();
    if (!s.spline || m < 2)
        return;
    C2DPolyline r;
    C2DPointArr rc;
    r.push_back(s[0]);
    int t = 0, pos = 2;
    C2DPoint pendEnd, pendC1, pendC2;
    auto appendPending = [&]() {
        r.push_back(pendEnd);
        rc.push_back(pendC1);
        rc.push_back(pendC2);
    };
    while (pos < m)
    {
        if (pos == t + 2)
        {
            pendEnd = s[t + 1];
            pendC1 = s.ctrl[2 * t];
            pendC2 = s.ctrl[2 * t + 1];
        }
        C2DPoint c1 = s.ctrl[2 * t];
        C2DPoint c2 = s.ctrl[2 * (pos - 1) + 1];
        const double dev = FitMergedSegment(s[pos], c2, h, k[t], k[pos], s[t], c1);
        if (dev <= tolerance)
        {
            pendEnd = s[pos];
            pendC1 = c1;
            pendC2 = c2;
            ++pos;
            if (pos >= m)
                appendPending();
        }
        else
        {
            appendPending();
            t = pos - 1;
            ++pos;
        }
    }
    if (m == t + 2)
    {
        r.push_back(s[t + 1]);
        rc.push_back(s.ctrl[2 * t]);
        rc.push_back(s.ctrl[2 * t + 1]);
    }
    s.Vector().swap(r.Vector());
    if (s.GetSize() < 2)
        s.ctrl.FreeVectorStorage();
    else
        s.ctrl.Vector().swap(rc.Vector());
}

// A spline flattened into short chords, kept in buckets by pixel row so that the side
// and the distance of a pixel centre are judged against the few chords near it.
class FlatSpline
{
public:
    explicit FlatSpline(const CVecCont& s)
    {
        C2DPointArr bezier;
        s.GetBezierPoints(bezier);
        const int c = bezier.GetSize();
        if (c < 4)
            return;
        m_points.push_back(bezier[0]);
        for (int i = 0; i + 3 < c; i += 3)
            for (int step = 1; step <= kSteps; ++step)
                m_points.push_back(BezierPointAt(&bezier[static_cast<size_t>(i)], static_cast<double>(step) / kSteps));
        double lo = m_points[0].y, hi = lo;
        bool finite = true;
        for (const C2DPoint& p : m_points)
        {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        // A curve that is no number anywhere, or reaches far past any image, encloses
        // nothing that could be judged: it is left empty, and so it keeps no ink.
        if (!finite || !(hi - lo < 1e7) || !(std::fabs(lo) < 1e9))
        {
            m_points.clear();
            return;
        }
        m_firstRow = static_cast<int>(std::floor(lo));
        m_rows.resize(static_cast<size_t>(static_cast<int>(std::floor(hi)) - m_firstRow + 1));
        for (size_t j = 0; j + 1 < m_points.size(); ++j)
        {
            const auto [a, b] = std::minmax(m_points[j].y, m_points[j + 1].y);
            for (int row = static_cast<int>(std::floor(a)); row <= static_cast<int>(std::floor(b)); ++row)
                m_rows[static_cast<size_t>(row - m_firstRow)].push_back(j);
        }
    }

    double TwiceSignedArea() const { return ::TwiceSignedArea(m_points.data(), static_cast<int>(m_points.size())); }

    // Inside by the even-odd rule, and no chord nearer than the margin.
    bool InsideBy(const C2DPoint& c, double margin) const
    {
        bool inside = false;
        for (size_t j : Row(static_cast<int>(std::floor(c.y))))
        {
            const C2DPoint& a = m_points[j];
            const C2DPoint& b = m_points[j + 1];
            if ((a.y > c.y) != (b.y > c.y) && c.x < a.x + (b.x - a.x) * (c.y - a.y) / (b.y - a.y))
                inside = !inside;
        }
        return inside && Clear(c, margin);
    }

    bool OutsideBy(const C2DPoint& c, double margin) const
    {
        return !InsideBy(c, 0.0) && Clear(c, margin);
    }

private:
    static constexpr int kSteps = 16;

    const std::vector<size_t>& Row(int row) const
    {
        static const std::vector<size_t> none;
        const int i = row - m_firstRow;
        return i >= 0 && i < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(i)] : none;
    }

    bool Clear(const C2DPoint& c, double margin) const
    {
        for (int row = static_cast<int>(std::floor(c.y - margin)); row <= static_cast<int>(std::floor(c.y + margin)); ++row)
            for (size_t j : Row(row))
                if (C2DBox(m_points[j], m_points[j + 1]).DistanceTo(c) < margin)
                    return false;
        return true;
    }

    std::vector<C2DPoint> m_points;
    std::vector<std::vector<size_t>> m_rows;
    int m_firstRow = 0;
};

// Whether the spline s fitted to the staircase h still holds the ink it came from: it
// encloses area on the same side as h, the route would keep it (its vertices span an
// area), and the centre of every pixel that `thin` marks beside an edge of h (bit 0 the
// pixel inside, bit 1 the one outside) lies on its own side of the curve, clear of it.
// A one-pixel feature is where a cubic allowed the tolerance's width collapses or
// crosses itself; thicker ink is left to the tolerance.
bool KeepsInk(const C2DPolyline& h, const CVecCont& s, const std::vector<unsigned char>* thin)
{
    if (s.GetSize() < 2 || s.GetArea() < 0.001)
        return false;
    const int n = h.GetSize();
    const double twiceArea = TwiceSignedArea(h.data(), n);
    const FlatSpline flat(s);
    const double fitted = flat.TwiceSignedArea();
    if (fitted * twiceArea <= 0.0 || std::fabs(fitted) < 0.5 * std::fabs(twiceArea))
        return false;
    if (!thin || static_cast<int>(thin->size()) < n - 1)
        return true;
    const double inside = twiceArea >= 0.0 ? 1.0 : -1.0;
    for (int k = 0; k + 1 < n; ++k)
    {
        const unsigned char t = (*thin)[static_cast<size_t>(k)];
        if (t == 0)
            continue;
        const C2DPoint& a = h[k];
        const C2DPoint& b = h[k + 1];
        const C2DPoint middle = MidPoint(a, b);
        const C2DPoint toInside(-0.5 * inside * (b.y - a.y), 0.5 * inside * (b.x - a.x));
        if ((t & 1) && !flat.InsideBy(middle + toInside, kThinMargin))
            return false;
        if ((t & 2) && !flat.OutsideBy(middle - toInside, kThinMargin))
            return false;
    }
    return true;
}

// The staircase simplified so that it keeps every pixel, as the polygon route draws it,
// given as a spline of straight segments.
void ExactSpline(const C2DPolyline& h, double tolerance, const std::vector<unsigned char>* thin, CVecCont& s)
{
    SimplifyPixelOutline(h, tolerance, s, thin);
    s.spline = true;
    s.ctrl.clear();
    for (int i = 0; i + 1 < s.GetSize(); ++i)
    {
        s.ctrl.push_back(s[i]);
        s.ctrl.push_back(s[i + 1]);
    }
}
} // namespace

// Thin marks for a caller without the ink matrix, in the form KeepsInk takes them, from
// the outline alone: a pixel beside the staircase is inside it exactly when the pixel
// across an edge of the staircase from it is outside, so the edges (found by their
// middles) tell which of its neighbours are unlike it.
void OwnThinMarks(const C2DPolyline& h, std::vector<unsigned char>& thin)
{
    const int n = h.GetSize();
    thin.assign(n > 1 ? static_cast<size_t>(n - 1) : 0, 0);
    // Middles are whole or half numbers; twice them are whole and fit 32 bits each.
    auto key = [](double x2, double y2) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(std::lround(x2))) << 32) |
               static_cast<uint32_t>(std::lround(y2));
    };
    std::unordered_set<uint64_t> edges;
    edges.reserve(thin.size());
    for (int k = 0; k + 1 < n; ++k)
        edges.insert(key(h[k].x + h[k + 1].x, h[k].y + h[k + 1].y));
    // The pixel centred at c is thin when edges part it from both neighbours on one axis;
    // the edge toward c - across is the one it lies beside.
    auto thinAt = [&](const C2DPoint& c, const C2DPoint& across) {
        const C2DPoint along(across.y, across.x);
        auto edge = [&](const C2DPoint& d) { return edges.count(key(2.0 * c.x + d.x, 2.0 * c.y + d.y)) != 0; };
        return edge(across) || (edge(along) && edge(-along));
    };
    const double inside = TwiceSignedArea(h.data(), n) >= 0.0 ? 1.0 : -1.0;
    for (int k = 0; k + 1 < n; ++k)
    {
        const C2DPoint& a = h[k];
        const C2DPoint& b = h[k + 1];
        const C2DPoint inward(-inside * (b.y - a.y), inside * (b.x - a.x));
        const C2DPoint middle = MidPoint(a, b);
        const bool in = thinAt(middle + inward * 0.5, inward);
        const bool out = thinAt(middle - inward * 0.5, -inward);
        // All four edges of a corner are the outline's where it passes the corner twice.
        auto edgeAt = [&](double dx, double dy) { return edges.count(key(2.0 * a.x + dx, 2.0 * a.y + dy)) != 0; };
        const bool pinch = edgeAt(1, 0) && edgeAt(-1, 0) && edgeAt(0, 1) && edgeAt(0, -1);
        thin[static_cast<size_t>(k)] = static_cast<unsigned char>((in ? 1 : 0) | (out ? 2 : 0) | (pinch ? kPinchBit : 0));
    }
}

void FitOutlineCurve(const CChainCont& chain, double tolerance, CVecCont& output,
                     const std::vector<unsigned char>* thin)
{
    C2DPolyline h;
    chain.OutlinePointsTo(h.Vector(), 1);
    FitOutlineCurve(h, tolerance, output, thin);
}

void FitOutlineCurve(const C2DPolyline& h, double tolerance, CVecCont& output, const std::vector<unsigned char>* thin)
{
    std::vector<unsigned char> own;
    if (!thin)
    {
        OwnThinMarks(h, own);
        thin = &own;
    }
    CVecCont s;
    FitStaircase(h, tolerance, s);
    // Where the tolerance is wider than the ink allows, the fit is tried again with one
    // that keeps a curve within half a pixel of the staircase, and failing that the
    // outline keeps its exact polygon.
    if (!KeepsInk(h, s, thin) && tolerance > kThinTolerance)
    {
        s = CVecCont();
        FitStaircase(h, kThinTolerance, s);
    }
    if (!KeepsInk(h, s, thin))
    {
        s = CVecCont();
        ExactSpline(h, tolerance, thin, s);
    }
    output.Vector().swap(s.Vector());
    output.ctrl.swap(s.ctrl);
    output.spline = s.spline;
    output.UpdateBox();
}
