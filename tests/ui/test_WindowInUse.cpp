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
#include <QElapsedTimer>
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
#include <QStatusBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <atomic>
#include <memory>
#include <vector>

#include "app/CAppSettings.h"
#include "raster/ThresholdToBW.h"
#include "tests/export/ExportTestSupport.h"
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

// Objects of each vector format, counted by an independent reader: prints one number.
// DXF: the entities ezdxf finds in the model space.
const char* const DxfObjects = R"(
import ezdxf, sys
print(len(ezdxf.readfile(sys.argv[1]).modelspace()))
)";

// Illustrator: the painted paths, each a colour line, a move, lines or curves and a
// paint operator; exit 1 on any other line between the set-up and the trailer.
const char* const AiObjects = R"(
import re, sys
lines = open(sys.argv[1]).read().split('\n')
body = lines[lines.index('%%EndSetup') + 1:lines.index('%%Trailer')]
num = r'-?\d+\.\d{4}'
paths, state = 0, 'colour'
for line in body:
    if state == 'colour' and re.fullmatch(' '.join([num] * 4) + ' [kK]', line): state = 'move'
    elif state == 'move' and re.fullmatch(num + ' ' + num + ' m', line): state = 'path'
    elif state == 'path' and re.fullmatch(num + ' ' + num + ' L', line): pass
    elif state == 'path' and re.fullmatch(' '.join([num] * 6) + ' C', line): pass
    elif state == 'path' and line in ('S', 'F'): paths, state = paths + 1, 'colour'
    else: sys.exit('unexpected line: ' + line)
print(paths)
)";

// HPGL: the pen-down strokes hp2xx draws, each a polyline object of its xfig output.
const char* const FigObjects = R"(
import sys
print(sum(1 for line in open(sys.argv[1]) if line.startswith('2 1 ')))
)";

// ILDA: the lit runs of the frame (each object is drawn lit between blanked points).
const char* const IldaObjects = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
count = struct.unpack('>H', data[24:26])[0]
runs, lit = 0, False
for i in range(count):
    status = data[32 + 8 * i + 4]
    if status & 0x40: lit = False
    elif not lit: runs, lit = runs + 1, True
print(runs)
)";

// The number of drawn objects in a vector file as its format's independent reader sees
// them, -1 when the reader fails.
int ObjectsInFile(const QString& path, const QString& kind)
{
    ToolResult counted;
    if (kind == QLatin1String("dxf"))
        counted = Python(DxfObjects, path);
    else if (kind == QLatin1String("ai"))
        counted = Python(AiObjects, path);
    else if (kind == QLatin1String("ilda"))
        counted = Python(IldaObjects, path);
    else if (kind == QLatin1String("svg"))
    {
        // Every element that draws, as xmllint finds it; rsvg-convert must render the file.
        const ToolResult render =
            RunTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), path + QStringLiteral(".png"), path});
        if (render.exitCode != 0)
            return -1;
        counted = RunTool(QStringLiteral("xmllint"),
                          {QStringLiteral("--xpath"),
                           QStringLiteral("count(//*[local-name()='polyline' or local-name()='polygon' or "
                                          "local-name()='path' or local-name()='circle' or local-name()='line'])"),
                           path});
    }
    else if (kind == QLatin1String("eps"))
    {
        // Ghostscript runs the file with stroke reporting each call (a filled contour is
        // filled and then stroked once). A printed line outlives the save and restore
        // Ghostscript puts around an EPS file, where a counter would not.
        const ToolResult gs = RunTool(
            QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dSAFER"),
                                   QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-c"),
                                   QStringLiteral("/stroke { (stroke\\n) print newpath } def"), QStringLiteral("-f"), path});
        if (gs.exitCode != 0 || gs.output.contains(QStringLiteral("Error")))
            return -1;
        counted.exitCode = 0;
        counted.output = QString::number(gs.output.count(QStringLiteral("stroke")));
    }
    else if (kind == QLatin1String("hpgl"))
    {
        const QString fig = path + QStringLiteral(".fig");
        const ToolResult hp2xx = RunTool(QStringLiteral("hp2xx"), {QStringLiteral("-q"), QStringLiteral("-m"),
                                                                   QStringLiteral("fig"), QStringLiteral("-f"), fig, path});
        if (hp2xx.exitCode != 0)
            return -1;
        counted = Python(FigObjects, fig);
    }
    bool ok = false;
    const int n = counted.output.trimmed().toInt(&ok);
    return counted.exitCode == 0 && ok ? n : -1;
}

class WindowInUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        // The window of the test before wrote its settings file on closing, and the new one
        // reads it: removed, every test starts from the defaults whatever ran before it.
        QFile::remove(QDir(AppSettings().ConfigDir).filePath(QCoreApplication::applicationName() + QStringLiteral(".ini")));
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
        {
            EXPECT_GT(pageBar->value(), pageBar->minimum()) << "the page scrolls instead";
        }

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

// Closing the window while a long step runs cannot happen at once; the request is kept and
// taken up when the step is over, with the question about the unsaved work, instead of
// being lost so that the user has to ask again.
TEST_F(WindowInUse, CloseAskedForDuringALongStepIsTakenUpAfterIt)
{
    Open(WriteImage(QStringLiteral("drawing.png"), MakeTestDrawing()));
    window->InvertAction()->trigger();
    window->messages.clear();
    std::atomic<bool> asked{false};
    bool closedMeanwhile = true;
    QTimer::singleShot(0, [this, &asked, &closedMeanwhile]() {
        closedMeanwhile = window->close() || !window->isVisible();
        asked = true;
    });
    // A step that lasts until the close was asked for (at most a few seconds).
    window->RunBusy(
        [&asked]() {
            QElapsedTimer waited;
            waited.start();
            while (!asked && waited.elapsed() < 5000)
                QThread::msleep(1);
        },
        false);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(closedMeanwhile) << "the window stays while the step runs";
    EXPECT_TRUE(window->isVisible());

    QElapsedTimer waited;
    waited.start();
    while (window->isVisible() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(window->isVisible()) << "the close is taken up once the step is over";
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("not been saved")));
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
// One document with every kind of object (polylines, a filled polygon, a two-point line,
// a spline, arcs below and above a half turn, one across angle 0, a circle) saved in the
// six formats: each file holds every object, as its own reader counts them, and each
// save says so in the status bar.
TEST_F(WindowInUse, EveryObjectReachesEveryFormat)
{
    Open(WriteImage(QStringLiteral("objects.png"), MakeTestDrawing()));
    using qftest::Arc;
    using qftest::Polyline;
    Doc().Contours = {Polyline({{10, 10}, {60, 12}, {80, 40}, {120, 30}}, RGB(200, 0, 0)),
                      Polyline({{140, 20}, {180, 20}, {180, 60}, {140, 60}, {140, 20}}, RGB(0, 0, 200), true, true),
                      Polyline({{20, 90}, {90, 95}}),
                      qftest::Spline({{20, 150}, {60, 120}, {100, 150}}, {{30, 130}, {45, 120}, {75, 120}, {90, 130}},
                                     RGB(0, 120, 0))};
    Doc().Arcs = {Arc(60, 60, 20, 0, 90, false, RGB(160, 0, 160)), Arc(130, 110, 25, 180, 45),
                  Arc(200, 130, 15, 300, 60, false, RGB(0, 150, 150)), Arc(190, 90, 10, 0, 0, true, RGB(90, 90, 0))};
    const int objects = int(Doc().Contours.size() + Doc().Arcs.size());
    Doc().VectorsUnsaved = true;

    struct Case
    {
        int filter;
        const char* name;
        const char* kind;
    };
    const Case cases[] = {{0, "all.dxf", "dxf"}, {1, "all.svg", "svg"},  {2, "all.eps", "eps"},
                          {3, "all.ai", "ai"},   {4, "all.plt", "hpgl"}, {5, "all.ild", "ilda"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        SaveAs(path, Filter(c.filter));
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Vectors saved to %1").arg(QLatin1String(c.name)));
        EXPECT_EQ(ObjectsInFile(path, QLatin1String(c.kind)), objects);
    }
    EXPECT_TRUE(window->messages.empty());
}

// A raster command's result is work the user made: until it is saved, or undone back to
// the image last read or written, Close, Open and quitting ask about it, and Save runs
// the raster save. The title names the open file and marks unsaved work.
TEST_F(WindowInUse, RasterWorkIsAskedAboutUntilSavedOrUndone)
{
    const QString opened = WriteImage(QStringLiteral("scan.png"), MakeTestDrawing());
    const QString other = WriteImage(QStringLiteral("other.png"), MakeTestDrawing(100, 80));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillforge Lite"));
    Open(opened);
    EXPECT_EQ(window->windowFilePath(), opened);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("scan.png[*]"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->ConfirmDropUnsavedWork());
    EXPECT_TRUE(window->messages.empty());

    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    ASSERT_EQ(Doc().Image.depth(), 1);
    EXPECT_TRUE(window->isWindowModified());

    // Cancel keeps the work: close, open and quitting.
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].icon, QMessageBox::Question);
    EXPECT_EQ(window->messages[0].text, QStringLiteral("The changed raster image has not been saved. Save it first?"));
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    Open(other);
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->messages.size(), 3u);
    EXPECT_EQ(Doc().Image.depth(), 1);
    EXPECT_EQ(window->windowFilePath(), opened);

    // Undone to the image as it was opened: nothing to lose.
    window->UndoAction()->trigger();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->ConfirmDropUnsavedWork());
    EXPECT_EQ(window->messages.size(), 3u);

    // File > Save Raster As: the open file is now the one written, and the status bar
    // says so. Pillow reads it back as the black-and-white image it is.
    window->ConvertToBWAction()->trigger();
    const QString written = dir.filePath(QStringLiteral("bw.png"));
    window->AnswerFile(written, QStringLiteral("PNG file format (*.png)"));
    window->SaveRasterAsAction()->trigger();
    const ToolResult pillow = Python(
        "from PIL import Image; import sys; i = Image.open(sys.argv[1]); print(*i.size, len(i.convert('RGB').getcolors()))",
        written);
    EXPECT_EQ(pillow.output, QStringLiteral("240 180 2"));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Raster image saved to bw.png"));
    EXPECT_EQ(window->windowFilePath(), written);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->ConfirmDropUnsavedWork());
    // Undone past what was written, the image differs from the file again.
    window->UndoAction()->trigger();
    EXPECT_TRUE(window->isWindowModified());
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    EXPECT_FALSE(window->ConfirmDropUnsavedWork());
    EXPECT_EQ(window->messages.size(), 4u);

    // Save in the question runs the raster save; a cancelled save dialog keeps the work.
    window->messageAnswers.enqueue(QMessageBox::Save);  // and no file chosen
    window->CloseAction()->trigger();
    EXPECT_FALSE(Doc().Image.isNull());
    const QString again = dir.filePath(QStringLiteral("again.png"));
    window->messageAnswers.enqueue(QMessageBox::Save);
    window->AnswerFile(again, QStringLiteral("PNG file format (*.png)"));
    window->CloseAction()->trigger();
    EXPECT_TRUE(QFileInfo(again).isFile());
    EXPECT_TRUE(Doc().Image.isNull());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillforge Lite"));
    EXPECT_TRUE(window->windowFilePath().isEmpty());
    EXPECT_EQ(window->messages.size(), 6u);

    // A file that cannot be opened keeps the document, its changed raster still unsaved.
    Open(opened);
    window->InvertAction()->trigger();
    window->messageAnswers.enqueue(QMessageBox::Discard);
    Open(QStringLiteral(QF_SOURCE_DIR "/tests/ui/data/png_truncated_10pct.png"));
    EXPECT_EQ(window->messages.size(), 8u);  // the question, then the open error
    EXPECT_EQ(window->windowFilePath(), opened);
    EXPECT_TRUE(window->isWindowModified());

    // Discard lets it go: opening another file, and quitting.
    window->messageAnswers.enqueue(QMessageBox::Discard);
    Open(other);
    EXPECT_EQ(Doc().Image.width(), 100);
    EXPECT_EQ(window->windowFilePath(), other);
    window->InvertAction()->trigger();
    window->messageAnswers.enqueue(QMessageBox::Discard);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->messages.size(), 10u);
}

