// Draws a synthetic line drawing for the vectorisation benchmark: straight lines,
// circles and short handwriting-like strokes in black on white, about 3% ink, saved
// as a 1-bit PNG.
//
//   make_drawing OUTPUT.png [SIZE] [INK_PERCENT]
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{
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

void DrawBatch(QPainter& p, std::mt19937& rng, int size, int count)
{
    std::uniform_real_distribution<double> pos(0.0, size);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < count; ++i)
    {
        const double kind = unit(rng);
        if (kind < 0.35)
        {
            // A straight line of a drawing: long, 2 to 5 pixels wide.
            p.setPen(QPen(Qt::black, 2 + 3 * unit(rng), Qt::SolidLine, Qt::FlatCap));
            const double x = pos(rng), y = pos(rng);
            const double len = size * (0.02 + 0.1 * unit(rng));
            const double a = unit(rng) < 0.6 ? (unit(rng) < 0.5 ? 0.0 : 1.5707963) : 6.2831853 * unit(rng);
            p.drawLine(QPointF(x, y), QPointF(x + len * std::cos(a), y + len * std::sin(a)));
        }
        else if (kind < 0.55)
        {
            p.setPen(QPen(Qt::black, 2 + 2 * unit(rng)));
            p.setBrush(Qt::NoBrush);
            const double r = size * (0.003 + 0.03 * unit(rng));
            p.drawEllipse(QPointF(pos(rng), pos(rng)), r, r);
        }
        else
        {
            // A word of text-like strokes: a run of small loops and hooks.
            p.setPen(QPen(Qt::black, 2 + unit(rng), Qt::SolidLine, Qt::RoundCap));
            double x = pos(rng);
            const double y = pos(rng);
            const double h = 12 + 20 * unit(rng);
            const int letters = 3 + static_cast<int>(6 * unit(rng));
            for (int l = 0; l < letters; ++l)
            {
                QPainterPath path(QPointF(x, y + h));
                path.cubicTo(QPointF(x + h * unit(rng), y - h * 0.3), QPointF(x + h * unit(rng), y + h * 1.2),
                             QPointF(x + h * 0.6, y + h * unit(rng)));
                if (unit(rng) < 0.5)
                    path.quadTo(QPointF(x + h, y), QPointF(x + h * 0.7, y + h));
                p.drawPath(path);
                x += h * 0.8;
            }
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: make_drawing OUTPUT.png [SIZE] [INK_PERCENT]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 8000;
    const double target = (argc > 3 ? std::atof(argv[3]) : 3.0) / 100.0;
    if (size < 16 || size > 60000 || target <= 0.0 || target >= 0.5)
    {
        std::fprintf(stderr, "make_drawing: size must be 16..60000 and ink 0..50 percent\n");
        return 2;
    }
    QImage grey(size, size, QImage::Format_Grayscale8);
    grey.fill(255);
    std::mt19937 rng(20261212u);
    const double area = static_cast<double>(size) * size;
    double ink = 0.0;
    {
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Batches sized from the remaining ink, re-measured after each batch.
        int batch = static_cast<int>(area / 4.0e5) + 20;
        long long drawn = 0;
        while (ink < target)
        {
            DrawBatch(painter, rng, size, batch);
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
    if (!mono.save(QString::fromLocal8Bit(argv[1]), "PNG"))
    {
        std::fprintf(stderr, "make_drawing: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s: %d x %d, ink %.2f%%\n", argv[1], size, size, ink * 100.0);
    return 0;
}
