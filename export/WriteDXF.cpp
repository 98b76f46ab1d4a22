#include "export/WriteDXF.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <dxflib/dl_dxf.h>
#include <dxflib/dl_writer_ascii.h>

#include "geometry/CVecPoint.h"
#include "export/CBufferedDxfWriter.h"
#include "geometry/CGeoTransform.h"
#include "geometry/CUnitsType.h"
#include "export/ImageCornersExtent.h"
#include "export/MapArcToWorld.h"
#include "export/NearestAciColor.h"
#include "export/WriteDxfObjects.h"
#include "export/WriteOutputFile.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"

namespace
{
const char* const kLayer = "mainlayer";

const char* const kLineTypes[] = {
    "BYBLOCK",        "BYLAYER",        "CONTINUOUS",     "ACAD_ISO02W100", "ACAD_ISO03W100",
    "ACAD_ISO04W100", "ACAD_ISO05W100", "BORDER",         "BORDER2",        "BORDERX2",
    "CENTER",         "CENTER2",        "CENTERX2",       "DASHDOT",        "DASHDOT2",
    "DASHDOTX2",      "DASHED",         "DASHED2",        "DASHEDX2",       "DIVIDE",
    "DIVIDE2",        "DIVIDEX2",       "DOT",            "DOT2",           "DOTX2"};
constexpr int kLineTypeCount = sizeof(kLineTypes) / sizeof(kLineTypes[0]);

// NaN, infinity and reals of 1e100 and beyond (the document's own "no value") mean
// nothing to a DXF reader, and dxflib's own writer could not even format the largest of
// them. Such a value marks the drawing as not writable (0 goes out in its place, and
// the save fails).
class CCheckedDxfWriter : public CBufferedDxfWriter
{
public:
    CCheckedDxfWriter(FILE* file, DL_Codes::version version) : CBufferedDxfWriter(file, version) {}

    void dxfReal(int gc, double value) const override
    {
        if (!(std::fabs(value) < kLargestReal))
        {
            m_badValue = true;
            value = 0.0;
        }
        CBufferedDxfWriter::dxfReal(gc, value);
    }
    bool HadBadValue() const { return m_badValue; }

private:
    static constexpr double kLargestReal = 1e100;
    mutable bool m_badValue = false;
};

// The attributes of entities that take the layer's colour.
DL_Attributes ByLayerAttributes() { return DL_Attributes(kLayer, 256, -1, "BYLAYER", 1.0); }

DL_Attributes ColourAttributes(COLORREF colour)
{
    const int aci = NearestAciColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return DL_Attributes(kLayer, aci, -1, "BYLAYER", 1.0);
}

void WriteHeader(DL_Dxf& dxf, DL_WriterA& dw, const int* imageSize, const CGeoTransform& transform,
                 int units)
{
    dxf.writeHeader(dw);
    dw.dxfString(9, "$INSUNITS");
    dw.dxfInt(70, DxfUnitsCode(units));
    dw.dxfString(9, "$DIMEXE");
    dw.dxfReal(40, 1.25);
    dw.dxfString(9, "$TEXTSTYLE");
    dw.dxfString(7, "Standard");

    // The limits and extents span the image's pixel centres.
    const int w = imageSize ? imageSize[0] : 0;
    const int h = imageSize ? imageSize[1] : 0;
    const C2DBox extent = ImageCornersExtent(transform, w - 1, h - 1);
    const char* const names[4] = {"$LIMMIN", "$LIMMAX", "$EXTMIN", "$EXTMAX"};
    for (int i = 0; i < 4; ++i)
    {
        const bool isMin = (i % 2) == 0;
        dw.dxfString(9, names[i]);
        dw.dxfReal(10, isMin ? extent.x0 : extent.x1);
        dw.dxfReal(20, isMin ? extent.y0 : extent.y1);
    }
    dw.dxfString(9, "$USERI1");
    dw.dxfInt(70, units);
    dw.dxfString(0, "ENDSEC");
}

void WriteTables(DL_Dxf& dxf, DL_WriterA& dw)
{
    dw.dxfString(0, "SECTION");
    dw.dxfString(2, "TABLES");
    dxf.writeVPort(dw);

    dw.tableLinetypes(kLineTypeCount);
    for (const char* name : kLineTypes)
        dxf.writeLinetype(dw, DL_LinetypeData(name, "", 0, 0, 0.0));
    dw.tableEnd();

    dw.tableLayers(2);
    const DL_Attributes layerAttributes("", 250, 100, "CONTINUOUS", 1.0);
    dxf.writeLayer(dw, DL_LayerData("0", 0), layerAttributes);
    dxf.writeLayer(dw, DL_LayerData(kLayer, 0), layerAttributes);
    dw.tableEnd();

    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);

