// The main window as the user meets it: its start state, the road from a colour drawing
// to a DXF file, the recent-file list, and the failures it must report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/resource.h>

#include "app/CAppSettings.h"
#include "tests/ui/AddressSpaceLimit.h"
#include "tests/ui/MainWindowTestHome.h"
#include "tests/ui/ScriptedMainWindow.h"
#include "ui/QRasterConvertToBWDlg.h"
#include "ui/QSidePanel.h"
#include "ui/QRasterDespeckleDlg.h"
#include "ui/QVecOptionsDXFDlg.h"
#include "ui/QVecView.h"

// Qt's offscreen platform plugin never frees its screen and cursor objects.
// A request the machine has no memory for answers null, as the C library's allocator does.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:allocator_may_return_null=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\nleak:libfontconfig.so\n"; }

namespace
{

// The title that every warning checked in these tests carries.
const QString WarningTitle = QStringLiteral("Quillforge");

// Each test starts from cleared QSettings, so no stored recent files or dialog states carry over.
// Each gets its own temporary folder and a fresh scripted window, whose file dialogs, message
// boxes and dialogs answer from queues and players.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(dir.isValid());
        window = MakeWindow();
    }

    void TearDown() override
    {
        // The window is destroyed first and only then is the global cleared, so the global still
        // points at it while it is torn down.
        window.reset();
        g_pMainWindow = nullptr;
    }

    // Static and returning the window, so that a test can drop its window and build a second one
    // to stand for a new run of the program.
    static std::unique_ptr<ScriptedMainWindow> MakeWindow()
    {
        auto made = std::make_unique<ScriptedMainWindow>();
        g_pMainWindow = made.get();
        made->SetupWindow();
        // The outline route of the engine.
        AppSettings().CurrentOptions.VecMode = 1;
        return made;
    }

    QString WriteDrawing(const QString& name)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // that return void.
        EXPECT_TRUE(MakeTestDrawing().save(path, "PNG"));
        return path;
    }

    // Opens the file through File > Open.
    void Open(const QString& path)
    {
        // The answer must be queued before the trigger. An empty queue makes the open act as
        // cancelled, which CancelledDialogsChangeNothing relies on.
        window->AnswerFile(path);
        window->OpenAction()->trigger();
    }

    QStringList RecentTexts() const
    {
        QStringList texts;
        // Only visible actions count, so the list has as many entries as recent files are shown,
        // at most MaxRecentFiles.
        for (int i = 0; i < MainWindow::MaxRecentFiles; ++i)
        {
            if (window->RecentFileAction(i)->isVisible())
                texts << window->RecentFileAction(i)->text();
        }
        return texts;
    }

    // Pixels of the main view's grab in the polyline colour.
    int VectorPixels()
    {
        // Lets any pending repaint run before the grab, so that showing or hiding vectors is
        // already drawn.
        QApplication::processEvents();
        const QImage grab = window->MainView()->viewport()->grab().toImage();
        // PolyColor is read with red in the lowest byte, green in the next and blue in the third.
        // A pixel counts when each channel lies within 39 of that colour, which also takes in
        // softened edges. With PolyColor 0x0000FF, for example, the pixel (230, 20, 10) counts.
        const QColor poly(AppSettings().PolyColor & 0xFF, (AppSettings().PolyColor >> 8) & 0xFF,
                          (AppSettings().PolyColor >> 16) & 0xFF);
        int count = 0;
        for (int y = 0; y < grab.height(); ++y)
        {
            for (int x = 0; x < grab.width(); ++x)
            {
                const QColor c = grab.pixelColor(x, y);
                if (qAbs(c.red() - poly.red()) < 40 && qAbs(c.green() - poly.green()) < 40 &&
                    qAbs(c.blue() - poly.blue()) < 40)
                    ++count;
            }
        }
        return count;
    }

    int UndoSteps() { return window->Document().UndoHistory.GetStepCount(); }
    QImage& Image() { return *window->Document().GetImage(); }
    int MessagesTitled(const QString& title) const
    {
        int n = 0;
        for (const RecordedMessage& m : window->messages)
            n += m.title == title ? 1 : 0;
        return n;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qf_mainwin_XXXXXX")};
    std::unique_ptr<ScriptedMainWindow> window;
};

