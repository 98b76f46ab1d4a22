#include "engine/KeepFromCrossing.h"

#include <algorithm>
#include <cmath>

#include "engine/CurvesProvedSimple.h"
#include "engine/ShareChunks.h"
#include "geometry/ClosedPolylineCrossing.h"
#include "geometry/CubicBezier.h"
#include "geometry/CVecCont.h"

namespace outline_shape
{
namespace
{
// The polygon as the outline: its points (a repeated one once), or for curves straight spans
// between them.
void EmitFallback(const std::vector<V>& pts, bool curves, CVecCont& output)
{
    std::vector<C2DPoint> v;
    for (const V& p : pts)
        if (v.empty() || !(v.back() == C2DPoint(p.x, p.y)))
            v.emplace_back(p.x, p.y);
    while (v.size() > 1 && v.back() == v.front())
        v.pop_back();
    output.clear();
    output.ctrl.clear();
    output.spline = curves;
    if (v.empty())
        return;
    v.push_back(v.front());
    for (size_t k = 0; k < v.size(); ++k)
    {
        output.push_back(v[k]);
        if (curves && k + 1 < v.size())
        {
            output.ctrl.push_back(v[k]);
            output.ctrl.push_back(v[k + 1]);
        }
    }
}
// The crossing tests of a long outline go out in chunks of a few (about 256 in all, each a
// pair of stretches of the outline or one stretch).
bool CrossesItself(const std::vector<C2DPoint>& drawn, int shareFrom)
{
    if (static_cast<int>(drawn.size()) < shareFrom)
        return ClosedPolylineCrossesItself(drawn);
    constexpr int kChecksAChunk = 4;
    return ClosedPolylineCrossesItself(drawn, [](int count, const std::function<void(int, int)>& run) {
        ShareChunks(count, kChecksAChunk, run);
    });
}
} // namespace

bool DrawnCrossesItself(const CVecCont& output, int shareFrom)
{
    std::vector<C2DPoint> drawn;
    if (!output.spline || output.ctrl.GetSize() != 2 * (output.GetSize() - 1))
    {
        drawn.assign(output.begin(), output.end());
        return CrossesItself(drawn, shareFrom);
    }
    // The spans the proof clears stand as the polylines through a few of their chord points,
    // which decide the same: only the others are cut into all their chords.
    thread_local SpanProof proof;
    if (ProveSpansSimple(output, proof) == 0)
        return false;
    drawn.push_back(output[0]);
    for (int k = 0; k + 1 < output.GetSize(); ++k)
    {
        const C2DPoint seg[4] = {output[static_cast<size_t>(k)], output.ctrl[static_cast<size_t>(2 * k)],
                                 output.ctrl[static_cast<size_t>(2 * k + 1)], output[static_cast<size_t>(k + 1)]};
        const int n = CrossingChords(seg);
        if (n == 0)
            return true;
        // Each span ends on its own end point, which the evaluation at t = 1 can miss by a
        // rounding.
        if (proof.cut[static_cast<size_t>(k)])
            for (int i = 1; i < n; ++i)
                drawn.push_back(BezierPointAt(seg, static_cast<double>(i) / n));
        else
            for (int j = proof.keepFrom[static_cast<size_t>(k)]; j < proof.keepFrom[static_cast<size_t>(k) + 1]; ++j)
                drawn.push_back(BezierPointAt(seg, static_cast<double>(proof.keep[static_cast<size_t>(j)]) / n));
        drawn.push_back(seg[3]);
    }
    return CrossesItself(drawn, shareFrom);
}

void KeepFromCrossing(const Staircase& s, const std::vector<V>& polygon, const std::vector<V>& corners, bool curves,
                      CVecCont& output, int shareFrom)
{
    if (!DrawnCrossesItself(output, shareFrom))
        return;
    for (const std::vector<V>* fallback : {&polygon, &corners})
    {
        EmitFallback(*fallback, curves, output);
        if (!DrawnCrossesItself(output, shareFrom))
            return;
    }
    std::vector<V> staircase;
    for (int k = 0; k < s.m; ++k)
        staircase.push_back(s.q[static_cast<size_t>(s.corner[static_cast<size_t>(k)])]);
    EmitFallback(staircase, curves, output);
}

} // namespace outline_shape
