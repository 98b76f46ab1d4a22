// The main window driven as a user would, offscreen: the vector save in each format read
// back by an independent reader, the DXF options, the wheel over controls, the wizard
// following the document, the black-and-white methods, the unsaved-vectors question, long
// steps that keep the window painting, and what the views show at fit and at 100%.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <atomic>
#include <memory>
#include <vector>

#include "app/CAppSettings.h"
#include "raster/ThresholdToBW.h"
#include "tests/ui/MainWindowTestHome.h"
#include "tests/ui/ScriptedMainWindow.h"
#include "ui/CBusyWork.h"
#include "ui/CRasterDestView.h"
#include "ui/QRasterConvertToBWDlg.h"
#include "ui/QSPP1LoadImage.h"
#include "ui/QSPP3AdvancedMode.h"
#include "ui/QSPP4SaveFile.h"
#include "ui/QSidePanel.h"
#include "ui/QVecOptionsDXFDlg.h"
#include "ui/QVecView.h"

// Qt's offscreen platform plugin never frees its screen and cursor objects.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\nleak:libfontconfig.so\n"; }

namespace
{
struct ToolResult
{
    int exitCode = -1;
    QString output;
};

ToolResult RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    return result;
}

ToolResult Python(const char* script, const QString& path)
{
    return RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script), path});
}

// Entities of a DXF file by type, as ezdxf reads them: "LINE 1 LWPOLYLINE 2".
const char* const EzdxfCensus = R"(
import collections, ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
kinds = collections.Counter(e.dxftype() for e in doc.modelspace())
print(' '.join('%s %d' % (k, kinds[k]) for k in sorted(kinds)))
)";

// Walks every section of an ILDA file and prints the points of its frames; exit 1 on a
// malformed file.
const char* const IldaPoints = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
sizes = {0: 8, 1: 6, 2: 3, 4: 10, 5: 8}
pos = points = 0
while True:
    if data[pos:pos + 4] != b'ILDA' or data[pos + 4:pos + 7] != b'\0\0\0': sys.exit(1)
    fmt = data[pos + 7]
    count = struct.unpack('>H', data[pos + 24:pos + 26])[0]
    if fmt not in sizes: sys.exit(1)
    pos += 32
    if count == 0: break
    if fmt != 2: points += count
    pos += count * sizes[fmt]
    if pos > len(data): sys.exit(1)
if pos != len(data): sys.exit(1)
print(points)
)";

class WindowInUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<ScriptedMainWindow>();
        g_pMainWindow = window.get();
        window->SetupWindow();
        AppSettings().CurrentOptions.VecMode = 1;
        window->resize(1024, 768);
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        window.reset();
        g_pMainWindow = nullptr;
    }

    QString WriteImage(const QString& name, const QImage& image)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    void Open(const QString& path)
    {
        window->AnswerFile(path);
        window->OpenAction()->trigger();
        QApplication::processEvents();
    }

    // Opens the test drawing, makes it black and white and vectorises it.
    void OpenAndVectorise()
    {
        Open(WriteImage(QStringLiteral("drawing.png"), MakeTestDrawing()));
        window->playDialog = PressOk;
        window->ConvertToBWAction()->trigger();
        window->StartVectorizingAction()->trigger();
        ASSERT_FALSE(Doc().Contours.empty());
    }

    // Saves through File > Save Vector As with the name and filter; the DXF options
    // dialog, when it comes, is pressed OK.
    void SaveAs(const QString& path, const QString& filter)
    {
        window->AnswerFile(path, filter);
        window->playDialog = PressOk;
        window->SaveVectorAsAction()->trigger();
    }

    CVecDoc& Doc() { return window->Document(); }
    QString Filter(int index) const { return MainWindow::VectorFileFilters().split(QStringLiteral(";;")).at(index); }
    int DialogsOf(const QString& className) const
    {
        int n = 0;
        for (const QString& c : window->dialogClasses)
            n += c == className ? 1 : 0;
        return n;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qf_windowuse_XXXXXX")};
    std::unique_ptr<ScriptedMainWindow> window;
};

