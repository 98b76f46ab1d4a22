// Walks the side panel on a real (virtual) display as a user would: loads a colour
// raster, converts and cleans it through the raster dialogs, picks every built-in preset,
// vectorises by the centreline and by the outline method and saves a DXF file after each.
// A grab of every page, preset and dialog goes into the output folder for a person to
// look at: sidepanel_screenshots <output folder>.
#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "app/CAppSettings.h"
#include "tests/ui/MainWindowTestHome.h"
#include "tests/ui/SidePanelTestWindow.h"
#include "ui/QPresetGB.h"
#include "ui/QSPP1LoadImage.h"
#include "ui/QSPP2AdvancedMode.h"
#include "ui/QSPP3AdvancedMode.h"
#include "ui/QSPP4SaveFile.h"
#include "ui/QSavePresetDlg.h"
#include "ui/QSidePanel.h"

namespace
{
// Keeps the event loop turning for the given time, so that layouts, repaints and queued signals
// land before the next step. Each pass handles events for up to 20 ms and then sleeps 10 ms, so
// every pass takes at least 10 ms and Settle(150) makes at most about fifteen passes. The wait can
// overrun the asked time by up to one pass.
void Settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// A colour drawing: a frame, a circle and a diagonal in dark blue and red on cream.
QImage MakeColourDrawing()
{
    // The image is 320x240 in cream. The frame is four bands 8 pixels wide, at 20..27 and 292..299
    // across and 20..27 and 212..219 down. The ring is every pixel whose squared distance from
    // (160, 120) lies between 60² and 66². The diagonal is the 5-pixel-wide strip where x-60 and
    // y-40 differ by less than 3, for x from 61 to 239. For example, (100, 80) gives 40 - 40 = 0,
    // so it is red.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(qRgb(250, 245, 225));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool frame = (x >= 20 && x < 28) || (x >= 292 && x < 300) || (y >= 20 && y < 28) ||
                               (y >= 212 && y < 220);
            // Without this test the horizontal bands would run out to the image's edges; it clips
            // all four bands to the box from 20 to 299 across and 20 to 219 down.
            const bool inside = x >= 20 && x < 300 && y >= 20 && y < 220;
            const int dx = x - 160, dy = y - 120;
            const int r2 = dx * dx + dy * dy;
            const bool ring = r2 >= 60 * 60 && r2 < 66 * 66;
            const bool diagonal = std::abs((x - 60) - (y - 40)) < 3 && x > 60 && x < 240;
            // The frame is tested first, so where the diagonal or ring crosses it the pixel stays
            // dark blue.
            if (frame && inside)
                image.setPixel(x, y, qRgb(30, 30, 110));
            else if (ring || diagonal)
                image.setPixel(x, y, qRgb(190, 30, 30));
        }
    }
    return image;
}

// Collects every grab into one folder. A failed write does not stop the walk; it only clears ok,
// which makes main end with 1.
struct Shots
{
    QString folder;
    bool ok = true;

    void Take(QWidget* widget, const QString& name)
    {
        // Settles first so the grab shows the widget after the last click has been painted.
        Settle(150);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!widget->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
};

// Returns 1 so that main can end at once with `return Fail(...)`. This keeps it apart from the 2
// given for a missing argument.
int Fail(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    MainWindowTestHome();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    Shots shots;
    shots.folder = QString::fromLocal8Bit(argv[1]);
    // Creates the whole chain of folders. Its result is not checked; a folder that cannot be made
    // shows up as the failed raster write just below.
    QDir().mkpath(shots.folder);
    const QString raster = shots.folder + QStringLiteral("/colour_drawing.png");
    if (!MakeColourDrawing().save(raster, "PNG"))
        return Fail("writing the test raster");

    // The built-in presets, as an installed program finds them in its settings folder.
    const QDir config(AppSettings().ConfigDir);
    config.mkpath(QStringLiteral("."));
    for (const char* name : {"Drawing", "LineArt", "LineArt Splines", "Map", "Outline", "Outline Splines", "Photo"}) {
        const QString target = config.filePath(QLatin1String(name) + QStringLiteral(".vpf"));
        // QFile::copy does not overwrite an existing file, so any preset left by an earlier run is
        // removed first.
        QFile::remove(target);
        if (!QFile::copy(QStringLiteral(":/presets/%1.vpf").arg(QLatin1String(name)), target))
            return Fail("installing the built-in presets");
        // A file copied out of Qt's resources comes out read-only; giving the owner write lets a
        // later run remove it again.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }

    SidePanelTestWindow window;
    // Set before SetupWindow and cleared at the end of main, before the window is destroyed, so
    // the global never outlives the window it names.
    g_pMainWindow = &window;
    window.SetupWindow();
    window.resize(1280, 900);
    window.show();
    Settle(300);
    QSidePanel* panel = window.SidePanel();
    QStackedWidget* stack = panel->PageStack();
    shots.Take(panel, QStringLiteral("01_load_empty"));

    // Every raster dialog is grabbed as the user sees it, then accepted.
    window.playDialog = [&shots](QDialog* dialog) {
        dialog->resize(1000, 700);
        dialog->show();
        Settle(300);
        shots.Take(dialog, QStringLiteral("dlg_") + QString::fromLatin1(dialog->metaObject()->className()));
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("OK")) {
                button->click();
                break;
            }
        }
        dialog->hide();
        return dialog->result();
    };

