/*
 * Finds where lines, segments, circles and arcs meet, and snaps points to nearby candidates.
 * IntersectLineCircle writes the line as one coordinate in terms of the other, and SolveForCircle
 * solves the resulting quadratic. IntersectSegmentArc then keeps only the roots that lie on the
 * arc, and BoxArcRelation tests the circle against each box side. The three segment helpers share
 * IntersectLines and differ only in what they do when the point misses segment b.
 */
#include "geometry/CircleIntersections.h"

#include <cmath>

namespace
{
// Roots of A u^2 + B u + C = 0 for the eliminated-variable form; minus root first.
int SolveForCircle(double A, double B, double C, double& u1, double& u2)
{
    // A is 1 + k^2, at least 1, so the division below is safe. Example: the unit circle at the
    // origin and the line y = 0 give A 1, B 0, C -1 and g 4, so the roots are -1 and 1.
    const double g = B * B - 4.0 * A * C;
    if (g < 0.0)
        return 0;
    if (g == 0.0)
    {
        u1 = -B / (2.0 * A);
        return 1;
    }
    const double sg = std::sqrt(g);
    u1 = (-B - sg) / (2.0 * A);
    u2 = (-B + sg) / (2.0 * A);
    return 2;
}

// Does the circle meet the horizontal line y = yLine somewhere in [xa, xb]?
bool CrossesHorizontal(double cx, double cy, double r, double yLine, double xa, double xb)
{
    C2DPoint p1, p2;
    const int n = IntersectLineCircle(cx, cy, r, 0.0, 1.0, -yLine, p1, p2);
    return (n >= 1 && xa <= p1.x && p1.x <= xb) || (n == 2 && xa <= p2.x && p2.x <= xb);
}

bool CrossesVertical(double cx, double cy, double r, double xLine, double ya, double yb)
{
    C2DPoint p1, p2;
    const int n = IntersectLineCircle(cx, cy, r, 1.0, 0.0, -xLine, p1, p2);
    return (n >= 1 && ya <= p1.y && p1.y <= yb) || (n == 2 && ya <= p2.y && p2.y <= yb);
}
} // namespace

int IntersectLineCircle(double cx, double cy, double r, double a, double b, double c, C2DPoint& p1, C2DPoint& p2)
{
    if (a == 0.0 && b == 0.0)
        return 0; // not a line
    double u1 = 0.0, u2 = 0.0;
    int n = 0;
    // Dividing by the larger of |a| and |b| keeps k within [-1, 1], so steep and flat lines are
    // solved equally well; a vertical line (b 0) takes the else branch.
    if (std::fabs(b) > std::fabs(a))
    {
        // y = k x + m0 with y - cy = k x + m.
        const double k = -a / b, m = -c / b - cy;
        n = SolveForCircle(1.0 + k * k, 2.0 * (k * m - cx), cx * cx + m * m - r * r, u1, u2);
        if (n >= 1)
            p1 = C2DPoint(u1, k * u1 - c / b);
        if (n == 2)
            p2 = C2DPoint(u2, k * u2 - c / b);
    }
    else
    {
        // Mirror of the branch above with x and y swapped: u is y, and x follows from the line.
        const double k = -b / a, m = -c / a - cx;
        n = SolveForCircle(1.0 + k * k, 2.0 * (k * m - cy), cy * cy + m * m - r * r, u1, u2);
        if (n >= 1)
            p1 = C2DPoint(k * u1 - c / a, u1);
        if (n == 2)
            p2 = C2DPoint(k * u2 - c / a, u2);
    }
    return n;
}

int IntersectSegmentArc(const C2DBox& segment, const CVecArc& arc, C2DPoint& p1, C2DPoint& p2, ArcFrame frame)
{
    double a = 0.0, b = 0.0, c = 0.0;
    if (!segment.GetLine(a, b, c))
        return 0;
    C2DPoint q1, q2;
    const int n = IntersectLineCircle(arc.cx, arc.cy, arc.radius, a, b, c, q1, q2);
    int count = 0;
    if (n >= 1 && arc.ContainsAngle(arc.AngleOf(q1, frame)))
        (count == 0 ? p1 : p2) = q1, ++count;
    if (n == 2 && arc.ContainsAngle(arc.AngleOf(q2, frame)))
        (count == 0 ? p1 : p2) = q2, ++count;
    return count;
}