TEST_F(WindowInUse, EveryFormatSavesFromTheDialogAndReadsBack)
{
    OpenAndVectorise();
    EXPECT_EQ(MainWindow::VectorFileFilters().split(QStringLiteral(";;")).size(), 6);

    struct Case
    {
        int filter;
        const char* name;     // as typed
        const char* written;  // the file that must appear
        const char* kind;     // which reader checks it
    };
    const Case cases[] = {
        {0, "out.dxf", "out.dxf", "dxf"},   {1, "out.svg", "out.svg", "svg"},     {2, "out.eps", "out.eps", "ps"},
        {3, "out.ai", "out.ai", "ai"},      {4, "out.plt", "out.plt", "hpgl"},    {5, "out.ild", "out.ild", "ilda"},
        {1, "bare", "bare.svg", "svg"},     {0, "named.svg", "named.svg", "svg"}, {1, "UP.EPS", "UP.EPS", "ps"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int dxfDialogs = DialogsOf(QStringLiteral("QVecOptionsDXFDlg"));
        window->messages.clear();
        SaveAs(dir.filePath(QLatin1String(c.name)), Filter(c.filter));
        EXPECT_TRUE(window->messages.empty());
        // The DXF options are asked for a DXF file only.
        EXPECT_EQ(DialogsOf(QStringLiteral("QVecOptionsDXFDlg")) - dxfDialogs, QLatin1String(c.kind) == "dxf" ? 1 : 0);
        const QString path = dir.filePath(QLatin1String(c.written));
        ASSERT_TRUE(QFileInfo(path).isFile());
        const QString kind = QLatin1String(c.kind);
        if (kind == QLatin1String("dxf"))
        {
            const ToolResult census = Python(EzdxfCensus, path);
            EXPECT_EQ(census.exitCode, 0) << census.output.toStdString();
            EXPECT_FALSE(census.output.isEmpty());
        }
        else if (kind == QLatin1String("svg"))
        {
            const ToolResult lint = RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
            EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
            const QString png = path + QStringLiteral(".png");
            const ToolResult render =
                RunTool(QStringLiteral("rsvg-convert"),
                        {QStringLiteral("-w"), QStringLiteral("240"), QStringLiteral("-a"), QStringLiteral("-o"), png, path});
            EXPECT_EQ(render.exitCode, 0) << render.output.toStdString();
            EXPECT_FALSE(QImage(png).isNull());
        }
        else if (kind == QLatin1String("ps") || kind == QLatin1String("ai"))
        {
            // An Illustrator file reads as PostScript once its short operators are defined.
            QString input = path;
            if (kind == QLatin1String("ai"))
            {
                input = path + QStringLiteral(".ps");
                QFile source(path), wrapped(input);
                ASSERT_TRUE(source.open(QIODevice::ReadOnly) && wrapped.open(QIODevice::WriteOnly));
                wrapped.write("%!PS\n/m {moveto} def /L {lineto} def /C {curveto} def /S {stroke} def /F {fill} def\n"
                              "/k {setcmykcolor} def /K {setcmykcolor} def\n");
                wrapped.write(source.readAll());
                wrapped.write("showpage\n");
            }
            const ToolResult gs = RunTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"),
                                                                 QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                                                                 QStringLiteral("-sDEVICE=nullpage"), input});
            EXPECT_EQ(gs.exitCode, 0) << gs.output.toStdString();
            EXPECT_FALSE(gs.output.contains(QStringLiteral("Error"))) << gs.output.toStdString();
        }
        else if (kind == QLatin1String("hpgl"))
        {
            const QString png = path + QStringLiteral(".png");
            const ToolResult hp2xx =
                RunTool(QStringLiteral("hp2xx"), {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("png"),
                                                  QStringLiteral("-f"), png, path});
            EXPECT_EQ(hp2xx.exitCode, 0) << hp2xx.output.toStdString();
            EXPECT_FALSE(QImage(png).isNull());
        }
        else
        {
            const ToolResult ilda = Python(IldaPoints, path);
            EXPECT_EQ(ilda.exitCode, 0) << ilda.output.toStdString();
            EXPECT_GT(ilda.output.toInt(), 0);
        }
    }
    // An SVG name under the DXF filter holds SVG, not DXF bytes.
    QFile named(dir.filePath(QStringLiteral("named.svg")));
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const QByteArray head = named.read(200);
    EXPECT_TRUE(head.contains("<svg") || head.contains("<?xml")) << head.constData();
    EXPECT_FALSE(head.contains("SECTION"));
    // A saved result no longer counts as unsaved.
    EXPECT_FALSE(Doc().VectorsUnsaved);
}

