// The option dialogs, the About box, the colour button and the resources they show.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "UiTestApp.h"
#include "app/CAppSettings.h"
#include "ui/QAboutDlg.h"
#include "ui/QColorButton.h"
#include "ui/QVecOptionsDXFDlg.h"
#include "ui/QVectorOptionsDlg.h"
#include "ui/UiResources.h"
#include "ui/ColorFromRef.h"

namespace
{
// Snapshots the view and DXF settings that the tests below change and writes them back when it
// goes out of scope, so each test leaves the shared AppSettings() object as it found it, even when
// an ASSERT returns early.
struct CViewSettingsRestore
{
    CAppSettings& s = AppSettings();
    // These initialisers read through s, which works only because s is declared above them;
    // members are initialised in declaration order, so moving s lower would read through a
    // reference not yet bound.
    int poly = s.PolyColor, arc = s.ArcColor, fg = s.RasterFgColor;
    bool native = s.IsNativePolylinesColors, frame = s.IsFrame, line = s.DxfLineMode, two = s.Dxf2PointsLineMode;
    // Runs on every exit from the test scope, including the early return of a failed ASSERT.
    ~CViewSettingsRestore()
    {
        s.PolyColor = poly;
        s.ArcColor = arc;
        s.RasterFgColor = fg;
        s.IsNativePolylinesColors = native;
        s.IsFrame = frame;
        s.DxfLineMode = line;
        s.Dxf2PointsLineMode = two;
    }
};
} // namespace

TEST(Resources, EveryNamedPictureLoads)
{
    // Called before any load so that the resource paths below are looked up after it.
    EnsureUiResources();
    // Both the ":/images/..." and ":images/..." spellings appear; each entry must decode to a
    // non-null image, and a failing name is streamed into the message.
    const char* names[] = {":/images/file_open.png",
                           ":images/vector_save.png",
                           ":/images/win/zoomin.png",
                           ":/images/win/zoomout.png",
                           ":/images/win/zoom.png",
                           ":images/raster_convert_to_BW_16_15.png",
                           ":images/raster_despeckle_16_15.png",
                           ":images/raster_remove_isolated_spot_16_15.png",
                           ":images/raster_invert_16_15.png",
                           ":images/vector_start_red.png",
                           ":/images/QuillforgeLite_64_64.png"};
    for (const char* name : names)
        EXPECT_FALSE(QImage(QString::fromLatin1(name)).isNull()) << name;
    const QIcon windowIcon(QStringLiteral(":/images/QuillforgeLite3.ico"));
    EXPECT_FALSE(windowIcon.isNull());
    // A non-null icon alone does not show that a picture was decoded, so a 32 by 32 pixmap is also
    // requested.
    EXPECT_FALSE(windowIcon.pixmap(32, 32).isNull());
    // The option dialogs later compare their own style sheet with this value, so it must not be
    // empty.
    EXPECT_FALSE(DialogStyleSheet().isEmpty());
}

TEST(QColorButton, ChangeColorAlwaysAnnounces)
{
    // The button starts red, so the first change below sets the colour it already has.
    QColorButton button(Qt::red, QStringLiteral(" Arc color"), nullptr);
    QSignalSpy spy(&button, SIGNAL(colorChanged(QColor)));
    // Same colour as the current one; the spy still expects a signal, so changeColor must not skip
    // unchanged values.
    button.changeColor(Qt::red);
    button.changeColor(Qt::blue);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(button.GetColor(), QColor(Qt::blue));
    // The icon is a swatch: the centre pixel (16, 16) of a 32 by 32 pixmap must show the new
    // colour.
    EXPECT_EQ(button.icon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::blue));
}

