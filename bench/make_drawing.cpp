// Draws a synthetic line drawing for the vectorisation benchmark: straight lines,
// circles, hatching and words of handwriting-like strokes, 1 to 4 pixels wide, in black on white,
// about 3% ink, saved as a 1-bit PNG.
//
//   make_drawing OUTPUT.png [SIZE] [INK_PERCENT] [--truth TRUTH.json] [--seed N] [--kind NAME]
//   make_drawing OUTPUT.png [SIZE] --kind shapes|glyphs|lineart [--seed N] [--truth-png TRUTH.png]
//                [--truth-scale S] [--font FILE --text UTF8] [--stroke-widths A-B]
//
// --kind cad, hand, close, text or real draws one of the line drawings of
// bench/centreline_kinds.h instead of the mixed line drawing; INK_PERCENT does not apply to
// them. --kind shapes, glyphs or lineart draws a filled drawing (bench/drawing_shapes.cpp):
// shapes, smooth closed curves and text, a sheet of large glyphs of a font, or the areas of a
// line drawing's strokes of widths A to B px (1-8 unless given); --truth-png writes the same
// shapes drawn at S times the size (3 unless given).
//
// The same seed (20261212 unless given) draws the same picture.
//
// With --truth the centre lines it drew are written as JSON, in image coordinates
// (x right, y down, pixel (i, j) over [i, i+1) x [j, j+1)):
//   {"width": W, "height": H, "shapes": [
//     {"kind": "line", "width": w, "points": [[x, y], [x, y]]},
//     {"kind": "circle", "width": w, "cx": x, "cy": y, "r": r},
//     {"kind": "path", "width": w, "points": [[x, y], ...]}  (sampled every half pixel or less)
//   ]}
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "bench/centreline_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "bench/drawing_shapes.h"

namespace
{
// What was drawn, as centre lines with their pen widths.
struct Shape
{
    std::string kind;
    double width = 0.0;
    double cx = 0.0, cy = 0.0, r = 0.0;
    std::vector<QPointF> points;
};

// Unpainted drawing (antialiasing off) fills the pixels whose centres the pen covers;
// Qt's logical point (x, y) is pixel (i, j)'s centre at (i + 0.5, j + 0.5), the same
// image coordinates the truth is written in.
void AddPathShape(std::vector<Shape>* truth, const QPainterPath& path, double width)
{
    if (!truth)
        return;
    Shape s;
    s.kind = "path";
    s.width = width;
    const double length = path.length();
    const int steps = std::max(2, static_cast<int>(std::ceil(length * 2.0)) + 1);
    for (int k = 0; k <= steps; ++k)
        s.points.push_back(path.pointAtPercent(path.percentAtLength(length * k / steps)));
    truth->push_back(std::move(s));
}

// A straight stroke with the painter's current pen, recorded as drawn.
void DrawLine(QPainter& p, std::vector<Shape>* truth, const QPointF& from, const QPointF& to, double width)
{
    p.drawLine(from, to);
    if (!truth)
        return;
    Shape s;
    s.kind = "line";
    s.width = width;
    s.points = {from, to};
    truth->push_back(std::move(s));
}

bool WriteTruth(const char* path, int size, const std::vector<Shape>& shapes)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    std::fprintf(f, "{\"width\": %d, \"height\": %d, \"shapes\": [", size, size);
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const Shape& s = shapes[i];
        std::fprintf(f, "%s\n{\"kind\": \"%s\", \"width\": %.4f", i ? "," : "", s.kind.c_str(), s.width);
        if (s.kind == "circle")
            std::fprintf(f, ", \"cx\": %.4f, \"cy\": %.4f, \"r\": %.4f", s.cx, s.cy, s.r);
        else
        {
            std::fputs(", \"points\": [", f);
            for (size_t k = 0; k < s.points.size(); ++k)
                std::fprintf(f, "%s[%.4f, %.4f]", k ? ", " : "", s.points[k].x(), s.points[k].y());
            std::fputs("]", f);
        }
        std::fputs("}", f);
    }
    std::fputs("\n]}\n", f);
    return std::fclose(f) == 0;
}

double InkFraction(const QImage& img)
{
    long long ink = 0;
    for (int y = 0; y < img.height(); ++y)
    {
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            ink += row[x] < 128;
    }
    return static_cast<double>(ink) / (static_cast<double>(img.width()) * img.height());
}

