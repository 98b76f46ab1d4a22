#include "geometry/CircularArcCubics.h"

#include <algorithm>
#include <cmath>

#include "geometry/C2DPointArr.h"

namespace
{
constexpr double kQuarterTurn = 1.5707963267948966;
// A sweep this little over a whole number of quarter turns (rounding in the caller's
// angles) does not make one more, nearly empty, piece.
constexpr double kSlack = 1e-9;
constexpr double kFullTurn = 6.283185307179586;
} // namespace

void CircularArcCubics(const C2DPoint& centre, double radius, double startAngle, double sweep, C2DPointArr& out)
{
    if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(sweep) || !std::isfinite(centre.x) ||
        !std::isfinite(centre.y))
        return;
    auto pointAt = [&centre, radius](double a) {
        return C2DPoint(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    };
    out.Add(pointAt(startAngle));
    if (sweep == 0.0)
        return;
    // More than a whole turn draws nothing more than the whole circle.
    if (std::fabs(sweep) > kFullTurn)
        sweep = sweep > 0.0 ? kFullTurn : -kFullTurn;
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kQuarterTurn - kSlack)));
    const double step = sweep / pieces;
    // Handle length of a cubic through both ends of a piece with the circle's tangents,
    // meeting the circle also at its middle. Signed with the step, so clockwise pieces
    // get their handles the right way round.
    const double handle = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    for (int i = 0; i < pieces; ++i)
    {
        const double a0 = startAngle + step * i;
        const double a1 = (i + 1 == pieces) ? startAngle + sweep : a0 + step;
        const C2DPoint p0 = pointAt(a0);
        const C2DPoint p1 = pointAt(a1);
        out.Add(C2DPoint(p0.x - handle * std::sin(a0), p0.y + handle * std::cos(a0)));
        out.Add(C2DPoint(p1.x + handle * std::sin(a1), p1.y - handle * std::cos(a1)));
        out.Add(p1);
    }
}
