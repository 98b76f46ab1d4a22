// C2DPolyline: an ordered list of vertices joined by straight segments. A closed figure
// repeats its first point as its last.
#pragma once

#include "geometry/C2DPointArr.h"

#include <algorithm>

class C2DPolyline : public C2DPointArr
{
public:
    C2DPolyline() = default;
    // n points, copied from pts when given, (0, 0) otherwise.
    explicit C2DPolyline(int n, const C2DPoint* pts = nullptr)
    {
        if (n <= 0)
            return;
        if (pts)
            m_v.assign(pts, pts + n);
        else
            m_v.resize(static_cast<size_type>(n));
    }
    C2DPolyline(std::initializer_list<C2DPoint> init) : C2DPointArr(init) {}
    C2DPolyline(const C2DPolyline&) = default;
    C2DPolyline(C2DPolyline&&) noexcept = default;
    C2DPolyline& operator=(const C2DPolyline&) = default;
    C2DPolyline& operator=(C2DPolyline&&) noexcept = default;
    ~C2DPolyline() override = default;
};
