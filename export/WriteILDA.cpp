#include "export/WriteILDA.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "export/FiniteContours.h"
#include "export/MapArcToWorld.h"
#include "export/WriteOutputFile.h"
#include "geometry/CVecArc.h"
#include "geometry/CVecCont.h"
#include "geometry/CubicBezier.h"
#include "platform/WinTypes.h"

namespace
{
constexpr std::size_t kMaxRecords = 65535; // the header's 16-bit count
constexpr double kRange = 65535.0;
constexpr double kTravelStep = 700.0;
// Curves (arcs and a spline's cubics) are written as points at most one travel step apart,
// and at most this angle apart so that a small circle still reads as round (16 points a
// turn).
constexpr double kArcStepAngle = 3.14159265358979323846 / 8.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr uint8_t kLastBit = 0x80;
constexpr uint8_t kBlankBit = 0x40;

// One point of the frame before it is encoded in the file's format.
struct IldaPoint
{
    int16_t x;
    int16_t y;
    bool blanked;
    COLORREF colour;
};

void PutBigEndian16(uint8_t* out, int v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    out[0] = static_cast<uint8_t>(u >> 8);
    out[1] = static_cast<uint8_t>(u & 0xFF);
}

int16_t ClampCoordinate(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(v);
    return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, t)));
}

// Arcs that the other writers draw too: a positive, finite radius and finite angles.
bool DrawableArc(const CVecArc& arc)
{
    return arc.radius > 0.0 && std::isfinite(arc.radius) && std::isfinite(arc.cx) && std::isfinite(arc.cy) &&
           (arc.full || (std::isfinite(arc.start) && std::isfinite(arc.end)));
}

// A spline whose control points match its points is drawn as its cubics (as the other
// writers draw it); any other contour as the lines between its points.
bool DrawnAsCubics(const CVecCont& c)
{
    return c.IsSpline() && c.Size() >= 2 && c.Ctrl().size() == 2 * (static_cast<size_t>(c.Size()) - 1);
}

// Cubic k of such a spline: from point k to point k + 1.
void CubicOf(const CVecCont& c, int k, C2DPoint (&seg)[4])
{
    const size_t at = 2 * static_cast<size_t>(k);
    seg[0] = c[k];
    seg[1] = c.Ctrl()[at];
    seg[2] = c.Ctrl()[at + 1];
    seg[3] = c[k + 1];
}

// How many pieces a curve of `length` (ILDA units) turning by `turn` (radians) is drawn
// in. A curve lies inside the frame, so its length is bounded by the range; the cap only
// keeps a not-a-number or a wild control point from reaching the conversion.
int CurvePieces(double length, double turn)
{
    const double steps = std::max(std::ceil(length / kTravelStep), std::ceil(turn / kArcStepAngle - 1e-9));
    return std::isfinite(steps) ? std::max(1, static_cast<int>(std::min(steps, 1e6))) : 1;
}

// Maps document coordinates (y down) to the ILDA range (y up), so the frame shows the
// drawing the way the view does, centred on 0 with its longer side spanning the range.
class IldaMapping
{
public:
    IldaMapping(const std::list<CVecCont>& contours, const std::vector<CVecArc>& arcs)
    {
        for (const CVecCont& c : contours)
        {
            for (const C2DPoint& p : c)
                Grow(p);
            if (DrawnAsCubics(c))
                for (int k = 0; k + 1 < c.Size(); ++k)
                {
                    C2DPoint seg[4];
                    CubicOf(c, k, seg);
                    const C2DBox box = CubicBounds(seg);
                    Grow(C2DPoint(box.x0, box.y0));
                    Grow(C2DPoint(box.x1, box.y1));
                }
        }
        for (const CVecArc& arc : arcs)
            GrowByArc(arc);
        if (m_minX > m_maxX)
            return;
        // A drawing with no extent in one direction is scaled by the other; a single
        // point (no extent at all) keeps scale 1 and lands on the centre.
        double f = 1e100;
        if (m_maxX > m_minX)
            f = std::min(f, kRange / (m_maxX - m_minX));
        if (m_maxY > m_minY)
            f = std::min(f, kRange / (m_maxY - m_minY));
        m_f = (f == 1e100) ? 1.0 : f;
        m_cx = std::trunc(m_f * (m_minX + m_maxX) / 2.0);
        m_cy = std::trunc(m_f * (m_minY + m_maxY) / 2.0);
    }