TEST_F(MainWindowTest, MainRoadFromColourDrawingToDxfAndBack)
{
    // Start.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillforge Lite"));
    // The start state: only actions that need no document are enabled, and the vector display is
    // checked on.
    for (QAction* enabled : {window->OpenAction(), window->VectorOptionsAction(), window->AboutAction()})
        EXPECT_TRUE(enabled->isEnabled()) << enabled->text().toStdString();
    for (QAction* disabled :
         {window->SaveRasterAsAction(), window->SaveVectorAsAction(), window->CloseAction(), window->ZoomInAction(),
          window->ZoomOutAction(), window->ZoomOriginalAction(), window->ZoomToFitAction(), window->VectorAction(),
          window->ConvertToBWAction(), window->DespeckleAction(), window->SpotsRemoveAction(), window->InvertAction(),
          window->StartVectorizingAction(), window->UndoAction()})
        EXPECT_FALSE(disabled->isEnabled()) << disabled->text().toStdString();
    EXPECT_TRUE(window->VectorAction()->isChecked());
    ASSERT_NE(window->SidePanel(), nullptr);
    EXPECT_EQ(window->dockWidgetArea(window->SidePanel()), Qt::LeftDockWidgetArea);
    window->show();

    // Open a colour drawing.
    const QString drawing = WriteDrawing(QStringLiteral("plan.old.png"));
    QSignalSpy info(window.get(), SIGNAL(SignalImageInfo(QString)));
    Open(drawing);
    // Exactly one request shows that opening asks once, with this caption and this filter.
    ASSERT_EQ(window->fileRequests.size(), 1u);
    EXPECT_EQ(window->fileRequests[0].caption, QStringLiteral("Select Images"));
    EXPECT_EQ(window->fileRequests[0].filter, QStringLiteral("Images (*.jpg *.png *.bmp);;All Files (*)"));
    ASSERT_FALSE(Image().isNull());
    EXPECT_EQ(window->RasterInfoLabel().text(), QStringLiteral("Raster WxH: 240x180, 32bpp"));
    EXPECT_EQ(window->ScaleLabel().text(), QStringLiteral("Scale = 1.00  "));
    ASSERT_FALSE(info.isEmpty());
    EXPECT_EQ(info.last().at(0).toString(), QStringLiteral("Raster WxH: 240x180\nColor depth: 32bpp\nDPI: 300"));
    EXPECT_TRUE(window->ConvertToBWAction()->isEnabled());
    EXPECT_FALSE(window->DespeckleAction()->isEnabled());
    EXPECT_FALSE(window->SpotsRemoveAction()->isEnabled());
    EXPECT_TRUE(window->StartVectorizingAction()->isEnabled());
    EXPECT_EQ(AppSettings().LastUsedOpenPath, drawing);
    // The magnifier starts at five times the main view's scale of 1.0.
    EXPECT_DOUBLE_EQ(window->MagnifierView()->CurrentScale(), 5.0);

    // Zooming the main view drives the magnifier and the scale text.
    window->ZoomInAction()->trigger();
    EXPECT_DOUBLE_EQ(window->MainView()->CurrentScale(), 2.0);
    EXPECT_DOUBLE_EQ(window->MagnifierView()->CurrentScale(), 10.0);
    EXPECT_EQ(window->ScaleLabel().text(), QStringLiteral("Scale = 2.00  "));
    // Two steps down from 2.0 land on 0.75, not 0.5, so zooming out does not simply halve the
    // scale.
    window->ZoomOutAction()->trigger();
    window->ZoomOutAction()->trigger();
    EXPECT_DOUBLE_EQ(window->MainView()->CurrentScale(), 0.75);
    window->ZoomOriginalAction()->trigger();
    EXPECT_EQ(window->ScaleLabel().text(), QStringLiteral("Scale = 1.00  "));

    // Vectorising a colour image is refused.
    window->StartVectorizingAction()->trigger();
    // The refusal is the only message so far; no contours are made from a 32-bpp image.
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, WarningTitle);
    EXPECT_EQ(window->messages[0].text, QStringLiteral("Please convert image to black-and-white (color depth 1 bpp)"));
    EXPECT_TRUE(window->Document().Contours.empty());

    // Convert to black and white, accepting the dialog as it opens.
    window->playDialog = PressOk;
    QSignalSpy changed(window.get(), SIGNAL(SignalImageChanged()));
    QString infoWhenChanged;  // the status text is refreshed only after the signal
    // The connection is cut right after the conversion, so later image changes cannot overwrite
    // the captured text.
    const QMetaObject::Connection watch =
        QObject::connect(window.get(), &MainWindow::SignalImageChanged,
                         [this, &infoWhenChanged]() { infoWhenChanged = window->RasterInfoLabel().text(); });
    window->ConvertToBWAction()->trigger();
    QObject::disconnect(watch);
    EXPECT_EQ(window->dialogClasses.back(), QStringLiteral("QRasterConvertToBWDlg"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(infoWhenChanged, QStringLiteral("Raster WxH: 240x180, 32bpp"));
    EXPECT_EQ(Image().depth(), 1);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(window->UndoAction()->isEnabled());
    EXPECT_EQ(window->RasterInfoLabel().text(), QStringLiteral("Raster WxH: 240x180, 1bpp"));
    EXPECT_FALSE(window->ConvertToBWAction()->isEnabled());
    EXPECT_TRUE(window->DespeckleAction()->isEnabled());
    EXPECT_TRUE(window->SpotsRemoveAction()->isEnabled());
    // (60, 150) differs from the background at (120, 5): a speck in the test drawing. Despeckle
    // must turn it into background, and undo must bring it back.
    const uint speckBefore = Image().pixel(60, 150);
    const uint background = Image().pixel(120, 5);
    EXPECT_NE(speckBefore, background);

    // Despeckle removes the lone specks.
    window->DespeckleAction()->trigger();
    EXPECT_EQ(window->dialogClasses.back(), QStringLiteral("QRasterDespeckleDlg"));
    // Each raster command that is accepted adds one undo step: the conversion gave 1 and the
    // despeckle gives 2.
    EXPECT_EQ(UndoSteps(), 2);
    EXPECT_EQ(Image().pixel(60, 150), background);
    EXPECT_EQ(Image().depth(), 1);

    // Vectorise.
    EXPECT_EQ(VectorPixels(), 0);
    window->StartVectorizingAction()->trigger();
    // Still one message: vectorising a 1-bit image adds no warning.
    EXPECT_EQ(window->messages.size(), 1u);
    EXPECT_FALSE(window->Document().Contours.empty());
    EXPECT_EQ(window->ProgressBar()->value(), 100);
    const int shown = VectorPixels();
    EXPECT_GT(shown, 200);
    // The action toggles. The first trigger hides the vectors and the second shows them again, and
    // the same pixel count proves the drawing is unchanged.
    window->VectorAction()->trigger();  // hide the vectors
    EXPECT_FALSE(window->Document().ShowVectors);
    EXPECT_EQ(VectorPixels(), 0);
    window->VectorAction()->trigger();
    EXPECT_EQ(VectorPixels(), shown);

    // Save to DXF: the raster's name is offered with the format's extension.
    const QString dxf = dir.filePath(QStringLiteral("plan.old.dxf"));
    window->AnswerFile(dxf, MainWindow::VectorFileFilters());
    int dxfDialogs = 0;
    // Counts only the DXF options dialog, matched by class and title, and still accepts every
    // dialog. Exactly one such dialog must appear per DXF save.
    window->playDialog = [&dxfDialogs](QDialog* dialog) {
        if (qobject_cast<QVecOptionsDXFDlg*>(dialog) != nullptr && dialog->windowTitle() == QStringLiteral("DXF Options"))
            ++dxfDialogs;
        return PressOk(dialog);
    };
    window->SaveVectorAsAction()->trigger();
    const MainWindow::FileDialogRequest& save = window->fileRequests.back();
    EXPECT_EQ(save.caption, QStringLiteral("Save to Vector Format"));
    // The offered name keeps "plan.old" and only swaps the raster's last suffix, so plan.old.png
    // gives plan.old.dxf.
    EXPECT_EQ(save.directory, dxf);
    EXPECT_EQ(save.filter, MainWindow::VectorFileFilters());
    EXPECT_TRUE(save.filter.startsWith(QStringLiteral("Autocad DXF Files (*.dxf);;")));
    EXPECT_EQ(save.filterSuffixes, (QStringList{QStringLiteral("dxf"), QStringLiteral("svg"), QStringLiteral("eps"),
                                                QStringLiteral("ai"), QStringLiteral("plt"), QStringLiteral("ild")}));
    EXPECT_TRUE(save.options.testFlag(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dxfDialogs, 1);
    EXPECT_EQ(window->messages.size(), 1u);
    ASSERT_TRUE(QFile::exists(dxf));
    // A separate Python run parses the file with ezdxf and prints how many entities the model
    // space holds. Exit code 0 shows that the file parsed at all.
    QProcess ezdxf;
    ezdxf.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import ezdxf, sys; d = ezdxf.readfile(sys.argv[1]); print(len(d.modelspace()))"),
                 dxf});
    ASSERT_TRUE(ezdxf.waitForFinished(60000));
    EXPECT_EQ(ezdxf.exitCode(), 0) << ezdxf.readAllStandardError().toStdString();
    EXPECT_GT(ezdxf.readAllStandardOutput().trimmed().toInt(), 0);

    // Undo by Ctrl+Z: the despeckling goes, then the conversion.
    EXPECT_EQ(window->UndoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    // A window-wide shortcut fires only in the active window, so without this line the Ctrl+Z key
    // click would reach no action.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(Image().pixel(60, 150), speckBefore);
    window->UndoAction()->trigger();
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_EQ(Image().depth(), 32);
    EXPECT_EQ(window->RasterInfoLabel().text(), QStringLiteral("Raster WxH: 240x180, 32bpp"));
    EXPECT_TRUE(window->ConvertToBWAction()->isEnabled());
    EXPECT_FALSE(window->UndoAction()->isEnabled());

    // Every dialog the window opened is gone.
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
}

TEST_F(MainWindowTest, CancelledDialogsChangeNothing)
{
    const QString drawing = WriteDrawing(QStringLiteral("a.png"));
    Open(drawing);
    const QStringList recent = RecentTexts();
    // The queue is empty, so the open dialog answers an empty name. The last path, the recent list
    // and the image must all stay as they were.
    window->OpenAction()->trigger();  // no answer queued: cancelled
    EXPECT_EQ(AppSettings().LastUsedOpenPath, drawing);
    EXPECT_DOUBLE_EQ(window->MagnifierView()->CurrentScale(), 5.0);

    // Zooming the main view drives the magnifier and the scale text.
    window->ZoomInAction()->trigger();
    EXPECT_DOUBLE_EQ(window->MainView()->CurrentScale(), 2.0);
    EXPECT_DOUBLE_EQ(window->MagnifierView()->CurrentScale(), 10.0);
    EXPECT_EQ(window->ScaleLabel().text(), QStringLiteral("Scale = 2.00  "));
    window->ZoomOutAction()->trigger();
    window->ZoomOutAction()->trigger();
    EXPECT_DOUBLE_EQ(window->MainView()->CurrentScale(), 0.75);
    window->ZoomOriginalAction()->trigger();
    EXPECT_EQ(window->ScaleLabel().text(), QStringLiteral("Scale = 1.00  "));
    EXPECT_EQ(RecentTexts(), recent);
    EXPECT_EQ(Image().width(), 240);
    // A dialog's state is stored only when the dialog is accepted. The cancelled raster save
    // leaves no rasterFileSaveDlgData, while the accepted open above left fileOpenDlgData.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("rasterFileSaveDlgData")));
    window->SaveRasterAsAction()->trigger();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("rasterFileSaveDlgData")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("fileOpenDlgData")));

    // A refused conversion leaves image and history alone and refreshes nothing.
    window->playDialog = [](QDialog* dialog) { return ClickButton(dialog, QStringLiteral("Cancel")); };
    QSignalSpy changed(window.get(), SIGNAL(SignalImageChanged()));
    QSignalSpy info(window.get(), SIGNAL(SignalImageInfo(QString)));
    window->ConvertToBWAction()->trigger();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(Image().depth(), 32);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
}

