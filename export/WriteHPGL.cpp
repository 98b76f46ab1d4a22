#include "export/WriteHPGL.h"

#include <algorithm>
#include <cstdio>

#include "geometry/RoundToInt.h"
#include "geometry/CGeoTransform.h"
#include "export/CTextLine.h"
#include "export/FiniteContours.h"
#include "geometry/CUnitsType.h"
#include "export/ImageCornersExtent.h"
#include "export/MapArcToWorld.h"
#include "export/WriteOutputFile.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Polygon filling (PM/FP) is kept for plotters that want it; no caller turns it on.
constexpr bool kFillPolygons = false;

struct HpglContext
{
    FILE* f;
    const CGeoTransform& transform;
};

// Plotter units per world unit.
void PlotterScale(int units, const CImageResolution& resolution, double& sx, double& sy)
{
    switch (units)
    {
    case 0: sx = sy = 1016.0; break;
    case 1: sx = sy = 40.0; break;
    case 2:
    case 3: sx = sy = 400.0; break;
    case 4:
        if (resolution.dpiX == 0.0 || resolution.dpiY == 0.0)
        {
            sx = sy = 11.28888888888889;
        }
        else
        {
            sx = 1016.0 / resolution.dpiX;
            sy = 1016.0 / resolution.dpiY;
        }
        break;
    default: sx = sy = 0.8; break;
    }
}

// Plotter units are integers; a value beyond int range is pinned rather than overflowed.
int PlotterUnits(double v) { return RoundToInt(std::max(-2e9, std::min(2e9, v))); }

// Coordinates go out as "%.3f" writes them.
constexpr int kDecimals = 3;

// "x,y" as "%.3f,%.3f" writes it.
CTextLine& Pair(CTextLine& line, const C2DPoint& p) { return line.Number(p.x).Char(',').Number(p.y); }

// "PAx,y;": a move or draw to an absolute position.
CTextLine& Absolute(CTextLine& line, const C2DPoint& p) { return Pair(line.Text("PA"), p).Char(';'); }

void WriteHpglPolygon(const HpglContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    const bool fill = kFillPolygons && c.filled;
    CTextLine line(ctx.f, kDecimals);
    Absolute(line, ctx.transform.ImageToWorld(c[0]));
    if (fill)
        line.Text("PM0\n");
    line.Text("PD;\n");
    for (int i = 1; i < c.Size(); ++i)
        Absolute(line, ctx.transform.ImageToWorld(c[i]));
    line.Put();
    if (fill)
        fputs("PM2\nFT0\nFP\n", ctx.f);
    fputs("PU;\n", ctx.f);
}

void WriteHpglBezier(const HpglContext& ctx, const CVecCont& c)
{
    C2DPointArr bezier;
    c.GetBezierPoints(bezier);
    if (bezier.Size() < 4)
        return;
    CTextLine line(ctx.f, kDecimals);
    Absolute(line, ctx.transform.ImageToWorld(bezier[0])).Text("PD;\n");
    for (int k = 0; 3 * k + 3 < bezier.Size(); ++k)
    {
        Pair(line.Text("BZ"), ctx.transform.ImageToWorld(bezier[3 * k + 1])).Char(',');
        Pair(line, ctx.transform.ImageToWorld(bezier[3 * k + 2])).Char(',');
        Pair(line, ctx.transform.ImageToWorld(bezier[3 * k + 3])).Char(';');
    }
    line.Put();
    fputs("PU;\n", ctx.f);
}

void WriteHpglArc(const HpglContext& ctx, const CVecArc& arc)
{
    const CWorldArc w = MapArcToWorld(arc, ctx.transform);
    switch (w.kind)
    {
    case CWorldArc::None:
        return;
    case CWorldArc::Circle:
        fprintf(ctx.f, "PA%.3f,%.3f;", w.centre.x, w.centre.y);
        fprintf(ctx.f, "CI%.3f\n;", w.radius);
        break;
    case CWorldArc::Arc:
    {
        // Drawn from the end point back to the start point: against the arc's own
        // direction (a positive AA angle runs counter-clockwise).
        const double sweepDeg = w.sweep * kRadToDeg;
        fputs("CT0;", ctx.f);
        fprintf(ctx.f, "PU;PA%.3f,%.3f;PD;", w.end.x, w.end.y);
        fprintf(ctx.f, "AA%.3f,%.3f,%.3f;", w.centre.x, w.centre.y, w.ccw ? -sweepDeg : sweepDeg);
        break;
    }
    case CWorldArc::Line:
        fprintf(ctx.f, "PU;PA%.3f,%.3f;PD;PA%.3f,%.3f;", w.start.x, w.start.y, w.end.x, w.end.y);
        break;
    }
    fputs("PU;\n", ctx.f);
}

