// C2DParamPolyline: a polyline addressed by arc length measured from its first point.
// Built once from a contour; walking along it at given distances, finding where a point
// lies along it and cutting pieces out of it.
#pragma once

#include "geometry/C2DPointArr.h"
#include "geometry/C2DPolyline.h"

#include <vector>

class CVecCont;

class C2DParamPolyline : public C2DPolyline
{
public:
    C2DParamPolyline() = default;
    explicit C2DParamPolyline(const CVecCont* contour);
    explicit C2DParamPolyline(const C2DPointArr& points);
    C2DParamPolyline(const C2DParamPolyline&) = default;
    C2DParamPolyline(C2DParamPolyline&&) noexcept = default;
    C2DParamPolyline& operator=(const C2DParamPolyline&) = default;
    C2DParamPolyline& operator=(C2DParamPolyline&&) noexcept = default;
    ~C2DParamPolyline() override = default;

    double TotalLength() const { return m_total; }
    // Cumulative length at vertex i (L[0] = 0).
    double LengthAt(int i) const { return m_len[static_cast<size_t>(i)]; }
    const std::vector<double>& Lengths() const { return m_len; }

    C2DPoint PointAt(double s) const;
    bool ParamOf(const C2DPoint& p, double& s) const;
    int SegmentOf(double s) const;
    void SubPolyline(double a, double b, C2DPointArr& out) const;

private:
    void ComputeLengths();

    double m_total = 0.0;
    std::vector<double> m_len;
};