    dw.tableAppid(1);
    dw.tableAppidEntry(0x12);
    dw.dxfString(2, "ACAD");
    dw.dxfInt(70, 0);
    dw.dxfString(0, "ENDTAB");

    dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
    dxf.writeBlockRecord(dw);
    dw.dxfString(0, "ENDTAB");
    dw.dxfString(0, "ENDSEC");
}

void WriteBlocks(DL_Dxf& dxf, DL_WriterA& dw)
{
    dw.dxfString(0, "SECTION");
    dw.dxfString(2, "BLOCKS");
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"})
    {
        dxf.writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, name);
    }
    dw.dxfString(0, "ENDSEC");
}

double ContourZ(const CVecCont& c) { return c.height == CVecCont::NoHeight ? 0.0 : c.height; }

void WriteDxfLine(DL_Dxf& dxf, DL_WriterA& dw, const C2DPoint& a, const C2DPoint& b, double z,
                  const DL_Attributes& attributes)
{
    dxf.writeLine(dw, DL_LineData(a.x, a.y, z, b.x, b.y, z), attributes);
}
} // namespace

int DxfUnitsCode(int units)
{
    switch (units)
    {
    case 0: return 1;
    case 1: return 4;
    case 2: return 5;
    case 3: return 6;
    default: return 0;
    }
}

void WriteDxfPolyline(DL_WriterA& dw, const CGeoTransform& transform, const CVecCont& contour, DL_Dxf& dxf,
                      bool asLines)
{
    const int n = contour.Size();
    if (n < 2)
        return;
    const double z = ContourZ(contour);
    const DL_Attributes attributes = ColourAttributes(contour.color);
    if (asLines)
    {
        C2DPoint prev = transform.ImageToWorld(contour[0]);
        for (int i = 1; i < n; ++i)
        {
            const C2DPoint p = transform.ImageToWorld(contour[i]);
            WriteDxfLine(dxf, dw, prev, p, z, attributes);
            prev = p;
        }
        return;
    }
    // The vertices go out as the contour holds them (a closed contour repeats its first
    // point), so the polyline is never flagged closed. A lightweight polyline has no z
    // per vertex and dxflib writes no elevation: the height goes into the elevation
    // group, which belongs after the flags and before the first vertex.
    dxf.writePolyline(dw, DL_PolylineData(n, 0, 0, 0, z), attributes);
    if (z != 0.0)
        dw.dxfReal(38, z);
    for (int i = 0; i < n; ++i)
    {
        const C2DPoint p = transform.ImageToWorld(contour[i]);
        dxf.writeVertex(dw, DL_VertexData(p.x, p.y, z, 0.0));
    }
    dxf.writePolylineEnd(dw);
}

void WriteDxfSpline(DL_WriterA& dw, const CGeoTransform& transform, DL_Dxf& dxf, const CVecCont& contour)
{
    C2DPointArr bezier;
    contour.GetBezierPoints(bezier);
    const int c = bezier.Size();
    if (c < 4 || (c - 1) % 3 != 0)
        return;
    const int segments = (c - 1) / 3;

    DL_SplineData data(3, c + 4, c, 0, 8);
    data.tangentStartX = data.tangentStartY = data.tangentStartZ = 0.0;
    data.tangentEndX = data.tangentEndY = data.tangentEndZ = 0.0;
    dxf.writeSpline(dw, data, ColourAttributes(contour.color));

    // A chain of cubic Bezier segments as a B-spline: clamped ends and every joint
    // repeated three times, so each segment's four points are exactly its Bezier
    // control points and the curve in the file is the curve on the screen.
    for (int i = 0; i < 4; ++i)
        dxf.writeKnot(dw, DL_KnotData(0.0));
    for (int joint = 1; joint < segments; ++joint)
        for (int i = 0; i < 3; ++i)
            dxf.writeKnot(dw, DL_KnotData(static_cast<double>(joint) / segments));
    for (int i = 0; i < 4; ++i)
        dxf.writeKnot(dw, DL_KnotData(1.0));

    for (int i = 0; i < c; ++i)
    {
        const C2DPoint p = transform.ImageToWorld(bezier[i]);
        dxf.writeControlPoint(dw, DL_ControlPointData(p.x, p.y, 0.0, 1.0));
    }
}

