/*
 * Turns document coordinates into PostScript page points and writes paths in the dialect a
 * PsPathSyntax spells. PsPage::Map sends a document point through ImageToWorld and then the unit
 * scale from PostScriptScale. Arcs go through MapArcToWorld and become Bezier pieces or a line in
 * world units before the scale is applied. PostScriptBoundingBox gathers every mapped point into
 * one box, and WritePsPath and WritePsArcPath emit the move, line and curve operators through
 * CTextLine.
 */
#include "export/PostScriptPage.h"

#include <algorithm>
#include <cmath>

#include "geometry/CGeoTransform.h"
#include "export/CTextLine.h"
#include "geometry/CUnitsType.h"
#include "export/MapArcToWorld.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "geometry/CircularArcCubics.h"

PsScale PostScriptScale(int units, const CImageResolution& resolution)
{
    PsScale s;
    switch (units)
    {
    // Codes 0 to 3 are the fixed lengths the header lists; for code 4 a zero dpi on either axis
    // keeps both axes at the 0.8 default and avoids a division by zero.
    case 0: s.x = s.y = 72.0; break;
    case 1: s.x = s.y = 2.834645669291339; break;
    case 2: s.x = s.y = 28.346456692913385; break;
    case 3: s.x = s.y = 2834.645669291339; break;
    case 4:
        if (resolution.dpiX != 0.0 && resolution.dpiY != 0.0)
        {
            s.x = 72.0 / resolution.dpiX;
            s.y = 72.0 / resolution.dpiY;
        }
        break;
    default: break;
    }
    return s;
}