TEST_F(MainWindowTest, RecentFilesKeepFiveNewestFirstAcrossRestarts)
{
    EXPECT_TRUE(RecentTexts().isEmpty());
    EXPECT_FALSE(window->RecentFilesSeparator()->isVisible());
    // Seven files are opened. Only the five newest stay, newest first and numbered &1 to &5, so d1
    // and d2 drop out.
    for (int i = 1; i <= 7; ++i)
        Open(WriteDrawing(QStringLiteral("d%1.png").arg(i)));
    const QStringList expected = {QStringLiteral("&1 d7.png"), QStringLiteral("&2 d6.png"), QStringLiteral("&3 d5.png"),
                                  QStringLiteral("&4 d4.png"), QStringLiteral("&5 d3.png")};
    EXPECT_EQ(RecentTexts(), expected);
    EXPECT_TRUE(window->RecentFilesSeparator()->isVisible());

    // Opening one of them again moves it to the front without a duplicate.
    window->RecentFileAction(3)->trigger();
    EXPECT_EQ(AppSettings().LastUsedOpenPath, dir.filePath(QStringLiteral("d4.png")));
    EXPECT_EQ(RecentTexts().first(), QStringLiteral("&1 d4.png"));
    EXPECT_EQ(RecentTexts().size(), 5);
    EXPECT_EQ(RecentTexts().filter(QStringLiteral("d4.png")).size(), 1);

    // A new window (a new run) shows the same list.
    const QStringList before = RecentTexts();
    // QSettings is not cleared here, so the new window rebuilds its list from what the old one
    // stored.
    window.reset();
    window = MakeWindow();
    EXPECT_EQ(RecentTexts(), before);
    // The text shows only the file name, while the action's data holds the full path used to
    // reopen it.
    EXPECT_EQ(window->RecentFileAction(0)->data().toString(), dir.filePath(QStringLiteral("d4.png")));
}

