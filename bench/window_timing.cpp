// How the main window feels during its long commands on a large image, offscreen: for each
// command its wall and CPU time, how often the progress bar changed (the longest stretch
// without a change, the number of reports posted to the bar, whether the values only rose
// and where they ended), the longest lateness of a 10 ms timer of the GUI thread (a starved
// event loop shows here), and the memory of the process (resident, and allocated as the
// allocator counts it) and of the undo history after it.
//
//   QT_QPA_PLATFORM=offscreen window_timing IMAGE [STEPS]
//
// STEPS is a comma-separated list run in order (default: the whole script below):
//   open, bw (Convert to BW, default method), despeckle, invert, centre, outline (vectorise
//   by either route), dxf, svg (save the vectors), png (save the raster), undo, close,
//   bwcancel, bwcancel25 (show the Convert to BW dialog with the adaptive method, at 100% or
//   zoomed out to 25%, time one preview and press Cancel), closebusy (ask to close the window
//   0.5 s into an outline vectorisation), trim (give the allocator's free memory back to the
//   system, to tell memory in use from free memory the allocator keeps).
// OMP_NUM_THREADS sets the threads of the algorithms; WINDOW_TIMING_TRACE=1 prints every value
// the bar took, with its time, on stderr.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CAppSettings.h"
#include "ui/CRasterDestView.h"
#include "ui/MainWindow.h"
#include "ui/QRasterConvertToBWDlg.h"

namespace
{
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the program has allocated and not freed, as the allocator counts them: a number that
// falls where the resident memory does not shows free memory the allocator keeps.
double AllocatedMb()
{
    const struct mallinfo2 info = mallinfo2();
    return (static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd)) / (1024.0 * 1024.0);
}

int ClickButton(QDialog* dialog, const QString& text)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    {
        if (button->text() == text)
        {
            button->click();
            return dialog->result();
        }
    }
    return QDialog::Rejected;
}

class TimedWindow : public MainWindow
{
public:
    FileDialogAnswer RunFileDialog(const FileDialogRequest&) override
    {
        FileDialogAnswer answer;
        answer.fileName = nextFile;
        return answer;
    }
    int RunMessageBox(QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons buttons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        if (buttons.testFlag(QMessageBox::Discard))
            return QMessageBox::Discard;
        return QMessageBox::Ok;
    }
    int RunDialog(QDialog* dialog) override
    {
        if (playDialog)
            return playDialog(dialog);
        return ClickButton(dialog, QStringLiteral("OK"));
    }

    QString nextFile;
    std::function<int(QDialog*)> playDialog;
};

// Counts the reports queued to the progress bar from the worker thread.
class PostedCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++posted;
        return false;
    }
    long posted = 0;
};

