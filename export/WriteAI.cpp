#include "export/WriteAI.h"

#include <algorithm>
#include <cstdio>

#include "export/CClassicLocaleScope.h"
#include "export/CGeoTransform.h"
#include "export/CSafeOutputFile.h"
#include "export/CTextLine.h"
#include "export/CUnitsType.h"
#include "export/PostScriptPage.h"
#include "geometry/CVecCont.h"

CmykColour RgbToCmyk(unsigned colour)
{
    CmykColour out;
    out.c = 1.0 - GetRValue(colour) / 255.0;
    out.m = 1.0 - GetGValue(colour) / 255.0;
    out.y = 1.0 - GetBValue(colour) / 255.0;
    out.k = std::min(out.c, std::min(out.m, out.y));
    if (out.k == 1.0)
    {
        out.c = out.m = out.y = 0.0;
        return out;
    }
    out.c = (out.c - out.k) / (1.0 - out.k);
    out.m = (out.m - out.k) / (1.0 - out.k);
    out.y = (out.y - out.k) / (1.0 - out.k);
    return out;
}

namespace
{
struct AiContext
{
    FILE* f;
    const CGeoTransform& transform;
    PsScale scale;
};

C2DPoint Page(const AiContext& ctx, const C2DPoint& doc) { return ctx.scale.Apply(ctx.transform.ImageToWorld(doc)); }

// Path coordinates go out as "%.4f" writes them.
constexpr int kDecimals = 4;

// "x y" as "%.4f %.4f" writes it.
CTextLine& Pair(CTextLine& line, const C2DPoint& p) { return line.Number(p.x).Char(' ').Number(p.y); }

void WriteCmyk(FILE* f, const CVecCont& c)
{
    const CmykColour k = RgbToCmyk(c.color);
    fprintf(f, "%.4f %.4f %.4f %.4f %c\n", k.c, k.m, k.y, k.k, c.filled ? 'k' : 'K');
}

void WriteAiPolyline(const AiContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    WriteCmyk(ctx.f, c);
    CTextLine line(ctx.f, kDecimals);
    Pair(line, Page(ctx, c[0])).Text(" m\n");
    for (int i = 1; i < c.Size(); ++i)
        Pair(line, Page(ctx, c[i])).Text(" L\n");
    line.Put();
    fputs(c.filled ? "F\n" : "S\n", ctx.f);
}

void WriteAiBezier(const AiContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    WriteCmyk(ctx.f, c);
    C2DPointArr bezier;
    c.GetBezierPoints(bezier);
    CTextLine line(ctx.f, kDecimals);
    Pair(line, Page(ctx, bezier[0])).Text(" m\n");
    for (int k = 0; 3 * k + 3 < bezier.Size(); ++k)
    {
        Pair(line, Page(ctx, bezier[3 * k + 1])).Char(' ');
        Pair(line, Page(ctx, bezier[3 * k + 2])).Char(' ');
        Pair(line, Page(ctx, bezier[3 * k + 3])).Text(" C\n");
    }
    line.Put();
    fputs(c.filled ? "F\n" : "S\n", ctx.f);
}
} // namespace

int WriteAI(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
            const std::vector<CVecArc>* /*arcs*/, const CGeoTransform& transform, const CUnitsType& units,
            const CImageResolution& resolution, bool /*unused*/)
{
    if (!path || !*path)
        return 4;
    CSafeOutputFile out(path);
    if (!out.Open())
        return 4;
    const CClassicLocaleScope classic;
    FILE* f = out.File();

    const AiContext ctx{f, transform, PostScriptScale(units.GetType(), resolution)};
    // Only what this writer draws counts: contours, no arcs. The line width is the
    // PostScript default of one point.
    const PsBoundingBox box = PostScriptBoundingBox(imageSize, contours, nullptr, transform, ctx.scale, 1.0);

    fputs("%!PS-Adobe-3.0\n", f);
    fputs("%%Creator: Adobe Illustrator (TM)\n", f);
    fprintf(f, "%%%%BoundingBox: %d %d %d %d\n", box.llx, box.lly, box.urx, box.ury);
    fputs("%%BeginComments\n%%EndComments\n%%BeginProlog\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n", f);

    if (contours)
    {
        for (const CVecCont& c : *contours)
        {
            if (c.spline)
                WriteAiBezier(ctx, c);
            else
                WriteAiPolyline(ctx, c);
        }
    }

    fputs("%%Trailer\n", f);
    fputs("%%EOF\n", f);
    return out.Commit() ? 0 : 4;
}