TEST_F(WindowInUse, DxfOptionsReachTheFile)
{
    Open(WriteImage(QStringLiteral("blank.png"), MakeTestDrawing()));
    // A two-point contour and a four-point one.
    CVecCont two;
    two.Add(C2DPoint(10, 10));
    two.Add(C2DPoint(60, 40));
    CVecCont four;
    for (int i = 0; i < 4; ++i)
        four.Add(C2DPoint(20 + 30 * i, 100 + 10 * (i % 2)));
    Doc().Contours = {two, four};

    struct Case
    {
        bool splitAll;
        bool twoPointsAsLines;
        const char* census;
    };
    const Case cases[] = {{false, true, "LINE 1 LWPOLYLINE 1"},
                          {false, false, "LWPOLYLINE 2"},
                          {true, false, "LINE 4"},
                          {true, true, "LINE 4"}};
    int n = 0;
    for (const Case& c : cases)
    {
        const QString path = dir.filePath(QStringLiteral("options%1.dxf").arg(n++));
        SCOPED_TRACE(path.toStdString());
        window->AnswerFile(path, Filter(0));
        window->playDialog = [&c](QDialog* dialog) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            {
                if (box->text() == QStringLiteral("Split all polylines to LINES"))
                    box->setChecked(c.splitAll);
                else if (box->text() == QStringLiteral("Write 2-points polylines as LINES"))
                    box->setChecked(c.twoPointsAsLines);
            }
            return PressOk(dialog);
        };
        window->SaveVectorAsAction()->trigger();
        const ToolResult census = Python(EzdxfCensus, path);
        ASSERT_EQ(census.exitCode, 0) << census.output.toStdString();
        // ezdxf may read a polyline as either kind; both count as one.
        QString found = census.output;
        found.replace(QStringLiteral("POLYLINE"), QStringLiteral("LWPOLYLINE")).replace(QStringLiteral("LWLW"), QStringLiteral("LW"));
        EXPECT_EQ(found, QLatin1String(c.census));
    }
}

