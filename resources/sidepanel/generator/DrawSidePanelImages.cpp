// Paints the side panel's artwork: the check indicators of its style sheet, the page
// buttons and the illustrations of the vectorisation options page. Run by hand when the
// artwork changes; its PNG output is kept in the source tree, so no build runs it.
//
//   g++ -std=c++17 -fPIC DrawSidePanelImages.cpp $(pkg-config --cflags --libs Qt5Gui) -o draw
//   QT_QPA_PLATFORM=offscreen ./draw <resources/sidepanel>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

QString g_root;

const QColor kInk(70, 70, 70);           // raster strokes
const QColor kInkPale(200, 200, 200);    // raster that the option leaves out
const QColor kVector(220, 40, 40);       // vectors the engine produces
const QColor kArc(30, 150, 60);          // recognised arcs
const QColor kFrame(150, 150, 150);
const double kPi = 3.14159265358979323846;

QImage NewCanvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void Save(const QImage& image, const QString& relative)
{
    const QString path = g_root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void Border(QPainter& p, int w, int h)
{
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w - 1, h - 1);
}

QPen Pen(const QColor& c, double width)
{
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// ---------------------------------------------------------------------------------
// Style-sheet check indicators and page buttons.

void DrawCheckBox(bool checked, bool enabled, const QString& name)
{
    QImage image(14, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(enabled ? QColor(90, 90, 90) : QColor(170, 170, 170), 1));
    p.setBrush(enabled ? Qt::white : QColor(235, 235, 235));
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 2, 2);
    if (checked) {
        p.setPen(Pen(enabled ? QColor(30, 110, 200) : QColor(160, 160, 160), 2.0));
        QPainterPath tick;
        tick.moveTo(3, 7.5);
        tick.lineTo(6, 10.5);
        tick.lineTo(11, 3.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    p.end();
    Save(image, QStringLiteral("images_qss/%1.png").arg(name));
}

QImage NewIcon()
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void DrawArrowIcon(bool right, const QString& name)
{
    QImage image = NewIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF arrow;
    arrow << QPointF(3, 12) << QPointF(12, 3) << QPointF(12, 8) << QPointF(21, 8)
          << QPointF(21, 16) << QPointF(12, 16) << QPointF(12, 21);
    if (right) {
        for (QPointF& pt : arrow)
            pt.setX(24 - pt.x());
    }
    p.setPen(QPen(QColor(20, 80, 150), 1.2));
    p.setBrush(QColor(60, 140, 220));
    p.drawPolygon(arrow);
    p.end();
    Save(image, QStringLiteral("images/%1.png").arg(name));
}

void DrawResetIcon()
{
    QImage image = NewIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Three quarters of a circle running back to the start, with its arrow head.
    p.setPen(Pen(QColor(60, 140, 220), 3.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
    QPolygonF head;
    head << QPointF(12, 0.5) << QPointF(18, 4) << QPointF(12, 7.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 140, 220));
    p.drawPolygon(head);
    p.end();
    Save(image, QStringLiteral("images/PageReset.png"));
}

// ---------------------------------------------------------------------------------
// Geometry helpers of the illustrations.

using Points = std::vector<QPointF>;

double DistToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const double ex = a.x() + t * dx - p.x(), ey = a.y() + t * dy - p.y();
    return std::sqrt(ex * ex + ey * ey);
}

void Simplify(const Points& in, size_t first, size_t last, double tol, std::vector<bool>& keep)
{
    if (last <= first + 1)
        return;
    double worst = -1.0;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = DistToSegment(in[i], in[first], in[last]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst <= tol)
        return;
    keep[at] = true;
    Simplify(in, first, at, tol, keep);
    Simplify(in, at, last, tol, keep);
}

// The tolerance-driven thinning the engine's smoothing does: fewer nodes as it grows.
Points Thin(const Points& in, double tol)
{
    std::vector<bool> keep(in.size(), false);
    keep.front() = keep.back() = true;
    Simplify(in, 0, in.size() - 1, tol, keep);
    Points out;
    for (size_t i = 0; i < in.size(); ++i)
        if (keep[i])
            out.push_back(in[i]);
    return out;
}

QPainterPath Polyline(const Points& pts)
{
    QPainterPath path;
    path.moveTo(pts.front());
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    return path;
}

// A smooth curve through the nodes (Catmull-Rom turned into cubic Bezier pieces).
QPainterPath Spline(const Points& pts)
{
    QPainterPath path;
    path.moveTo(pts.front());
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF p0 = pts[i == 0 ? 0 : i - 1];
        const QPointF p1 = pts[i];
        const QPointF p2 = pts[i + 1];
        const QPointF p3 = pts[i + 2 < pts.size() ? i + 2 : i + 1];
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    return path;
}

void DrawNodes(QPainter& p, const Points& pts)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kVector);
    for (const QPointF& pt : pts)
        p.drawEllipse(pt, 1.8, 1.8);
}