    void Map(const C2DPoint& p, int16_t& x, int16_t& y) const
    {
        x = ClampCoordinate(m_f * p.x - m_cx);
        y = ClampCoordinate(m_cy - m_f * p.y);
    }
    // ILDA units per document unit.
    double Scale() const { return m_f; }

private:
    void Grow(const C2DPoint& p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        m_minX = std::min(m_minX, p.x);
        m_minY = std::min(m_minY, p.y);
        m_maxX = std::max(m_maxX, p.x);
        m_maxY = std::max(m_maxY, p.y);
    }
    // The arc's ends and whichever of its four extreme points it passes.
    void GrowByArc(const CVecArc& arc)
    {
        if (!DrawableArc(arc))
            return;
        if (!arc.full)
        {
            Grow(ArcPointAt(arc, arc.start));
            Grow(ArcPointAt(arc, arc.end));
        }
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            const double angle = quarter * kTwoPi / 4.0;
            if (arc.ContainsAngle(angle))
                Grow(ArcPointAt(arc, angle));
        }
    }

    double m_minX = 1e100, m_minY = 1e100, m_maxX = -1e100, m_maxY = -1e100;
    double m_f = 1.0;
    double m_cx = 0.0;
    double m_cy = 0.0;
};

// Extra lit copies at a corner, so the beam dwells where the direction changes: one
// below 150 degrees, a second below 120 and a third below 90. Compared as cosines so
// that an exact right angle is exactly 90 degrees.
int CornerDwell(const C2DPoint& prev, const C2DPoint& p, const C2DPoint& next)
{
    const C2DPoint a = prev - p;
    const C2DPoint b = next - p;
    const double len = a.Length() * b.Length();
    if (len == 0.0)
        return 0;
    const double cosine = Dot(a, b) / len;
    return (cosine > -0.8660254037844386 ? 1 : 0) + (cosine > -0.5 ? 1 : 0) + (Dot(a, b) > 0.0 ? 1 : 0);
}

// Points along the arc in document coordinates, from its start to its end angle (a
// circle from angle 0 round to it again), in the arc's colour.
CVecCont ArcAsContour(const CVecArc& arc, double ildaUnitsPerDocUnit)
{
    CVecCont c;
    c.color = arc.color;
    if (!DrawableArc(arc))
        return c;
    const double start = arc.full ? 0.0 : arc.start;
    const double sweep = std::min(std::max(arc.GetSweepAngle(), 0.0), kTwoPi);
    const int n = CurvePieces(sweep * arc.radius * ildaUnitsPerDocUnit, sweep);
    for (int i = 0; i <= n; ++i)
        c.Add(ArcPointAt(arc, i == n ? start + sweep : start + sweep * i / n));
    return c;
}

