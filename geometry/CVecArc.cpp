/*
 * Builds, measures, hit-tests and edits arcs in either frame. Document points are mirrored about y
 * = 0 into the engine frame, where their angles keep their value. The circle construction and the
 * end-moving geometry are therefore worked only with y upwards, and their results are mirrored
 * back. Span tests first move atan2 angles into [0, 2pi).
 */
#include "geometry/CVecArc.h"

#include "geometry/C2DBox.h"

#include <cmath>
#include <utility>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

double ToZeroTwoPi(double a) { return a < 0.0 ? a + kTwoPi : a; }
} // namespace

CVecArc CVecArc::Mirrored() const
{
    CVecArc m = *this;
    m.cy = 0.0 - cy; // never -0.0: atan2 would turn pi into -pi
    return m;
}

bool CVecArc::SetBy3Points(const C2DPoint& q1, const C2DPoint& q2, const C2DPoint& q3, bool isFull, ArcFrame frame)
{
    const C2DPoint p1 = ToYUp(q1, frame), p2 = ToYUp(q2, frame), p3 = ToYUp(q3, frame);
    const double det = (p2.y - p3.y) * p1.x - (p2.x - p3.x) * p1.y + (p3.y * p2.x - p2.y * p3.x);
    // det is twice the triangle's signed area; only an exact zero is rejected, and this happens
    // before anything is written.
    if (det == 0.0)
        return false;
    // Circumcentre from the determinants over the squared norms of the three points.
    const double n1 = p1.x * p1.x + p1.y * p1.y;
    const double n2 = p2.x * p2.x + p2.y * p2.y;
    const double n3 = p3.x * p3.x + p3.y * p3.y;
    const double dx = n1 * (p2.y - p3.y) + n2 * (p3.y - p1.y) + n3 * (p1.y - p2.y);
    const double dy = n1 * (p3.x - p2.x) + n2 * (p1.x - p3.x) + n3 * (p2.x - p1.x);
    const C2DPoint c(dx / (2.0 * det), dy / (2.0 * det));
    cx = c.x;
    // c is in the y-up frame, so a document centre is mirrored back.
    cy = frame == ArcFrame::YUp ? c.y : 0.0 - c.y;
    radius = abs(p1 - c);
    full = isFull;
    if (isFull)
        return true;
    start = std::atan2(p1.y - c.y, p1.x - c.x);
    end = std::atan2(p3.y - c.y, p3.x - c.x);
    // The expression is (p2 - p1) x (p3 - p1), and a negative value means clockwise, so the ends
    // swap to keep a counter-clockwise sweep through p2. Example: (1,0), (0,-1), (-1,0) gives -2,
    // so start becomes pi and end 0, and the sweep from pi to 0 passes 3pi/2, the point (0,-1).
    if ((p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y) < 0.0)
        std::swap(start, end);
    return true;
}

bool CVecArc::SetByCentreAndPoints(const C2DPoint& c, const C2DPoint& s, const C2DPoint& e, bool isFull,
                                   ArcFrame frame)
{
    cx = c.x;
    cy = c.y;
    // Only s sets the radius; e gives its angle alone, and frame affects only the angles, not the
    // stored centre.
    radius = abs(s - c);
    start = AngleOf(s, frame);
    end = AngleOf(e, frame);
    full = isFull;
    return true;
}

bool CVecArc::ContainsAngle(double a) const
{
    if (full)
        return true;
    a = ToZeroTwoPi(a);
    const double s = ToZeroTwoPi(start);
    const double e = ToZeroTwoPi(end);
    // Example: with start 5 and end 1 the span wraps through 0, so 0.5 and 6 are inside and 3 is
    // not; equal start and end count as the whole circle.
    if (s < e)
        return s <= a && a <= e;
    return (s <= a && a <= kTwoPi) || (0.0 <= a && a <= e);
}

