#include "export/WriteSVG.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <omp.h>

#include "geometry/CGeoTransform.h"
#include "export/CTextLine.h"
#include "geometry/CUnitsType.h"
#include "export/EscapeXml.h"
#include "export/FiniteContours.h"
#include "export/ImageCornersExtent.h"
#include "export/MapArcToWorld.h"
#include "export/WriteOutputFile.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
// Every coordinate goes out as "%f" writes it.
constexpr int kDecimals = 6;

struct SvgContext
{
    FILE* f;
    const CGeoTransform& transform;
    double scale;       // world units to SVG units
    double strokeWidth; // written as given, not scaled
};

C2DPoint Mapped(const SvgContext& ctx, const C2DPoint& p) { return ctx.transform.ImageToWorld(p) * ctx.scale; }

// " attribute="#RRGGBB"", as "%.2X" writes each part.
void PutColour(CTextLine& line, const char* attribute, COLORREF colour)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const unsigned parts[3] = {static_cast<unsigned>(GetRValue(colour)), static_cast<unsigned>(GetGValue(colour)),
                               static_cast<unsigned>(GetBValue(colour))};
    char value[] = "=\"#000000\"";
    for (int k = 0; k < 3; ++k)
    {
        value[3 + 2 * k] = kHex[(parts[k] >> 4) & 15u];
        value[4 + 2 * k] = kHex[parts[k] & 15u];
    }
    line.Char(' ').Text(attribute).Text(value);
}

void PutStroke(const SvgContext& ctx, CTextLine& line, COLORREF colour)
{
    PutColour(line, "stroke", colour);
    line.Text(" stroke-width=\"").Number(ctx.strokeWidth).Char('"');
}

// A filled outline is the ink itself: its fill covers exactly the area it came from, and a
// pen along its edge would widen every shape by half the pen on each side. Lines keep the
// pen and no fill.
void PutPaint(const SvgContext& ctx, CTextLine& line, const CVecCont& c)
{
    if (c.filled && c.closed)
    {
        line.Text(" stroke=\"none\"");
        PutColour(line, "fill", c.color);
        return;
    }
    PutStroke(ctx, line, c.color);
    line.Text(" fill=\"none\"");
}

// The user data as an attribute, then the end of the element; bareClose ends an element
// without user data.
void PutUserDataAndClose(CTextLine& line, const std::string& userData, const char* bareClose = " />")
{
    if (userData.empty())
        line.Text(bareClose);
    else
        line.Text(" user_data=\"").Text(EscapeXml(userData).c_str()).Text("\" />");
}

// Number of points to write: a closed contour's repeated last point is left out.
int OutlineCount(const CVecCont& c)
{
    const int n = c.Size();
    if (c.closed && n > 0 && c[n - 1] == c[0])
        return n - 1;
    return n;
}

// "x,y" as "%f,%f" writes it.
CTextLine& Pair(CTextLine& line, const C2DPoint& p) { return line.Number(p.x).Char(',').Number(p.y); }

void PutBezierData(const SvgContext& ctx, CTextLine& line, const C2DPointArr& bezier)
{
    Pair(line.Char('M'), Mapped(ctx, bezier[0]));
    for (int k = 0; 3 * k + 3 < bezier.Size(); ++k)
    {
        Pair(line.Text(" C"), Mapped(ctx, bezier[3 * k + 1]));
        Pair(line.Char(' '), Mapped(ctx, bezier[3 * k + 2]));
        Pair(line.Char(' '), Mapped(ctx, bezier[3 * k + 3]));
    }
}

void WriteSvgPolyline(const SvgContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    CTextLine line(ctx.f, kDecimals);
    line.Text(c.closed ? "\n<polygon " : "\n<polyline ").Text("id=\"").Integer(c.id).Char('"');
    PutPaint(ctx, line, c);
    line.Text(" points=\"");
    const int n = OutlineCount(c);
    for (int i = 0; i < n; ++i)
        Pair(line, Mapped(ctx, c[i])).Char(' ');
    line.Char('"');
    PutUserDataAndClose(line, c.userData);
}