// A raster command or an undo that changes the image takes away the vectors traced from
// the earlier one, says so in the status bar, and the views stop drawing them.
TEST_F(WindowInUse, VectorsOfAnEarlierImageAreClearedAndSaid)
{
    OpenAndVectorise();
    EXPECT_TRUE(window->isWindowModified());
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text,
              QStringLiteral("The vectors and the changed raster image have not been saved. Save them first?"));

    window->ZoomToFitAction()->trigger();
    QApplication::processEvents();
    const QImage withVectors = window->MainView()->viewport()->grab().toImage();
    window->playDialog = PressOk;
    window->DespeckleAction()->trigger();
    EXPECT_TRUE(Doc().Contours.empty());
    EXPECT_TRUE(Doc().Arcs.empty());
    EXPECT_FALSE(Doc().HasUnsavedVectors());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("The image has changed: the vectors made from the earlier image were cleared."));
    // The main view shows the raster alone, as with the vectors switched off.
    QApplication::processEvents();
    const QImage after = window->MainView()->viewport()->grab().toImage();
    window->VectorAction()->setChecked(false);
    window->OnViewVector();
    QApplication::processEvents();
    EXPECT_EQ(after, window->MainView()->viewport()->grab().toImage());
    EXPECT_NE(after, withVectors);
    window->VectorAction()->setChecked(true);
    window->OnViewVector();

    // Vectorised again (and saved), then undone: these vectors go, and those the
    // despeckling cleared come back with the image they were traced from.
    window->StartVectorizingAction()->trigger();
    ASSERT_FALSE(Doc().Contours.empty());
    SaveAs(dir.filePath(QStringLiteral("despeckled.svg")), Filter(1));
    ASSERT_FALSE(Doc().HasUnsavedVectors());
    window->Document().Arcs.clear();
    window->Document().Contours.resize(1);  // told apart from the first vectors by their count
    window->statusBar()->clearMessage();
    window->UndoAction()->trigger();
    EXPECT_GT(Doc().Contours.size(), 1u);
    EXPECT_TRUE(Doc().HasUnsavedVectors());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    // An undo that takes the vectors away says so.
    window->statusBar()->clearMessage();
    window->UndoAction()->trigger();
    EXPECT_TRUE(Doc().Contours.empty());
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("The image has changed: the vectors made from the earlier image were cleared."));
}