namespace
{
void WriteDxfArc(DL_Dxf& dxf, DL_WriterA& dw, const CGeoTransform& transform, const CVecArc& arc)
{
    const CWorldArc w = MapArcToWorld(arc, transform);
    const DL_Attributes attributes = ByLayerAttributes();
    switch (w.kind)
    {
    case CWorldArc::Circle:
        dxf.writeCircle(dw, DL_CircleData(w.centre.x, w.centre.y, 0.0, w.radius), attributes);
        break;
    case CWorldArc::Arc:
    {
        // DXF arcs always run counter-clockwise from the first angle to the second.
        const double a1 = ArcAngleDegrees(w.ccw ? w.startAngle : w.endAngle);
        const double a2 = ArcAngleDegrees(w.ccw ? w.endAngle : w.startAngle);
        dxf.writeArc(dw, DL_ArcData(w.centre.x, w.centre.y, 0.0, w.radius, a1, a2), attributes);
        break;
    }
    case CWorldArc::Line:
        WriteDxfLine(dxf, dw, w.start, w.end, 0.0, attributes);
        break;
    case CWorldArc::None:
        break;
    }
}

void WriteEntities(DL_Dxf& dxf, DL_WriterA& dw, const std::list<CVecCont>* contours,
                   const std::vector<CVecArc>* arcs, const std::vector<CVecPoint>* points,
                   const CGeoTransform& transform, bool polylinesAsLines, bool twoPointPolylinesAsLines)
{
    dw.dxfString(0, "SECTION");
    dw.dxfString(2, "ENTITIES");
    if (contours)
    {
        for (const CVecCont& c : *contours)
        {
            if (c.Size() < 2)
                continue;
            if (c.spline)
                WriteDxfSpline(dw, transform, dxf, c);
            else
                WriteDxfPolyline(dw, transform, c, dxf,
                                 polylinesAsLines || (twoPointPolylinesAsLines && c.Size() == 2));
        }
    }
    if (arcs)
        for (const CVecArc& arc : *arcs)
            WriteDxfArc(dxf, dw, transform, arc);
    if (points)
    {
        for (const CVecPoint& pt : *points)
        {
            if (pt.deleted)
                continue;
            const C2DPoint p = transform.ImageToWorld(C2DPoint(pt.x, pt.y));
            const double z = pt.height == CVecPoint::NoHeight ? 0.0 : pt.height;
            dxf.writePoint(dw, DL_PointData(p.x, p.y, z), ByLayerAttributes());
        }
    }
    dw.dxfString(0, "ENDSEC");
}
} // namespace

int WriteDXF(const char* path, const int* imageSize, const std::list<CVecCont>* contours,
             const std::vector<CVecArc>* arcs, const std::vector<CVecPoint>* points,
             const CGeoTransform& transform, const CUnitsType& units, bool polylinesAsLines,
             bool twoPointPolylinesAsLines)
{
    // Every number goes through our writer, which ignores the locale; the file's C locale
    // still covers anything dxflib formats on its own before handing over a text.
    const bool written = WriteOutputFile(path, [&](FILE* f) {
        DL_Dxf dxf;
        // out() sets the version the entity writers follow; the writer it makes is not
        // used (the buffered one below writes the file), so it gets the null device.
        std::unique_ptr<DL_WriterA> probe(dxf.out(CBufferedDxfWriter::NullDevice(), DL_Codes::AC1015));
        if (!probe)
            return false;
        probe.reset();
        CCheckedDxfWriter dw(f, DL_Codes::AC1015);
        WriteHeader(dxf, dw, imageSize, transform, units.GetType());
        WriteTables(dxf, dw);
        WriteBlocks(dxf, dw);
        WriteEntities(dxf, dw, contours, arcs, points, transform, polylinesAsLines, twoPointPolylinesAsLines);
        WriteDxfObjects(dxf, dw);
        dw.dxfEOF();
        return dw.Flush() && !dw.HadBadValue();
    });
    return written ? 0 : 4;
}
