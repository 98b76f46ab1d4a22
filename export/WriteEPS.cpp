#include "export/WriteEPS.h"

#include <cstdio>
#include <string>

#include "export/CClassicLocaleScope.h"
#include "export/CGeoTransform.h"
#include "export/CSafeOutputFile.h"
#include "export/CTextLine.h"
#include "export/CUnitsType.h"
#include "export/MapArcToWorld.h"
#include "export/PostScriptPage.h"
#include "export/StripControlChars.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "platform/SplitPath.h"

namespace
{
constexpr double kLineWidth = 0.8;
// Path coordinates go out as "%f" writes them.
constexpr int kDecimals = 6;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

struct EpsContext
{
    FILE* f;
    const CGeoTransform& transform;
    PsScale scale;
};

C2DPoint Page(const EpsContext& ctx, const C2DPoint& doc) { return ctx.scale.Apply(ctx.transform.ImageToWorld(doc)); }

// "x y" as "%f %f" writes it.
CTextLine& Pair(CTextLine& line, const C2DPoint& p) { return line.Number(p.x).Char(' ').Number(p.y); }

void WriteRgb(FILE* f, COLORREF colour)
{
    fprintf(f, "%.3f %.3f %.3f setrgbcolor\n", GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
            GetBValue(colour) / 255.0);
}

void WriteEpsPolygon(const EpsContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    WriteRgb(ctx.f, c.color);
    CTextLine line(ctx.f, kDecimals);
    Pair(line.Text("newpath "), Page(ctx, c[0])).Text(" moveto\n");
    for (int i = 1; i < c.Size(); ++i)
        Pair(line, Page(ctx, c[i])).Text(" lineto\n");
    line.Put();
    if (c.filled)
        fputs("fill ", ctx.f);
    fputs("stroke\n", ctx.f);
}

void WriteEpsBezier(const EpsContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    WriteRgb(ctx.f, c.color);
    C2DPointArr bezier;
    c.GetBezierPoints(bezier);
    CTextLine line(ctx.f, kDecimals);
    Pair(line.Text("newpath "), Page(ctx, bezier[0])).Text(" moveto\n");
    for (int k = 0; 3 * k + 3 < bezier.Size(); ++k)
    {
        Pair(line, Page(ctx, bezier[3 * k + 1])).Char(' ');
        Pair(line, Page(ctx, bezier[3 * k + 2])).Char(' ');
        Pair(line, Page(ctx, bezier[3 * k + 3])).Text(" curveto\n");
    }
    line.Put();
    if (c.filled)
        fputs("fill ", ctx.f);
    fputs("stroke\n", ctx.f);
}

void WriteEpsArc(const EpsContext& ctx, const CVecArc& arc)
{
    const CWorldArc w = MapArcToWorld(arc, ctx.transform);
    if (w.kind == CWorldArc::None)
        return;
    WriteRgb(ctx.f, arc.color);
    if (w.kind == CWorldArc::Line)
    {
        const C2DPoint s = ctx.scale.Apply(w.start);
        const C2DPoint e = ctx.scale.Apply(w.end);
        fprintf(ctx.f, "newpath %f %f moveto %f %f lineto\n", s.x, s.y, e.x, e.y);
        fputs("stroke\n", ctx.f);
        return;
    }
    double a1 = 0.0, a2 = 360.0;
    const char* op = "arc"; // counter-clockwise
    if (w.kind == CWorldArc::Arc)
    {
        a1 = w.startAngle * kRadToDeg;
        a2 = w.endAngle * kRadToDeg;
        op = w.ccw ? "arc" : "arcn";
    }
    const C2DPoint c = ctx.scale.Apply(w.centre);
    if (ctx.scale.x == ctx.scale.y)
    {
        fprintf(ctx.f, "newpath %f %f %f %f %f %s\n", c.x, c.y, w.radius * ctx.scale.x, a1, a2, op);
    }
    else
    {
        // Unequal x and y scales turn the circle into an ellipse: draw the arc in a scaled
        // user space and restore the matrix before stroking, so the line keeps its width.
        fprintf(ctx.f, "newpath matrix currentmatrix %f %f translate %.10g %.10g scale 0 0 %f %f %f %s setmatrix\n",
                c.x, c.y, ctx.scale.x, ctx.scale.y, w.radius, a1, a2, op);
    }
    fputs("stroke\n", ctx.f);
}
} // namespace

int WriteEPS(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
             const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
             const CImageResolution& resolution, bool /*unused*/)
{
    if (!path || !*path)
        return 4;
    CSafeOutputFile out(path);
    if (!out.Open())
        return 4;
    const CClassicLocaleScope classic;
    FILE* f = out.File();

    const EpsContext ctx{f, transform, PostScriptScale(units.GetType(), resolution)};
    const PsBoundingBox box = PostScriptBoundingBox(imageSize, contours, arcs, transform, ctx.scale, kLineWidth);
    const SplitPathParts name = SplitPath(path);

    fputs("%!PS-Adobe-3.0 EPSF-3.0\n", f);
    fputs("%%Creator: Quillforge\n", f);
    fprintf(f, "%%%%Title: %s\n", StripControlChars(name.fname + name.ext).c_str());
    fprintf(f, "%%%%BoundingBox: %d %d %d %d\n", box.llx, box.lly, box.urx, box.ury);
    fputs("%%Pages: 1\n", f);
    fputs("%%Page: 1 1\n", f);
    fputs("1 setlinecap\n", f);
    fputs("1 setlinejoin\n", f);
    fprintf(f, "%f setlinewidth\n", kLineWidth);

    if (contours)
    {
        for (const CVecCont& c : *contours)
        {
            if (c.spline)
                WriteEpsBezier(ctx, c);
            else
                WriteEpsPolygon(ctx, c);
        }
    }
    if (arcs)
        for (const CVecArc& arc : *arcs)
            WriteEpsArc(ctx, arc);

    fputs("showpage\n", f);
    fputs("%%EOF\n", f);
    return out.Commit() ? 0 : 4;
}
