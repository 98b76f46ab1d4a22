// Repaint times of the main vector view over a large result: a 1-bit scan with 100,000
// contours of 1,000,000 points in all (polylines, filled polygons and splines) and a
// thousand arcs, painted offscreen at zoom-to-fit and at 100%.
//
//   paint_bench [CONTOURS] [POINTS_PER_CONTOUR] [REPEATS] [MIXED] [SHOT_PREFIX]
//               (default 100000 10 25 1)
//
// The memory of the whole window over a large scan:
//
//   paint_bench window WIDTH HEIGHT [full]        (QF_SHOT=prefix saves the views at fit)
//
// builds the main window offscreen, opens a generated 1-bit sheet of that size (a grid of
// thin lines) from a PNG file, paints the three views at fit and at 100% and prints the
// peak resident size beyond the window's own and the image's; with "full" it also
// vectorises and saves the sheet and prints the peak of the whole run.
//
// MIXED 0 makes every contour a plain polyline; with SHOT_PREFIX the view is also saved as
// SHOT_PREFIX-fit.png and SHOT_PREFIX-100.png for a look.
//
// Prints, per zoom, the first paint (which builds the raster pixmap) and the median and
// worst of the repaints that follow.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <time.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <string>

#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "bench/ProcessMemory.h"
#include "export/SaveFormatCode.h"
#include "ui/MainWindow.h"
#include "ui/QVecView.h"

namespace
{
void FillDocument(CVecDoc& doc, int contours, int perContour, bool mixed)
{
    const int w = 6000, h = 4500;
    doc.Image = QImage(w, h, QImage::Format_Mono);
    doc.Image.setColorCount(2);
    doc.Image.setColor(0, qRgb(0, 0, 0));
    doc.Image.setColor(1, qRgb(255, 255, 255));
    doc.Image.fill(1);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> ux(20.0, w - 40.0), uy(20.0, h - 40.0), step(-6.0, 6.0);
    for (int y = 0; y < h; y += 7)  // some ink, so the raster is not a flat colour
        for (int x = (y * 13) % 17; x < w; x += 17)
            doc.Image.setPixel(x, y, 0);
    for (int i = 0; i < contours; ++i)
    {
        CVecCont c;
        double x = ux(rng), y = uy(rng);
        for (int k = 0; k < perContour; ++k)
        {
            c.Add(C2DPoint(x, y));
            x += 3.0 + step(rng) * 0.3;
            y += step(rng);
        }
        c.color = COLORREF(rng() & 0xFFFFFF);
        const int kind = mixed ? i % 10 : 9;
        if (kind == 0)
        {
            c[perContour - 1] = c[0];
            c.closed = c.filled = true;
        }
        else if (kind == 1)
        {
            for (int k = 1; k < perContour; ++k)
            {
                const C2DPoint a = c[k - 1], b = c[k];
                c.ctrl.Add(C2DPoint(a.x + (b.x - a.x) / 3.0, a.y + (b.y - a.y) / 3.0 + 1.0));
                c.ctrl.Add(C2DPoint(a.x + 2.0 * (b.x - a.x) / 3.0, a.y + 2.0 * (b.y - a.y) / 3.0 - 1.0));
            }
            c.spline = true;
        }
        doc.Contours.push_back(std::move(c));
    }
    for (int i = 0; i < 1000; ++i)
        doc.Arcs.push_back(CVecArc(C2DPoint(ux(rng), uy(rng)), 5.0 + (i % 40), 0.3, 2.5 + (i % 3), i % 4 == 0));
}

// CPU time of this thread, in milliseconds: on a busy machine it shows the cost of a paint
// better than the wall clock.
double ThreadMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void Measure(const char* name, QVecView& view, int repeats)
{
    QWidget* vp = view.viewport();
    QElapsedTimer timer;
    timer.start();
    vp->repaint();
    const double first = timer.nsecsElapsed() / 1e6;
    std::vector<double> wall, cpu;
    for (int i = 0; i < repeats; ++i)
    {
        const double c0 = ThreadMs();
        timer.restart();
        vp->repaint();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(ThreadMs() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-22s scale %6.3f  first %7.2f ms  median %7.2f ms (cpu %7.2f)  best %7.2f ms\n", name,
                view.CurrentScale(), first, wall[wall.size() / 2], cpu[cpu.size() / 2], wall.front());
}
} // namespace

namespace
{
// A white 1-bit sheet with black lines of one and two pixels every 97 rows and 131
// columns, and a short diagonal stroke in every cell.
QImage MakeSheet(int w, int h)
{
    QImage sheet(w, h, QImage::Format_Mono);
    sheet.setColorCount(2);
    sheet.setColor(0, qRgb(0, 0, 0));
    sheet.setColor(1, qRgb(255, 255, 255));
    sheet.fill(1);
    sheet.setDotsPerMeterX(15748);  // 400 dpi
    sheet.setDotsPerMeterY(15748);
    auto ink = [&sheet](int x, int y) {
        uchar* line = sheet.scanLine(y);
        line[x >> 3] &= uchar(~(0x80 >> (x & 7)));
    };
    for (int y = 0; y < h; ++y)
    {
        for (int x = 40; x < w; x += 131)
            ink(x, y);
        if (y % 97 == 30 || y % 97 == 31)
            for (int x = 0; x < w; ++x)
                ink(x, y);
    }
    for (int cy = 40; cy + 60 < h; cy += 97)
        for (int cx = 50; cx + 60 < w; cx += 131)
            for (int k = 0; k < 40; ++k)
                ink(cx + 10 + k, cy + 10 + k / 2);
    return sheet;
}

void PaintAll(MainWindow& window)
{
    for (QVecView* view : {window.MainView(), window.MagnifierView(), window.OverView()})
        view->viewport()->repaint();
    QApplication::processEvents();
}

int WindowMemory(int w, int h, bool full)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    const QString png = home.filePath(QStringLiteral("sheet.png"));
    qint64 imageBytes = 0;
    {
        const QImage sheet = MakeSheet(w, h);
        imageBytes = sheet.sizeInBytes();
        if (!sheet.save(png, "PNG"))
        {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
            return 1;
        }
    }

