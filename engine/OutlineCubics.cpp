#include "engine/OutlineCubics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/NearInk.h"
#include "geometry/CubicBezier.h"

namespace outline_shape
{

namespace
{
// The Bernstein weights of t = j / steps for j = 0 .. steps, four a point, each worked out
// as BernsteinPointAt works it out: the points Flatten draws are those of Bezier to the bit.
// Pieces are drawn at a few step counts, time after time, and the weights are the same for
// every piece.
template <int Steps>
const double* BernsteinWeights()
{
    static const std::vector<double> weights = [] {
        std::vector<double> w;
        w.reserve(4 * (Steps + 1));
        for (int j = 0; j <= Steps; ++j)
        {
            const double t = static_cast<double>(j) / Steps;
            const double s = 1.0 - t;
            w.insert(w.end(), {s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t});
        }
        return w;
    }();
    return weights.data();
}
} // namespace

// Two points at once: each lane's parameter is the same quotient as Bezier's, and
// CubicLanes::At does Bezier's operations on it in the same order, so every point is the
// same to the bit; the last one is alone where the count of points is odd.
void AppendCubicPoints(const V* c, int from, int steps, std::vector<V>& out)
{
    if (from > steps)
        return;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(steps - from) + 1);
    V* to = out.data() + start;
    const CubicLanes cubic(c);
    const Lanes count = {static_cast<double>(steps), static_cast<double>(steps)};
    for (int j = from; j <= steps; j += 2)
    {
        const Lanes t = Lanes{static_cast<double>(j), static_cast<double>(j + 1)} / count;
        Lanes x, y;
        cubic.At(t, x, y);
        *to++ = V(x[0], y[0]);
        if (j < steps)
            *to++ = V(x[1], y[1]);
    }
}

// Points of a piece as drawn: a corner's two half edges, or the cubic cut into `steps` chords.
void Flatten(const Piece& p, int steps, std::vector<V>& out)
{
    out.clear();
    if (p.corner)
    {
        out = {p.p[0], p.p[1], p.p[3]};
        return;
    }
    const double* w = steps == 16 ? BernsteinWeights<16>() : steps == 32 ? BernsteinWeights<32>() : nullptr;
    if (!w)
    {
        AppendCubicPoints(p.p, 0, steps, out);
        return;
    }
    // Summed in BernsteinPointAt's order.
    const V p0 = p.p[0], p1 = p.p[1], p2 = p.p[2], p3 = p.p[3];
    out.resize(static_cast<size_t>(steps) + 1);
    for (int j = 0; j <= steps; ++j, w += 4)
        out[static_cast<size_t>(j)] = V(w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x,
                                        w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y);
}

// The root is monotonic and rounded exactly: the least distance is the root of the least
// square.
double DistanceToPolyline(const V& p, const std::vector<V>& line)
{
    double best = std::numeric_limits<double>::max();
    for (size_t j = 0; j + 1 < line.size(); ++j)
        best = std::min(best, SegmentDistance2(p, line[j], line[j + 1]));
    return best == std::numeric_limits<double>::max() ? best : std::sqrt(best);
}

// Whether DistanceToPolyline(p, line) < margin. A segment whose box lies a margin away from
// p on either axis (with a slack far above any rounding of the distance) cannot be nearer,
// and needs no division; the first one nearer answers.
bool NearPolyline(const V& p, const std::vector<V>& line, double margin)
{
    const double far = margin + 1e-6;
    for (size_t j = 0; j + 1 < line.size(); ++j)
    {
        const V& a = line[j];
        const V& b = line[j + 1];
        if (p.x - std::max(a.x, b.x) >= far || std::min(a.x, b.x) - p.x >= far || p.y - std::max(a.y, b.y) >= far ||
            std::min(a.y, b.y) - p.y >= far)
            continue;
        if (SegmentDistance(p, a, b) < margin)
            return true;
    }
    return false;
}

// Whether the cubic may be drawn: curves are drawn as they are, and must then lie on the
// image wholly, as their vertices do (a polygon's chords are laid onto the image where they
// are placed, FlattenRun). A single piece does (it keeps to the triangle of its vertex and
// its edges' middles); a joined one has its control points out on tangents that may meet
// far beyond the image, and between the points a join is measured at it may leave the image
// by more than its tolerance.
bool CubicDrawable(const V* p, const OutlineShapeOptions& o)
{
    if (!o.curves)
        return true;
    // Most are inside with their control points, which hold the curve.
    if (InsideImage(p[0], o) && InsideImage(p[1], o) && InsideImage(p[2], o) && InsideImage(p[3], o))
        return true;
    const C2DPoint seg[4] = {C2DPoint(p[0].x, p[0].y), C2DPoint(p[1].x, p[1].y), C2DPoint(p[2].x, p[2].y),
                             C2DPoint(p[3].x, p[3].y)};
    const C2DBox box = CubicBounds(seg);
    // The slack is rounding only: a curve that touches the image's edge is on it.
    constexpr double kSlack = 1e-9;
    return box.x0 >= o.left - kSlack && box.x1 <= o.right + kSlack && box.y0 >= o.top - kSlack &&
           box.y1 <= o.bottom + kSlack;
}

} // namespace outline_shape