// The one point where the pen draws everything, when it does: a file of dots at one
// place. False when anything draws elsewhere, or nothing at all.
bool DrawsAtOnePoint(const std::list<CVecCont>* contours, const std::vector<CVecArc>* arcs,
                     const CGeoTransform& transform, C2DPoint& at)
{
    if (arcs)
        for (const CVecArc& arc : *arcs)
            if (MapArcToWorld(arc, transform).kind != CWorldArc::None)
                return false;
    if (!contours)
        return false;
    bool any = false;
    auto allAt = [&](const C2DPointArr& points) {
        for (const C2DPoint& p : points)
        {
            if (!any)
                at = p;
            any = true;
            if (!(p == at))
                return false;
        }
        return true;
    };
    C2DPointArr bezier;
    for (const CVecCont& c : *contours)
    {
        if (!c.spline)
        {
            if (!allAt(c))
                return false;
            continue;
        }
        c.GetBezierPoints(bezier);
        // A spline of fewer than four points is not written.
        if (bezier.Size() >= 4 && !allAt(bezier))
            return false;
    }
    return any;
}

// A plotter draws a dot where the pen comes down; a reader that fits its page to what
// is drawn (hp2xx) has no size to fit when that is one point, and blows the dot up to
// the whole page. The image area, travelled with the pen put away (pen 0), gives it
// the page the drawing lies on.
void WritePageFrame(FILE* f, const CGeoTransform& transform, const C2DBox& area, const C2DPoint& at)
{
    C2DBox frame = area;
    frame.Normalize();
    for (double dx : {-0.5, 0.5})
        for (double dy : {-0.5, 0.5})
            frame.Extend(transform.ImageToWorld(at + C2DPoint(dx, dy)));
    CTextLine line(f, kDecimals);
    Absolute(line.Text("SP0;"), C2DPoint(frame.x0, frame.y0)).Text("PD;");
    Absolute(line, C2DPoint(frame.x1, frame.y1)).Text("PU;\n");
}
} // namespace

int WriteHPGL(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
              const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
              const CImageResolution& resolution)
{
    const int w = imageSize ? imageSize[0] : 0;
    const int h = imageSize ? imageSize[1] : 0;
    const C2DBox box = ImageAreaExtent(transform, w, h);
    double sx = 0.8, sy = 0.8;
    PlotterScale(units.GetType(), resolution, sx, sy);

    if (!ContoursMapToFinite(contours, transform))
        return 4;
    const bool written = WriteOutputFile(path, [&](FILE* f) {
        fputs("IN\n", f);
        fprintf(f, "IP%d,%d,%d,%d;", PlotterUnits(sx * box.x0), PlotterUnits(sy * box.y0), PlotterUnits(sx * box.x1),
                PlotterUnits(sy * box.y1));
        fprintf(f, "SC%.3f,%.3f,%.3f,%.3f;\n", box.x0, box.x1, box.y0, box.y1);
        C2DPoint dot;
        if (DrawsAtOnePoint(contours, arcs, transform, dot))
            WritePageFrame(f, transform, box, dot);
        fputs("SP1\n", f);

        const HpglContext ctx{f, transform};
        if (contours)
        {
            for (const CVecCont& c : *contours)
            {
                if (c.spline)
                    WriteHpglBezier(ctx, c);
                else
                    WriteHpglPolygon(ctx, c);
            }
        }
        if (arcs)
            for (const CVecArc& arc : *arcs)
                WriteHpglArc(ctx, arc);
        return true;
    });
    return written ? 0 : 4;
}
