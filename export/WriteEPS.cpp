#include "export/WriteEPS.h"

#include <cstdio>
#include <string>

#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"
#include "export/FiniteContours.h"
#include "export/MapArcToWorld.h"
#include "export/PostScriptPage.h"
#include "export/StripControlChars.h"
#include "export/WriteOutputFile.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "platform/SplitPath.h"

namespace
{
constexpr double kLineWidth = 0.8;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// PostScript's own path operators; coordinates as "%f" writes them.
const PsPathSyntax kEpsPath{6, "newpath ", " moveto\n", " lineto\n", " curveto\n"};

void WriteRgb(FILE* f, COLORREF colour)
{
    fprintf(f, "%.3f %.3f %.3f setrgbcolor\n", GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
            GetBValue(colour) / 255.0);
}

// A polyline or spline contour. A filled one is filled and then stroked (the fill
// consumes the path, so the stroke draws nothing more). A line of no length is a dot
// of the pen.
void WriteEpsContour(FILE* f, const PsPage& page, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    WriteRgb(f, c.color);
    if (c.IsDot())
    {
        WritePsArcPath(f, DotPagePath(page, c[0], kLineWidth), kEpsPath);
        fputs("fill\n", f);
        return;
    }
    WritePsPath(f, page, c, kEpsPath);
    if (c.filled)
        fputs("fill ", f);
    fputs("stroke\n", f);
}

void WriteEpsArc(FILE* f, const PsPage& page, const CVecArc& arc)
{
    const CWorldArc w = MapArcToWorld(arc, page.transform);
    if (w.kind == CWorldArc::None)
        return;
    const PsScale& scale = page.scale;
    WriteRgb(f, arc.color);
    if (w.kind == CWorldArc::Line)
    {
        const C2DPoint s = scale.Apply(w.start);
        const C2DPoint e = scale.Apply(w.end);
        fprintf(f, "newpath %f %f moveto %f %f lineto\n", s.x, s.y, e.x, e.y);
        fputs("stroke\n", f);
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
    const C2DPoint c = scale.Apply(w.centre);
    if (scale.x == scale.y)
    {
        fprintf(f, "newpath %f %f %f %f %f %s\n", c.x, c.y, w.radius * scale.x, a1, a2, op);
    }
    else
    {
        // Unequal x and y scales turn the circle into an ellipse: draw the arc in a scaled
        // user space and restore the matrix before stroking, so the line keeps its width.
        fprintf(f, "newpath matrix currentmatrix %f %f translate %.10g %.10g scale 0 0 %f %f %f %s setmatrix\n",
                c.x, c.y, scale.x, scale.y, w.radius, a1, a2, op);
    }
    fputs("stroke\n", f);
}
} // namespace

int WriteEPS(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
             const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
             const CImageResolution& resolution, bool /*unused*/)
{
    const PsPage page{transform, PostScriptScale(units.GetType(), resolution)};
    const PsBoundingBox box = PostScriptBoundingBox(page, imageSize, contours, arcs, kLineWidth);
    const SplitPathParts name = SplitPath(path ? path : "");

    if (!ContoursMapToFinite(contours, transform, page.scale.x, page.scale.y))
        return 4;
    const bool written = WriteOutputFile(path, [&](FILE* f) {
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
            for (const CVecCont& c : *contours)
                WriteEpsContour(f, page, c);
        if (arcs)
            for (const CVecArc& arc : *arcs)
                WriteEpsArc(f, page, arc);

        fputs("showpage\n", f);
        fputs("%%EOF\n", f);
        return true;
    });
    return written ? 0 : 4;
}