// A menu text takes "&" as the mark of the next letter's shortcut: a file name that holds
// one must show it, not lose it and underline the letter after it.
TEST_F(MainWindowTest, RecentFileNamesShowTheirAmpersands)
{
    Open(WriteDrawing(QStringLiteral("R&D plan.png")));
    Open(WriteDrawing(QStringLiteral("a&&b.png")));
    // Each ampersand in a name is doubled. "R&D plan.png" becomes "R&&D plan.png" and "a&&b.png"
    // becomes "a&&&&b.png", which was opened last and so comes first.
    const QStringList expected = {QStringLiteral("&1 a&&&&b.png"), QStringLiteral("&2 R&&D plan.png")};
    EXPECT_EQ(RecentTexts(), expected);
    EXPECT_EQ(window->RecentFileAction(1)->data().toString(), dir.filePath(QStringLiteral("R&D plan.png")));
    window->RecentFileAction(1)->trigger();
    EXPECT_EQ(AppSettings().LastUsedOpenPath, dir.filePath(QStringLiteral("R&D plan.png")));
    EXPECT_EQ(window->Document().GetImage()->size(), QSize(240, 180));
}

TEST_F(MainWindowTest, UnreadableFileWithNothingOpenKeepsTheStartState)
{
    // The file does not exist: one warning, and no image, enabled raster commands or recent entry
    // follow.
    Open(dir.filePath(QStringLiteral("nothing_here.png")));
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, WarningTitle);
    EXPECT_TRUE(Image().isNull());
    for (QAction* disabled : {window->DespeckleAction(), window->SpotsRemoveAction(), window->ConvertToBWAction(),
                              window->SaveVectorAsAction(), window->StartVectorizingAction()})
        EXPECT_FALSE(disabled->isEnabled()) << disabled->text().toStdString();
    EXPECT_TRUE(RecentTexts().isEmpty());

    // The raster commands need an image, whoever calls them.
    window->playDialog = PressOk;
    // The slots are called directly, so the guards inside them are what is tested, not the
    // disabled actions.
    window->OnRasterConvertToBW();
    window->OnRasterDespeckle();
    window->OnRasterSpotsRemove();
    window->OnRasterEDOC();
    EXPECT_TRUE(window->dialogClasses.empty());
    EXPECT_EQ(UndoSteps(), 0);

    // So do the raster save and vectorising: no dialog, no misleading warning.
    window->messages.clear();
    const size_t requests = window->fileRequests.size();
    window->OnSaveRasterAs();
    window->OnVectorStartVectorizing();
    window->OnPresetDrawing();
    EXPECT_EQ(window->fileRequests.size(), requests);
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(MainWindowTest, UnreadableFileKeepsTheDocumentAndSaysSo)
{
    const QString drawing = WriteDrawing(QStringLiteral("kept.png"));
    Open(drawing);
    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    window->StartVectorizingAction()->trigger();
    const size_t contours = window->Document().Contours.size();
    ASSERT_GT(contours, 0u);
    const int steps = UndoSteps();
    // The conversion is the only step in the history; vectorising added none.
    ASSERT_EQ(steps, 1);

    struct Case
    {
        const char* name;
        QByteArray content;  // empty: no file at all
        const char* reason;
    };
    // The second case starts like a PNG but stops after 16 bytes. The explicit length is needed
    // because the data holds zero bytes, which would end a C string.
    const Case cases[] = {
        {"garbage.png", QByteArray("this is not a picture"), "not in an image format this program can read"},
        {"truncated.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "damaged or incomplete"},
        {"missing.png", QByteArray(), "does not exist"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        // An empty content means the file is never written, which gives the "does not exist" case.
        if (!c.content.isEmpty())
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        window->messages.clear();
        // The unsaved vectors are let go, but the failed open keeps them after all.
        window->messageAnswers.enqueue(QMessageBox::Discard);
        Open(path);
        ASSERT_EQ(window->messages.size(), 2u);
        EXPECT_EQ(window->messages[0].icon, QMessageBox::Question);
        EXPECT_EQ(window->messages[1].title, WarningTitle);
        EXPECT_TRUE(window->messages[1].text.contains(QLatin1String(c.name)));
        EXPECT_TRUE(window->messages[1].text.contains(QLatin1String(c.reason))) << window->messages[1].text.toStdString();
        EXPECT_EQ(Image().width(), 240);
        EXPECT_EQ(Image().depth(), 1);
        EXPECT_EQ(window->Document().Contours.size(), contours);
        EXPECT_EQ(UndoSteps(), steps);
        EXPECT_TRUE(window->SaveVectorAsAction()->isEnabled());
        EXPECT_EQ(window->RasterInfoLabel().text(), QStringLiteral("Raster WxH: 240x180, 1bpp"));
        EXPECT_EQ(RecentTexts().first(), QStringLiteral("&1 kept.png"));
    }

    // The history still works on the kept document; the vectors of the black-and-white
    // image go with it.
    window->UndoAction()->trigger();
    EXPECT_EQ(Image().depth(), 32);
    EXPECT_TRUE(window->Document().Contours.empty());

    // A recent file that has gone is dropped from the list when chosen.
    const QString gone = WriteDrawing(QStringLiteral("gone.png"));
    // After these opens the list is kept.png and then gone.png. Index 1 below therefore chooses
    // the removed file, and after the warning only kept.png remains.
    Open(gone);
    EXPECT_EQ(RecentTexts().first(), QStringLiteral("&1 gone.png"));
    Open(drawing);
    ASSERT_TRUE(QFile::remove(gone));
    window->messages.clear();
    window->RecentFileAction(1)->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, WarningTitle);
    EXPECT_EQ(RecentTexts(), QStringList{QStringLiteral("&1 kept.png")});
    EXPECT_EQ(Image().width(), 240);
}

TEST_F(MainWindowTest, RasterSaveTakesTheFilterFormatAndReportsFailure)
{
    Open(WriteDrawing(QStringLiteral("r.png")));
    struct Case
    {
        const char* name;
        int filterIndex;
        const char* format;  // what the written file must be
    };
    const QStringList filters = QStringLiteral(
                                    "Bitmap file format (*.bmp);;TIFF file format (*.tif);;PNG file format (*.png)")
                                    .split(QStringLiteral(";;"));
    // Without a suffix the chosen filter decides the format: PNG for index 2 and BMP for index 0.
    // A name that carries its own suffix keeps that format, so with.png is written as PNG even
    // under the BMP filter.
    const Case cases[] = {{"no_suffix_png", 2, "png"}, {"no_suffix_bmp", 0, "bmp"}, {"with.png", 0, "png"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        window->AnswerFile(path, filters[c.filterIndex]);
        window->SaveRasterAsAction()->trigger();
        EXPECT_TRUE(window->messages.empty());
        // QImageReader reads the file's contents, so the check does not rest on the name's suffix.
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        EXPECT_EQ(reader.read().size(), QSize(240, 180));
    }
    const MainWindow::FileDialogRequest& request = window->fileRequests.back();
    EXPECT_EQ(request.caption, QStringLiteral("Save Raster Image"));
    EXPECT_EQ(request.filterSuffixes,
              (QStringList{QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("png")}));
    EXPECT_EQ(QSettings().value(QStringLiteral("rasterFileSaveDlgData")).toByteArray(),
              QByteArray("state of ") + dir.filePath(QStringLiteral("with.png")).toUtf8());

    // The folder does not exist, so the write fails, and the single warning names the file.
    window->AnswerFile(dir.filePath(QStringLiteral("no/such/folder/x.png")), filters[2]);
    window->SaveRasterAsAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, WarningTitle);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("x.png")));
}

