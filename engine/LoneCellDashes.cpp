#include "engine/LoneCellDashes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/CContGraf.h"
#include "engine/CRibData.h"
#include "engine/CTopData.h"
#include "engine/FillInkAround.h"
#include "engine/FullStops.h"
#include "engine/StrokeCheck.h"
#include "geometry/CVecCont.h"

namespace
{
// A dash that thins to one cell is a few widths long at most; ink that reaches
// farther either way belongs to more than the cell.
constexpr int kMaxBox = 40;

// The pixels of the patch round a cell: box, sums and second moments. The sums are taken
// from the first cell (ox, oy): taken from the image's corner, a spread would be the
// small difference of two large squares, and a dash whose middle line is exactly
// MinIsoContLen long would be kept or dropped by the row it stands on.
struct CPatch
{
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int ox = 0, oy = 0;
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    long count = 0;

    void Add(int x, int y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        const double dx = x - ox, dy = y - oy;
        sx += dx;
        sy += dy;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
        ++count;
    }
    bool Contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

// The eight-connected ink round (x0, y0); false once its box grows past kMaxBox.
bool FillPatch(const CStrokeCheck& ink, int x0, int y0, CPatch& patch)
{
    patch = CPatch{x0, y0, x0, y0, x0, y0};
    return FillInkAround(ink, x0, y0, kMaxBox, [&](int x, int y) {
        patch.Add(x, y);
        return patch.maxX - patch.minX < kMaxBox && patch.maxY - patch.minY < kMaxBox;
    });
}

// The rib ends (tops) and lone cells of the graph by x, so that those in a patch's box
// are found without a pass over the whole graph for every patch.
class CSkeletonEnds
{
public:
    explicit CSkeletonEnds(const CContGraf& graph)
    {
        for (const CTopData& top : graph.Tops())
            if (top.alive)
                m_ends.push_back({C2DPoint(top.x, top.y), &top});
        for (const C2DPoint& d : graph.Dots())
            m_ends.push_back({d, nullptr});
        std::sort(m_ends.begin(), m_ends.end(), [](const CEnd& a, const CEnd& b) { return a.at.x < b.at.x; });
    }