TEST_F(WindowInUse, WheelChangesOnlyAFocusedControl)
{
    Open(WriteImage(QStringLiteral("w.png"), MakeTestDrawing()));
    window->SidePanel()->SetSPP3AdvancedMode();
    QApplication::processEvents();
    QSPP3AdvancedMode* page = window->SidePanel()->OptionsPage();
    std::vector<QWidget*> controls;
    for (QAbstractSlider* s : page->findChildren<QAbstractSlider*>())
        if (qobject_cast<QScrollBar*>(s) == nullptr && s->isVisible() && s->isEnabled() && s->maximum() > s->minimum())
        {
            controls.push_back(s);
            break;
        }
    for (QAbstractSpinBox* s : page->findChildren<QAbstractSpinBox*>())
        if (s->isVisible() && s->isEnabled())
        {
            controls.push_back(s);
            break;
        }
    // The page's combo boxes are disabled or hold one entry here; one more on the page
    // stands for them (the guard covers every control of the application).
    QComboBox* combo = new QComboBox(page);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo->setCurrentIndex(1);
    combo->show();
    controls.push_back(combo);
    ASSERT_EQ(controls.size(), 3u);

    auto valueOf = [](QWidget* w) -> double {
        if (auto* s = qobject_cast<QAbstractSlider*>(w))
            return s->value();
        if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
            return d->value();
        if (auto* i = qobject_cast<QSpinBox*>(w))
            return i->value();
        return qobject_cast<QComboBox*>(w)->currentIndex();
    };
    auto wheel = [](QWidget* w, int delta) {
        const QPoint centre = w->rect().center();
        QWheelEvent event(centre, w->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As from the window system: only such wheel events travel on to the parents.
        // (sendEvent would clear the mark again).
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(w, &event);
    };
    for (QWidget* control : controls)
    {
        SCOPED_TRACE(control->metaObject()->className());
        // The page that holds the control scrolls.
        QWidget* holder = control->parentWidget();
        while (holder != nullptr && qobject_cast<QScrollArea*>(holder) == nullptr)
            holder = holder->parentWidget();
        ASSERT_NE(holder, nullptr);
        QScrollBar* pageBar = static_cast<QScrollArea*>(holder)->verticalScrollBar();
        window->SidePanel()->ScrollArea()->setFocus();
        pageBar->setValue(pageBar->minimum());
        const double before = valueOf(control);
        // Down and up, so that one direction surely has room to change the value.
        wheel(control, -120);
        wheel(control, 120);
        wheel(control, 120);
        EXPECT_EQ(valueOf(control), before);
        EXPECT_FALSE(control->hasFocus());
        pageBar->setValue(pageBar->minimum());
        wheel(control, -120);
        if (pageBar->maximum() > pageBar->minimum())
            EXPECT_GT(pageBar->value(), pageBar->minimum()) << "the page scrolls instead";

        // With focus the control takes the wheel.
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        wheel(control, -120);
        wheel(control, -120);
        const double down = valueOf(control);
        wheel(control, 120);
        wheel(control, 120);
        wheel(control, 120);
        EXPECT_TRUE(valueOf(control) != down || valueOf(control) != before);
    }
}

TEST_F(WindowInUse, WizardFollowsTheDocument)
{
    QSidePanel* panel = window->SidePanel();
    const QString first = WriteImage(QStringLiteral("first.png"), MakeTestDrawing());
    Open(first);
    EXPECT_EQ(panel->PageStack()->currentWidget(), static_cast<QWidget*>(panel->LoadPage()));
    EXPECT_TRUE(panel->NextButton()->isEnabled());

    // Another image opened from the save page starts over at the first page.
    panel->SetSPP4SaveFile();
    EXPECT_FALSE(panel->NextButton()->isEnabled());
    Open(WriteImage(QStringLiteral("second.png"), MakeTestDrawing(200, 150)));
    EXPECT_EQ(panel->PageStack()->currentWidget(), static_cast<QWidget*>(panel->LoadPage()));
    EXPECT_TRUE(panel->NextButton()->isEnabled());

    // After File > Close nothing on the options page needs an image any more.
    panel->SetSPP3AdvancedMode();
    EXPECT_TRUE(panel->VectorizeButton()->isEnabled());
    window->CloseAction()->trigger();
    EXPECT_FALSE(panel->VectorizeButton()->isEnabled());
    EXPECT_FALSE(panel->NextButton()->isEnabled());
    panel->VectorizeButton()->click();  // a disabled button does nothing
    EXPECT_TRUE(Doc().Contours.empty());
    EXPECT_TRUE(window->messages.empty());
    panel->SetSPP4SaveFile();
    EXPECT_FALSE(panel->SavePage()->SaveButton()->isEnabled());
    panel->SetSPP2AdvancedMode();
    EXPECT_FALSE(panel->NextButton()->isEnabled());
}

TEST_F(WindowInUse, BlackAndWhiteMethodsKeepTheirOwnParameter)
{
    const QImage original = MakeTestDrawing(300, 200);
    Open(WriteImage(QStringLiteral("bw.png"), original));
    QImage expected;
    window->playDialog = [&expected, &original](QDialog* dialog) {
        auto* dlg = qobject_cast<QRasterConvertToBWDlg*>(dialog);
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr)
            return int(QDialog::Rejected);
        dlg->show();
        QApplication::processEvents();
        QSlider* slider = dlg->ThresholdSlider();
        QDoubleSpinBox* spin = dlg->ThresholdSpinBox();
        auto ink = [dlg]() {
            QApplication::processEvents();
            const QImage preview = dlg->DestView()->viewport()->grab().toImage();
            int dark = 0;
            for (int y = 0; y < preview.height(); ++y)
                for (int x = 0; x < preview.width(); ++x)
                    dark += qGray(preview.pixel(x, y)) < 64 ? 1 : 0;
            return dark;
        };
        const int brightnessInk = ink();
        EXPECT_GT(brightnessInk, 0);

        // Adaptive: its own offset, and a slider that moves with it.
        dlg->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Adaptive);
        EXPECT_DOUBLE_EQ(dlg->Threshold(), 0.06);
        EXPECT_DOUBLE_EQ(spin->value(), 0.06);
        EXPECT_EQ(slider->value(), 60);
        EXPECT_GT(slider->maximum(), slider->minimum());
        slider->setValue(100);
        EXPECT_DOUBLE_EQ(spin->value(), 0.1);
        EXPECT_DOUBLE_EQ(dlg->Threshold(), 0.1);
        spin->setValue(0.125);
        EXPECT_EQ(slider->value(), 125);
        EXPECT_DOUBLE_EQ(dlg->Threshold(), 0.125);

        // Back to brightness: 128 again, and a preview with ink in it.
        dlg->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Brightness);
        EXPECT_DOUBLE_EQ(dlg->Threshold(), 128.0);
        EXPECT_EQ(slider->value(), 128);
        EXPECT_DOUBLE_EQ(spin->value(), 128.0);
        EXPECT_EQ(ink(), brightnessInk);

        // Gradient keeps its own; adaptive still has the offset chosen.
        dlg->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Gradient);
        spin->setValue(90);
        dlg->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Adaptive);
        EXPECT_DOUBLE_EQ(dlg->Threshold(), 0.125);
        EXPECT_DOUBLE_EQ(dlg->Parameter(QRasterConvertToBWDlg::Gradient), 90.0);

        expected = PrepareBWImage(original);
        AdaptiveThresholdQImage(original, 7, 0.125f, expected);
        return PressOk(dialog);
    };
    window->ConvertToBWAction()->trigger();
    ASSERT_EQ(Doc().Image.depth(), 1);
    EXPECT_EQ(Doc().Image.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
}

