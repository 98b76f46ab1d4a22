#pragma once
// Whether a piece of a run that lost pixels comes near one of them: the pieces that do give
// way.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/OutlinePieces.h"

namespace outline_shape
{

// The pixels (and chord points) a run lost, by y: each piece of the run looks up those in
// its box by the box's y range, in the log of their number rather than all of them. A point
// with a coordinate not a number lies in no box and is left out.
class FailedByY
{
public:
    void Set(const std::vector<V>& failed)
    {
        points_.clear();
        for (const V& f : failed)
            if (!std::isnan(f.x) && !std::isnan(f.y))
                points_.push_back(f);
        std::sort(points_.begin(), points_.end(), [](const V& a, const V& b) { return a.y < b.y; });
    }

    // Whether one lies in [x0, x1] x [y0, y1].
    bool AnyIn(double x0, double x1, double y0, double y1) const
    {
        auto it = std::lower_bound(points_.begin(), points_.end(), y0, [](const V& a, double y) { return a.y < y; });
        for (; it != points_.end() && it->y <= y1; ++it)
            if (it->x >= x0 && it->x <= x1)
                return true;
        return false;
    }

private:
    std::vector<V> points_;
};

// Whether a piece's curve (flattened into `box`, which keeps its memory from piece to piece)
// and polygon part come within reach of a pixel its run lost: within the margin a chord keeps
// to a thin pixel, the flatness and half a pixel of the box of their points.
bool NearFailed(const Shape& sh, const Piece& p, const FailedByY& failed, const OutlineShapeOptions& options,
                std::vector<V>& box);

} // namespace outline_shape
