// CVecCont: one result contour of the vectorisation. An open or closed polyline in image
// pixel coordinates, optionally carried as a chain of cubic Bezier segments, with its box,
// identity, colour, flags, stroke-width statistics, an optional height and a free text.
//
// Control points: for n vertices a spline holds exactly 2 (n - 1) control points; segment k
// (vertex k -> vertex k + 1) uses ctrl[2k] and ctrl[2k + 1]. Vertex i has its incoming
// control at 2i - 1 and its outgoing one at 2i (ControlIndexIn / ControlIndexOut).
#pragma once

#include "geometry/C2DBox.h"
#include "geometry/C2DPointArr.h"
#include "geometry/C2DPolyline.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

class CGeoTransform;

class CVecCont : public C2DPolyline
{
public:
    static constexpr double NoHeight = 1e100;

    int id = 0;
    C2DBox box;           // as fresh as the last UpdateBox
    COLORREF color = 0;   // 0x00BBGGRR
    bool closed = false;  // closed figure: the last point repeats the first
    bool filled = false;  // closed figure to be filled
    bool spline = false;  // the control points are valid
    C2DPointArr ctrl;     // control points, see above
    int widthCount = 0;   // stroke-width samples gathered while tracing
    int widthSum = 0;     // their sum, in pixels
    double height = NoHeight;
    std::string userData;

    CVecCont() = default;
    CVecCont(const CVecCont& o) : C2DPolyline() { *this = o; }
    CVecCont(CVecCont&&) noexcept = default;
    CVecCont& operator=(const CVecCont& o);
    CVecCont& operator=(CVecCont&&) noexcept = default;
    ~CVecCont() override = default;

    // Clears everything but the user data; the point storage stays allocated.
    void Reset();

    // ---- small accessors ----
    double GetAverageWidth() const { return widthCount > 0 ? double(widthSum) / double(widthCount) : 1.0; }
    void SetSpline(bool flag) { spline = flag; }
    bool IsSpline() const { return spline; }
    bool HasHeight() const { return height != NoHeight; }
    C2DPointArr& Ctrl() { return ctrl; }
    const C2DPointArr& Ctrl() const { return ctrl; }
    int NumPoints() const { return Size(); }
    // A line of no length: two or more points, every one (and a spline's every control)
    // at the first one's place. The centreline route writes a full stop so; the writers
    // draw it as a dot of their pen.
    bool IsDot() const;

    // ---- per-contour methods ----
    void UpdateBox();
    void FlipY(int imageHeight);
    void ToWorld(const CGeoTransform& transform);
    void ToPixel(const CGeoTransform& transform);
    void MoveNode(int i, const C2DPoint& p);
    void DeleteNode(int i);
    void RemoveEndSegment(int k);
    void ReverseWithControls();
    bool NearestSegment(const C2DPoint& p, int& index, double& distance) const;
    double NearestVertexOrSegment(const C2DPoint& p, int& kind, int& index) const;
    double DistanceToContour(const C2DPoint& p) const;
    void StraightenEnds(double t);

    // ---- contour algorithms ----
    void RemoveDuplicatePoints();
    // fixed: points sorted by C2DPoint::operator< that must stay; may be null. A closed
    // contour with any width stays a figure of three or four of its vertices at least.
    void Simplify(double t, const C2DPointArr* fixed);
    void FitStraightPieces(double t, std::vector<CVecCont>& pieces);
    void MakeSpline();
    void ResizeControlPoints();
    void CloseContour();
    // Joins other onto the end of this contour; turns other into a spline when this one is.
    void Append(CVecCont& other, bool smoothJoint);
    void Append(const CVecCont& other, bool smoothJoint);
    void CopyRangeTo(int a, int b, CVecCont& target) const;
    // Flat cubic list P0, C, C, P1, C, C, P2, ... (3n - 2 points).
    void GetBezierPoints(C2DPointArr& out) const;

    void InsertNode(int i, const C2DPoint& p);
    void AddPoint(bool atEnd, const C2DPoint& p);
    void SplineToPolyline(C2DPolyline& out, double t) const;
    void GetSmoothBezierPoints(C2DPointArr& out) const;
    void GetFilletBezierPoints(double r, C2DPointArr& out) const;
    void SimplifyByAngle(double limitDeg, const C2DPointArr* fixed);
    void RemoveFlatVertices();
    void SimplifyBySegments(double t, const C2DPointArr* fixed);
    void SimplifyBySegmentsMaxLength(double t, double maxLength);
    void JoinAtCommonEnd(const CVecCont& other);

private:
    void SimplifyBySegmentsImpl(double t, const C2DPointArr* fixed, double maxLength);
};

// Free forms used by the writers and the UI.
inline void MakeSpline(CVecCont& c) { c.MakeSpline(); }