// Points along a spline's cubics in document coordinates, in its colour. A cubic turns no
// more than its control polygon and is no longer, so the polygon's turning and length
// space its points as an arc's are spaced.
CVecCont CubicsAsContour(const CVecCont& spline, double ildaUnitsPerDocUnit)
{
    CVecCont c;
    c.color = spline.color;
    c.Add(spline[0]);
    for (int k = 0; k + 1 < spline.Size(); ++k)
    {
        C2DPoint seg[4];
        CubicOf(spline, k, seg);
        const C2DPoint legs[3] = {seg[1] - seg[0], seg[2] - seg[1], seg[3] - seg[2]};
        // Across a leg of no length the legs on either side of it meet (AngleBetween is 0
        // where a leg has no length).
        const double turn = legs[1].Length() == 0.0 ? AngleBetween(legs[0], legs[2])
                                                    : AngleBetween(legs[0], legs[1]) + AngleBetween(legs[1], legs[2]);
        const double length = (legs[0].Length() + legs[1].Length() + legs[2].Length()) * ildaUnitsPerDocUnit;
        const int n = CurvePieces(length, turn);
        for (int i = 1; i <= n; ++i)
            c.Add(i == n ? seg[3] : BezierPointAt(seg, static_cast<double>(i) / n));
    }
    return c;
}

void AddTravel(std::vector<IldaPoint>& out, int16_t px, int16_t py, int16_t x, int16_t y)
{
    const double dx = static_cast<double>(x) - px;
    const double dy = static_cast<double>(y) - py;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0.0)
        return;
    const int steps = static_cast<int>(d / kTravelStep);
    const int sx = static_cast<int>(kTravelStep * dx / d);
    const int sy = static_cast<int>(kTravelStep * dy / d);
    int cx = px, cy = py;
    for (int s = 0; s < steps; ++s)
    {
        cx += sx;
        cy += sy;
        out.push_back({static_cast<int16_t>(cx), static_cast<int16_t>(cy), true, 0});
    }
}

// Adds one contour to the frame: blanked travel from where the last one ended, then the
// contour lit, with extra lit copies at its corners.
class FrameBuilder
{
public:
    FrameBuilder(const IldaMapping& mapping, bool allBlack) : m_mapping(mapping), m_allBlack(allBlack) {}

    void Add(const CVecCont& c);
    std::vector<IldaPoint>& Points() { return m_points; }

private:
    const IldaMapping& m_mapping;
    const bool m_allBlack;
    std::vector<IldaPoint> m_points;
    bool m_havePrevious = false;
    int16_t m_px = 0, m_py = 0;
};

void FrameBuilder::Add(const CVecCont& c)
{
    const int n = c.Size();
    if (n == 0)
        return;
    const COLORREF colour = m_allBlack ? 0xFFFFFFu : c.color;
    for (int j = 0; j < n; ++j)
    {
        int16_t x, y;
        m_mapping.Map(c[j], x, y);
        if (j == 0)
        {
            if (m_havePrevious)
                AddTravel(m_points, m_px, m_py, x, y);
            m_points.push_back({x, y, true, 0});
        }
        m_points.push_back({x, y, false, colour});
        if (j > 0 && j < n - 1)
        {
            const int dwell = CornerDwell(c[j - 1], c[j], c[j + 1]);
            for (int k = 0; k < dwell; ++k)
                m_points.push_back({x, y, false, colour});
        }
        if (j == n - 1)
        {
            m_points.push_back({x, y, true, 0});
            m_px = x;
            m_py = y;
            m_havePrevious = true;
        }
    }
}

// Contours first, then arcs, each in its list's order, as the other writers draw them;
// the format has no curves, so splines and arcs go as points along them.
std::vector<IldaPoint> BuildFrame(const std::list<CVecCont>& contours, const std::vector<CVecArc>& arcs)
{
    const IldaMapping mapping(contours, arcs);
    const bool allBlack =
        std::all_of(contours.begin(), contours.end(), [](const CVecCont& c) { return c.color == 0; }) &&
        std::all_of(arcs.begin(), arcs.end(), [](const CVecArc& a) { return a.color == 0; });
    FrameBuilder frame(mapping, allBlack);
    // Objects are only ever appended: once the frame holds more records than the file
    // can count, the records written are settled and the rest would be cut away.
    auto full = [&frame] { return frame.Points().size() > kMaxRecords; };
    for (const CVecCont& c : contours)
    {
        if (full())
            break;
        if (DrawnAsCubics(c))
            frame.Add(CubicsAsContour(c, mapping.Scale()));
        else
            frame.Add(c);
    }
    for (const CVecArc& arc : arcs)
    {
        if (full())
            break;
        frame.Add(ArcAsContour(arc, mapping.Scale()));
    }
    return std::move(frame.Points());
}

