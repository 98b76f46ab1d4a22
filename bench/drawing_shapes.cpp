// Filled drawings for the outline benchmark (make_drawing --kind shapes | glyphs | lineart): the
// shapes are kept as vector paths, so that the bitmap (drawn at 1x and thresholded) and the
// truth (the same paths drawn at a larger scale) come from one source.
//
//   shapes: filled polygons and stars, ellipses and rings, smooth closed curves (closed
//           cubic splines through random points), words of text in the system's fonts, and
//           a few hairlines one pixel wide.
//   glyphs: the characters of --text in the font file --font, as large as the picture allows
//           (a glyph sheet: a kanji, a dingbat, letters).
//   lineart: the strokes of a line drawing (lines, circles, hatching, handwriting) of widths
//           between --stroke-widths A-B (1-8 unless given), drawn as the areas their pens cover.
#include "bench/drawing_shapes.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
constexpr double kPi = 3.14159265358979323846;

QPainterPath Polygon(const std::vector<QPointF>& pts)
{
    QPainterPath p;
    p.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        p.lineTo(pts[i]);
    p.closeSubpath();
    return p;
}

// A closed Catmull-Rom spline through the points, as cubic Bezier pieces.
QPainterPath SmoothClosed(const std::vector<QPointF>& pts)
{
    const size_t n = pts.size();
    QPainterPath p;
    p.moveTo(pts[0]);
    for (size_t i = 0; i < n; ++i)
    {
        const QPointF& p0 = pts[(i + n - 1) % n];
        const QPointF& p1 = pts[i];
        const QPointF& p2 = pts[(i + 1) % n];
        const QPointF& p3 = pts[(i + 2) % n];
        p.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    p.closeSubpath();
    return p;
}

QPainterPath RandomShape(std::mt19937& rng, int size, QPainterPath* hairline)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = size * (0.05 + 0.9 * unit(rng)), cy = size * (0.05 + 0.9 * unit(rng));
    const double r = size * (0.01 + 0.07 * unit(rng));
    const double turn = 2 * kPi * unit(rng);
    const double kind = unit(rng);
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    if (kind < 0.18)
    {
        // A convex polygon: triangle to octagon, or a rotated rectangle.
        const int corners = 3 + static_cast<int>(6 * unit(rng));
        std::vector<QPointF> pts;
        if (corners == 8)
        {
            const double a = r, b = r * (0.2 + 0.8 * unit(rng));
            for (const auto& [u, v] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                pts.emplace_back(cx + a * u * std::cos(turn) - b * v * std::sin(turn),
                                 cy + a * u * std::sin(turn) + b * v * std::cos(turn));
        }
        else
            for (int k = 0; k < corners; ++k)
            {
                const double a = turn + 2 * kPi * k / corners;
                pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            }
        p.addPath(Polygon(pts));
    }
    else if (kind < 0.30)
    {
        // A star.
        const int points = 4 + static_cast<int>(5 * unit(rng));
        const double inner = r * (0.35 + 0.3 * unit(rng));
        std::vector<QPointF> pts;
        for (int k = 0; k < 2 * points; ++k)
        {
            const double a = turn + kPi * k / points, rr = (k & 1) ? inner : r;
            pts.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        p.addPath(Polygon(pts));
    }
    else if (kind < 0.45)
    {
        // An ellipse, or a ring.
        const double b = r * (0.4 + 0.6 * unit(rng));
        QPainterPath e;
        e.addEllipse(QPointF(0, 0), r, b);
        if (unit(rng) < 0.4)
            e.addEllipse(QPointF(0, 0), r * 0.6, b * 0.6);
        QTransform t;
        t.translate(cx, cy);
        t.rotateRadians(turn);
        p.addPath(t.map(e));
    }
    else if (kind < 0.75)
    {
        // A smooth closed curve: a blob, sometimes with a smooth hole.
        const int n = 5 + static_cast<int>(6 * unit(rng));
        std::vector<QPointF> pts;
        for (int k = 0; k < n; ++k)
        {
            const double a = turn + 2 * kPi * (k + 0.3 * unit(rng)) / n, rr = r * (0.5 + 0.5 * unit(rng));
            pts.emplace_back(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        p.addPath(SmoothClosed(pts));
        if (unit(rng) < 0.25)
        {
            std::vector<QPointF> hole;
            for (const QPointF& q : pts)
                hole.push_back(QPointF(cx, cy) + (q - QPointF(cx, cy)) * 0.3);
            p.addPath(SmoothClosed(hole));
        }
    }
    else if (kind < 0.93)
    {
        // A word of text.
        static const char* words[] = {"Vector", "shape", "Outline", "Kg&Rx", "glyph", "42 Bd", "Sabq", "Woz"};
        static const char* families[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Roman",
                                         "Z003", "URW Bookman"};
        QFont font(families[static_cast<int>(6 * unit(rng)) % 6]);
        font.setPixelSize(std::max(12, static_cast<int>(r * (0.6 + 1.2 * unit(rng)))));
        font.setBold(unit(rng) < 0.3);
        QPainterPath text;
        text.addText(QPointF(0, 0), font, QString::fromUtf8(words[static_cast<int>(8 * unit(rng)) % 8]));
        QTransform t;
        t.translate(cx - r, cy);
        t.rotateRadians(unit(rng) < 0.5 ? 0.0 : 0.6 * (unit(rng) - 0.5));
        p.addPath(t.map(text));
    }
    else if (hairline)
    {
        // A hairline: a straight or gently bent line one pixel wide, drawn into the bitmap
        // only (its truth is the same line, drawn 1 px wide at every scale).
        const double a = turn;
        const QPointF from(cx, cy), to(cx + 2.5 * r * std::cos(a), cy + 2.5 * r * std::sin(a));
        QPainterPath line(from);
        line.quadTo(QPointF(cx + r * std::cos(a + 0.3), cy + r * std::sin(a + 0.3)), to);
        hairline->addPath(line);
    }
    return p;
}

// A stroke of a line drawing (as make_drawing's mixed drawing draws them: a straight line
// with flat ends, a circle, a few hatching lines, or a word of one-stroke letters with round
// ends) of a width between the two, as the area its pen covers.
QPainterPath LineArtStroke(std::mt19937& rng, int size, double thinnest, double widest)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double width = thinnest + (widest - thinnest) * unit(rng);
    const double x = size * unit(rng), y = size * unit(rng);
    const double kind = unit(rng);
    QPainterPath centre;
    Qt::PenCapStyle cap = Qt::FlatCap;
    if (kind < 0.35)
    {
        // Long, mostly level or upright.
        const double len = size * (0.02 + 0.1 * unit(rng));
        const double a = unit(rng) < 0.6 ? (unit(rng) < 0.5 ? 0.0 : kPi / 2) : 2 * kPi * unit(rng);
        centre.moveTo(x, y);
        centre.lineTo(x + len * std::cos(a), y + len * std::sin(a));
    }
    else if (kind < 0.55)
        centre.addEllipse(QPointF(x, y), size * (0.003 + 0.03 * unit(rng)) + width, size * (0.003 + 0.03 * unit(rng)) + width);
    else if (kind < 0.62)
    {
        const double len = 30 + 90 * unit(rng), gap = 4 * width + 4 + 6 * unit(rng);
        const int lines = 3 + static_cast<int>(6 * unit(rng));
        const double a = 2 * kPi * unit(rng), ux = std::cos(a), uy = std::sin(a);
        for (int k = 0; k < lines; ++k)
        {
            const QPointF from(x - uy * gap * k, y + ux * gap * k);
            centre.moveTo(from);
            centre.lineTo(from + QPointF(ux * len, uy * len));
        }
    }
    else
    {
        cap = Qt::RoundCap;
        const double h = 12 + 20 * unit(rng) + 3 * width;
        const int letters = 3 + static_cast<int>(6 * unit(rng));
        double left = x;
        for (int l = 0; l < letters; ++l)
        {
            centre.moveTo(left, y + h);
            centre.cubicTo(QPointF(left + h * (0.05 + 0.25 * unit(rng)), y - h * 0.3),
                           QPointF(left + h * (0.3 + 0.25 * unit(rng)), y + h * 1.2), QPointF(left + h * 0.6, y + h * unit(rng)));
            double right = left + h * 0.6;
            if (unit(rng) < 0.5)
            {
                centre.quadTo(QPointF(left + h, y), QPointF(left + h * 0.9, y + h));
                right = left + h;
            }
            left = right + 0.35 * h + 2 * width;
        }
    }
    QPainterPathStroker pen;
    pen.setWidth(width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = pen.createStroke(centre);
    area.setFillRule(Qt::WindingFill);
    return area;
}

// The union of the glyphs of text in the font file, laid out on a grid, scaled to fill
// the picture with a margin.
QPainterPath GlyphSheet(const std::string& fontFile, const std::string& text, int width, int height, std::string* error)
{
    QRawFont font(QString::fromLocal8Bit(fontFile.c_str()), 1000.0);
    if (!font.isValid())
    {
        *error = "cannot load font " + fontFile;
        return {};
    }
    const QString s = QString::fromUtf8(text.c_str());
    const QVector<quint32> glyphs = font.glyphIndexesForString(s);
    const int n = glyphs.size();
    if (n == 0)
    {
        *error = "no glyphs";
        return {};
    }
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n) * width / height)));
    const int rows = (n + cols - 1) / cols;
    const double cellW = static_cast<double>(width) / cols, cellH = static_cast<double>(height) / rows;
    QPainterPath sheet;
    sheet.setFillRule(Qt::WindingFill);
    for (int i = 0; i < n; ++i)
    {
        QPainterPath g = font.pathForGlyph(glyphs[i]);
        const QRectF box = g.boundingRect();
        if (box.isEmpty())
            continue;
        const double scale = 0.88 * std::min(cellW / box.width(), cellH / box.height());
        const double x0 = (i % cols) * cellW + 0.5 * (cellW - scale * box.width());
        const double y0 = (i / cols) * cellH + 0.5 * (cellH - scale * box.height());
        QTransform t;
        t.translate(x0, y0);
        t.scale(scale, scale);
        t.translate(-box.left(), -box.top());
        sheet.addPath(t.map(g));
    }
    return sheet;
}

