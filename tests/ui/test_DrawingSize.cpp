// The size of an exported drawing belongs to the picture, not to the display it was opened
// on. CTest runs this program on two screens (QT_FONT_DPI 100 and 150): a picture whose
// file stores no resolution is shown and exported at 72 dpi on both, and a 300-dpi file
// keeps 300. The DXF's extents are read back by ezdxf.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSizeF>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/CAppSettings.h"
#include "tests/ui/ScriptedMainWindow.h"

// Qt's offscreen platform plugin never frees its screen and cursor objects.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\nleak:libfontconfig.so\n"; }

namespace
{
// Prints "<INSUNITS> <header extent w> <h> <entities' extent w> <h>" of a DXF file.
const char* const DxfExtents = R"(
import sys, ezdxf
from ezdxf import bbox
doc = ezdxf.readfile(sys.argv[1])
lo, hi = doc.header['$EXTMIN'], doc.header['$EXTMAX']
box = bbox.extents(doc.modelspace())
print(doc.header['$INSUNITS'], '%.4f %.4f %.4f %.4f' % (hi[0] - lo[0], hi[1] - lo[1], box.size.x, box.size.y))
)";

QString DxfExtentsOf(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(DxfExtents), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The size in points of what an EPS file draws, as Ghostscript's bounding-box device
// finds it; an empty size when Ghostscript fails.
QSizeF EpsDrawnSize(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                         QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=bbox"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QSizeF();
    const QString output = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    for (const QString& line : output.split(QLatin1Char('\n')))
    {
        const QStringList box = line.trimmed().split(QLatin1Char(' '));
        if (box.size() == 5 && box[0] == QLatin1String("%%HiResBoundingBox:"))
            return QSizeF(box[3].toDouble() - box[1].toDouble(), box[4].toDouble() - box[2].toDouble());
    }
    return QSizeF();
}

struct SizeCase
{
    const char* file;
    int dpi;                // the picture's resolution the program must use
    const char* extents;    // DxfExtentsOf the drawing saved in inches
    double frameWidthPt;    // the traced frame's width in an EPS file, in points
    double frameHeightPt;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.file;
}

class DrawingSize : public ::testing::TestWithParam<SizeCase>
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
        AppSettings().CurrentOptions.UnitsType = 0;  // inches
        QObject::connect(window.get(), &MainWindow::SignalImageInfo,
                         [this](const QString& text) { imageInfo = text; });
        window->resize(1024, 768);
        window->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        window.reset();
        g_pMainWindow = nullptr;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qf_drawingsize_XXXXXX")};
    std::unique_ptr<ScriptedMainWindow> window;
    QString imageInfo;
};

// The run must stand on a screen whose resolution is neither 72 nor 300 dpi, else it
// could not tell the picture's resolution from the display's.
TEST(DrawingSizeScreen, ScreenFillsInItsOwnResolution)
{
    const int screenDpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
    ASSERT_TRUE(screenDpi == 100 || screenDpi == 150) << "set by CTest";
    const QImage filled(1, 1, QImage::Format_Mono);
    EXPECT_EQ(filled.dotsPerMeterX(), qRound(screenDpi / 0.0254));
}

TEST_P(DrawingSize, ShownAndExportedAtThePicturesResolution)
{
    const SizeCase& c = GetParam();
    window->AnswerFile(QStringLiteral(QF_SOURCE_DIR "/tests/ui/data/") + QLatin1String(c.file));
    window->OpenAction()->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(window->Document().Image.isNull());
    EXPECT_EQ(imageInfo.section(QLatin1Char('\n'), -1), QStringLiteral("DPI: %1").arg(c.dpi));

    window->playDialog = PressOk;
    window->ConvertToBWAction()->trigger();
    EXPECT_EQ(imageInfo.section(QLatin1Char('\n'), -1), QStringLiteral("DPI: %1").arg(c.dpi));
    window->StartVectorizingAction()->trigger();
    ASSERT_FALSE(window->Document().Contours.empty());

    const QString dxf = dir.filePath(QStringLiteral("drawing.dxf"));
    window->AnswerFile(dxf, MainWindow::VectorFileFilters().split(QStringLiteral(";;")).at(0));
    window->SaveVectorAsAction()->trigger();
    ASSERT_TRUE(QFile::exists(dxf));
    EXPECT_EQ(DxfExtentsOf(dxf), QString::fromLatin1(c.extents));

    // The EPS page draws the frame at its printed size (the stroke adds under a point).
    const QString eps = dir.filePath(QStringLiteral("drawing.eps"));
    window->AnswerFile(eps, MainWindow::VectorFileFilters().split(QStringLiteral(";;")).at(2));
    window->SaveVectorAsAction()->trigger();
    const QSizeF drawn = EpsDrawnSize(eps);
    EXPECT_NEAR(drawn.width(), c.frameWidthPt, 1.0);
    EXPECT_NEAR(drawn.height(), c.frameHeightPt, 1.0);
}

// 360 x 240 pixels; the header's extents span the pixel centres (359 x 239 pixels), the
// entities the traced frame (340 x 220 pixels), 72 points an inch in the EPS file.
INSTANTIATE_TEST_SUITE_P(Files, DrawingSize,
                         ::testing::Values(SizeCase{"drawing_no_resolution.png", 72, "1 4.9861 3.3194 4.7222 3.0556",
                                                    340.0, 220.0},
                                           SizeCase{"drawing_300dpi.png", 300, "1 1.1967 0.7967 1.1333 0.7333", 81.6, 52.8}),
                         [](const auto& info) { return std::string(info.param.dpi == 72 ? "NoResolution" : "Dpi300"); });

}  // namespace