TEST_F(WindowInUse, UnsavedVectorsAreAskedAboutAndUndoDropsThem)
{
    OpenAndVectorise();
    const size_t contours = Doc().Contours.size();

    // Cancel keeps everything: close, open and quitting.
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].icon, QMessageBox::Question);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("not been saved")));
    EXPECT_EQ(Doc().Contours.size(), contours);
    EXPECT_FALSE(Doc().Image.isNull());

    window->messageAnswers.enqueue(QMessageBox::Cancel);
    Open(WriteImage(QStringLiteral("other.png"), MakeTestDrawing(100, 80)));
    EXPECT_EQ(window->messages.size(), 2u);
    EXPECT_EQ(Doc().Image.width(), 240);
    EXPECT_EQ(Doc().Contours.size(), contours);

    window->messageAnswers.enqueue(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->messages.size(), 3u);

    // Save answers with the save dialogs (the vectors, then the raster made black and
    // white); once written, closing asks nothing more.
    window->messageAnswers.enqueue(QMessageBox::Save);
    window->AnswerFile(dir.filePath(QStringLiteral("kept.svg")), Filter(1));
    window->AnswerFile(dir.filePath(QStringLiteral("kept.png")));
    window->CloseAction()->trigger();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("kept.svg"))).isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("kept.png"))).isFile());
    EXPECT_TRUE(Doc().Image.isNull());
    EXPECT_EQ(window->messages.size(), 4u);

    // Discard lets them go; a cancelled save dialog keeps them.
    OpenAndVectorise();
    window->messages.clear();
    window->messageAnswers.enqueue(QMessageBox::Save);  // and then no file chosen
    window->CloseAction()->trigger();
    EXPECT_FALSE(Doc().Image.isNull());
    window->messageAnswers.enqueue(QMessageBox::Discard);
    Open(WriteImage(QStringLiteral("third.png"), MakeTestDrawing(120, 90)));
    EXPECT_EQ(Doc().Image.width(), 120);
    EXPECT_TRUE(Doc().Contours.empty());
    EXPECT_EQ(window->messages.size(), 2u);

    // An undo that leaves the raster the vectors came from drops them; undone to the image
    // as it was opened, the raster is no unsaved work either.
    window->playDialog = PressOk;
    window->InvertAction()->trigger();
    window->ConvertToBWAction()->trigger();
    window->StartVectorizingAction()->trigger();
    ASSERT_FALSE(Doc().Contours.empty());
    window->UndoAction()->trigger();
    EXPECT_EQ(Doc().Image.depth(), 32);
    EXPECT_TRUE(Doc().Contours.empty());
    EXPECT_FALSE(Doc().VectorsUnsaved);
    window->UndoAction()->trigger();
    // Nothing left to lose: closing asks nothing.
    window->messages.clear();
    window->CloseAction()->trigger();
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(WindowInUse, LongStepsKeepTheWindowPaintingAndReportProgress)
{
    // A drawing large enough that converting and tracing it take a while.
    Open(WriteImage(QStringLiteral("large.png"), MakeTestDrawing(1600, 1200)));
    QProgressBar* bar = window->ProgressBar();

    // Samples of the window taken by the GUI thread while a step runs.
    struct Sample
    {
        bool busyBar;
        bool waitCursor;
        bool running;
    };
    std::vector<Sample> samples;
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&samples, bar, this]() {
        if (!CBusyWork::IsRunning())
            return;
        const QCursor* cursor = QApplication::overrideCursor();
        samples.push_back({bar->maximum() == 0, cursor != nullptr && cursor->shape() == Qt::WaitCursor, true});
        window->MainView()->viewport()->repaint();
    });
    sampler.start();

    // Converting: the adaptive method over the whole image, off the GUI thread.
    QImage expected;
    const QImage colour = Doc().Image;
    window->playDialog = [&expected, &colour](QDialog* dialog) {
        auto* dlg = qobject_cast<QRasterConvertToBWDlg*>(dialog);
        dlg->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Adaptive);
        expected = PrepareBWImage(colour);
        AdaptiveThresholdQImage(colour, 7, 0.06f, expected);
        return PressOk(dialog);
    };
    window->ConvertToBWAction()->trigger();
    ASSERT_FALSE(samples.empty()) << "the GUI thread ran while converting";
    for (const Sample& s : samples)
    {
        EXPECT_TRUE(s.busyBar);
        EXPECT_TRUE(s.waitCursor);
    }
    EXPECT_EQ(Doc().Image.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Vectorising: the engine's progress reaches the bar while the run goes on.
    std::vector<int> shown;
    QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int value) {
        if (CBusyWork::IsRunning())
            shown.push_back(value);
    });
    // A second command asked for meanwhile does not start.
    bool secondRefused = false;
    QTimer::singleShot(0, [this, &secondRefused]() {
        const int before = int(window->dialogClasses.size());
        window->ConvertToBWAction()->setEnabled(true);
        window->OnRasterConvertToBW();
        window->OnFileClose();
        secondRefused = CBusyWork::IsRunning() && int(window->dialogClasses.size()) == before && !Doc().Image.isNull();
    });
    window->StartVectorizingAction()->trigger();
    EXPECT_TRUE(secondRefused);
    EXPECT_FALSE(Doc().Contours.empty());
    ASSERT_FALSE(shown.empty());
    bool between = false;
    for (int v : shown)
        between = between || (v > 0 && v < 100);
    EXPECT_TRUE(between) << "a value between the ends was shown during the run";
    EXPECT_EQ(bar->value(), 100);
}