// Fills the paths at the scale, antialiased, into a grey image and thresholds it at half
// coverage; hairlines are drawn with a one-pixel pen (of the output's pixels).
QImage Render(const std::vector<QPainterPath>& paths, const QPainterPath& hairlines, int width, int height, int scale)
{
    QImage grey(width * scale, height * scale, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter p(&grey);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const QPainterPath& path : paths)
            p.drawPath(path);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(hairlines);
    }
    for (int y = 0; y < grey.height(); ++y)
    {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    return grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}
} // namespace

bool DrawFilledDrawing(const FilledDrawingArgs& args, QImage& bitmap, QImage* truth, std::string* error)
{
    std::vector<QPainterPath> paths;
    QPainterPath hairlines;
    if (args.kind == "shapes")
    {
        std::mt19937 rng(args.seed);
        const int count = std::max(4, static_cast<int>(args.width / 40.0 * args.height / 40.0 * args.density / 100.0));
        for (int i = 0; i < count; ++i)
        {
            QPainterPath p = RandomShape(rng, std::min(args.width, args.height), &hairlines);
            if (!p.isEmpty())
                paths.push_back(p);
        }
    }
    else if (args.kind == "lineart")
    {
        std::mt19937 rng(args.seed);
        const int count = std::max(10, static_cast<int>(args.width / 100.0 * args.height / 100.0 * args.density / 5.0));
        for (int i = 0; i < count; ++i)
            paths.push_back(LineArtStroke(rng, std::min(args.width, args.height), args.thinnest, args.widest));
    }
    else if (args.kind == "glyphs")
    {
        QPainterPath sheet = GlyphSheet(args.font, args.text, args.width, args.height, error);
        if (sheet.isEmpty())
            return false;
        paths.push_back(sheet);
    }
    else
    {
        *error = "unknown kind " + args.kind;
        return false;
    }
    bitmap = Render(paths, hairlines, args.width, args.height, 1);
    if (truth)
        *truth = Render(paths, hairlines, args.width, args.height, args.truthScale);
    return true;
}