int BoxArcRelation(const C2DBox& box, const CVecArc& arc, ArcFrame frame)
{
    const double cx = arc.cx, cy = arc.cy, r = arc.radius;
    // The circle's bounding square fits inside the box, so the whole arc does too.
    if (cx - r >= box.x0 && cx + r <= box.x1 && cy - r >= box.y0 && cy + r <= box.y1)
        return 0;
    // A tangent touch counts as crossing, because a single root is also tested.
    if (CrossesHorizontal(cx, cy, r, box.y0, box.x0, box.x1) || CrossesHorizontal(cx, cy, r, box.y1, box.x0, box.x1) ||
        CrossesVertical(cx, cy, r, box.x0, box.y0, box.y1) || CrossesVertical(cx, cy, r, box.x1, box.y0, box.y1))
        return 1;
    // With no side crossed, the circle's points are either all inside or all outside the box, so
    // the start point settles it.
    if (!box.Contains(arc.StartPoint(frame)))
        return 2;
    return box.Contains(arc.EndPoint(frame)) ? 0 : 2;
}

bool IntersectSegmentsTol(const C2DBox& a, const C2DBox& b, C2DPoint& out)
{
    int parallel = 0;
    const C2DPoint p = a.IntersectLines(b, parallel);
    // Line a is treated as unbounded; only segment b is checked, within 1e-6.
    if (parallel || !b.IsNear(p, 1e-6))
        return false;
    out = p;
    return true;
}

bool IntersectOrNearerEnd(const C2DBox& a, const C2DBox& b, C2DPoint& out)
{
    int parallel = 0;
    const C2DPoint p = a.IntersectLines(b, parallel);
    if (parallel)
        return false;
    if (b.IsNear(p, 1e-6))
        out = p;
    else
        out = abs(p - b.P0()) < abs(p - b.P1()) ? b.P0() : b.P1();
    return true;
}

bool IntersectLinesChecked(const C2DBox& a, const C2DBox& b, C2DPoint& out)
{
    int parallel = 0;
    const C2DPoint p = a.IntersectLines(b, parallel);
    if (parallel)
        return false;
    out = p;
    return true;
}

C2DPoint CentroidOf3(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c)
{
    // A repeated point is returned as it is rather than averaged.
    if (a == b || a == c)
        return a;
    if (b == c)
        return b;
    return (a + b + c) / 3.0;
}

void SnapToNearestCandidate(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, C2DPoint& q)
{
    const C2DPoint candidates[7] = {a, b, c, (a + b + c) / 3.0, (a + b) * 0.5, (b + c) * 0.5, (a + c) * 0.5};
    double best = 1e100;
    C2DPoint chosen = q;
    for (const C2DPoint& cand : candidates)
    {
        const double d = abs(q - cand);
        // The strict comparison lets the earlier candidate in the list win a tie.
        if (d < best)
        {
            best = d;
            chosen = cand;
        }
    }
    q = chosen;
}

bool CornerOnSegmentLine(const C2DPoint& a, const C2DPoint& b, const C2DPoint& c, const C2DPoint& d, double t,
                         C2DPoint& out)
{
    const C2DPoint cd = d - c;
    // The angles from direction cd to c->a and to c->b must add up to at least this threshold,
    // otherwise there is no corner.
    if (AngleBetween(a - c, cd) + AngleBetween(b - c, cd) < 2.513274122872)
        return false;
    const C2DBox ab(a, b);
    int parallel = 0;
    C2DPoint q = ab.IntersectLines(C2DBox(c, d), parallel);
    if (parallel)
        return false;
    if (abs(c - ab.Project(c)) > t)
        return false;
    // Clamps a q beyond ab to the nearer end. Example: with a (0,0), b (10,0) and q (12,0),
    // (12+2)/10 is 1.4, so q becomes b.
    if ((abs(q - a) + abs(q - b)) / abs(a - b) > 1.01)
        q = abs(q - b) < abs(q - a) ? b : a;
    out = q;
    return true;
}
