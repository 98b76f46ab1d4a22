// CVecArc: a recognised arc or circle. The arc runs counter-clockwise (increasing angle)
// from start to end; angles are radians as atan2 gives them.
//
// One angle convention for every arc of the system. The engine works with y upwards, so
// the point at angle t is (cx + r cos t, cy + r sin t). The document flips y (y' = H - y)
// and keeps the angles, so there the point at angle t is (cx + r cos t, cy - r sin t).
// Every member that turns points into angles or back takes the frame it works in;
// the default is the engine's.
#pragma once

#include "geometry/C2DPoint.h"
#include "platform/WinTypes.h"

#include <cmath>
#include <string>

enum class ArcFrame : int
{
    YUp = 0,   // engine coordinates
    YDown = 1  // document (image row) coordinates
};

class CVecArc
{
public:
    double cx = 0.0;
    double cy = 0.0;
    double radius = 0.0;
    double start = 0.0; // radians
    double end = 0.0;   // radians
    bool full = false;  // full circle: start and end carry no meaning
    int id = 0;
    COLORREF color = 0; // 0x00BBGGRR
    std::string userData;

    CVecArc() = default;
    CVecArc(const C2DPoint& centre, double r, double startAngle, double endAngle, bool isFull)
        : cx(centre.x), cy(centre.y), radius(r), start(startAngle), end(endAngle), full(isFull)
    {
    }

    C2DPoint Centre() const { return C2DPoint(cx, cy); }

    // Circle through three points; false (nothing written) when they are collinear.
    bool SetBy3Points(const C2DPoint& p1, const C2DPoint& p2, const C2DPoint& p3, bool isFull,
                      ArcFrame frame = ArcFrame::YUp);
    // Centre c, radius |s - c|, from the angle of s to the angle of e.
    bool SetByCentreAndPoints(const C2DPoint& c, const C2DPoint& s, const C2DPoint& e, bool isFull,
                              ArcFrame frame = ArcFrame::YUp);

    // Angle of p about the centre, in (-pi, pi].
    double AngleOf(const C2DPoint& p, ArcFrame frame = ArcFrame::YUp) const
    {
        const double dy = frame == ArcFrame::YUp ? p.y - cy : cy - p.y;
        return std::atan2(dy, p.x - cx);
    }
    C2DPoint PointAtAngle(double t, ArcFrame frame = ArcFrame::YUp) const
    {
        const double s = radius * std::sin(t);
        return C2DPoint(cx + radius * std::cos(t), frame == ArcFrame::YUp ? cy + s : cy - s);
    }
    C2DPoint StartPoint(ArcFrame frame = ArcFrame::YUp) const { return PointAtAngle(start, frame); }
    C2DPoint EndPoint(ArcFrame frame = ArcFrame::YUp) const { return PointAtAngle(end, frame); }
    C2DPoint MiddlePoint(ArcFrame frame = ArcFrame::YUp) const
    {
        return PointAtAngle(start + GetSweepAngle() / 2.0, frame);
    }

    double GetSweepAngle() const
    {
        if (full)
            return 6.283185307179586;
        const double s = end - start;
        return s < 0.0 ? s + 6.283185307179586 : s;
    }
    double GetStartAngleDeg() const { return ToDegrees(start); }
    double GetEndAngleDeg() const { return ToDegrees(end); }
    bool ContainsAngle(double a) const;

    double DistanceToArc(const C2DPoint& p, ArcFrame frame = ArcFrame::YUp) const;
    // Full circle: the four quadrant points. Arc: only out[0], the middle point.
    void GetKeyPoints(C2DPoint* out, ArcFrame frame = ArcFrame::YUp) const;
    // 1 centre, 2 start, 3 end, 4 key point, 0 none.
    int HitTest(const C2DPoint& p, double t, ArcFrame frame = ArcFrame::YUp) const;
    void MoveStartPoint(const C2DPoint& p, ArcFrame frame = ArcFrame::YUp);
    void MoveEndPoint(const C2DPoint& p, ArcFrame frame = ArcFrame::YUp);
    void MoveMidPoint(const C2DPoint& p, ArcFrame frame = ArcFrame::YUp);

    // Angle in degrees for the writers: a non-positive angle gets 360 added (0 gives 360).
    static double ToDegrees(double a)
    {
        const double d = a * 180.0 / 3.141592653589793;
        return a <= 0.0 ? d + 360.0 : d;
    }

private:
    void MoveEndOfArc(const C2DPoint& p, bool moveStart);
    // The same arc seen in the engine frame: document points are mirrored about y = 0.
    static C2DPoint ToYUp(const C2DPoint& p, ArcFrame frame) { return frame == ArcFrame::YUp ? p : C2DPoint(p.x, 0.0 - p.y); }
    CVecArc Mirrored() const;
};

// A circle without angles: centre and radius.
struct C2DCircle
{
    double cx = 0.0;
    double cy = 0.0;
    double radius = 0.0;

    C2DCircle() = default;
    C2DCircle(double x, double y, double r) : cx(x), cy(y), radius(r) {}
    void SetRadiusThrough(const C2DPoint& p) { radius = abs(p - C2DPoint(cx, cy)); }
};