    // No rib end in the patch's box but on the rib's own tops, and no lone cell but the
    // one at `self`: the cell or the rib is all the skeleton the patch has. A rib through
    // the patch would end in it, as every skeleton line ends on its own ink.
    bool OnlySkeletonOf(const CPatch& patch, const C2DPoint* self, const CRibData* rib) const
    {
        auto it = std::lower_bound(m_ends.begin(), m_ends.end(), static_cast<double>(patch.minX),
                                   [](const CEnd& e, double x) { return e.at.x < x; });
        for (; it != m_ends.end() && it->at.x <= patch.maxX; ++it)
        {
            if (!patch.Contains(it->at.x, it->at.y))
                continue;
            const bool own = it->top ? rib && (it->top == rib->startTop || it->top == rib->endTop)
                                     : self && it->at == *self;
            if (!own)
                return false;
        }
        return true;
    }

private:
    struct CEnd
    {
        C2DPoint at;
        const CTopData* top;  // none for a lone cell
    };
    std::vector<CEnd> m_ends;
};

// The patch's middle line, as a bar's: a bar of n pixels has a spread of (n * n - 1) / 12
// along it, so its length and width follow from the spreads along and across its main
// axis, and the line of its middle is as much shorter than the bar as the bar is wide.
bool MiddleLine(const CPatch& patch, C2DPoint& a, C2DPoint& b)
{
    const double n = static_cast<double>(patch.count);
    const double mx = patch.sx / n, my = patch.sy / n;
    const double vxx = patch.sxx / n - mx * mx, vyy = patch.syy / n - my * my, vxy = patch.sxy / n - mx * my;
    const C2DPoint m(patch.ox + mx, patch.oy + my);
    const double half = 0.5 * (vxx + vyy);
    const double root = std::sqrt(std::max(0.0, 0.25 * (vxx - vyy) * (vxx - vyy) + vxy * vxy));
    const double along = half + root, across = std::max(0.0, half - root);
    const double length = std::sqrt(12.0 * along + 1.0) - std::sqrt(12.0 * across + 1.0);
    if (!(length > 0.0))
        return false;
    const double angle = 0.5 * std::atan2(2.0 * vxy, vxx - vyy);
    const C2DPoint d(0.5 * length * std::cos(angle), 0.5 * length * std::sin(angle));
    a = m - d;
    b = m + d;
    return true;
}

// Samples at most half a pixel apart from a to b all lie on ink.
bool OnInk(const CStrokeCheck& ink, const C2DPoint& a, const C2DPoint& b)
{
    const int steps = static_cast<int>(std::ceil(2.0 * abs(b - a))) + 1;
    for (int i = 0; i <= steps; ++i)
        if (!ink.IsInkAt(a + (b - a) * (static_cast<double>(i) / steps)))
            return false;
    return true;
}
} // namespace

void LinesOfLoneCells(const CContGraf& graph, const CStrokeCheck& ink, double minLength, std::list<CVecCont>& lines)
{
    if (graph.Dots().empty())
        return;
    const CSkeletonEnds ends(graph);
    for (const C2DPoint& p : graph.Dots())
    {
        C2DPoint middle;
        if (JudgeIsolatedInk({p}, 0.0, ink, minLength, middle) != CIsolatedInk::Line)
            continue;
        const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
        CPatch patch;
        if (!ink.IsInk(x, y) || !FillPatch(ink, x, y, patch) || !ends.OnlySkeletonOf(patch, &p, nullptr))
            continue;
        C2DPoint a, b;
        if (!MiddleLine(patch, a, b) || abs(b - a) < std::max(1.0, minLength) || !OnInk(ink, a, b))
            continue;
        CVecCont line;
        line.push_back(a);
        line.push_back(b);
        line.UpdateBox();
        lines.push_back(std::move(line));
    }
}

namespace
{
// An ink pixel under p: the nearest one, or, for a point the grid snap moved onto a
// pixel corner, one of the pixels that share the corner.
bool InkUnder(const CStrokeCheck& ink, const C2DPoint& p, int& x, int& y)
{
    x = static_cast<int>(std::lround(p.x));
    y = static_cast<int>(std::lround(p.y));
    if (ink.IsInk(x, y))
        return true;
    const int x0 = static_cast<int>(std::floor(p.x)), y0 = static_cast<int>(std::floor(p.y));
    for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx)
            if (std::fabs(p.x - (x0 + dx)) <= 0.5 && std::fabs(p.y - (y0 + dy)) <= 0.5 && ink.IsInk(x0 + dx, y0 + dy))
            {
                x = x0 + dx;
                y = y0 + dy;
                return true;
            }
    return false;
}

// A rib with a free end on a top of its own at either end, not a loop.
bool IsIsolated(const CRibData& rib)
{
    return rib.alive && rib.contour && rib.contour->Size() >= 2 && rib.startTop && rib.endTop &&
           rib.startTop != rib.endTop && rib.startTop->ribCount == 1 && rib.endTop->ribCount == 1;
}
} // namespace

void LengthenWornDashes(CContGraf& graph, const CStrokeCheck& ink, double minLength)
{
    if (!(minLength > 0.0))
        return;
    // Judged on the graph as it is; the ribs change once every one has been judged.
    const CSkeletonEnds ends(graph);
    struct CChange
    {
        CRibData* rib;
        C2DPoint a, b;
    };
    std::vector<CChange> changes;
    for (CRibData& rib : graph.Ribs())
    {
        if (!IsIsolated(rib) || !rib.contour->IsShorterThan(minLength))
            continue;
        const std::vector<C2DPoint>& points = rib.contour->Vector();
        int x = 0, y = 0;
        CPatch patch;
        if (!InkUnder(ink, points.front(), x, y) || !FillPatch(ink, x, y, patch) ||
            !ends.OnlySkeletonOf(patch, nullptr, &rib))
            continue;
        C2DPoint a, b;
        if (!MiddleLine(patch, a, b) || abs(b - a) < minLength || !OnInk(ink, a, b))
            continue;
        // The line runs the rib's way, from its start top to its end top.
        if (abs(a - points.front()) + abs(b - points.back()) > abs(b - points.front()) + abs(a - points.back()))
            std::swap(a, b);
        changes.push_back({&rib, a, b});
    }
    for (const CChange& c : changes)
    {
        c.rib->contour->Vector() = {c.a, c.b};
        c.rib->contour->UpdateBox();
        c.rib->startTop->x = c.a.x;
        c.rib->startTop->y = c.a.y;
        c.rib->endTop->x = c.b.x;
        c.rib->endTop->y = c.b.y;
    }
}