double CVecArc::DistanceToArc(const C2DPoint& p, ArcFrame frame) const
{
    const double radial = std::fabs(abs(p - Centre()) - radius);
    if (full)
        return radial;
    const double a = ToZeroTwoPi(AngleOf(p, frame));
    double s = ToZeroTwoPi(start);
    const double e = ToZeroTwoPi(end);
    // A wrapping span is split: [s, 2pi] is tested here, and [0, e] below, by moving s to 0.
    if (s >= e)
    {
        if (s <= a && a <= kTwoPi)
            return radial;
        s = 0.0;
    }
    if (s <= a && a <= e)
        return radial;
    const double ds = abs(p - StartPoint(frame));
    const double de = abs(p - EndPoint(frame));
    return de < ds ? de : ds;
}

void CVecArc::GetKeyPoints(C2DPoint* out, ArcFrame frame) const
{
    if (full)
    {
        out[0] = C2DPoint(cx + radius, cy);
        out[1] = C2DPoint(cx - radius, cy);
        out[2] = C2DPoint(cx, cy + radius);
        out[3] = C2DPoint(cx, cy - radius);
        return;
    }
    out[0] = MiddlePoint(frame);
}

int CVecArc::HitTest(const C2DPoint& p, double t, ArcFrame frame) const
{
    const auto near = [&](const C2DPoint& q) { return abs(p - q) <= t; };
    // This order makes the centre win over an end that lies within t of it on a small arc.
    if (near(Centre()))
        return 1;
    if (!full)
    {
        if (near(StartPoint(frame)))
            return 2;
        if (near(EndPoint(frame)))
            return 3;
    }
    C2DPoint keys[4];
    GetKeyPoints(keys, frame);
    const int count = full ? 4 : 1;
    for (int i = 0; i < count; ++i)
        if (near(keys[i]))
            return 4;
    return 0;
}

// Keeps the other end and the sweep: the new centre lies on the chord's perpendicular
// bisector, seen from the fixed end under the angle that the sweep fixes. Worked in the
// engine frame; a document arc is mirrored in and out.
void CVecArc::MoveEndOfArc(const C2DPoint& p, bool moveStart)
{
    const C2DPoint fixedEnd = moveStart ? EndPoint() : StartPoint();
    const C2DPoint v = p - fixedEnd;
    // dir is the chord turned by pi/2 - sweep/2, with the sign set by which end moves. For a
    // semicircle rot is 0, dir runs along the chord, and the bisector meets it at the chord's
    // midpoint, the new centre.
    double rot = GetSweepAngle() / 2.0 - 1.570796326795;
    if (!moveStart)
        rot = -rot;
    const double cr = std::cos(rot), sr = std::sin(rot);
    const C2DPoint dir(v.x * cr - v.y * sr, v.x * sr + v.y * cr);
    const C2DPoint mid = (p + fixedEnd) * 0.5;
    const C2DBox towardsCentre(fixedEnd, fixedEnd + dir);
    const C2DBox bisector(mid, mid + C2DPoint(-v.y, v.x));
    int parallel = 0;
    const C2DPoint c = towardsCentre.IntersectLines(bisector, parallel);
    if (parallel)
        return;
    if (moveStart)
        SetByCentreAndPoints(c, p, fixedEnd, false);
    else
        SetByCentreAndPoints(c, fixedEnd, p, false);
}

void CVecArc::MoveStartPoint(const C2DPoint& p, ArcFrame frame)
{
    if (frame == ArcFrame::YUp)
    {
        MoveEndOfArc(p, true);
        return;
    }
    // Mirroring keeps the angles, so the sweep kept in the engine frame is also the document arc's
    // sweep.
    CVecArc m = Mirrored();
    m.MoveEndOfArc(ToYUp(p, frame), true);
    *this = m.Mirrored();
}

void CVecArc::MoveEndPoint(const C2DPoint& p, ArcFrame frame)
{
    if (frame == ArcFrame::YUp)
    {
        MoveEndOfArc(p, false);
        return;
    }
    CVecArc m = Mirrored();
    m.MoveEndOfArc(ToYUp(p, frame), false);
    *this = m.Mirrored();
}

void CVecArc::MoveMidPoint(const C2DPoint& p, ArcFrame frame)
{
    // Collinear points make SetBy3Points write nothing, so the arc stays as it was.
    SetBy3Points(StartPoint(frame), p, EndPoint(frame), false, frame);
}