struct Probe
{
    QElapsedTimer clock;
    std::vector<std::pair<double, int>> values;
    double lastTick = 0.0;
    double worstLate = 0.0;
    bool active = false;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: window_timing IMAGE [STEPS]\n");
        return 2;
    }
    const QString image = QString::fromLocal8Bit(argv[1]);
    const QString steps = argc > 2 ? QString::fromLatin1(argv[2])
                                   : QStringLiteral("open,bw,despeckle,centre,outline,dxf,svg,png,invert,undo,"
                                                    "undo,bwcancel,bwcancel25,closebusy,close,trim");
    QTemporaryDir out;
    TimedWindow window;
    window.SetupWindow();
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();

    Probe probe;
    probe.clock.start();
    PostedCounter counter;
    QProgressBar* bar = window.ProgressBar();
    bar->installEventFilter(&counter);
    QObject::connect(bar, &QProgressBar::valueChanged, [&probe](int value) {
        if (probe.active)
            probe.values.push_back({probe.clock.nsecsElapsed() / 1e9, value});
    });
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&probe]() {
        const double now = probe.clock.nsecsElapsed() / 1e9;
        if (probe.active)
            probe.worstLate = std::max(probe.worstLate, now - probe.lastTick - 0.010);
        probe.lastTick = now;
    });
    ticker.start();

    std::printf("%-10s %8s %8s %8s %7s %6s %5s %5s %8s %8s %8s %8s %5s\n", "step", "wall_s", "cpu_s", "gap_s", "posted",
                "values", "mono", "end", "late_s", "rss_MB", "alloc_MB", "hist_MB", "steps");
    for (const QString& step : steps.split(QLatin1Char(',')))
    {
        window.playDialog = nullptr;
        probe.values.clear();
        probe.worstLate = 0.0;
        counter.posted = 0;
        probe.lastTick = probe.clock.nsecsElapsed() / 1e9;
        const double start = probe.lastTick;
        const double cpuStart = CpuSeconds();
        probe.active = true;
        double cancelAt = -1.0;
        if (step == QLatin1String("open"))
        {
            window.nextFile = image;
            window.OpenAction()->trigger();
        }
        else if (step == QLatin1String("bw"))
            window.OnRasterConvertToBW();
        else if (step == QLatin1String("bwcancel") || step == QLatin1String("bwcancel25"))
        {
            // The dialog shown with the adaptive method, zoomed out to 25% for bwcancel25; a
            // Cancel pressed while its preview is being filtered waits for that preview.
            const bool zoomOut = step == QLatin1String("bwcancel25");
            window.playDialog = [&probe, &cancelAt, zoomOut](QDialog* dialog) {
                auto* dlg = static_cast<QRasterConvertToBWDlg*>(dialog);
                dlg->resize(1000, 800);
                dlg->show();
                dlg->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Adaptive);
                for (int i = 0; zoomOut && i < 8; ++i)
                    dlg->ZoomOutButton()->click();
                QApplication::processEvents();
                QElapsedTimer preview;
                preview.start();
                dlg->DestView()->InvalidatePreview();
                QApplication::processEvents();
                dlg->DestView()->viewport()->repaint();
                std::fprintf(stderr, "preview %.3f s\n", preview.nsecsElapsed() / 1e9);
                cancelAt = probe.clock.nsecsElapsed() / 1e9;
                return ClickButton(dialog, QStringLiteral("Cancel"));
            };
            window.OnRasterConvertToBW();
        }
        else if (step == QLatin1String("despeckle"))
            window.OnRasterDespeckle();
        else if (step == QLatin1String("invert"))
            window.InvertAction()->trigger();
        else if (step == QLatin1String("centre") || step == QLatin1String("outline"))
        {
            AppSettings().CurrentOptions.VecMode = step == QLatin1String("centre") ? 0 : 1;
            window.StartVectorizingAction()->trigger();
        }
        else if (step == QLatin1String("closebusy"))
        {
            // A close asked for 0.5 s into the run: refused or honoured, and when.
            bool accepted = false;
            QTimer::singleShot(500, [&window, &accepted, &cancelAt, &probe]() {
                cancelAt = probe.clock.nsecsElapsed() / 1e9;
                QCloseEvent event;
                QApplication::sendEvent(&window, &event);
                accepted = event.isAccepted();
            });
            AppSettings().CurrentOptions.VecMode = 1;
            window.StartVectorizingAction()->trigger();
            std::fprintf(stderr, "close during the run %s\n", accepted ? "accepted" : "refused");
            QElapsedTimer after;
            after.start();
            while (window.isVisible() && after.elapsed() < 1000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::fprintf(stderr, "window %s after the run\n", window.isVisible() ? "still open" : "closed");
            window.show();
        }
        else if (step == QLatin1String("dxf") || step == QLatin1String("svg"))
        {
            window.nextFile = QDir(out.path()).filePath(QStringLiteral("out.") + step);
            window.SaveVectorAsAction()->trigger();
        }
        else if (step == QLatin1String("png"))
        {
            window.nextFile = QDir(out.path()).filePath(QStringLiteral("out.png"));
            window.SaveRasterAsAction()->trigger();
        }
        else if (step == QLatin1String("undo"))
            window.OnEditUndo();
        else if (step == QLatin1String("close"))
            window.OnFileClose();
        else if (step == QLatin1String("trim"))
            malloc_trim(0);
        else
        {
            std::fprintf(stderr, "unknown step %s\n", step.toUtf8().constData());
            continue;
        }
        QApplication::processEvents();
        probe.active = false;
        const double end = probe.clock.nsecsElapsed() / 1e9;
        double gap = 0.0;
        double last = start;
        bool monotonic = true;
        int previous = -1;
        for (const auto& v : probe.values)
        {
            gap = std::max(gap, v.first - last);
            last = v.first;
            monotonic = monotonic && v.second >= previous;
            previous = v.second;
        }
        gap = std::max(gap, end - last);
        if (qEnvironmentVariableIsSet("WINDOW_TIMING_TRACE"))
            for (const auto& v : probe.values)
                std::fprintf(stderr, "%s %.3f %d\n", step.toUtf8().constData(), v.first - start, v.second);
        const CVecDoc& doc = window.Document();
        std::printf("%-10s %8.3f %8.2f %8.3f %7ld %6zu %5s %5d %8.3f %8.1f %8.1f %8.1f %5d", step.toUtf8().constData(),
                    end - start, CpuSeconds() - cpuStart, gap, counter.posted, probe.values.size(),
                    monotonic ? "yes" : "NO", bar->value(), probe.worstLate, ResidentMb(), AllocatedMb(),
                    doc.UndoHistory.GetByteTotal() / (1024.0 * 1024.0), doc.UndoHistory.GetStepCount());
        if (cancelAt >= 0.0)
            std::printf("  cancel->end %.3f s", end - cancelAt);
        std::printf("  contours %zu arcs %zu\n", doc.Contours.size(), doc.Arcs.size());
        std::fflush(stdout);
    }
    return 0;
}