// Files may grow to a given size only while it lives, as on a disk that fills up.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored first, so that a write past the limit fails with an error instead of
    // ending the process. Only the soft limit changes. If getrlimit or setrlimit fails, m_set
    // stays false and nothing is restored later, while the old signal handler always is.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        m_set = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(MainWindowTest, RasterSaveThatCannotWriteEveryByteSaysSoAndKeepsTheOldFile)
{
    Open(WriteDrawing(QStringLiteral("full.png")));
    // Inverting makes the raster unsaved, so the later checks can tell that a failed save leaves
    // it unsaved.
    window->InvertAction()->trigger();
    ASSERT_TRUE(window->Document().RasterUnsaved());
    // The picture in every format is larger than the limit; the old file is not.
    for (const char* name : {"old.tif", "old.png", "old.bmp"})
    {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("kept");
        }
        window->messages.clear();
        window->AnswerFile(path);
        {
            // The limit of 512 bytes is smaller than the picture in any of the three formats but
            // larger than the 4-byte old file. It lasts only for this inner block.
            const FileSizeLimit limit(512);
            ASSERT_TRUE(limit.IsSet());
            window->OnSaveRasterAs();
        }
        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(window->messages[0].text.contains(QLatin1String(name)));
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("kept"));
        EXPECT_TRUE(window->Document().RasterUnsaved());
        // A single match for old.*, hidden files included, means the failed save left no second
        // file beside the old one.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("old.*")}, QDir::Files | QDir::Hidden).size(), 1);
        // Removed so that the next format starts from a fresh old file.
        QFile::remove(path);
    }
    // Without the limit the picture replaces the old file, which keeps its permissions.
    const QString path = dir.filePath(QStringLiteral("old.png"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    // Group read is added so the test can see that the replacing file takes over the old file's
    // permissions.
    const QFile::Permissions marks = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, marks));
    window->messages.clear();
    window->AnswerFile(path);
    window->OnSaveRasterAs();
    EXPECT_TRUE(window->messages.empty());
    EXPECT_FALSE(window->Document().RasterUnsaved());
    // A PNG may load in another format than the document's image, so it is converted before the
    // comparison.
    EXPECT_EQ(QImage(path).convertToFormat(Image().format()), Image());
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), marks);
}

