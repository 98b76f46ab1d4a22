// Paints the pictures of the user interface (tool bar and menu icons, the window icon and
// the About picture) into resources/ui/images. Run once by hand after a change; the PNG
// and ICO files it writes are kept with the sources:
//   QT_QPA_PLATFORM=offscreen ./qf_ui_icongen <source root>/resources/ui/images
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using PaintFn = std::function<void(QPainter&, double)>;

// Makes a transparent ARGB32 canvas and hands the painter to fn with a unit u of min(w, h) / 16.
// For example, 24 x 24 gives u = 1.5 and 64 x 64 gives u = 4, so painters that scale by u fill the
// canvas. The 16 x 15 pictures ignore u and draw in raw pixels.
QImage Paint(int w, int h, const PaintFn& fn)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    fn(p, std::min(w, h) / 16.0);  // every picture is drawn on a 16-unit grid
    return img;
}

void Magnifier(QPainter& p, double u, int sign)
{
    // save/restore keeps the scale local, so the caller's painter comes back with its own
    // transform.
    p.save();
    p.scale(u, u);
    p.setPen(QPen(QColor(60, 60, 70), 1.6));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
    p.setPen(QPen(QColor(90, 60, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.0, 10.0), QPointF(14.5, 14.5));
    p.setPen(QPen(QColor(20, 20, 20), 1.4));
    // sign 0 draws a plain lens, a negative sign adds only the horizontal bar (minus), and a
    // positive sign adds the vertical bar as well (plus).
    if (sign != 0)
        p.drawLine(QPointF(4.0, 6.5), QPointF(9.0, 6.5));
    if (sign > 0)
        p.drawLine(QPointF(6.5, 4.0), QPointF(6.5, 9.0));
    p.restore();
}

// Draws the application emblem on the 16-unit grid. It is a closed feather made of two cubic
// curves meeting at the nib, then a light shaft line and a red ink stroke under the nib.
void Quill(QPainter& p, double u)
{
    p.save();
    p.scale(u, u);
    QPainterPath feather;
    feather.moveTo(2.5, 13.5);
    feather.cubicTo(4.0, 8.0, 9.0, 2.5, 14.5, 1.5);
    feather.cubicTo(13.0, 6.0, 9.0, 11.0, 2.5, 13.5);
    p.setPen(QPen(QColor(40, 50, 90), 0.6));
    p.setBrush(QColor(70, 110, 190));
    p.drawPath(feather);
    p.setPen(QPen(QColor(230, 235, 250), 0.5));
    p.drawLine(QPointF(3.0, 13.0), QPointF(13.5, 2.5));
    p.setPen(QPen(QColor(200, 40, 30), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath stroke;
    stroke.moveTo(1.0, 15.0);
    stroke.cubicTo(4.0, 12.0, 6.0, 16.0, 9.0, 14.0);
    p.drawPath(stroke);
    p.restore();
}

// Creates any missing parent folder first, so names such as "win/zoomin.png" work on a fresh
// output folder. On failure it prints the path and returns false instead of stopping.
bool SavePng(const QString& dir, const QString& name, const QImage& img)
{
    const QString path = dir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (img.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// An icon file with one 32-bit DIB entry per image (AND mask all zero: alpha decides).
bool SaveIco(const QString& path, const std::vector<QImage>& images)
{
    QByteArray out;
    // Both writers emit bytes least significant first, as the ICO and BMP headers need.
    auto put16 = [&out](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    std::vector<QByteArray> bodies;
    for (const QImage& src : images)
    {
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        // The 1-bit AND mask has rows padded to whole 32-bit words. For example, w = 16 or 32
        // gives 4 bytes per row and w = 48 gives 8.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray body;
        auto b32 = [&body](quint32 v) {
            for (int i = 0; i < 4; ++i)
                body.append(char((v >> (8 * i)) & 0xFF));
        };
        auto b16 = [&body](quint16 v) { body.append(char(v & 0xFF)).append(char(v >> 8)); };
        // The 40-byte bitmap info header holds the width, a doubled height, 1 plane, 32 bits per
        // pixel and no compression. After it come the size of the pixel data and four zero fields.
        b32(40);
        b32(quint32(w));
        b32(quint32(2 * h));  // colour rows and mask rows
        b16(1);
        b16(32);
        b32(0);
        // Counts colour bytes plus mask bytes. For a 16 x 16 image that is 16*16*4 + 4*16 = 1088.
        b32(quint32(w * h * 4 + maskStride * h));
        b32(0);
        b32(0);
        b32(0);
        b32(0);
        // Rows are stored bottom-up, so the last scan line comes first.
        for (int y = h - 1; y >= 0; --y)
        {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x)
                b32(quint32(row[x]));  // little-endian 0xAARRGGBB is B, G, R, A
        }
        // An all-zero mask leaves transparency to the alpha channel alone.
        body.append(QByteArray(maskStride * h, '\0'));
        bodies.push_back(body);
    }
    // Icon directory header: reserved 0, type 1, then the number of images.
    put16(0);
    put16(1);
    put16(quint16(images.size()));
    // The first image body starts after the 6-byte header and one 16-byte entry per image. With
    // the three images written by main that is 6 + 48 = 54.
    quint32 offset = quint32(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i)
    {
        // The size bytes only hold up to 255, so 256 or more is written as 0.
        out.append(char(images[i].width() >= 256 ? 0 : images[i].width()));
        out.append(char(images[i].height() >= 256 ? 0 : images[i].height()));
        // A colour count of 0 means no palette, followed by the reserved byte.
        out.append(char(0));
        out.append(char(0));
        put16(1);
        put16(32);
        // Each entry records its body size and offset. The running offset then moves past that
        // body, so the bodies appended below land exactly where the entries point.
        put32(quint32(bodies[i].size()));
        put32(offset);
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray& b : bodies)
        out.append(b);
    QFile file(path);
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}
} // namespace

// Exits with 2 when no output folder is given, with 1 if any file could not be written, and with 0
// otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    // ok &= still runs every later save after a failure, so all writable files are produced and
    // the failure shows only in the exit code.
    ok &= SavePng(dir, "file_open.png", Paint(24, 24, [](QPainter& p, double u) {
        p.scale(u, u);
        p.setPen(QPen(QColor(120, 90, 20), 0.8));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 4.0, 12.0, 9.5));
        p.setBrush(QColor(250, 220, 120));
        QPolygonF lid;
        lid << QPointF(3.5, 7.0) << QPointF(15.0, 7.0) << QPointF(13.0, 13.5) << QPointF(1.5, 13.5);
        p.drawPolygon(lid);
    }));
    ok &= SavePng(dir, "vector_save.png", Paint(24, 24, [](QPainter& p, double u) {
        p.scale(u, u);
        p.setPen(QPen(QColor(30, 40, 80), 0.8));
        p.setBrush(QColor(70, 90, 160));
        p.drawRect(QRectF(1.5, 1.5, 13.0, 13.0));
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(4.0, 1.5, 8.0, 5.0));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRectF(3.5, 9.0, 9.0, 5.5));
        p.setPen(QPen(QColor(200, 30, 30), 1.0));
        p.drawLine(QPointF(4.5, 13.5), QPointF(11.5, 10.0));
    }));
    ok &= SavePng(dir, "win/zoomin.png", Paint(24, 24, [](QPainter& p, double u) { Magnifier(p, u, 1); }));
    ok &= SavePng(dir, "win/zoomout.png", Paint(24, 24, [](QPainter& p, double u) { Magnifier(p, u, -1); }));
    ok &= SavePng(dir, "win/zoom.png", Paint(24, 24, [](QPainter& p, double u) { Magnifier(p, u, 0); }));
    // The 16 x 15 toolbar pictures use pixel coordinates directly, with half-pixel offsets so that
    // 1-pixel outlines fall on whole pixels.
    ok &= SavePng(dir, "raster_convert_to_BW_16_15.png", Paint(16, 15, [](QPainter& p, double) {
        p.setPen(QPen(QColor(40, 40, 40), 1.0));
        QLinearGradient g(0, 0, 8, 0);
        g.setColorAt(0, QColor(230, 80, 60));
        g.setColorAt(1, QColor(60, 120, 220));
        p.setBrush(g);
        p.drawRect(QRectF(0.5, 0.5, 7.5, 13.5));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(8.0, 0.5, 7.0, 7.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8.0, 7.5, 7.0, 6.5));
    }));
    ok &= SavePng(dir, "raster_despeckle_16_15.png", Paint(16, 15, [](QPainter& p, double) {
        p.setPen(QPen(QColor(60, 60, 60), 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 0.5, 14.5, 13.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(2.0, 6.0, 11.0, 3.0));
        const QPointF specks[] = {{3, 3}, {11, 2.5}, {6, 11.5}, {12.5, 11.5}};
        for (const QPointF& s : specks)
            p.drawEllipse(s, 0.8, 0.8);
    }));
    ok &= SavePng(dir, "raster_remove_isolated_spot_16_15.png", Paint(16, 15, [](QPainter& p, double) {
        p.setPen(QPen(QColor(60, 60, 60), 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 0.5, 14.5, 13.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(7.5, 7.0), 3.0, 3.0);
        p.setPen(QPen(QColor(210, 30, 30), 1.6));
        p.drawLine(QPointF(3.0, 2.5), QPointF(12.0, 11.5));
        p.drawLine(QPointF(12.0, 2.5), QPointF(3.0, 11.5));
    }));
    ok &= SavePng(dir, "raster_invert_16_15.png", Paint(16, 15, [](QPainter& p, double) {
        p.setPen(QPen(QColor(60, 60, 60), 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 0.5, 14.5, 13.5));
        QPainterPath half;
        half.moveTo(0.5, 0.5);
        half.lineTo(15.0, 0.5);
        half.lineTo(0.5, 14.0);
        half.closeSubpath();
        p.setBrush(Qt::black);
        p.drawPath(half);
    }));
    ok &= SavePng(dir, "vector_start_red.png", Paint(24, 24, [](QPainter& p, double u) {
        p.scale(u, u);
        QPolygonF play;
        play << QPointF(3.0, 2.0) << QPointF(14.0, 8.0) << QPointF(3.0, 14.0);
        p.setPen(QPen(QColor(120, 10, 10), 0.8));
        p.setBrush(QColor(220, 40, 30));
        p.drawPolygon(play);
        p.setPen(QPen(Qt::white, 1.0));
        p.setBrush(Qt::NoBrush);
        QPainterPath curve;
        curve.moveTo(4.5, 11.0);
        curve.cubicTo(6.0, 5.0, 8.0, 11.0, 10.0, 7.5);
        p.drawPath(curve);
    }));
    // Quill already has the PaintFn signature, so it is passed as it is and reused at every size.
    ok &= SavePng(dir, "QuillforgeLite_64_64.png", Paint(64, 64, Quill));
    // One ICO holds the 16, 32 and 48 pixel renderings of the emblem, each painted at its own size
    // instead of scaled from another.
    ok &= SaveIco(dir + "/QuillforgeLite3.ico",
                  {Paint(16, 16, Quill), Paint(32, 32, Quill), Paint(48, 48, Quill)});
    ok &= SavePng(dir, "QuillforgeLite_32_32.png", Paint(32, 32, Quill));
    return ok ? 0 : 1;
}