// A line of no length (a full stop): a path that stays where it starts, which the
// pen's round cap draws as a dot. A polygon or polyline of one point draws nothing.
void WriteSvgDot(const SvgContext& ctx, const CVecCont& c)
{
    CTextLine line(ctx.f, kDecimals);
    line.Text("\n<path id=\"").Integer(c.id).Text("\" d=\"");
    const C2DPoint p = Mapped(ctx, c[0]);
    Pair(line.Char('M'), p);
    Pair(line.Text(" L"), p).Char('"');
    PutStroke(ctx, line, c.color);
    line.Text(" stroke-linecap=\"round\" fill=\"none\"");
    PutUserDataAndClose(line, c.userData);
}

void WriteSvgBezier(const SvgContext& ctx, const CVecCont& c)
{
    if (c.Size() == 0)
        return;
    C2DPointArr bezier;
    c.GetBezierPoints(bezier);
    if (bezier.Size() < 4)
        return;
    CTextLine line(ctx.f, kDecimals);
    line.Text("\n<path d=\"");
    PutBezierData(ctx, line, bezier);
    line.Char('"');
    PutPaint(ctx, line, c);
    PutUserDataAndClose(line, c.userData);
}

void WriteSvgArc(const SvgContext& ctx, const CVecArc& arc)
{
    const CWorldArc w = MapArcToWorld(arc, ctx.transform);
    const double s = ctx.scale;
    switch (w.kind)
    {
    case CWorldArc::None:
        return;
    case CWorldArc::Circle:
        fprintf(ctx.f, "\n<circle id=\"%i\" cx=\"%f\" cy=\"%f\" r=\"%f\"", arc.id, w.centre.x * s, w.centre.y * s,
                w.radius * s);
        break;
    case CWorldArc::Arc:
    {
        // The path lives in world coordinates (y up); the positive-angle direction there
        // is counter-clockwise, which is what the sweep flag 1 asks for.
        const unsigned largeArc = w.sweep >= 3.14159265359 ? 1u : 0u;
        const unsigned sweepFlag = w.ccw ? 1u : 0u;
        fprintf(ctx.f, "\n<path id=\"%i\" d=\" M%f,%f A%f,%f 0 %u,%u %f,%f \"", arc.id, w.start.x * s,
                w.start.y * s, w.radius * s, w.radius * s, largeArc, sweepFlag, w.end.x * s, w.end.y * s);
        break;
    }
    case CWorldArc::Line:
        fprintf(ctx.f, "\n<path id=\"%i\" d=\" M%f,%f L%f,%f \"", arc.id, w.start.x * s, w.start.y * s,
                w.end.x * s, w.end.y * s);
        break;
    }
    CTextLine line(ctx.f, kDecimals);
    line.Text(" fill=\"none\"");
    PutStroke(ctx, line, arc.color);
    // An arc without user data has always been closed after a space of its own.
    PutUserDataAndClose(line, arc.userData, "  />");
}

void WriteSvgCompoundPath(const SvgContext& ctx, const std::vector<const CVecCont*>& group)
{
    if (group.empty() || group.front()->Size() == 0)
        return;
    if (group.size() == 1 && group.front()->IsDot())
    {
        WriteSvgDot(ctx, *group.front());
        return;
    }
    CTextLine line(ctx.f, kDecimals);
    line.Text("\n<path d=\"");
    for (const CVecCont* c : group)
    {
        if (c->spline)
        {
            C2DPointArr bezier;
            c->GetBezierPoints(bezier);
            if (bezier.Size() >= 4)
                PutBezierData(ctx, line, bezier);
            continue;
        }
        const int n = OutlineCount(*c);
        for (int i = 0; i < n; ++i)
            Pair(line.Char(i == 0 ? 'M' : 'L'), Mapped(ctx, (*c)[i])).Char(' ');
        // A closed outline leaves out its repeated last point, so the path has to close
        // itself, as a polygon element does: otherwise its stroke misses the last edge.
        if (c->closed && n > 0)
            line.Text("Z ");
    }
    line.Char('"');
    const CVecCont& first = *group.front();
    PutPaint(ctx, line, first);
    if (first.filled && first.closed)
        line.Text(" fill-rule=\"evenodd\"");
    PutUserDataAndClose(line, first.userData);
}

