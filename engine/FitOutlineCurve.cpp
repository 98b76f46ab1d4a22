#include "engine/FitOutlineCurve.h"

#include <algorithm>
#include <cmath>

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

void FitOutlineCurve(const CChainCont& chain, double tolerance, CVecCont& output)
{
    C2DPolyline h;
    chain.OutlinePointsTo(h.Vector(), 1);
    CVecCont s;
    std::vector<int> k;
    SimplifyOutline(h, tolerance, s, &k);
    BuildMidpointSpline(s, k);

    const int m = s.GetSize();
    if (s.spline && m >= 2)
    {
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
    output.Vector().swap(s.Vector());
    output.ctrl.swap(s.ctrl);
    output.spline = s.spline;
    output.UpdateBox();
}
