// The path from a raster file to the first painted window and back to a saved raster,
// timed inside the process, one step a line: wall and CPU seconds and the peak resident
// size. A driver script runs it beside other readers on the same files, one process per run.
//
//   open_time load FILE            the document's load alone, and a digest of its pixels
//   open_time qtread FILE          Qt's image reader alone
//   open_time window FILE          the main window offscreen: open, then the first paint
//   open_time save FILE TARGET     the document's load, then the image written to TARGET
//   open_time savefile FILE TARGET the same written as the raster save writes (beside the
//                                  name, synced, moved over it)
//
// The digest is the MD5 of the pixels as 8-bit RGB rows (alpha dropped), the same bytes
// Pillow's convert("RGB").tobytes() gives, so a reader of another library can be compared.
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <time.h>
#include <vector>

#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "bench/ProcessMemory.h"
#include "ui/CheckedSaveFile.h"
#include "ui/MainWindow.h"
#include "ui/QVecView.h"

namespace
{
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Step
{
    QElapsedTimer wall;
    double cpu0 = 0;
    Step()
    {
        ResetPeak();
        cpu0 = CpuSeconds();
        wall.start();
    }
    void Print(const char* name, double pixelMb) const
    {
        std::printf("%-12s wall %7.3f s  cpu %7.3f s  peak %8.1f MB  (pixels %.1f MB)\n", name,
                    wall.nsecsElapsed() / 1e9, CpuSeconds() - cpu0, StatusKb("VmHWM") / 1024.0, pixelMb);
    }
};

QByteArray RgbDigest(const QImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::vector<char> row(static_cast<size_t>(image.width()) * 3);
    for (int y = 0; y < image.height(); ++y)
    {
        const QImage line = image.copy(0, y, image.width(), 1).convertToFormat(QImage::Format_RGB888);
        std::memcpy(row.data(), line.constScanLine(0), row.size());
        hash.addData(row.data(), static_cast<int>(row.size()));
    }
    return hash.result().toHex();
}

double MbOf(const QImage& image) { return image.sizeInBytes() / 1048576.0; }

// Qt's reader alone, left to make its own image.
int QtRead(const QString& path)
{
    const Step step;
    QImageReader reader(path);
    QImage image;
    const bool ok = reader.read(&image);
    step.Print(ok ? "qt-read" : "qt-read-FAILED", MbOf(image));
    std::printf("format %d\n", int(image.format()));
    return ok ? 0 : 1;
}

int Load(const QString& path)
{
    CVecDoc doc;
    const Step step;
    const int result = doc.Load(path);
    step.Print("load", MbOf(doc.Image));
    if (result != 0)
        return 1;
    std::printf("format %d depth %d  rgb-md5 %s\n", int(doc.Image.format()), doc.Image.depth(),
                RgbDigest(doc.Image).constData());
    return 0;
}

void PaintAll(MainWindow& window)
{
    for (QVecView* view : {window.MainView(), window.MagnifierView(), window.OverView()})
        view->viewport()->repaint();
    QApplication::processEvents();
}

int Window(const QString& path)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    MainWindow window;
    g_pMainWindow = &window;
    window.SetupWindow();
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();
    PaintAll(window);
    std::printf("window       rss %.1f MB\n", StatusKb("VmRSS") / 1024.0);
    const Step open;
    window.LoadFile(path);
    open.Print("open", MbOf(window.Document().Image));
    if (window.Document().Image.isNull())
        return 1;
    const Step paint;
    PaintAll(window);
    paint.Print("first-paint", MbOf(window.Document().Image));
    // What the three views show, to tell that two builds paint alike.
    QCryptographicHash shown(QCryptographicHash::Md5);
    for (QVecView* view : {window.MainView(), window.MagnifierView(), window.OverView()})
    {
        const QImage grab = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown.addData(reinterpret_cast<const char*>(grab.constBits()), int(grab.sizeInBytes()));
    }
    std::printf("views-md5 %s\n", shown.result().toHex().constData());
    const Step again;
    PaintAll(window);
    again.Print("repaint", MbOf(window.Document().Image));
    return 0;
}

int Save(const QString& path, const QString& target, bool committed)
{
    CVecDoc doc;
    if (doc.Load(path) != 0)
        return 1;
    const Step step;
    bool ok = false;
    if (committed)
    {
        // As the raster save writes: beside the name, flushed, synced and moved over it.
        CheckedSaveFile file(target);
        ok = file.open(QIODevice::WriteOnly) &&
             QImageWriter(&file, QFileInfo(target).suffix().toLower().toLatin1()).write(doc.Image) &&
             file.flush() && !file.WriteFailed() && file.commit();
    }
    else
    {
        ok = QImageWriter(target).write(doc.Image);
    }
    step.Print(ok ? "save" : "save-FAILED", MbOf(doc.Image));
    return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0)
        return Load(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "qtread") == 0)
        return QtRead(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "window") == 0)
        return Window(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "save") == 0)
        return Save(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), false);
    if (argc == 4 && std::strcmp(argv[1], "savefile") == 0)
        return Save(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), true);
    std::fprintf(stderr, "usage: open_time load|qtread|window FILE | save|savefile FILE TARGET\n");
    return 2;
}