namespace
{
struct Extent
{
    double x0 = 1e100, y0 = 1e100, x1 = -1e100, y1 = -1e100;
    void Add(const C2DPoint& p)
    {
        // Non-finite points are skipped, so a degenerate arc or transform cannot spoil the box; if
        // no point is finite the box stays inverted.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

int ClampToInt(double v)
{
    // Written as negated comparisons so that NaN falls into the first branch: NaN gives
    // -2000000000, 5e9 gives 2000000000, 12.7 gives 12.
    if (!(v > -2e9))
        return -2000000000;
    if (!(v < 2e9))
        return 2000000000;
    return static_cast<int>(v);
}
} // namespace

C2DPoint PsPage::Map(const C2DPoint& doc) const { return scale.Apply(transform.ImageToWorld(doc)); }

PsArcPath ArcPagePath(const PsPage& page, const CVecArc& arc)
{
    PsArcPath path;
    const CWorldArc w = MapArcToWorld(arc, page.transform);
    switch (w.kind)
    {
    case CWorldArc::None: return path;
    case CWorldArc::Line:
        path.curve = false;
        path.points.Add(w.start);
        path.points.Add(w.end);
        break;
    case CWorldArc::Circle:
        // MapArcToWorld leaves startAngle at 0 for a circle, so the start angle is taken from its
        // mapped start point.
        CircularArcCubics(w.centre, w.radius, std::atan2(w.start.y - w.centre.y, w.start.x - w.centre.x),
                          w.sweep, path.points);
        break;
    case CWorldArc::Arc:
        // A clockwise world arc is drawn with a negative sweep from its start angle.
        CircularArcCubics(w.centre, w.radius, w.startAngle, w.ccw ? w.sweep : -w.sweep, path.points);
        break;
    }
    // The pieces are built in world units and then scaled: with unequal x and y scales
    // the circle becomes the ellipse every other point of the page is stretched into.
    for (C2DPoint& p : path.points)
        p = page.scale.Apply(p);
    return path;
}

PsArcPath DotPagePath(const PsPage& page, const C2DPoint& doc, double penWidth)
{
    PsArcPath path;
    // The radius is half the pen width in page points, applied after mapping, so the dot stays
    // round whatever the x and y scales are.
    CircularArcCubics(page.Map(doc), 0.5 * penWidth, 0.0, 2.0 * 3.14159265358979323846, path.points);
    return path;
}

PsBoundingBox PostScriptBoundingBox(const PsPage& page, const int* imageSize, const std::list<CVecCont>* contours,
                                    const std::vector<CVecArc>* arcs, double lineWidth,
                                    const std::vector<PsArcPath>* arcPaths)
{
    Extent e;
    const PsScale& scale = page.scale;

    const double w = imageSize ? imageSize[0] : 0;
    const double h = imageSize ? imageSize[1] : 0;
    e.Add(page.Map(C2DPoint(0, 0)));
    e.Add(page.Map(C2DPoint(w - 1, 0)));
    e.Add(page.Map(C2DPoint(w - 1, h - 1)));
    e.Add(page.Map(C2DPoint(0, h - 1)));

    if (contours)
    {
        for (const CVecCont& c : *contours)
        {
            for (const C2DPoint& p : c)
                e.Add(page.Map(p));
            if (c.spline)
                for (const C2DPoint& p : c.ctrl)
                    e.Add(page.Map(p));
        }
    }
    if (arcs)
    {
        for (const CVecArc& arc : *arcs)
        {
            const CWorldArc a = MapArcToWorld(arc, page.transform);
            if (a.kind == CWorldArc::Line)
            {
                e.Add(scale.Apply(a.start));
                e.Add(scale.Apply(a.end));
            }
            else if (a.kind != CWorldArc::None)
            {
                // A circle or arc adds the box of its whole circle, scaled per axis, so a partial
                // arc may widen the box beyond its drawn ink.
                const C2DPoint c = scale.Apply(a.centre);
                const double rx = a.radius * std::fabs(scale.x);
                const double ry = a.radius * std::fabs(scale.y);
                e.Add(C2DPoint(c.x - rx, c.y - ry));
                e.Add(C2DPoint(c.x + rx, c.y + ry));
            }
        }
    }

    if (arcPaths)
        for (const PsArcPath& path : *arcPaths)
            for (const C2DPoint& p : path.points)
                e.Add(p);

    PsBoundingBox box;
    // Inverted only when no finite point was added; the box then stays all zeros.
    if (e.x0 > e.x1)
        return box;
    // Example: x from 10.3 to 99.2 with a line width of 1 gives llx 9 and urx 100.
    const double pad = lineWidth / 2.0;
    box.llx = ClampToInt(std::floor(e.x0 - pad));
    box.lly = ClampToInt(std::floor(e.y0 - pad));
    box.urx = ClampToInt(std::ceil(e.x1 + pad));
    box.ury = ClampToInt(std::ceil(e.y1 + pad));
    return box;
}

namespace
{
CTextLine& Pair(CTextLine& line, const C2DPoint& p) { return line.Number(p.x).Char(' ').Number(p.y); }

// The flat Bezier list P0, C1, C2, P1, ...: a move to P0, then a curve per segment.
template <class ToPage>
void WriteCurves(CTextLine& line, const C2DPointArr& bezier, const PsPathSyntax& syntax, ToPage toPage)
{
    Pair(line.Text(syntax.start), toPage(bezier[0])).Text(syntax.moveTo);
    // Stops before an incomplete segment: seven points give two curves (k 0 and 1), and eight or
    // nine still give two.
    for (int k = 0; 3 * k + 3 < bezier.Size(); ++k)
    {
        Pair(line, toPage(bezier[3 * k + 1])).Char(' ');
        Pair(line, toPage(bezier[3 * k + 2])).Char(' ');
        Pair(line, toPage(bezier[3 * k + 3])).Text(syntax.curveTo);
    }
}
} // namespace

void WritePsPath(FILE* f, const PsPage& page, const CVecCont& contour, const PsPathSyntax& syntax)
{
    if (contour.Size() == 0)
        return;
    CTextLine line(f, syntax.decimals);
    // A polyline contour maps each of its points; a spline contour is first expanded by
    // GetBezierPoints into the flat Bezier list.
    if (!contour.spline)
    {
        Pair(line.Text(syntax.start), page.Map(contour[0])).Text(syntax.moveTo);
        for (int i = 1; i < contour.Size(); ++i)
            Pair(line, page.Map(contour[i])).Text(syntax.lineTo);
        return;
    }
    C2DPointArr bezier;
    contour.GetBezierPoints(bezier);
    WriteCurves(line, bezier, syntax, [&page](const C2DPoint& p) { return page.Map(p); });
}

void WritePsArcPath(FILE* f, const PsArcPath& path, const PsPathSyntax& syntax)
{
    if (path.points.Size() == 0)
        return;
    CTextLine line(f, syntax.decimals);
    // These points are already on the page, so the curve writer is given the identity map.
    if (path.curve)
    {
        WriteCurves(line, path.points, syntax, [](const C2DPoint& p) { return p; });
        return;
    }
    Pair(line.Text(syntax.start), path.points[0]).Text(syntax.moveTo);
    for (int i = 1; i < path.points.Size(); ++i)
        Pair(line, path.points[i]).Text(syntax.lineTo);
}