TEST(QAboutDlg, ShowsVersionAndPicture)
{
    QAboutDlg about(nullptr);
    EXPECT_EQ(QAboutDlg::VersionText(), QStringLiteral("v1.00"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quillforge Lite"));
    bool picture = false, version = false;
    // The picture and the version text may sit in different labels, so both flags are gathered
    // over all child labels.
    for (QLabel* label : about.findChildren<QLabel*>())
    {
        picture |= !label->pixmap(Qt::ReturnByValue).isNull();
        version |= label->text().contains(QStringLiteral("Quillforge Lite v1.00"));
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(version);
}

TEST(QVectorOptionsDlg, NativeColoursDisableExactlyFiveButtons)
{
    // Restores the settings at scope end; the dialog itself must not write them, as the last check
    // shows.
    CViewSettingsRestore restore;
    AppSettings().IsNativePolylinesColors = false;
    QVectorOptionsDlg dlg(nullptr);
    // Counts enabled buttons over all ColourCount colour slots.
    auto enabledCount = [&dlg]() {
        int n = 0;
        for (int i = 0; i < QVectorOptionsDlg::ColourCount; ++i)
            n += dlg.ColourButton(i)->isEnabled() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(enabledCount(), 11);
    // A real click goes through the same signal path a user would trigger, rather than only
    // setChecked.
    QTest::mouseClick(dlg.NativePolylinesBox(), Qt::LeftButton);
    ASSERT_TRUE(dlg.NativePolylinesBox()->isChecked());
    // 11 - 5 = 6: the five buttons listed below (Poly, ClosedPoly, Izoline, Circle, Arc) are
    // disabled and the other six stay enabled.
    EXPECT_EQ(enabledCount(), 6);
    for (int i : {QVectorOptionsDlg::Poly, QVectorOptionsDlg::ClosedPoly, QVectorOptionsDlg::Izoline,
                  QVectorOptionsDlg::Circle, QVectorOptionsDlg::Arc})
        EXPECT_FALSE(dlg.ColourButton(i)->isEnabled()) << i;
    // Unchecking enables the same five again.
    QTest::mouseClick(dlg.NativePolylinesBox(), Qt::LeftButton);
    EXPECT_EQ(enabledCount(), 11);
    // Nothing reaches the settings before Apply.
    EXPECT_FALSE(AppSettings().IsNativePolylinesColors);
}

TEST(QVectorOptionsDlg, ApplyWritesAndDefaultsThenCancelKeepsSettings)
{
    CViewSettingsRestore restore;
    // The dialog must show this stored value as converted by ColorFromRef.
    AppSettings().PolyColor = 0x123456;
    QVectorOptionsDlg dlg(nullptr);
    EXPECT_EQ(dlg.ColourButton(QVectorOptionsDlg::Poly)->GetColor(), ColorFromRef(0x123456));
    // Counts how often Apply announces the new settings.
    QSignalSpy applied(&dlg, SIGNAL(SignalSettingsApplied()));
    dlg.ColourButton(QVectorOptionsDlg::Poly)->changeColor(QColor(1, 2, 3));
    dlg.FrameBox()->setChecked(true);
    dlg.OnApply();
    // QColor(1, 2, 3) is stored as 1 | 2<<8 | 3<<16 = 0x030201 (197121), with red in the low byte.
    EXPECT_EQ(AppSettings().PolyColor, 1 | (2 << 8) | (3 << 16));
    EXPECT_TRUE(AppSettings().IsFrame);
    EXPECT_EQ(applied.count(), 1);

    // Default resets the controls only and writes nothing, as the checks after reject show.
    dlg.OnDefault();
    // A freshly built CVecSettings holds the default values the Poly button must now show.
    const auto defaults = std::make_unique<CVecSettings>();
    EXPECT_EQ(dlg.ColourButton(QVectorOptionsDlg::Poly)->GetColor(), ColorFromRef(unsigned(defaults->PolyColor)));
    // Cancel neither undoes the earlier Apply nor stores the defaults.
    dlg.reject();
    EXPECT_EQ(AppSettings().PolyColor, 1 | (2 << 8) | (3 << 16));
    EXPECT_TRUE(AppSettings().IsFrame);
}

TEST(QVectorOptionsDlg, StyleSheetComesFromTheProgramNotTheWorkingFolder)
{
    // A temporary folder, made current below, holds a style sheet file with a colour the real
    // sheet must not contain.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString before = QDir::currentPath();
    QFile decoy(elsewhere.filePath(QStringLiteral("pagefold.qss")));
    ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
    decoy.write("QDialog { background: magenta; }");
    decoy.close();
    // Both dialogs are built while the decoy folder is current, when a sheet read by relative path
    // would be picked up.
    QDir::setCurrent(elsewhere.path());
    QVectorOptionsDlg dlg(nullptr);
    QVecOptionsDXFDlg dxf(nullptr);
    // The old folder comes back before any check, so later tests do not run inside the temporary
    // folder, which is removed at scope end.
    QDir::setCurrent(before);
    EXPECT_EQ(dlg.styleSheet(), DialogStyleSheet());
    EXPECT_FALSE(dlg.styleSheet().contains(QStringLiteral("magenta")));
    EXPECT_EQ(dxf.styleSheet(), DialogStyleSheet());
}

TEST(QVecOptionsDXFDlg, OkStoresBothFlagsCancelStoresNothing)
{
    // Line mode starts off and two-point mode on, so each box is flipped below.
    CViewSettingsRestore restore;
    AppSettings().DxfLineMode = false;
    AppSettings().Dxf2PointsLineMode = true;
    {
        QVecOptionsDXFDlg dlg(nullptr);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("DXF Options"));
        EXPECT_FALSE(dlg.LineModeBox()->isChecked());
        EXPECT_TRUE(dlg.TwoPointsLineModeBox()->isChecked());
        dlg.LineModeBox()->setChecked(true);
        dlg.TwoPointsLineModeBox()->setChecked(false);
        // reject() is called directly; the settings must keep their values although both boxes
        // were changed.
        dlg.reject();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(AppSettings().DxfLineMode);
        EXPECT_TRUE(AppSettings().Dxf2PointsLineMode);
    }
    {
        QVecOptionsDXFDlg dlg(nullptr);
        dlg.LineModeBox()->setChecked(true);
        dlg.TwoPointsLineModeBox()->setChecked(false);
        QPushButton* ok = nullptr;
        // The OK button is found by its text; the last match wins, and the test stops if none
        // exists.
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK"))
                ok = b;
        ASSERT_NE(ok, nullptr);
        // Clicking, rather than calling accept(), exercises the button's own connection.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(AppSettings().DxfLineMode);
        EXPECT_FALSE(AppSettings().Dxf2PointsLineMode);
    }
}

TEST(QVecOptionsDXFDlg, TextsAreNotClipped)
{
    QVecOptionsDXFDlg dlg(nullptr);
    // Sizes are only final after the window is shown and exposed.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    for (QCheckBox* box : {dlg.LineModeBox(), dlg.TwoPointsLineModeBox()})
    {
        // A box narrower than its size hint would clip its text; the text is added to the failure
        // message.
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
        EXPECT_TRUE(dlg.rect().contains(box->geometry()));
    }
    // Lower bounds on the dialog's own size.
    EXPECT_GE(dlg.width(), 300);
    EXPECT_GE(dlg.height(), 160);
}