    // Queued before the click, so that the open request takes the raster path instead of asking.
    window.fileAnswers.enqueue(raster);
    panel->LoadPage()->OpenButton()->click();
    Settle(200);
    if (window.Document().GetImage()->isNull())
        return Fail("loading the raster");
    shots.Take(panel, QStringLiteral("02_load_loaded"));
    shots.Take(&window, QStringLiteral("02_window_loaded"));

    panel->NextButton()->click();
    shots.Take(panel, QStringLiteral("03_preprocess_colour"));
    // Conversion is checked by depth: only a 1-bit image counts as black and white here. The
    // despeckle and spot-removal clicks that follow also pass through playDialog and leave their
    // own dlg_ grabs.
    panel->PreprocessPage()->ConvertButton()->click();
    if (window.Document().GetImage()->depth() != 1)
        return Fail("converting to black and white");
    shots.Take(panel, QStringLiteral("04_preprocess_bw"));
    panel->PreprocessPage()->DespeckleButton()->click();
    panel->PreprocessPage()->RemoveSpotsButton()->click();
    if (!panel->NextButton()->isEnabled())
        return Fail("Next after pre-processing");
    panel->NextButton()->click();
    if (stack->currentWidget() != panel->OptionsPage())
        return Fail("reaching the options page");

    QSPP3AdvancedMode* options = panel->OptionsPage();
    QComboBox* combo = options->PresetBox()->Combo();
    // Selecting each entry loads that preset into the page. The name goes into the file name with
    // spaces turned to underscores, so "LineArt Splines" gives
    // 05_options_panel_LineArt_Splines.png.
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        shots.Take(panel, QStringLiteral("05_options_panel_%1").arg(combo->itemText(i)).replace(' ', '_'));
        shots.Take(options, QStringLiteral("05_options_page_%1").arg(combo->itemText(i)).replace(' ', '_'));
    }

    // The save-preset dialog, grabbed and cancelled.
    window.playDialog = [&shots](QDialog* dialog) {
        dialog->show();
        Settle(200);
        shots.Take(dialog, QStringLiteral("06_save_preset_dialog"));
        dialog->reject();
        return int(QDialog::Rejected);
    };
    options->PresetBox()->SaveToButton()->click();

    struct Route
    {
        const char* preset;
        const char* file;
        int vecMode;
    };
    // Each route names a preset and the VecMode it must set: Drawing gives 0 (centreline) and
    // Outline gives 1 (outline).
    const Route routes[] = {{"Drawing", "centreline.dxf", 0}, {"Outline", "outline.dxf", 1}};
    for (const Route& route : routes) {
        // Called at the start of every pass; the second pass begins where the first ended, on the
        // save page.
        panel->SetSPP3AdvancedMode();
        combo->setCurrentIndex(combo->findText(QLatin1String(route.preset)));
        // Proves that choosing the combo entry really loaded the preset into the current options.
        // A name missing from the box gives index -1, and the mode would then not match.
        if (AppSettings().CurrentOptions.VecMode != route.vecMode)
            return Fail("choosing the route's preset");
        panel->VectorizeButton()->click();
        Settle(300);
        // Contours and arcs are added together, so a route that yields only arcs still counts as
        // vectorised.
        const size_t vectors = window.Document().Contours.size() + window.Document().Arcs.size();
        std::printf("%s: %zu contours, %zu arcs\n", route.preset, window.Document().Contours.size(),
                    window.Document().Arcs.size());
        shots.Take(&window, QStringLiteral("07_window_%1").arg(QLatin1String(route.preset)));
        if (vectors == 0 || !panel->NextButton()->isEnabled())
            return Fail("vectorising");
        panel->NextButton()->click();
        if (stack->currentWidget() != panel->SavePage())
            return Fail("reaching the save page");
        shots.Take(panel, QStringLiteral("08_save_page"));
        const QString dxf = shots.folder + QLatin1Char('/') + QLatin1String(route.file);
        // The old file is removed so that the exists check below proves this pass wrote it.
        QFile::remove(dxf);
        window.fileAnswers.enqueue(dxf);
        // The save's options dialog is accepted unseen, with no grab and no show.
        window.playDialog = [](QDialog* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("OK")) {
                    button->click();
                    break;
                }
            }
            return dialog->result();
        };
        panel->SavePage()->SaveButton()->click();
        if (!QFile::exists(dxf))
            return Fail("saving the DXF file");
        std::printf("wrote %s\n", qPrintable(dxf));
    }
    // An exit code of 0 needs both routes to pass and every grab to have been written.
    g_pMainWindow = nullptr;
    return shots.ok ? 0 : 1;
}