TEST_F(MainWindowTest, VectorSaveWritesTheConfirmedName)
{
    // The action is forced on so that the slot runs with nothing vectorised. It must warn before
    // any file dialog appears.
    window->SaveVectorAsAction()->setEnabled(true);
    window->OnFileSaveAsVector();  // nothing vectorised yet
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, QStringLiteral("No vector data, please vectorize the image"));
    EXPECT_TRUE(window->fileRequests.empty());
    window->messages.clear();

    Open(WriteDrawing(QStringLiteral("v.png")));
    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    window->StartVectorizingAction()->trigger();
    ASSERT_FALSE(window->Document().Contours.empty());

    // The file is written under exactly the name the dialog confirmed (the dialog asked
    // before replacing it), whatever extension it has, and no other file appears; a name
    // without extension gets the filter's.
    struct Case
    {
        const char* name;
        bool existing;  // a file of that name is there already and is replaced
        const char* written;
    };
    // Traced through the cases: "bare" is written as bare.dxf even though the answered filter is
    // "Anything (*.xyz)". Names ending in .txt or an upper-case .DXF are written under exactly
    // that name.
    const Case cases[] = {{"bare", false, "bare.dxf"},
                          {"plan.txt", false, "plan.txt"},
                          {"UPPER.DXF", false, "UPPER.DXF"},
                          {"again.dxf", true, "again.dxf"},
                          {"old.txt", true, "old.txt"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.written));
        if (c.existing)
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Both listings drop the written name before they are compared, so any other file that
        // appears or vanishes during the save fails the case.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        window->AnswerFile(dir.filePath(QLatin1String(c.name)), QStringLiteral("Anything (*.xyz)"));
        window->OnFileSaveAsVector();
        EXPECT_TRUE(window->messages.empty());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray content = written.readAll();
        // A light check for DXF: the file holds SECTION and, once trimmed, ends in EOF.
        EXPECT_TRUE(content.contains("SECTION") && content.trimmed().endsWith("EOF")) << "a DXF file";
        QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        after.removeAll(QLatin1String(c.written));
        QStringList expected = before;
        expected.removeAll(QLatin1String(c.written));
        EXPECT_EQ(after, expected);
    }
    window->messages.clear();

    // Refused DXF options leave a name that needed staging untouched too.
    window->AnswerFile(dir.filePath(QStringLiteral("refused.txt")));
    window->playDialog = [](QDialog* dialog) { return ClickButton(dialog, QStringLiteral("Cancel")); };
    // An unchanged listing shows that no staging file was left behind by the refused .txt save.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    window->OnFileSaveAsVector();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(window->messages.empty());
    window->playDialog = PressOk;

    // A confirmed name that is a folder cannot be written, and says so.
    QDir(dir.path()).mkpath(QStringLiteral("afolder"));
    // A folder with this name already exists. The save must report it by name and leave it a
    // folder.
    window->AnswerFile(dir.filePath(QStringLiteral("afolder")));
    window->OnFileSaveAsVector();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("afolder")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("afolder"))).isDir());
    window->messages.clear();

    // Refused DXF options: nothing written, nothing reported.
    const QString refused = dir.filePath(QStringLiteral("refused.dxf"));
    window->AnswerFile(refused);
    window->playDialog = [](QDialog* dialog) { return ClickButton(dialog, QStringLiteral("Cancel")); };
    window->OnFileSaveAsVector();
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_TRUE(window->messages.empty());

    // A file that cannot be written is reported.
    window->playDialog = PressOk;
    // The parent folders do not exist. The save must warn with the file's name and leave no dialog
    // behind.
    window->AnswerFile(dir.filePath(QStringLiteral("no/such/folder/out.dxf")));
    window->OnFileSaveAsVector();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].title, WarningTitle);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("out.dxf")));
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
}

// Both saves write a new file and move it over the old one, which the folder allows
// whatever the old file says: a file marked read-only must be refused, and the work
// stays unsaved.
TEST_F(MainWindowTest, SavesRefuseToReplaceAReadOnlyFile)
{
    Open(WriteDrawing(QStringLiteral("p.png")));
    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    window->StartVectorizingAction()->trigger();
    ASSERT_FALSE(window->Document().Contours.empty());

    struct Case
    {
        const char* name;
        bool raster;
    };
    const Case cases[] = {{"locked.dxf", false}, {"LOCKED.DXF", false}, {"locked.svg", false},
                          {"locked.plt", false}, {"locked.png", true},   {"locked.bmp", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("kept");
        }
        // Read-only for owner, group and others, with no write bit at all.
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        window->messages.clear();
        window->AnswerFile(path);
        if (c.raster)
            window->OnSaveRasterAs();
        else
            window->OnFileSaveAsVector();
        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(window->messages[0].text.contains(QLatin1String(c.name)));
        EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("read-only")));
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("kept"));
        // The file's own marks; the User flags tell what this process may do.
        const QFile::Permissions marks = QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        EXPECT_EQ(marks, readOnly);
        // Raster cases must leave the raster unsaved and vector cases the vectors, and in both the
        // window keeps its modified mark.
        EXPECT_TRUE(c.raster ? window->Document().RasterUnsaved() : window->Document().HasUnsavedVectors());
        EXPECT_TRUE(window->isWindowModified());
        QFile::setPermissions(path, readOnly | QFile::WriteOwner);
    }
}