void WriteSvgElement(const SvgContext& ctx, const CVecCont& c)
{
    if (c.IsDot())
        WriteSvgDot(ctx, c);
    else if (c.spline)
        WriteSvgBezier(ctx, c);
    else
        WriteSvgPolyline(ctx, c);
}

// A run of consecutive contours whose elements are formatted together.
struct ElementBlock
{
    size_t first = 0, last = 0;
};

// A memory stream a block's elements are formatted into, kept from round to round and
// rewound: its buffer grows once and stays, where buffers handed back to the system come
// again as fresh pages, whose faults on all threads cost more than the formatting.
struct BlockText
{
    FILE* memory = nullptr;
    char* data = nullptr;
    size_t size = 0;
    bool formatted = false;

    BlockText() = default;
    BlockText(const BlockText&) = delete;
    BlockText& operator=(const BlockText&) = delete;
    ~BlockText()
    {
        if (memory)
            std::fclose(memory);
        std::free(data);
    }
};

// The block's elements as the stream would have received them; `formatted` stays false
// when no memory stream could be had.
void FormatBlock(const SvgContext& ctx, const std::vector<const CVecCont*>& items, const ElementBlock& block,
                 BlockText& text)
{
    text.formatted = false;
    if (!text.memory)
        text.memory = open_memstream(&text.data, &text.size);
    else if (std::fseek(text.memory, 0, SEEK_SET) != 0)
        return;
    if (!text.memory)
        return;
    const SvgContext local{text.memory, ctx.transform, ctx.scale, ctx.strokeWidth};
    for (size_t i = block.first; i < block.last; ++i)
        WriteSvgElement(local, *items[i]);
    // After the flush data and size hold what was written since the rewind.
    text.formatted = std::fflush(text.memory) == 0 && std::ferror(text.memory) == 0 && text.data;
}

// Points per block, and the points a file must have before its elements are formatted on
// several threads: below that, starting them costs more than they save. Small blocks keep
// a round's text small enough to stay in the caches while it is written out.
constexpr size_t kBlockPoints = 2048;
constexpr size_t kParallelPoints = 200000;

// One element per contour, in the list's order. A large drawing's elements are formatted
// a round of blocks at a time on all threads and written in order, so the file is byte
// for byte the one a single thread writes and only a round is held in memory.
void WriteElements(const SvgContext& ctx, const std::list<CVecCont>& contours)
{
    std::vector<const CVecCont*> items;
    items.reserve(contours.size());
    size_t points = 0;
    for (const CVecCont& c : contours)
    {
        items.push_back(&c);
        points += static_cast<size_t>(c.Size());
    }
    const int threads = omp_get_max_threads();
    if (points < kParallelPoints || threads < 2)
    {
        for (const CVecCont* c : items)
            WriteSvgElement(ctx, *c);
        return;
    }
    std::vector<ElementBlock> blocks;
    for (size_t i = 0; i < items.size();)
    {
        ElementBlock block;
        block.first = i;
        size_t inBlock = 0;
        while (i < items.size() && (inBlock == 0 || inBlock < kBlockPoints))
            inBlock += static_cast<size_t>(items[i++]->Size()) + 1;
        block.last = i;
        blocks.push_back(block);
    }
    // Enough blocks a round to keep every thread busy, and a bound on the text held
    // (about 2 MB) on a machine of many cores.
    const size_t round = std::min<size_t>(4 * static_cast<size_t>(threads), 32);
    std::vector<BlockText> texts(round);
    for (size_t from = 0; from < blocks.size(); from += round)
    {
        const long long to = static_cast<long long>(std::min(blocks.size(), from + round));
#pragma omp parallel for schedule(dynamic, 1)
        for (long long b = static_cast<long long>(from); b < to; ++b)
            FormatBlock(ctx, items, blocks[static_cast<size_t>(b)], texts[static_cast<size_t>(b) - from]);
        for (size_t b = from; b < static_cast<size_t>(to); ++b)
        {
            const ElementBlock& block = blocks[b];
            const BlockText& text = texts[b - from];
            if (text.formatted)
                std::fwrite(text.data, 1, text.size, ctx.f);
            else
                for (size_t i = block.first; i < block.last; ++i)
                    WriteSvgElement(ctx, *items[i]);
        }
    }
}

