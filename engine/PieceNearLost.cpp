#include "engine/PieceNearLost.h"

#include <algorithm>
#include <cmath>

#include "engine/OutlineCubics.h"
#include "engine/SimplifyOutline.h"

namespace outline_shape
{
namespace
{
// Far above the rounding of a cubic's point (a few units in the last place of coordinates
// of an image), far below a pixel.
constexpr double kRoundingSlack = 1e-6;

// Whether a failed pixel lies within `grow` of the box of the piece's control points and the
// vertices it stands for.
bool NearControlBox(const Shape& sh, const Piece& p, const FailedByY& failed, double grow)
{
    double x0 = p.p[0].x, x1 = x0, y0 = p.p[0].y, y1 = y0;
    auto add = [&](const V& v) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    };
    for (int c = 1; c < 4; ++c)
        add(p.p[c]);
    for (int v = p.first; v <= p.last; ++v)
        add(sh.X(v));
    return failed.AnyIn(x0 - grow, x1 + grow, y0 - grow, y1 + grow);
}

// Whether a failed pixel lies within `grow` of the box of the vertices the piece stands for
// (at least one).
bool NearVertexBox(const Shape& sh, const Piece& p, const FailedByY& failed, double grow)
{
    const V first = sh.X(p.first);
    double x0 = first.x, x1 = x0, y0 = first.y, y1 = y0;
    for (int v = p.first + 1; v <= p.last; ++v)
    {
        const V& q = sh.X(v);
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return failed.AnyIn(x0 - grow, x1 + grow, y0 - grow, y1 + grow);
}
} // namespace

bool NearFailed(const Shape& sh, const Piece& p, const FailedByY& failed, const OutlineShapeOptions& options,
                std::vector<V>& box)
{
    const double grow = kThinMargin + options.flatness + 0.5;
    // The curve's points are weighted means of its control points, within their box but for
    // rounding: a pixel clear of that box and of the vertices' (by more than the rounding) is
    // clear of the exact one, which is drawn only for a pixel near.
    if (!NearControlBox(sh, p, failed, grow + kRoundingSlack))
        return false;
    // The vertices are among the points whose box is looked in, and a box of some of them
    // lies within the box of all: a pixel near theirs is near without the curve drawn.
    if (p.first <= p.last && NearVertexBox(sh, p, failed, grow))
        return true;
    Flatten(p, 16, box);
    for (int v = p.first; v <= p.last; ++v)
        box.push_back(sh.X(v));
    double x0 = box[0].x, x1 = x0, y0 = box[0].y, y1 = y0;
    for (const V& v : box)
    {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    return failed.AnyIn(x0 - grow, x1 + grow, y0 - grow, y1 + grow);
}

} // namespace outline_shape