TEST_F(MainWindowTest, CloseInvertAndOptionsDialogs)
{
    Open(WriteDrawing(QStringLiteral("c.png")));
    const QRgb before = Image().pixel(5, 5);
    window->InvertAction()->trigger();
    // Inverting flips the red, green and blue bits and leaves alpha full, so 0xFF102030 becomes
    // 0xFFEFDFCF.
    EXPECT_EQ(Image().pixel(5, 5), (~before & 0x00FFFFFFu) | 0xFF000000u);
    EXPECT_EQ(UndoSteps(), 1);

    window->playDialog = PressOk;
    window->VectorOptionsAction()->trigger();
    window->AboutAction()->trigger();
    // dialogClasses records class names in the order the dialogs opened.
    EXPECT_EQ(window->dialogClasses, (std::vector<QString>{QStringLiteral("QVectorOptionsDlg"),
                                                            QStringLiteral("QAboutDlg")}));
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
    // This also catches a dialog made without the window as parent, which findChildren would miss.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QDialog*>(top), nullptr) << top->metaObject()->className();

    QSignalSpy opened(window.get(), SIGNAL(SignalFileOpened(bool)));
    // The bar is set away from 0 so the close can be seen to reset it.
    window->ProgressBar()->setValue(40);
    EXPECT_TRUE(window->UndoAction()->isEnabled());
    window->CloseAction()->trigger();
    EXPECT_TRUE(Image().isNull());
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(window->UndoAction()->isEnabled());
    // Undo after a close finds an empty history and must bring back no image.
    window->OnEditUndo();
    EXPECT_TRUE(Image().isNull());
    EXPECT_EQ(window->ProgressBar()->value(), 0);
    // A close reports itself once through SignalFileOpened, with false.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    EXPECT_EQ(window->RasterInfoLabel().text(), QStringLiteral("Raster WxH: 0x0, 0bpp"));
    EXPECT_FALSE(window->SaveVectorAsAction()->isEnabled());
    EXPECT_FALSE(window->InvertAction()->isEnabled());
    EXPECT_TRUE(window->OpenAction()->isEnabled());
}

// Invert Image turns every pixel into its opposite colour, whatever the kind of image;
// a palette image keeps its pixels inside its palette.
TEST_F(MainWindowTest, InvertGivesTheOppositeColourOfEveryKindOfImage)
{
    const QImage drawing = MakeTestDrawing();
    // Threshold dithering keeps the colours few, so the palette stays under 256 entries and has
    // room left.
    QImage fewColours = drawing.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    ASSERT_LT(fewColours.colorCount(), 256);
    // A full palette whose entries are not a ramp: entry 255 - i is no inverse of entry i.
    QImage fullPalette(64, 48, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb((i * 37) & 255, (i * 91) & 255, (i * 13 + 50) & 255));
    fullPalette.setColorTable(table);
    for (int y = 0; y < fullPalette.height(); ++y)
        for (int x = 0; x < fullPalette.width(); ++x)
            fullPalette.setPixel(x, y, (x * 7 + y * 3) & 255);

    struct Case
    {
        const char* name;
        QImage image;
    };
    const Case cases[] = {{"mono.png", drawing.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)},
                          {"grey.png", drawing.convertToFormat(QImage::Format_Grayscale8)},
                          {"few.png", fewColours},
                          {"full.png", fullPalette},
                          {"colour.png", drawing}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(c.image.save(path, "PNG"));
        Open(path);
        const QImage before = Image();
        ASSERT_EQ(before.size(), c.image.size());
        window->InvertAction()->trigger();
        const QImage& after = Image();
        ASSERT_EQ(after.format(), before.format());
        int wrong = 0;
        for (int y = 0; y < after.height(); ++y)
        {
            for (int x = 0; x < after.width(); ++x)
            {
                // For palette images, an index past the palette counts as wrong. Otherwise the
                // pixel's RGB must be the bitwise inverse of the old one, with alpha ignored.
                if (after.colorCount() > 0 && after.pixelIndex(x, y) >= after.colorCount())
                    ++wrong;
                else if ((after.pixel(x, y) & 0xFFFFFFu) != (~before.pixel(x, y) & 0xFFFFFFu))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        window->OnEditUndo();
        // Undo must give back the exact image, pixels and format alike.
        EXPECT_EQ(Image(), before);
    }
    EXPECT_TRUE(window->messages.empty());
}

// An inversion that finds no memory for the inverted image says so and leaves the image and
// the undo history as they were; with memory again it inverts.
TEST_F(MainWindowTest, InvertWithoutMemoryKeepsTheImage)
{
    // Both images take 48,000,000 bytes of pixels (8000 × 6000 × 1 and 4000 × 3000 × 4). The limit
    // below, 16u << 20, is 16,777,216 bytes.
    QImage palette(8000, 6000, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(250, 246, 230), qRgb(20, 30, 90)});
    palette.fill(0);
    QImage colour(4000, 3000, QImage::Format_RGB32);
    colour.fill(QColor(250, 246, 230));
    struct Case
    {
        const char* name;
        QImage image;
    };
    for (const Case& c : {Case{"palette.png", palette}, Case{"colour.png", colour}})
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(c.image.save(path, "PNG"));
        Open(path);
        ASSERT_EQ(Image(), c.image);
        window->messages.clear();
        {
            // With allocator_may_return_null set at the top of the file, an allocation refused
            // under this limit answers null instead of aborting a sanitized run. The limit lasts
            // only for this block.
            const AddressSpaceLimit limit(16u << 20);
            ASSERT_TRUE(limit.IsSet());
            window->InvertAction()->trigger();
        }
        EXPECT_EQ(Image(), c.image);
        EXPECT_EQ(UndoSteps(), 0);
        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("not enough memory")));
        // Once the limit is lifted, the same action inverts and adds exactly one undo step.
        window->InvertAction()->trigger();
        EXPECT_NE(Image(), c.image);
        EXPECT_EQ(UndoSteps(), 1);
    }
}