// A wavy stroke as the scanner gives it: its centre line snapped to a coarse pixel grid,
// so that the raw trace is a staircase.
Points StaircaseWave(double x0, double x1, double yMid, double amp, double cell)
{
    Points pts;
    for (double x = x0; x <= x1; x += cell) {
        const double y = yMid + amp * std::sin((x - x0) / (x1 - x0) * 2.0 * kPi);
        pts.emplace_back(x, std::round(y / cell) * cell);
        pts.emplace_back(x + cell, std::round(y / cell) * cell);
    }
    return pts;
}

// The outline of a blob, traced along pixel edges.
Points StaircaseBlob(const QPointF& c, double rx, double ry, double cell)
{
    Points pts;
    const int steps = 72;
    QPointF last(-1e9, -1e9);
    for (int i = 0; i <= steps; ++i) {
        const double a = 2.0 * kPi * i / steps;
        const double wobble = 1.0 + 0.12 * std::sin(3.0 * a);
        const QPointF q(std::round((c.x() + rx * wobble * std::cos(a)) / cell) * cell,
                        std::round((c.y() + ry * wobble * std::sin(a)) / cell) * cell);
        if (q == last)
            continue;
        if (!pts.empty())
            pts.emplace_back(q.x(), last.y());  // the pixel corner between two steps
        pts.push_back(q);
        last = q;
    }
    return pts;
}

// ---------------------------------------------------------------------------------
// Smoothing illustrations: the raw trace in grey, the smoothed vector in red.

// Drawn in a 300 x 80 design space, stored at 240 x 64 to fit the fixed-width panel.
const int kSmoothW = 300, kSmoothH = 80;
const double kSmoothScale = 0.8;