void DrawBatch(QPainter& p, std::mt19937& rng, int size, int count, std::vector<Shape>* truth)
{
    std::uniform_real_distribution<double> pos(0.0, size);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < count; ++i)
    {
        const double kind = unit(rng);
        if (kind < 0.35)
        {
            // A straight line of a drawing: long, 1 to 4 pixels wide.
            const double width = 1 + 3 * unit(rng);
            p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
            const double x = pos(rng), y = pos(rng);
            const double len = size * (0.02 + 0.1 * unit(rng));
            const double a = unit(rng) < 0.6 ? (unit(rng) < 0.5 ? 0.0 : 1.5707963) : 6.2831853 * unit(rng);
            const QPointF from(x, y), to(x + len * std::cos(a), y + len * std::sin(a));
            DrawLine(p, truth, from, to, width);
        }
        else if (kind < 0.55)
        {
            const double width = 1 + 3 * unit(rng);
            p.setPen(QPen(Qt::black, width));
            p.setBrush(Qt::NoBrush);
            const double r = size * (0.003 + 0.03 * unit(rng));
            const QPointF centre(pos(rng), pos(rng));
            p.drawEllipse(centre, r, r);
            if (truth)
            {
                Shape s;
                s.kind = "circle";
                s.width = width;
                s.cx = centre.x();
                s.cy = centre.y();
                s.r = r;
                truth->push_back(std::move(s));
            }
        }
        else if (kind < 0.62)
        {
            // Hatching: a few parallel lines across a box, spaced well apart from their width.
            const double width = 1 + 2 * unit(rng);
            p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
            const double x = pos(rng), y = pos(rng);
            const double len = 30 + 90 * unit(rng);
            const double gap = 4 * width + 4 + 6 * unit(rng);
            const int lines = 3 + static_cast<int>(6 * unit(rng));
            const double a = 6.2831853 * unit(rng);
            const double ux = std::cos(a), uy = std::sin(a);
            for (int k = 0; k < lines; ++k)
            {
                const QPointF from(x - uy * gap * k, y + ux * gap * k);
                DrawLine(p, truth, from, QPointF(from.x() + ux * len, from.y() + uy * len), width);
            }
        }
        else
        {
            // A word of handwriting: letters of one stroke each, an arch or a wave
            // going right (its control points ordered in x, so a letter never loops
            // back over itself), some with a hook down; letters stand apart.
            const double width = 1 + 2 * unit(rng);
            p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap));
            double x = pos(rng);
            const double y = pos(rng);
            const double h = 12 + 20 * unit(rng);
            const int letters = 3 + static_cast<int>(6 * unit(rng));
            for (int l = 0; l < letters; ++l)
            {
                QPainterPath path(QPointF(x, y + h));
                path.cubicTo(QPointF(x + h * (0.05 + 0.25 * unit(rng)), y - h * 0.3),
                             QPointF(x + h * (0.3 + 0.25 * unit(rng)), y + h * 1.2),
                             QPointF(x + h * 0.6, y + h * unit(rng)));
                double right = x + h * 0.6;
                if (unit(rng) < 0.5)
                {
                    path.quadTo(QPointF(x + h, y), QPointF(x + h * 0.9, y + h));
                    right = x + h;
                }
                p.drawPath(path);
                AddPathShape(truth, path, width);
                x = right + 0.35 * h + 2 * width;
            }
        }
    }
}
// make_drawing --kind: a filled drawing and its truth drawn larger.
int MakeFilledDrawing(int argc, char** argv, const char* out, int size, unsigned seed, FilledDrawingArgs& filled,
                      const std::string& truthPng)
{
    // Text needs the font database, which needs an application (with no screen).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    filled.width = filled.height = size;
    filled.seed = seed;
    QImage bitmap, truth;
    std::string error;
    if (!DrawFilledDrawing(filled, bitmap, truthPng.empty() ? nullptr : &truth, &error))
    {
        std::fprintf(stderr, "make_drawing: %s\n", error.c_str());
        return 2;
    }
    if (!bitmap.save(QString::fromLocal8Bit(out), "PNG") ||
        (!truthPng.empty() && !truth.save(QString::fromStdString(truthPng), "PNG")))
    {
        std::fprintf(stderr, "make_drawing: cannot write the drawing\n");
        return 1;
    }
    std::printf("wrote %s: %d x %d, ink %.2f%%\n", out, size, size, InkFraction(bitmap.convertToFormat(QImage::Format_Grayscale8)) * 100.0);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const char* truthPath = nullptr;
    unsigned seed = 20261212u;
    std::string kind;
    std::vector<const char*> args;
    FilledDrawingArgs filled;
    std::string truthPng;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--kind" && i + 1 < argc)
            kind = argv[++i];
        else if (std::string(argv[i]) == "--font" && i + 1 < argc)
            filled.font = argv[++i];
        else if (std::string(argv[i]) == "--text" && i + 1 < argc)
            filled.text = argv[++i];
        else if (std::string(argv[i]) == "--truth-png" && i + 1 < argc)
            truthPng = argv[++i];
        else if (std::string(argv[i]) == "--truth-scale" && i + 1 < argc)
            filled.truthScale = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--stroke-widths" && i + 1 < argc)
        {
            double a = 0.0, b = 0.0;
            if (std::sscanf(argv[++i], "%lf-%lf", &a, &b) != 2 || !(a > 0.0) || !(b >= a) || b > 100.0)
            {
                std::fprintf(stderr, "make_drawing: --stroke-widths takes A-B, 0 < A <= B <= 100\n");
                return 2;
            }
            filled.thinnest = a;
            filled.widest = b;
        }
        else if (std::string(argv[i]) == "--truth" && i + 1 < argc)
            truthPath = argv[++i];
        else if (std::string(argv[i]) == "--seed" && i + 1 < argc)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else
            args.push_back(argv[i]);
    }
    if (args.empty())
    {
        std::fprintf(stderr, "usage: make_drawing OUTPUT.png [SIZE] [INK_PERCENT] [--truth TRUTH.json] [--seed N] [--kind NAME]\n");
        return 2;
    }
    const int size = args.size() > 1 ? std::atoi(args[1]) : 8000;
    if (kind == "shapes" || kind == "glyphs" || kind == "lineart")
    {
        filled.kind = kind;
        return MakeFilledDrawing(argc, argv, args[0], size, seed, filled, truthPng);
    }
    const double target = (args.size() > 2 ? std::atof(args[2]) : 3.0) / 100.0;
    if (size < 16 || size > 60000 || target <= 0.0 || target >= 0.5)
    {
        std::fprintf(stderr, "make_drawing: size must be 16..60000 and ink 0..50 percent\n");
        return 2;
    }
    QImage grey(size, size, QImage::Format_Grayscale8);
    grey.fill(255);
    std::mt19937 rng(seed);
    const double area = static_cast<double>(size) * size;
    double ink = 0.0;
    std::vector<Shape> truth;
    if (!kind.empty())
    {
        std::vector<KindShape> drawn;
        if (!DrawKind(kind, grey, rng, truthPath ? &drawn : nullptr))
        {
            std::fprintf(stderr, "make_drawing: unknown kind %s\n", kind.c_str());
            return 2;
        }
        for (KindShape& k : drawn)
            truth.push_back(Shape{k.kind, k.width, k.cx, k.cy, k.r, std::move(k.points)});
        ink = InkFraction(grey);
    }
    else
    {
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Batches sized from the remaining ink, re-measured after each batch.
        int batch = static_cast<int>(area / 4.0e5) + 20;
        long long drawn = 0;
        while (ink < target)
        {
            DrawBatch(painter, rng, size, batch, truthPath ? &truth : nullptr);
            drawn += batch;
            painter.end();
            ink = InkFraction(grey);
            painter.begin(&grey);
            painter.setRenderHint(QPainter::Antialiasing, false);
            const double perShape = ink / static_cast<double>(drawn);
            if (perShape > 0.0)
                batch = std::max(10, static_cast<int>(0.9 * (target - ink) / perShape) + 1);
        }
    }
    const QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (!mono.save(QString::fromLocal8Bit(args[0]), "PNG"))
    {
        std::fprintf(stderr, "make_drawing: cannot write %s\n", args[0]);
        return 1;
    }
    if (truthPath && !WriteTruth(truthPath, size, truth))
    {
        std::fprintf(stderr, "make_drawing: cannot write %s\n", truthPath);
        return 1;
    }
    std::printf("wrote %s: %d x %d, ink %.2f%%\n", args[0], size, size, ink * 100.0);
    return 0;
}