TEST_F(MainWindowTest, ApplyAndAcceptedErosionRefreshTheWindow)
{
    Open(WriteDrawing(QStringLiteral("e.png")));
    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    ASSERT_EQ(Image().depth(), 1);

    // Apply in the vector options refreshes the window while the dialog stays open.
    QSignalSpy refreshed(window.get(), SIGNAL(SignalNotBW(bool)));
    // The -1 start shows whether the player ran at all. After Apply the count must already be 1
    // while the dialog is open, and the Cancel after it adds nothing.
    int duringDialog = -1;
    window->playDialog = [&refreshed, &duringDialog](QDialog* dialog) {
        ClickButton(dialog, QStringLiteral("Apply"));
        duringDialog = refreshed.count();
        return ClickButton(dialog, QStringLiteral("Cancel"));
    };
    window->VectorOptionsAction()->trigger();
    EXPECT_EQ(duringDialog, 1);
    EXPECT_EQ(refreshed.count(), 1);

    // The erosion and dilation command refreshes the views only when accepted.
    refreshed.clear();
    // A cancelled erosion and dilation must emit nothing; the accepted one below emits exactly
    // once.
    window->playDialog = [](QDialog* dialog) { return ClickButton(dialog, QStringLiteral("Cancel")); };
    window->OnRasterEDOC();
    EXPECT_EQ(refreshed.count(), 0);
    window->playDialog = PressOk;
    window->OnRasterEDOC();
    EXPECT_EQ(window->dialogClasses.back(), QStringLiteral("QRasterEDCODlg"));
    EXPECT_EQ(refreshed.count(), 1);
}

TEST_F(MainWindowTest, ImageInfoWithDifferentResolutions)
{
    QImage image = MakeTestDrawing(30, 20);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(3780);
    const QString path = dir.filePath(QStringLiteral("aniso.png"));
    ASSERT_TRUE(image.save(path));
    QSignalSpy info(window.get(), SIGNAL(SignalImageInfo(QString)));
    Open(path);
    ASSERT_FALSE(info.isEmpty());
    // When the two resolutions differ, the text shows separate X and Y lines: 300 and 96 for these
    // values, with a space after the last line.
    EXPECT_EQ(info.last().at(0).toString(),
              QStringLiteral("Raster WxH: 30x20\nColor depth: 32bpp\nDPI X: 300\nDPI Y: 96 "));
}

TEST_F(MainWindowTest, VectorNameOfferedFromTheFileNameOnly)
{
    // The folder's name holds a dot and the file has no suffix. The offered name must come out as
    // scans.v2/plan.dxf, taking no suffix from the folder.
    QDir(dir.path()).mkpath(QStringLiteral("scans.v2"));
    const QString noExtension = dir.filePath(QStringLiteral("scans.v2/plan"));
    ASSERT_TRUE(MakeTestDrawing().save(noExtension, "PNG"));
    Open(noExtension);
    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    window->StartVectorizingAction()->trigger();
    window->OnFileSaveAsVector();  // cancelled
    EXPECT_EQ(window->fileRequests.back().directory, noExtension + QStringLiteral(".dxf"));
}

// Plays the user in the next modal widget of the class: calls act on it once it is open.
template <class Widget, class Act>
void WhenOpen(Act act)
{
    // The modal dialog's exec blocks the test's own code but still runs the event loop, so the
    // timer polls every 20 ms from inside it. Once a visible widget of the class is the active
    // modal one, the timer stops, schedules its own deletion and acts on that widget exactly once.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
        if (widget == nullptr || !widget->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(widget);
    });
    timer->start();
}

// Calling MainWindow::RunFileDialog by its qualified name skips the scripted override and opens a
// real non-native dialog, which WhenOpen then works.
TEST_F(MainWindowTest, RealPromptsAnswerThroughTheirDialogs)
{
    // A name typed without a suffix takes the one of the filter chosen in the dialog.
    MainWindow::FileDialogRequest request;
    request.save = true;
    request.caption = QStringLiteral("Save Raster Image");
    request.directory = dir.filePath(QStringLiteral("offered.bmp"));
    request.filter = QStringLiteral("Bitmap file format (*.bmp);;TIFF file format (*.tif);;PNG file format (*.png)");
    request.filterSuffixes = QStringList{QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("png")};
    request.options = QFileDialog::DontUseNativeDialog;
    QString offered;
    WhenOpen<QFileDialog>([&offered, this](QFileDialog* dialog) {
        offered = dialog->selectedFiles().value(0);
        // The user picks the third filter from the file-type box.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        // Two Down keys move the type box from the first filter to the third (PNG). The name typed
        // after them has no suffix, so the answer must come back as typed.png.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        dialog->selectFile(dir.filePath(QStringLiteral("typed")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const MainWindow::FileDialogAnswer answer = window->MainWindow::RunFileDialog(request);
    EXPECT_EQ(offered, dir.filePath(QStringLiteral("offered.bmp")));
    EXPECT_EQ(answer.fileName, dir.filePath(QStringLiteral("typed.png")));
    EXPECT_EQ(answer.selectedFilter, QStringLiteral("PNG file format (*.png)"));
    // A real dialog hands back its saved state, so the state is not empty.
    EXPECT_FALSE(answer.state.isEmpty());

    // Cancel answers an empty name.
    WhenOpen<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(window->MainWindow::RunFileDialog(request).fileName.isEmpty());

    // A message box answers the button pressed.
    WhenOpen<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    // The answer is the button pressed, No, returned as an int.
    EXPECT_EQ(window->MainWindow::RunMessageBox(QMessageBox::Question, WarningTitle, QStringLiteral("Replace?"),
                                                QMessageBox::Yes | QMessageBox::No),
              int(QMessageBox::No));
    EXPECT_TRUE(window->findChildren<QDialog*>().isEmpty());
}

}  // namespace