void DrawSmoothing(bool outline, bool spline, double tolerance, const QString& name)
{
    QImage image = NewCanvas(int(kSmoothW * kSmoothScale), int(kSmoothH * kSmoothScale));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kSmoothScale, kSmoothScale);
    const double cell = 4.0;
    const Points raw = outline ? StaircaseBlob(QPointF(150, 40), 120, 26, cell)
                               : StaircaseWave(12, 284, 40, 24, cell);
    if (outline) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(225, 225, 225));
        p.drawPath(Polyline(raw));
    }
    p.setPen(Pen(kInkPale, outline ? 1.0 : 6.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Polyline(raw));
    if (tolerance <= 0.0) {
        // Smoothing off: every pixel step becomes a vector node.
        p.setPen(Pen(kVector, 1.2));
        p.drawPath(Polyline(raw));
        DrawNodes(p, raw);
    } else {
        // The tolerance in raster cells, less the half step that any smoothing removes:
        // even the smallest tolerance visibly drops the staircase, and the largest still
        // leaves the shape recognisable.
        const Points nodes = Thin(raw, cell * (0.5 + tolerance * 0.4));
        p.setPen(Pen(kVector, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(spline ? Spline(nodes) : Polyline(nodes));
        DrawNodes(p, nodes);
    }
    p.resetTransform();
    Border(p, image.width(), image.height());
    p.end();
    Save(image, QStringLiteral("images/options/%1.png").arg(name));
}

void DrawSmoothingSets()
{
    struct Set
    {
        bool outline, spline;
        const char* suffix;
        std::vector<int> levels;  // tolerance x 100
    };
    const Set sets[] = {
        {false, false, "Cent", {75, 100, 125, 150, 175, 200, 225, 250, 275, 300}},
        {false, true, "CentSpline", {75, 100, 125, 150, 175, 200, 250, 300, 400, 500, 700}},
        {true, false, "Out", {75, 100, 125, 150, 175, 200, 275, 300, 350, 500}},
        {true, true, "OutSpline", {75, 100, 125, 150, 175, 200, 250, 300, 400, 500}},
    };
    for (const Set& s : sets)
        for (int level : s.levels)
            DrawSmoothing(s.outline, s.spline, level / 100.0,
                          QStringLiteral("S%1%2").arg(level, 3, 10, QLatin1Char('0')).arg(QLatin1String(s.suffix)));
    DrawSmoothing(false, false, 0.0, QStringLiteral("SOffCent"));
    DrawSmoothing(true, false, 0.0, QStringLiteral("SOffOut"));
}

// ---------------------------------------------------------------------------------
// Method illustrations: the same thick stroke, traced along its middle or its edges.

// Drawn in a 120 x 90 design space, stored at 100 x 75.
const int kMethodW = 120, kMethodH = 90;
const double kMethodScale = 100.0 / 120.0;

void DrawMethod(bool outline, bool chosen, const QString& name)
{
    QImage image = NewCanvas(int(kMethodW * kMethodScale + 0.5), int(kMethodH * kMethodScale + 0.5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kMethodScale, kMethodScale);
    QPainterPath stroke;
    stroke.moveTo(18, 70);
    stroke.cubicTo(30, 10, 70, 10, 100, 40);
    stroke.lineTo(100, 72);
    const QColor ink = chosen ? kInk : kInkPale;
    p.setPen(Pen(ink, 14.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
    const QColor vec = chosen ? kVector : QColor(235, 160, 160);
    if (outline) {
        QPainterPathStroker stroker;
        stroker.setWidth(14.0);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        p.setPen(Pen(vec, 1.6));
        p.drawPath(stroker.createStroke(stroke).simplified());
    } else {
        p.setPen(Pen(vec, 1.8));
        p.drawPath(stroke);
    }
    p.resetTransform();
    const int w = image.width(), h = image.height();
    p.setPen(QPen(chosen ? QColor(30, 110, 200) : kFrame, chosen ? 3 : 1));
    p.drawRect(chosen ? QRectF(1.5, 1.5, w - 3, h - 3) : QRectF(0, 0, w - 1, h - 1));
    p.end();
    Save(image, QStringLiteral("images/options/%1.png").arg(name));
}

// ---------------------------------------------------------------------------------
// Option illustrations of the advanced groups, 96 x 72 each. Each shows a few raster
// features of growing size; those the setting reaches are drawn as it treats them.

// Drawn in a 96 x 72 design space, stored at 64 x 48.
const int kOptW = 96, kOptH = 72;
const double kOptScale = 64.0 / 96.0;

struct Canvas
{
    QImage image = NewCanvas(int(kOptW * kOptScale), int(kOptH * kOptScale));
    QPainter p;
    Canvas()
    {
        p.begin(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kOptScale, kOptScale);
    }
    void Finish(const QString& name)
    {
        p.resetTransform();
        Border(p, image.width(), image.height());
        p.end();
        Save(image, QStringLiteral("images/options/%1.png").arg(name));
    }
};

// Width limit: strokes of growing width; those up to the limit become centrelines, wider
// ones stay areas and are outlined.
void DrawWidthLimit(int level, int levels)
{
    Canvas c;
    const double widths[] = {2, 4, 7, 10, 14};
    const double limit = widths[0] + (widths[4] - widths[0]) * level / (levels - 1);
    double x = 12;
    for (double w : widths) {
        const QLineF line(x, 10, x, 62);
        c.p.setPen(QPen(kInk, w, Qt::SolidLine, Qt::FlatCap));
        c.p.drawLine(line);
        if (w <= limit + 1e-9) {
            c.p.setPen(Pen(kVector, 1.4));
            c.p.drawLine(line);
        } else {
            c.p.setPen(Pen(kVector, 1.0));
            c.p.setBrush(Qt::NoBrush);
            c.p.drawRect(QRectF(x - w / 2, 10, w, 52));
        }
        x += w + 10;
    }
    c.Finish(QStringLiteral("OpAdv_1_%1").arg(level + 1));
}

// Bridge removal: two parallel lines joined by bridges of growing length; the bridges up
// to the limit are removed (left pale, no vector), longer ones stay.
void DrawBridges(int level, int levels)
{
    Canvas c;
    const double gap = 36;  // distance between the two lines
    c.p.setPen(Pen(kInk, 4));
    c.p.drawLine(QPointF(8, 18), QPointF(88, 18));
    c.p.drawLine(QPointF(8, 18 + gap), QPointF(88, 18 + gap));
    c.p.setPen(Pen(kVector, 1.4));
    c.p.drawLine(QPointF(8, 18), QPointF(88, 18));
    c.p.drawLine(QPointF(8, 18 + gap), QPointF(88, 18 + gap));
    // Bridges of growing length: slanted ones are longer.
    const double slant[] = {0, 8, 18, 30};
    const double limit = 36 + 34.0 * level / (levels - 1);  // bridge length reached
    double x = 14;
    for (double s : slant) {
        const QLineF bridge(x, 18, x + s, 18 + gap);
        const bool removed = bridge.length() <= limit;
        c.p.setPen(Pen(removed ? kInkPale : kInk, 3));
        c.p.drawLine(bridge);
        if (!removed) {
            c.p.setPen(Pen(kVector, 1.4));
            c.p.drawLine(bridge);
        }
        x += s + 8;
    }
    c.Finish(QStringLiteral("OpAdv_2_%1").arg(level + 1));
}

// Dead-end removal: a line with spurs of growing length; the spurs up to the limit are
// cut off the vector.
void DrawDeadEnds(int level, int levels)
{
    Canvas c;
    c.p.setPen(Pen(kInk, 4));
    c.p.drawLine(QPointF(8, 56), QPointF(88, 56));
    const double spurs[] = {6, 14, 24, 36};
    const double limit = 4 + 34.0 * level / (levels - 1);
    double x = 18;
    for (double len : spurs) {
        c.p.setPen(Pen(kInk, 4));
        c.p.drawLine(QPointF(x, 56), QPointF(x, 56 - len));
        if (len > limit) {
            c.p.setPen(Pen(kVector, 1.4));
            c.p.drawLine(QPointF(x, 56), QPointF(x, 56 - len));
        }
        x += 20;
    }
    c.p.setPen(Pen(kVector, 1.4));
    c.p.drawLine(QPointF(8, 56), QPointF(88, 56));
    c.Finish(QStringLiteral("OpAdv_3_%1").arg(level + 1));
}

// Contour merging: a dashed stroke whose gaps grow along it; the gaps up to the distance
// are closed, so those pieces become one vector.
void DrawGaps(int level, int levels)
{
    Canvas c;
    const double gaps[] = {3, 7, 12, 18};
    const double limit = 2 + 18.0 * level / (levels - 1);
    const double y = 36;
    double x = 6;
    QPointF pieceEnd;
    for (int i = 0; i <= 4; ++i) {
        const double len = 10;
        c.p.setPen(Pen(kInk, 4));
        c.p.drawLine(QPointF(x, y), QPointF(x + len, y));
        c.p.setPen(Pen(kVector, 1.4));
        c.p.drawLine(QPointF(x, y), QPointF(x + len, y));
        if (i > 0 && gaps[i - 1] <= limit) {
            c.p.setPen(Pen(kVector, 1.4));
            c.p.drawLine(pieceEnd, QPointF(x, y));
        } else if (i > 0) {
            // An end node left open.
            c.p.setPen(Qt::NoPen);
            c.p.setBrush(kVector);
            c.p.drawEllipse(pieceEnd, 2.2, 2.2);
            c.p.drawEllipse(QPointF(x, y), 2.2, 2.2);
        }
        pieceEnd = QPointF(x + len, y);
        if (i < 4)
            x += len + gaps[i];
    }
    c.Finish(QStringLiteral("OpAdv_4_%1").arg(level + 1));
}

void DrawArcOrPolyline(QPainter& p, const QPointF& centre, double r, double startDeg, double sweepDeg,
                       bool recognised)
{
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    p.setPen(Pen(kInk, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, int(startDeg * 16), int(sweepDeg * 16));
    if (recognised) {
        p.setPen(Pen(kArc, 1.6));
        p.drawArc(box, int(startDeg * 16), int(sweepDeg * 16));
        p.setPen(Qt::NoPen);
        p.setBrush(kArc);
        p.drawEllipse(centre, 1.6, 1.6);
        return;
    }
    // Not an arc: the vector is a polyline of chords.
    Points pts;
    const int n = std::max(2, int(sweepDeg / 30) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = (startDeg + sweepDeg * i / n) * kPi / 180.0;
        pts.emplace_back(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
    }
    p.setPen(Pen(kVector, 1.2));
    p.drawPath(Polyline(pts));
    DrawNodes(p, pts);
}

// Minimum angle: arcs of growing sweep; those whose sweep reaches the minimum are
// recognised as arcs (green, with a centre), the others stay polylines.
void DrawMinAngle(int level, int levels)
{
    Canvas c;
    const double minAngle = 360.0 * level / (levels - 1);
    const double sweeps[] = {45, 120, 220, 360};
    const QPointF centres[] = {{22, 22}, {70, 22}, {22, 52}, {70, 52}};
    for (int i = 0; i < 4; ++i)
        DrawArcOrPolyline(c.p, centres[i], 14, 90 - sweeps[i] / 2, sweeps[i], sweeps[i] >= minAngle);
    c.Finish(QStringLiteral("OpAdv_5_%1").arg(level));
}

// Minimum arc length: arcs of the same sweep and growing radius; those long enough are
// recognised.
void DrawMinArcLength(int level, int levels)
{
    Canvas c;
    const double radii[] = {6, 12, 20, 30};
    const double minLength = 10 + 60.0 * level / (levels - 1);
    const double sweep = 120;
    for (int i = 0; i < 4; ++i) {
        const double r = radii[i];
        const double length = r * sweep * kPi / 180.0;
        DrawArcOrPolyline(c.p, QPointF(48, 66), r + 2 * i, 30, sweep, length >= minLength);
    }
    c.Finish(QStringLiteral("OpAdv_6_%1").arg(level + 1));
}

// Ortho correction: a scanned rectangle with rounded, leaning corners; the correction
// restores straight edges and right-angled corners.
void DrawOrtho(bool on)
{
    Canvas c;
    QPainterPath raster;
    raster.moveTo(20, 14);
    raster.quadTo(76, 10, 78, 16);
    raster.quadTo(82, 40, 77, 58);
    raster.quadTo(50, 61, 19, 57);
    raster.quadTo(15, 36, 20, 14);
    c.p.setPen(Pen(kInk, 5));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPath(raster);
    Points pts;
    if (on)
        pts = {{19, 13}, {79, 13}, {79, 58}, {19, 58}, {19, 13}};
    else
        pts = {{20, 14}, {50, 11}, {78, 16}, {80, 40}, {77, 58}, {48, 60}, {19, 57}, {16, 36}, {20, 14}};
    c.p.setPen(Pen(kVector, 1.5));
    c.p.drawPath(Polyline(pts));
    DrawNodes(c.p, pts);
    if (on) {
        // Right-angle marks at the restored corners.
        c.p.setPen(QPen(kArc, 1));
        c.p.drawPolyline(QPolygonF() << QPointF(25, 13) << QPointF(25, 19) << QPointF(19, 19));
        c.p.drawPolyline(QPolygonF() << QPointF(73, 58) << QPointF(73, 52) << QPointF(79, 52));
    }
    c.Finish(QStringLiteral("OpAdv_7_%1").arg(on ? 2 : 1));
}


// ---------------------------------------------------------------------------------
// Command icons of the pre-processing page (26 x 24) and of the preset page (24 x 24).

QImage NewCommandIcon()
{
    QImage image(26, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A grey gradient square turning into a black-and-white one.
void DrawConvertIcon()
{
    QImage image = NewCommandIcon();
    QPainter p(&image);
    QLinearGradient grey(1, 0, 12, 0);
    grey.setColorAt(0, QColor(40, 40, 40));
    grey.setColorAt(1, QColor(230, 230, 230));
    p.fillRect(QRect(1, 3, 11, 18), grey);
    p.fillRect(QRect(14, 3, 6, 18), Qt::black);
    p.fillRect(QRect(20, 3, 5, 18), Qt::white);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawRect(QRect(1, 3, 24, 17));
    p.end();
    Save(image, QStringLiteral("images/raster_convert_to_BW_26_24.png"));
}

// Scattered specks with a broom stroke sweeping the right half clean.
void DrawDespeckleIcon()
{
    QImage image = NewCommandIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPointF specks[] = {{3, 5}, {7, 12}, {4, 19}, {10, 7}, {11, 17}};
    for (const QPointF& s : specks)
        p.drawEllipse(s, 1.3, 1.3);
    p.setPen(Pen(QColor(60, 140, 220), 2.5));
    p.drawLine(QPointF(15, 21), QPointF(23, 3));
    p.setPen(Pen(QColor(200, 160, 60), 2.0));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(13 + i * 1.5, 21), QPointF(16 + i * 1.5, 14));
    p.end();
    Save(image, QStringLiteral("images/raster_despeckle_26_24.png"));
}

// A large shape kept, a small isolated spot crossed out.
void DrawRemoveSpotIcon()
{
    QImage image = NewCommandIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(2, 4, 10, 16));
    p.drawEllipse(QPointF(19, 12), 3, 3);
    p.setPen(Pen(kVector, 2));
    p.drawLine(QPointF(14, 7), QPointF(24, 17));
    p.drawLine(QPointF(24, 7), QPointF(14, 17));
    p.end();
    Save(image, QStringLiteral("images/raster_remove_isolated_spot_26_24.png"));
}

void DrawPageIcon(bool folder, const QString& name)
{
    QImage image = NewIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (folder) {
        p.setPen(QPen(QColor(150, 110, 30), 1));
        p.setBrush(QColor(240, 200, 90));
        QPolygonF shape;
        shape << QPointF(2, 6) << QPointF(9, 6) << QPointF(11, 8) << QPointF(22, 8) << QPointF(22, 20)
              << QPointF(2, 20);
        p.drawPolygon(shape);
    } else {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        QPolygonF sheet;
        sheet << QPointF(5, 2) << QPointF(15, 2) << QPointF(20, 7) << QPointF(20, 22) << QPointF(5, 22);
        p.drawPolygon(sheet);
        p.drawPolyline(QPolygonF() << QPointF(15, 2) << QPointF(15, 7) << QPointF(20, 7));
    }
    p.end();
    Save(image, QStringLiteral("images/win/%1.png").arg(name));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);

    DrawCheckBox(false, true, QStringLiteral("checkbox_unchecked"));
    DrawCheckBox(true, true, QStringLiteral("checkbox_checked"));
    DrawCheckBox(true, false, QStringLiteral("checkbox_checked_disabled"));
    DrawCheckBox(false, false, QStringLiteral("checkbox_unchecked_disabled"));
    DrawArrowIcon(false, QStringLiteral("PagePrev"));
    DrawArrowIcon(true, QStringLiteral("PageNext"));
    DrawResetIcon();
    DrawConvertIcon();
    DrawDespeckleIcon();
    DrawRemoveSpotIcon();
    DrawPageIcon(false, QStringLiteral("filenew"));
    DrawPageIcon(true, QStringLiteral("fileopen"));

    DrawMethod(false, true, QStringLiteral("OpGen_1_2"));
    DrawMethod(false, false, QStringLiteral("OpGen_1_1"));
    DrawMethod(true, true, QStringLiteral("OpGen_2_2"));
    DrawMethod(true, false, QStringLiteral("OpGen_2_1"));
    DrawSmoothingSets();
    for (int i = 0; i < 5; ++i)
        DrawWidthLimit(i, 5);
    for (int i = 0; i < 8; ++i)
        DrawBridges(i, 8);
    for (int i = 0; i < 5; ++i)
        DrawDeadEnds(i, 5);
    for (int i = 0; i < 5; ++i)
        DrawGaps(i, 5);
    for (int i = 0; i < 10; ++i)
        DrawMinAngle(i, 10);
    for (int i = 0; i < 4; ++i)
        DrawMinArcLength(i, 4);
    DrawOrtho(false);
    DrawOrtho(true);
    return 0;
}