// A raster command's undo step keeps the vectors it clears: undo brings back the image and
// its vectors together, unsaved as they were, so that closing still asks about them. An
// undo that would drop unsaved vectors of the image as it is asks first.
TEST_F(WindowInUse, UndoOfARasterCommandBringsItsVectorsBack)
{
    OpenAndVectorise();
    const std::list<CVecCont> traced = Doc().Contours;
    const std::vector<CVecArc> arcs = Doc().Arcs;
    const QImage bw = Doc().Image;
    window->playDialog = PressOk;
    window->DespeckleAction()->trigger();
    ASSERT_TRUE(Doc().Contours.empty());
    window->messages.clear();
    window->UndoAction()->trigger();
    EXPECT_TRUE(window->messages.empty());  // nothing unsaved was in the way
    EXPECT_EQ(Doc().Image, bw);
    ASSERT_EQ(Doc().Contours.size(), traced.size());
    auto a = traced.begin();
    for (const CVecCont& b : Doc().Contours)
    {
        ASSERT_EQ(a->GetSize(), b.GetSize());
        EXPECT_EQ(a->GetAt(0).x, b.GetAt(0).x);
        EXPECT_EQ(a->id, b.id);
        ++a;
    }
    EXPECT_EQ(Doc().Arcs.size(), arcs.size());
    EXPECT_TRUE(Doc().HasUnsavedVectors());
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_TRUE(window->messages[0].text.contains(QStringLiteral("vectors")));
    EXPECT_FALSE(Doc().Image.isNull());

    // Inverted and traced again: undoing the inversion would lose the new vectors, so it
    // asks; Cancel keeps everything as it is.
    window->InvertAction()->trigger();
    window->StartVectorizingAction()->trigger();
    const size_t again = Doc().Contours.size();
    ASSERT_GT(again, 0u);
    window->messages.clear();
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->UndoAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, QStringLiteral("The vectors have not been saved. Save them first?"));
    EXPECT_EQ(Doc().Contours.size(), again);
    EXPECT_NE(Doc().Image, bw);
    // Discard: the inversion goes, the first vectors come back.
    window->messageAnswers.enqueue(QMessageBox::Discard);
    window->UndoAction()->trigger();
    EXPECT_EQ(Doc().Image, bw);
    EXPECT_EQ(Doc().Contours.size(), traced.size());
    EXPECT_TRUE(Doc().HasUnsavedVectors());
}