// Output scale and unit suffix of a unit index.
void SvgUnits(int units, double& scale, const char*& suffix)
{
    scale = 1.0;
    switch (units)
    {
    case 0: suffix = "in"; break;
    case 1: suffix = "mm"; break;
    case 2: suffix = "cm"; break;
    case 4: suffix = "px"; break;
    default:
        suffix = "cm";
        scale = 100.0;
        break;
    }
}
} // namespace

void GroupContoursByNesting(const std::list<CVecCont>& contours, bool keyColourHolesOnlyInParent,
                            int keyColour, std::vector<std::vector<const CVecCont*>>& groups)
{
    std::vector<const CVecCont*> items;
    items.reserve(contours.size());
    for (const CVecCont& c : contours)
        items.push_back(&c);
    const int n = static_cast<int>(items.size());

    std::vector<double> area(n, 0.0);
    for (int i = 0; i < n; ++i)
        if (items[i]->closed && items[i]->filled)
            area[i] = items[i]->GetArea();

    std::vector<int> parent(n, -1);
    for (int i = 0; i < n; ++i)
    {
        const CVecCont& ci = *items[i];
        if (!ci.closed || !ci.filled || ci.Size() == 0)
            continue;
        for (int j = 0; j < n; ++j)
        {
            if (j == i || area[j] == 0.0)
                continue;
            if (PointInPolygon(ci[0], *items[j]) != 0)
                continue;
            if (parent[i] == -1 || area[j] < area[parent[i]])
                parent[i] = j;
        }
    }

    groups.assign(n, std::vector<const CVecCont*>());
    for (int c = 0; c < n; ++c)
    {
        if (parent[c] == -1)
        {
            groups[c].push_back(items[c]);
            continue;
        }
        groups[parent[c]].push_back(items[c]);
        const bool keyHole = keyColourHolesOnlyInParent && items[c]->color == static_cast<COLORREF>(keyColour);
        if (!keyHole)
            groups[c].push_back(items[c]);
    }
}

int WriteSVG(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
             const std::vector<CVecArc>* arcs, const CGeoTransform& transform, const CUnitsType& units,
             const CUnitsValue& strokeWidth, bool oneElementPerContour, bool keyColourHolesOnlyInParent,
             int keyColour)
{
    double scale = 1.0;
    const char* suffix = "in";
    SvgUnits(units.GetType(), scale, suffix);

    const int w = imageSize ? imageSize[0] : 0;
    const int h = imageSize ? imageSize[1] : 0;
    const C2DBox box = ImageAreaExtent(transform, w, h, scale);
    const double width = box.Width();
    const double height = box.Height();

    if (!ContoursMapToFinite(contours, transform, scale, scale))
        return 4;
    const bool written = WriteOutputFile(path, [&](FILE* f) {
        fputs("<?xml version=\"1.0\" standalone=\"no\"?>", f);
        fprintf(f,
                "\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%f%s\" height=\"%f%s\" "
                "viewBox=\"%f %f %f %f\">",
                width, suffix, height, suffix, box.x0, box.y0, width, height);
        // World y points up, SVG y down: mirror the drawing inside its own box.
        fprintf(f, "\n<g transform=\"matrix(1,0,0,-1,0,%f)\">", box.y0 + box.y1);

        const SvgContext ctx{f, transform, scale, strokeWidth.converted};
        if (contours)
        {
            if (oneElementPerContour)
            {
                WriteElements(ctx, *contours);
            }
            else
            {
                std::vector<std::vector<const CVecCont*>> groups;
                GroupContoursByNesting(*contours, keyColourHolesOnlyInParent, keyColour, groups);
                for (const auto& group : groups)
                    WriteSvgCompoundPath(ctx, group);
            }
        }
        if (arcs)
            for (const CVecArc& arc : *arcs)
                WriteSvgArc(ctx, arc);

        fputs("\n</g>", f);
        fputs("\n</svg>", f);
        return true;
    });
    return written ? 0 : 4;
}