    MainWindow window;
    g_pMainWindow = &window;
    window.SetupWindow();
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();
    PaintAll(window);
    const long long baseKb = StatusKb("VmRSS");
    ResetPeak();

    QElapsedTimer timer;
    timer.start();
    window.LoadFile(png);
    const double openMs = timer.nsecsElapsed() / 1e6;
    if (window.Document().Image.isNull())
    {
        std::fprintf(stderr, "the sheet did not open\n");
        return 1;
    }
    PaintAll(window);
    timer.restart();
    window.OnViewZoomToFit();
    PaintAll(window);
    const double fitMs = timer.nsecsElapsed() / 1e6;
    // QF_SHOT=<prefix> keeps a look at the views at fit.
    const QByteArray shot = qgetenv("QF_SHOT");
    if (!shot.isEmpty())
    {
        window.MainView()->viewport()->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("-main-fit.png"));
        window.OverView()->viewport()->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("-overview.png"));
    }
    timer.restart();
    window.OnViewZoomOriginal();
    PaintAll(window);
    const double originalMs = timer.nsecsElapsed() / 1e6;
    const long long viewsPeakKb = StatusKb("VmHWM");
    const double beyondMb = ((viewsPeakKb - baseKb) * 1024.0 - double(imageBytes)) / (1024.0 * 1024.0);
    std::printf("sheet %dx%d 1 bpp (%.1f MB): open %.0f ms, fit %.0f ms, 100%% %.0f ms; "
                "peak beyond window and image %.1f MB (window %.1f MB)\n",
                w, h, imageBytes / 1048576.0, openMs, fitMs, originalMs, beyondMb, baseKb / 1024.0);
    if (!full)
        return 0;

    window.OnViewZoomToFit();
    PaintAll(window);
    timer.restart();
    window.OnVectorStartVectorizing();
    const double vectoriseMs = timer.nsecsElapsed() / 1e6;
    PaintAll(window);
    timer.restart();
    const int saved = window.Document().SaveVector(home.filePath(QStringLiteral("sheet.svg")), SaveFormatSvg);
    const double saveMs = timer.nsecsElapsed() / 1e6;
    std::printf("vectorise %.0f ms (%zu contours), save %s %.0f ms; peak resident size of the run %.1f MB\n",
                vectoriseMs, window.Document().Contours.size(), saved == SaveOk ? "ok" : "FAILED", saveMs,
                StatusKb("VmHWM") / 1024.0);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], "window") == 0)
        return WindowMemory(std::max(1, std::atoi(argv[2])), std::max(1, std::atoi(argv[3])),
                            argc > 4 && std::strcmp(argv[4], "full") == 0);
    const int contours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int perContour = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 25;
    const bool mixed = argc > 4 ? std::atoi(argv[4]) != 0 : true;

    CVecDoc doc;
    FillDocument(doc, contours, perContour, mixed);
    std::printf("contours %d, points %lld, arcs %zu, raster %dx%d 1 bpp\n", contours,
                static_cast<long long>(contours) * perContour, doc.Arcs.size(), doc.Image.width(),
                doc.Image.height());

    QVecView view(nullptr, QView::KindMain, &doc);
    view.SetImage(doc.GetImage());
    view.resize(1280, 960);
    view.show();
    QApplication::processEvents();

    view.ZoomToFit(QGraphicsView::AnchorViewCenter);
    QApplication::processEvents();
    doc.ShowVectors = false;
    Measure("zoom to fit, raster", view, repeats);
    doc.ShowVectors = true;
    Measure("zoom to fit", view, repeats);
    if (argc > 5)
        view.viewport()->grab().save(QString::fromLocal8Bit(argv[5]) + QStringLiteral("-fit.png"));

    view.ZoomOriginal(QGraphicsView::AnchorViewCenter);
    view.centerOn(doc.Image.width() / 2.0, doc.Image.height() / 2.0);
    QApplication::processEvents();
    doc.ShowVectors = false;
    Measure("100%, raster", view, repeats);
    doc.ShowVectors = true;
    Measure("100%", view, repeats);
    if (argc > 5)
        view.viewport()->grab().save(QString::fromLocal8Bit(argv[5]) + QStringLiteral("-100.png"));

    AppSettings().IsNativePolylinesColors = true;
    Measure("100%, native colours", view, repeats);
    return 0;
}
