// C2DPointArr: the growable point array of the geometry model, with the whole-array
// operations (box, length, area, point-in-polygon, length limits, sorted lookup and
// nearest-point queries) that the engine, the contour record and the writers share.
#pragma once

#include "geometry/C2DBox.h"
#include "geometry/C2DPoint.h"
#include "geometry/CArraySTL.h"

class C2DPointArr : public CArraySTL<C2DPoint>
{
public:
    using CArraySTL<C2DPoint>::CArraySTL;
    C2DPointArr() = default;
    C2DPointArr(const C2DPointArr&) = default;
    C2DPointArr(C2DPointArr&&) noexcept = default;
    C2DPointArr& operator=(const C2DPointArr&) = default;
    C2DPointArr& operator=(C2DPointArr&&) noexcept = default;
    virtual ~C2DPointArr() = default;

    // Normalised bounding box; (0, 0, 0, 0) for an empty array.
    C2DBox GetBox() const;
    // Sum of the segment lengths; 0 for fewer than 2 points.
    double GetLength() const;
    // Shoelace area magnitude, closing edge added only when the figure is not closed.
    double GetArea() const;
    // First and last point exactly equal; false when empty.
    bool IsClosed() const { return !m_v.empty() && m_v.front() == m_v.back(); }
    void Reverse();
    void Translate(const C2DPoint& d);

    // 0 inside, 1 outside, 2 on the boundary. The array is read as a closed figure whose
    // closing edge is stored (last point repeats the first); that edge is not added.
    int PointInPolygon(const C2DPoint& p) const;

    bool IsShorterThan(double len) const;
    bool IsNotLongerThan(double len) const { return !IsLongerThan(len); }
    bool IsLongerThan(double len) const;
    bool IsAtLeast(double len) const { return Size() >= 2 && !IsShorterThan(len); }

    // Bisection for an exactly equal point in an array sorted by C2DPoint::operator<.
    bool ContainsSorted(const C2DPoint& p) const;

    // Distance to the nearer end point; index 0 when the first is strictly nearer, else n - 1.
    double DistanceToNearerEnd(const C2DPoint& p, int& index) const;

    // Nearest foot of p on a segment, taken only when nearer than the first point.
    // Not found: index -1 and (0, 0).
    C2DPoint NearestPointOnPolyline(const C2DPoint& p, bool& found, int& index) const;

    // True distance from p to the polyline: the smallest distance to any of its segments
    // (to the single point for a one-point array); 1e100 when empty.
    double DistanceToPolyline(const C2DPoint& p) const;

    // Every point lies within t of the segment.
    bool AllPointsNear(const C2DBox& segment, double t) const;
    // Some part of the polyline lies in the (normalised) box.
    bool IntersectsBox(const C2DBox& box) const;

    int Size() const { return static_cast<int>(m_v.size()); }
};

// Free forms used by the writers and the UI.
int PointInPolygon(const C2DPoint& p, const C2DPointArr& poly);
int PointInPolygon(const C2DPoint& p, const C2DPoint* pts, int n);

// Three-way comparison in the order of C2DPoint::operator<.
inline int ComparePoints(const C2DPoint& a, const C2DPoint& b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}
inline int CompareDoubles(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }
// The smaller of two doubles, the first one on a tie.
inline double MinOf2(double a, double b) { return b < a ? b : a; }
