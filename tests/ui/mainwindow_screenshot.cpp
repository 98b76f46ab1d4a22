// Shows the main window on a real display with a drawing loaded, converted to black and
// white and vectorised, and saves a grab of it: mainwindow_screenshot <output.png>.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "app/CAppSettings.h"
#include "tests/ui/MainWindowTestHome.h"
#include "tests/ui/ScriptedMainWindow.h"

namespace
{
// Keeps the event loop running for the given time so paints, layouts and queued work are handled.
// Each processEvents call spends at most 20 ms, and the sleep keeps the loop from spinning.
void Settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    // Runs before the application and the settings exist, so the window reads and writes only the
    // private home.
    MainWindowTestHome();
    QApplication::setStyle(QStringLiteral("fusion"));
    QApplication app(argc, argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Creates the output folder so grab.save below cannot fail on a missing directory.
    QDir().mkpath(QFileInfo(output).absolutePath());

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qf_shot_XXXXXX"));
    const QString drawing = dir.filePath(QStringLiteral("drawing.png"));
    if (!dir.isValid() || !MakeTestDrawing(480, 360).save(drawing))
    {
        std::fprintf(stderr, "cannot write the test drawing\n");
        return 1;
    }

    ScriptedMainWindow window;
    // Stays set only while the window lives and is cleared before the window is destroyed at
    // return.
    g_pMainWindow = &window;
    window.SetupWindow();
    AppSettings().CurrentOptions.VecMode = 1;
    window.resize(1280, 800);
    window.show();
    Settle(300);

    // The file dialog that OnFileOpen runs takes this queued answer.
    window.AnswerFile(drawing);
    window.OnFileOpen();
    // From here on, every modal dialog is accepted with its OK button.
    window.playDialog = PressOk;
    window.OnRasterConvertToBW();
    window.OnVectorStartVectorizing();
    Settle(500);

    const bool vectorised = !window.Document().Contours.empty();
    const QImage grab = window.grab().toImage();
    const bool saved = grab.save(output);
    std::printf("contours: %zu, grab %dx%d saved to %s: %s\n", window.Document().Contours.size(), grab.width(),
                grab.height(), qPrintable(output), saved ? "yes" : "no");
    g_pMainWindow = nullptr;
    // Exits with 0 only when vectorising produced at least one contour and the grab was written.
    return vectorised && saved ? 0 : 1;
}