// A settings colour (0x00BBGGRR) as an opaque QRgb.
QRgb ColorFromRefForTest(int ref)
{
    return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

TEST_F(WindowInUse, ACutShortPngIsReportedAsDamaged)
{
    // A PNG cut to a tenth of its length: its format is known, its data incomplete.
    const QString path = QStringLiteral(QF_SOURCE_DIR "/tests/ui/data/png_truncated_10pct.png");
    ASSERT_TRUE(QFileInfo(path).isFile());
    Open(path);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("damaged or incomplete")))
        << window->messages[0].text.toStdString();
    EXPECT_TRUE(Doc().Image.isNull());
    EXPECT_FALSE(window->CloseAction()->isEnabled());
}

// Runs of pixels darker than the paper along one row of the grab.
int DarkColumns(const QImage& grab, int y, int paperGray)
{
    int columns = 0;
    bool inDark = false;
    for (int x = 0; x < grab.width(); ++x)
    {
        const bool dark = qGray(grab.pixel(x, y)) < paperGray - 8;
        columns += dark && !inDark ? 1 : 0;
        inDark = dark;
    }
    return columns;
}

TEST_F(WindowInUse, ViewsShowThinLinesAtFitAndExactPixelsAt100)
{
    // A 1-bit sheet with one-pixel lines every 40 pixels.
    const int w = 4000, h = 3000;
    QImage sheet(w, h, QImage::Format_Mono);
    sheet.setColorCount(2);
    sheet.setColor(0, qRgb(0, 0, 0));
    sheet.setColor(1, qRgb(255, 255, 255));
    sheet.fill(1);
    for (int x = 20; x < w; x += 40)
        for (int y = 0; y < h; ++y)
            sheet.setPixel(x, y, 0);
    sheet.setPixel(3, 5, 0);
    AppSettings().ViewBgColor = 0x00336699;  // 0x00BBGGRR
    Open(WriteImage(QStringLiteral("sheet.png"), sheet));
    window->VectorAction()->setChecked(false);
    window->OnViewVector();
    QVecView* view = window->MainView();

    window->ZoomToFitAction()->trigger();
    QApplication::processEvents();
    const double scale = view->CurrentScale();
    ASSERT_LT(scale, 0.3);
    const QImage fit = view->viewport()->grab().toImage();
    // Every line shows as a grey column, none dropped.
    const QRect shown = view->viewportTransform().mapRect(QRectF(0, 0, w, h)).toAlignedRect();
    const int lines = w / 40;
    const int paper = qGray(ColorFromRefForTest(AppSettings().RasterBgColor));
    EXPECT_GE(DarkColumns(fit, shown.center().y(), paper), lines * 9 / 10);
    // The cache holds about the screen, not the sheet.
    EXPECT_LE(view->CachedRasterSize().width(), view->viewport()->width() * 2);
    EXPECT_LE(view->CachedRasterSize().height(), view->viewport()->height() * 2);
    // Around the sheet, the view background colour.
    if (shown.left() > 2)
        EXPECT_EQ(fit.pixel(1, fit.height() / 2), qRgb(0x99, 0x66, 0x33));
    else
        EXPECT_EQ(fit.pixel(fit.width() / 2, 1), qRgb(0x99, 0x66, 0x33));

    // At 100% the pixels are the sheet's own, in the raster colours.
    window->ZoomOriginalAction()->trigger();
    view->centerOn(0, 0);
    QApplication::processEvents();
    const QImage exact = view->viewport()->grab().toImage();
    const QRect visible = view->LastVisibleRect().toAlignedRect();
    const QPoint origin = view->mapFromScene(QPointF(visible.topLeft()));
    const QRgb ink = ColorFromRefForTest(AppSettings().RasterFgColor);
    const QRgb paperRgb = ColorFromRefForTest(AppSettings().RasterBgColor);
    int mismatches = 0;
    for (int y = 0; y < std::min(visible.height(), 200); ++y)
        for (int x = 0; x < std::min(visible.width(), 200); ++x)
        {
            const QRgb want = sheet.pixelIndex(visible.left() + x, visible.top() + y) == 0 ? ink : paperRgb;
            mismatches += exact.pixel(origin.x() + x, origin.y() + y) == want ? 0 : 1;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_LE(view->CachedRasterSize().width(), view->viewport()->width() * 2);
}
}  // namespace