// Vectors a raster command cleared while they were unsaved stay in its undo step; closing
// would lose them, so the question names them (and how to keep them) as long as the undo
// history holds them, and only then.
TEST_F(WindowInUse, CloseNamesUnsavedVectorsTheUndoHistoryHolds)
{
    const QString earlier = QStringLiteral(
        "The vectors of the earlier image, which Undo can bring back, have not been saved; to keep them, cancel, "
        "undo and save them.");
    const QString rasterOnly = QStringLiteral("The changed raster image has not been saved. Save it first?");
    OpenAndVectorise();
    window->playDialog = PressOk;
    window->DespeckleAction()->trigger();
    ASSERT_TRUE(Doc().Contours.empty());
    ASSERT_FALSE(Doc().HasUnsavedVectors());
    window->messages.clear();
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, earlier + QStringLiteral("\n\n") + rasterOnly);
    EXPECT_EQ(window->messages[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_FALSE(Doc().Image.isNull());

    // With the raster saved there is nothing to save from the question: it offers to
    // discard the vectors or to cancel, and the title keeps its mark meanwhile.
    window->AnswerFile(dir.filePath(QStringLiteral("despeckled.png")), QStringLiteral("PNG file format (*.png)"));
    window->SaveRasterAsAction()->trigger();
    ASSERT_FALSE(Doc().RasterUnsaved());
    EXPECT_TRUE(window->isWindowModified());
    window->messages.clear();
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, earlier + QStringLiteral("\n\nDiscard them?"));
    EXPECT_EQ(window->messages[0].buttons, QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_FALSE(Doc().Image.isNull());
    // Quitting asks the same; an undo (which brings them back) does not ask about them.
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->messages.size(), 2u);
    EXPECT_EQ(window->messages[1].text, window->messages[0].text);
    window->messages.clear();
    window->UndoAction()->trigger();
    EXPECT_TRUE(window->messages.empty());
    EXPECT_TRUE(Doc().HasUnsavedVectors());

    // Inverting clears them into a step again; once later steps have pushed that step out
    // of the history, undo cannot bring them back and the question is the raster's alone.
    window->InvertAction()->trigger();
    EXPECT_TRUE(Doc().HistoryHoldsUnsavedVectors());
    for (int i = 0; i < Doc().UndoHistory.GetMaxSteps(); ++i)
        window->InvertAction()->trigger();
    EXPECT_FALSE(Doc().HistoryHoldsUnsavedVectors());
    window->messages.clear();
    window->messageAnswers.enqueue(QMessageBox::Cancel);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, rasterOnly);

    // Vectors saved before the command cleared them are not asked about either.
    OpenAndVectorise();
    SaveAs(dir.filePath(QStringLiteral("drawing.svg")), Filter(1));
    ASSERT_FALSE(Doc().HasUnsavedVectors());
    window->DespeckleAction()->trigger();
    ASSERT_TRUE(Doc().Contours.empty());
    window->messages.clear();
    window->messageAnswers.enqueue(QMessageBox::Discard);
    window->CloseAction()->trigger();
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].text, rasterOnly);
    EXPECT_TRUE(Doc().Image.isNull());
    EXPECT_FALSE(Doc().HistoryHoldsUnsavedVectors());
}

}  // namespace
