#include "export/WriteAI.h"

#include <algorithm>
#include <cstdio>

#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"
#include "export/FiniteContours.h"
#include "export/PostScriptPage.h"
#include "export/WriteOutputFile.h"
#include "geometry/CVecArc.h"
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
// The pen: PostScript's default line width of one point, which the file keeps.
constexpr double kPenWidth = 1.0;

// Illustrator's short path operators; coordinates as "%.4f" writes them.
const PsPathSyntax kAiPath{4, "", " m\n", " L\n", " C\n"};

void WriteCmyk(FILE* f, COLORREF colour, bool fill)
{
    const CmykColour k = RgbToCmyk(colour);
    fprintf(f, "%.4f %.4f %.4f %.4f %c\n", k.c, k.m, k.y, k.k, fill ? 'k' : 'K');
}

// A polyline or spline contour: its CMYK colour (k fills, K strokes), its path, then
// F (fill) or S (stroke). A line of no length is a dot of the pen, filled.
void WriteAiContour(FILE* f, const PsPage& page, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    if (c.IsDot())
    {
        WriteCmyk(f, c.color, true);
        WritePsArcPath(f, DotPagePath(page, c[0], kPenWidth), kAiPath);
        fputs("F\n", f);
        return;
    }
    WriteCmyk(f, c.color, c.filled);
    WritePsPath(f, page, c, kAiPath);
    fputs(c.filled ? "F\n" : "S\n", f);
}

// Illustrator has no arc operator: an arc is stroked as Bezier pieces with the same
// curve operator as a spline contour.
void WriteAiArc(FILE* f, const PsArcPath& path, COLORREF colour)
{
    if (path.points.Size() == 0)
        return;
    WriteCmyk(f, colour, false);
    WritePsArcPath(f, path, kAiPath);
    fputs("S\n", f);
}
} // namespace

int WriteAI(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
            const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
            const CImageResolution& resolution, bool /*unused*/)
{
    const PsPage page{transform, PostScriptScale(units.GetType(), resolution)};
    // The arcs' pieces are made once: the box must hold their control points too.
    std::vector<PsArcPath> arcPaths;
    if (arcs)
    {
        arcPaths.reserve(arcs->size());
        for (const CVecArc& arc : *arcs)
            arcPaths.push_back(ArcPagePath(page, arc));
    }
    const PsBoundingBox box = PostScriptBoundingBox(page, imageSize, contours, nullptr, kPenWidth, &arcPaths);

    if (!ContoursMapToFinite(contours, transform, page.scale.x, page.scale.y))
        return 4;
    const bool written = WriteOutputFile(path, [&](FILE* f) {
        fputs("%!PS-Adobe-3.0\n", f);
        fputs("%%Creator: Adobe Illustrator (TM)\n", f);
        fprintf(f, "%%%%BoundingBox: %d %d %d %d\n", box.llx, box.lly, box.urx, box.ury);
        fputs("%%BeginComments\n%%EndComments\n%%BeginProlog\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n", f);
        if (contours)
            for (const CVecCont& c : *contours)
                WriteAiContour(f, page, c);
        for (std::size_t i = 0; i < arcPaths.size(); ++i)
            WriteAiArc(f, arcPaths[i], (*arcs)[i].color);
        fputs("%%Trailer\n", f);
        fputs("%%EOF\n", f);
        return true;
    });
    return written ? 0 : 4;
}