void WriteHeader(FILE* f, int format, int count, int number, int total)
{
    uint8_t h[32] = {};
    std::memcpy(h, "ILDA", 4);
    h[7] = static_cast<uint8_t>(format);
    std::memcpy(h + 8, "frame000", 8);
    std::memcpy(h + 16, "Halvorst", 8);
    PutBigEndian16(h + 24, count);
    PutBigEndian16(h + 26, number);
    PutBigEndian16(h + 28, total);
    fwrite(h, 1, sizeof(h), f);
}
} // namespace

IldaTrueColourRecord IldaTrueColourPoint(int16_t x, int16_t y, bool blanked, uint32_t colour, bool last)
{
    IldaTrueColourRecord r = {};
    PutBigEndian16(&r[0], x);
    PutBigEndian16(&r[2], y);
    r[4] = static_cast<uint8_t>((blanked ? kBlankBit : 0) | (last ? kLastBit : 0));
    if (!blanked)
    {
        r[5] = static_cast<uint8_t>(GetBValue(colour));
        r[6] = static_cast<uint8_t>(GetGValue(colour));
        r[7] = static_cast<uint8_t>(GetRValue(colour));
    }
    return r;
}

IldaIndexedRecord IldaIndexedPoint(int16_t x, int16_t y, bool blanked, bool paletteFlag, bool last)
{
    IldaIndexedRecord r = {};
    PutBigEndian16(&r[0], x);
    PutBigEndian16(&r[2], y);
    r[4] = static_cast<uint8_t>((blanked ? kBlankBit : 0) | (last ? kLastBit : 0));
    r[5] = blanked ? 0 : (paletteFlag ? 1 : 58);
    return r;
}

int WriteILDA(const char* path, const std::list<CVecCont>* contours, const std::vector<CVecArc>* arcs, int format,
              bool paletteFlag)
{
    if (format != 5 && format != 1)
        return IldaFormatNotSupported;
    // A point that is not a number has no place in the frame: clamped, it would send the
    // lit beam to the centre and back.
    if (!ContoursAreFinite(contours))
        return IldaNotWritten;

    const std::list<CVecCont> noContours;
    const std::vector<CVecArc> noArcs;
    std::vector<IldaPoint> points = BuildFrame(contours ? *contours : noContours, arcs ? *arcs : noArcs);
    const bool cut = points.size() > kMaxRecords;
    if (cut)
        points.resize(kMaxRecords);

    const bool written = WriteOutputFile(path, [&](FILE* f) {
        if (format == 1 && paletteFlag)
        {
            WriteHeader(f, 2, 2, 0, 0);
            const uint8_t palette[6] = {0, 0, 0, 255, 255, 255};
            fwrite(palette, 1, sizeof(palette), f);
        }
        const int count = static_cast<int>(points.size());
        WriteHeader(f, format, count, 0, 1);
        for (int i = 0; i < count; ++i)
        {
            const IldaPoint& p = points[static_cast<std::size_t>(i)];
            const bool last = (i == count - 1);
            if (format == 5)
            {
                const IldaTrueColourRecord r = IldaTrueColourPoint(p.x, p.y, p.blanked, p.colour, last);
                fwrite(r.data(), 1, r.size(), f);
            }
            else
            {
                const IldaIndexedRecord r = IldaIndexedPoint(p.x, p.y, p.blanked, paletteFlag, last);
                fwrite(r.data(), 1, r.size(), f);
            }
        }
        WriteHeader(f, format, 0, 1, 1);
        return true;
    });
    if (!written)
        return IldaNotWritten;
    return cut ? IldaCut : IldaWritten;
}
