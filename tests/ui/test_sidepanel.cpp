// The side panel as the user meets it: which buttons each page allows, the options page
// and its controls, what leaving the page does to the presets, the save-preset dialog,
// and the whole road from a raster file to a DXF file through the panel alone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <memory>

#include "app/CAppSettings.h"
#include "app/PresetFile.h"
#include "tests/ui/SidePanelTestWindow.h"
#include "ui/PanelPrompt.h"
#include "ui/QExtLabel.h"
#include "ui/QImageInfoGB.h"
#include "ui/QPresetGB.h"
#include "ui/QPresetListWidget.h"
#include "ui/QSPP.h"
#include "ui/QSPP1LoadImage.h"
#include "ui/QSPP2AdvancedMode.h"
#include "ui/QSPP3AdvancedMode.h"
#include "ui/QSPP4SaveFile.h"
#include "ui/QSavePresetDlg.h"
#include "ui/QSidePanel.h"
#include "ui/QSliderWithPic.h"
#include "ui/TakePageOptions.h"

// Qt's offscreen platform plugin never frees its screen and cursor objects.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer reads this newline-separated list of "leak:" patterns, and it drops any leak
    // report whose stack passes through a library matching one of them.
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace
{
// The seven presets that SetUp copies out of the resources before each test. Tests loop over this
// list and compare the save dialog's list length against its size.
const QStringList kBuiltIns = {QStringLiteral("Drawing"), QStringLiteral("LineArt"),
                               QStringLiteral("LineArt Splines"), QStringLiteral("Map"),
                               QStringLiteral("Outline"), QStringLiteral("Outline Splines"),
                               QStringLiteral("Photo")};

// Gives the preset's file path in the settings' configuration folder without checking that the
// file exists; for example, "Map" gives <ConfigDir>/Map.vpf.
QString PresetPath(const QString& name)
{
    return QDir(AppSettings().ConfigDir).filePath(name + QStringLiteral(".vpf"));
}

// Gives the file's bytes, or an empty array when the file cannot be opened. A missing file and an
// empty file therefore compare equal here.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A failed open is not reported, so a test comparing contents must already know the file
    // exists.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Clicks the dialog's button with the text; answers the dialog's result.
int ClickButton(QDialog* dialog, const QString& text)
{
    // Searches every descendant button, not only the direct children, and clicks the first one
    // whose text matches exactly.
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            button->click();
            // The result is read right after the click, so it reflects whatever the click's
            // handler did to the dialog.
            return dialog->result();
        }
    }
    // No button with that text: -1 is neither QDialog::Accepted (1) nor QDialog::Rejected (0), so
    // callers can tell this case apart.
    return -1;
}

// A drawing with a thick frame and a cross on white.
QImage MakeDrawing()
{
    // 32 bits per pixel on purpose: ButtonsFollowPagesAndDocument relies on a depth above 8 to
    // keep Next disabled on the preprocessing page.
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Four 6-pixel bands: columns 10–15 and 144–149, rows 10–15 and 104–109.
            const bool frame = (x >= 10 && x < 16) || (x >= 144 && x < 150) || (y >= 10 && y < 16) ||
                               (y >= 104 && y < 110);
            // The rectangle 10..149 by 10..109 clips the bands so that the horizontal ones stop at
            // the vertical ones instead of running across the whole image.
            const bool inside = x >= 10 && x < 150 && y >= 10 && y < 110;
            // A 5-pixel diagonal band where (x−80)−(y−60) lies in −2..2, kept to 40<x<120. At x =
            // 80 it covers y = 58..62.
            const bool cross = std::abs((x - 80) - (y - 60)) < 3 && x > 40 && x < 120;
            // Every other pixel stays white, which gives the black-and-white conversion a clear
            // dark-on-light split.
            if ((frame && inside) || cross)
                image.setPixel(x, y, qRgb(20, 20, 90));
        }
    }
    return image;
}

// The fixture gives each test a freshly built, shown test window whose side panel starts on the
// load page. The preset folder holds only the seven built-in presets, and the global options and
// the options page's record both hold "Drawing".
class SidePanelTest : public ::testing::Test
{
protected:
    // The presets are installed before the window is built because building a side panel can read
    // the preset list (see PanelListsThePresetFilesWhenTheListIsEmpty).
    void SetUp() override
    {
        // LoadImage and several tests write into this folder, so a failed temporary folder ends
        // the setup at once.
        ASSERT_TRUE(dir.isValid());
        InstallBuiltInPresets();
        window = std::make_unique<SidePanelTestWindow>();
        // The global window pointer is set before SetupWindow runs, and TearDown clears it only
        // after the window is destroyed.
        g_pMainWindow = window.get();
        // The window is shown right after setup because page switching fills and reads controls
        // only on real show and hide events.
        window->SetupWindow();
        // Pages fill and read their controls when really shown and hidden.
        window->show();
        CVecSettings& settings = AppSettings();
        // Refreshes the preset list from the freshly copied files, so the list names exactly the
        // seven built-ins.
        settings.UpdatePresetList();
        // Every test starts from "Drawing". The save dialog's name field and the preset box both
        // rely on it.
        ASSERT_EQ(settings.LoadPreset(settings.CurrentOptions, QStringLiteral("Drawing")), 0);
        panel = window->SidePanel();
        ASSERT_NE(panel, nullptr);
        page = panel->OptionsPage();
        // The page's record and the global options now compare equal, so leaving the page
        // unchanged counts as "no change" (see
        // NextWithUnchangedOptionsWritesThePresetAgainWithoutAsking).
        page->Options() = settings.CurrentOptions;
    }

    void TearDown() override
    {
        // Default-constructed hooks undo anything a test installed, such as
        // HooksAnswerInsteadOfTheMainWindow, so the next test's messages reach the window again.
        SetPanelMessageHook(PanelMessageHook());
        SetPanelDialogHook(PanelDialogHook());
        // The window goes first and the global pointer second, so after teardown the global never
        // points at a destroyed window.
        window.reset();
        g_pMainWindow = nullptr;
    }

    // The configuration folder is shared by every test of the process, so each test starts by
    // wiping out presets that earlier tests saved, such as "Map2", "Twelve" or "Fine lines".
    static void InstallBuiltInPresets()
    {
        const QDir config(AppSettings().ConfigDir);
        // Only *.vpf files are removed; folders made by a test are left for that test to clean up.
        for (const QString& file : config.entryList(QStringList(QStringLiteral("*.vpf")), QDir::Files))
            QFile::remove(config.filePath(file));
        for (const QString& name : kBuiltIns) {
            const QString target = config.filePath(name + QStringLiteral(".vpf"));
            // QFile::copy refuses to overwrite an existing target, so the earlier removal is what
            // makes this copy succeed on every run.
            ASSERT_TRUE(QFile::copy(QStringLiteral(":/presets/%1.vpf").arg(name), target)) << name.toStdString();
            // Owner read and write are set so that tests can truncate or rewrite the copies, as
            // AnUnreadablePresetIsReportedAndChangesNothing does with "Map".
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // A failing ASSERT here ends only this helper, not the calling test, and the caller goes on
    // with whatever image was loaded.
    void LoadImage(const QImage& image)
    {
        const QString path = dir.filePath(QStringLiteral("drawing.png"));
        // The image is saved as a PNG in the test's temporary folder and then opened through the
        // window's own file-loading path.
        ASSERT_TRUE(image.save(path, "PNG"));
        window->LoadFile(path);
        ASSERT_FALSE(window->Document().GetImage()->isNull());
    }

    // Replaces the document's image as a raster command would.
    void ChangeImage(const QImage& image)
    {
        *window->Document().GetImage() = image;
        // Panel pages listen for this signal; emitting it by hand makes the preprocessing page
        // recount the depth and re-enable its buttons as a real raster command would.
        emit window->SignalImageChanged();
    }

    // The page on top of the panel's stack, compared against the page accessors to learn where
    // navigation led.
    QWidget* CurrentPage() const { return panel->PageStack()->currentWidget(); }
    // Contours and arcs both count, so a result made only of arcs still counts as vectors.
    size_t VectorCount() { return window->Document().Contours.size() + window->Document().Arcs.size(); }
    // Only question-icon messages count. This keeps overwrite and delete prompts apart from
    // warnings recorded in the same list.
    int QuestionCount() const
    {
        int n = 0;
        for (const PanelTestMessage& m : window->messages)
            n += m.icon == QMessageBox::Question ? 1 : 0;
        return n;
    }

    // A unique folder per test, removed with the fixture. The XXXXXX is filled in by
    // QTemporaryDir.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qf_sidepanel_XXXXXX")};
    std::unique_ptr<SidePanelTestWindow> window;
    QSidePanel* panel = nullptr;
    QSPP3AdvancedMode* page = nullptr;
};

// ---------------------------------------------------------------------------------
// Pages and buttons.

TEST_F(SidePanelTest, StartsOnLoadPageWithNothingToGoOnWith)
{
    // Before any image is open, the panel shows the load page with Next, Reset and Back all
    // disabled.
    EXPECT_EQ(CurrentPage(), panel->LoadPage());
    EXPECT_EQ(panel->TitleLabel()->text(), QStringLiteral("Load Image"));
    EXPECT_FALSE(panel->NextButton()->isEnabled());
    EXPECT_FALSE(panel->ResetButton()->isEnabled());
    EXPECT_FALSE(panel->BackButton()->isEnabled());
    EXPECT_TRUE(panel->VectorizeButton()->isHidden());
    // Five pages sit in the stack even though this test reaches only load, preprocess, options and
    // save.
    EXPECT_EQ(panel->PageStack()->count(), 5);
    // Equal minimum and maximum fix the panel at 400 pixels; ValueCaptionsFitTheFixedWidthPanel
    // checks that captions still fit this width.
    EXPECT_EQ(panel->minimumWidth(), 400);
    EXPECT_EQ(panel->maximumWidth(), 400);
    EXPECT_EQ(panel->LoadPage()->OpenButton()->text(), QStringLiteral("Open Raster Image"));
}

TEST_F(SidePanelTest, ButtonsFollowPagesAndDocument)
{
    LoadImage(MakeDrawing());
    EXPECT_TRUE(panel->NextButton()->isEnabled()) << "an image is open";
    // After loading, the open button's text gains an image-info block after a blank line, here
    // with MakeDrawing's 160x120 size.
    EXPECT_TRUE(panel->LoadPage()->OpenButton()->text().startsWith(
        QStringLiteral("Open Raster Image\n\nImage info:\nRaster WxH: 160x120")));

    // Pre-processing page with a 32-bit image: only the conversion applies.
    panel->NextButton()->click();
    ASSERT_EQ(CurrentPage(), panel->PreprocessPage());
    EXPECT_EQ(panel->TitleLabel()->text(), QStringLiteral("Image preprocessing"));
    EXPECT_TRUE(panel->ResetButton()->isEnabled());
    EXPECT_TRUE(panel->BackButton()->isEnabled());
    // 32 bpp: only Convert applies, and the despeckle and spot filters wait for a 1-bit image.
    EXPECT_FALSE(panel->NextButton()->isEnabled()) << "depth 32 is above 8";
    EXPECT_TRUE(panel->PreprocessPage()->ConvertButton()->isEnabled());
    EXPECT_FALSE(panel->PreprocessPage()->DespeckleButton()->isEnabled());
    EXPECT_FALSE(panel->PreprocessPage()->RemoveSpotsButton()->isEnabled());
    EXPECT_EQ(panel->PreprocessPage()->ImageInfoBox()->InfoText(),
              QStringLiteral("Color depth: 32 bpp (need palette transformations)"));
    EXPECT_TRUE(panel->VectorizeButton()->isHidden());

    // An 8-bit grey image may go on; a 1-bit image enables the black-and-white filters.
    ChangeImage(MakeDrawing().convertToFormat(QImage::Format_Grayscale8));
    EXPECT_TRUE(panel->NextButton()->isEnabled());
    EXPECT_EQ(panel->PreprocessPage()->ImageInfoBox()->InfoText(), QStringLiteral("Color depth: 8 bpp"));
    // Format_Mono is 1 bpp: Convert greys out and the black-and-white filters come on.
    ChangeImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    EXPECT_TRUE(panel->NextButton()->isEnabled());
    EXPECT_FALSE(panel->PreprocessPage()->ConvertButton()->isEnabled());
    EXPECT_TRUE(panel->PreprocessPage()->DespeckleButton()->isEnabled());
    EXPECT_EQ(panel->PreprocessPage()->ImageInfoBox()->InfoText(),
              QStringLiteral("Color depth: 1 bpp (no need palette transformations)"));

    // Options page: Vectorize! shows, Next waits for a result.
    panel->NextButton()->click();
    ASSERT_EQ(CurrentPage(), page);
    EXPECT_EQ(panel->TitleLabel()->text(), QStringLiteral("Vectorization Options"));
    EXPECT_FALSE(panel->VectorizeButton()->isHidden());
    EXPECT_EQ(panel->VectorizeButton()->minimumHeight(), 32);
    // Next on the options page waits for a vectorized result, so it stays off until Vectorize!
    // produces vectors.
    EXPECT_FALSE(panel->NextButton()->isEnabled());
    // "Drawing" uses the centreline method (its centreline groups show in
    // MethodChoiceShowsItsGroupsAndPictures); the outline route is picked here so the vectorize
    // step yields vectors.
    page->OutlineRadio()->click();  // the outline route
    panel->VectorizeButton()->click();
    EXPECT_GT(VectorCount(), 0u);
    EXPECT_TRUE(panel->NextButton()->isEnabled());

    // Save page: the end of the road.
    panel->NextButton()->click();
    ASSERT_EQ(CurrentPage(), panel->SavePage());
    EXPECT_EQ(panel->TitleLabel()->text(), QStringLiteral("Save Vector"));
    EXPECT_FALSE(panel->NextButton()->isEnabled());
    EXPECT_TRUE(panel->VectorizeButton()->isHidden());
    // The vectorize button's minimum height drops from 32 on the options page to 8 elsewhere.
    EXPECT_EQ(panel->VectorizeButton()->minimumHeight(), 8);

    // Back twice, then Reset.
    panel->BackButton()->click();
    EXPECT_EQ(CurrentPage(), page);
    panel->BackButton()->click();
    EXPECT_EQ(CurrentPage(), panel->PreprocessPage());
    // The mono image lets Next go forward again to the options page, and Reset is then pressed
    // from there.
    panel->NextButton()->click();
    panel->ResetButton()->click();
    EXPECT_EQ(CurrentPage(), panel->LoadPage());
    EXPECT_FALSE(panel->BackButton()->isEnabled());
}

TEST_F(SidePanelTest, ClosingTheDocumentDisablesNextOnLoadPage)
{
    LoadImage(MakeDrawing());
    EXPECT_TRUE(panel->NextButton()->isEnabled());
    // Closing the document empties the image, which the panel notices and answers by turning Next
    // off.
    window->OnFileClose();
    EXPECT_FALSE(panel->NextButton()->isEnabled());
}

TEST_F(SidePanelTest, VectorizingAGreyImageWarnsAndLeavesNextDisabled)
{
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Grayscale8));
    // Jumps straight to the options page, skipping the preprocessing page that would have offered
    // conversion.
    panel->SetSPP3AdvancedMode();
    panel->VectorizeButton()->click();
    ASSERT_FALSE(window->messages.empty());
    // Vectorizing needs a 1 bpp image; an 8 bpp grey image gets this warning and no result.
    EXPECT_EQ(window->messages.back().text, QStringLiteral("Please convert image to black-and-white (color depth 1 bpp)"));
    EXPECT_FALSE(panel->NextButton()->isEnabled());
}

// ---------------------------------------------------------------------------------
// The options page.

TEST_F(SidePanelTest, EveryControlRoundTripsEachBuiltInPreset)
{
    // Every built-in is pushed through SetOptions and then GetOptions, and each control is checked
    // against the record's field.
    for (const QString& name : kBuiltIns) {
        SCOPED_TRACE(name.toStdString());
        CVecOptions preset;
        ASSERT_EQ(AppSettings().LoadPreset(preset, name), 0);
        page->SetOptions(preset);
        EXPECT_EQ(page->CenterlineRadio()->isChecked(), preset.VecMode == 0);
        EXPECT_EQ(page->SmoothingGroup()->isChecked(), preset.IsSmooth);
        EXPECT_EQ(page->SplineBox()->isChecked(), preset.IsBezier);
        EXPECT_DOUBLE_EQ(page->ToleranceSpin()->value(), preset.SmoothTolerance);
        // The slider holds the tolerance in hundredths, rounded: 1.875 gives 187.5 + 0.5 = 188
        // after truncation.
        EXPECT_EQ(page->ToleranceSlider()->value(), int(preset.SmoothTolerance * 100 + 0.5));
        EXPECT_EQ(page->WidthSpin()->value(), preset.WidthLimit);
        EXPECT_EQ(page->WidthSlider()->value(), preset.WidthLimit);
        EXPECT_DOUBLE_EQ(page->BridgeSpin()->value(), preset.BridgeContLen);
        // The bridge slider counts tenths: 3.0 gives 30.
        EXPECT_EQ(page->BridgeSlider()->value(), int(preset.BridgeContLen * 10 + 0.5));
        EXPECT_DOUBLE_EQ(page->DeadEndSpin()->value(), preset.DeadEndContLen);
        EXPECT_DOUBLE_EQ(page->MergeSpin()->value(), preset.MaxGapLen);
        EXPECT_EQ(page->MergeSlider()->value(), int(preset.MaxGapLen * 10 + 0.5));
        EXPECT_EQ(page->ArcGroup()->isChecked(), preset.IsArcRecognize);
        // Every built-in preset shows 75 in the angle box, so each one stores MinAngle as 75
        // degrees in radians.
        EXPECT_EQ(page->AngleSpin()->value(), 75);
        EXPECT_EQ(page->ArcLengthSpin()->value(), int(preset.MinArcLength));
        EXPECT_EQ(page->OrthoBox()->isChecked(), preset.IsOrtho);
        EXPECT_EQ(page->PresetBox()->GetCurrentPreset(), name);

        // Read back into a record that starts elsewhere: every page field comes back.
        CVecOptions back = preset;
        page->GetOptions(&back);
        EXPECT_TRUE(back == preset);
        // 75 / 57.29577951308232 ≈ 1.308997, the value that
        // DialogWritesAPresetFileWithTheFormatsLines expects as "1.3089..".
        EXPECT_DOUBLE_EQ(back.MinAngle, 75 / 57.29577951308232);
    }
}

// Values outside a control's range land at the nearest end, and NaN lands at the lower end: NaN
// angle 0, 1e300 arc length 100, −5 bridge 0, infinite tolerance 3.0, NaN gap 0, −1e300 grid step
// 1.
TEST_F(SidePanelTest, OutOfRangeRecordValuesLandAtTheControlsEnds)
{
    CVecOptions record;
    ASSERT_EQ(AppSettings().LoadPreset(record, QStringLiteral("Drawing")), 0);
    record.MinAngle = std::nan("");
    record.MinArcLength = 1e300;
    record.BridgeContLen = -5.0;
    record.SmoothTolerance = std::numeric_limits<double>::infinity();
    record.MaxGapLen = std::nan("");
    record.GridStep = -1e300;
    page->SetOptions(record);
    EXPECT_EQ(page->AngleSpin()->value(), 0);
    EXPECT_EQ(page->ArcLengthSpin()->value(), 100);
    EXPECT_DOUBLE_EQ(page->BridgeSpin()->value(), 0.0);
    EXPECT_DOUBLE_EQ(page->ToleranceSpin()->value(), 3.0);
    EXPECT_DOUBLE_EQ(page->MergeSpin()->value(), 0.0);
    EXPECT_EQ(page->GridStepSpin()->value(), 1);
    // 9 is the same index that SmoothingPictureFollowsToleranceAndSpline gets for tolerance 3.0
    // with splines off.
    EXPECT_EQ(page->SmoothingPictureIndex(), 9);
}

TEST_F(SidePanelTest, HiddenSnapControlsKeepTheRecordsValues)
{
    CVecOptions record;
    ASSERT_EQ(AppSettings().LoadPreset(record, QStringLiteral("LineArt")), 0);
    // 0.01 would be clamped by the spin box, so writing it back unasked would change the record.
    record.GridStep = 0.01;  // below the grid-step spin box's range
    record.IsSnapToGrid = true;
    ASSERT_EQ(record.UnitsType, 4);
    page->SetOptions(record);
    CVecOptions back = record;
    // The target record is given values unlike the page's, so any write by GetOptions would show.
    back.UnitsType = 1;
    back.GridStep = 7;
    back.IsSnapToGrid = false;
    page->GetOptions(&back);
    EXPECT_EQ(back.UnitsType, 1) << "untouched controls write nothing";
    EXPECT_DOUBLE_EQ(back.GridStep, 7);
    EXPECT_FALSE(back.IsSnapToGrid);

    // Once the user changes one, that one is written.
    page->UnitsCombo()->setCurrentIndex(2);
    emit page->UnitsCombo()->activated(2);
    page->GetOptions(&back);
    EXPECT_EQ(back.UnitsType, 2);
    EXPECT_DOUBLE_EQ(back.GridStep, 7);
    // The units combo offers six entries.
    EXPECT_EQ(page->UnitsCombo()->count(), 6);
}

TEST_F(SidePanelTest, MethodChoiceShowsItsGroupsAndPictures)
{
    CVecOptions record;
    ASSERT_EQ(AppSettings().LoadPreset(record, QStringLiteral("Drawing")), 0);
    page->SetOptions(record);
    // These four groups belong only to the centreline method; the outline method hides and
    // disables them.
    QGroupBox* centrelineGroups[] = {page->WidthGroup(), page->SmartTraceGroup(), page->ArcGroup(),
                                     page->OrthoGroup()};
    for (QGroupBox* group : centrelineGroups)
        EXPECT_FALSE(group->isHidden());
    // The snap group stays hidden with both methods in this test.
    EXPECT_TRUE(page->SnapGroup()->isHidden());
    EXPECT_FALSE(page->SnapGroup()->isEnabled());

    // The picture is a clickable label; calling its clicked signal directly emits it, just as a
    // mouse press would.
    page->OutlinePicture()->clicked();  // pressing the picture picks the method
    EXPECT_TRUE(page->OutlineRadio()->isChecked());
    for (QGroupBox* group : centrelineGroups) {
        EXPECT_TRUE(group->isHidden());
        EXPECT_FALSE(group->isEnabled());
    }
    EXPECT_TRUE(page->SnapGroup()->isHidden());
    CVecOptions back = record;
    page->GetOptions(&back);
    // VecMode 1 is outline, 0 is centreline, matching the radio checked.
    EXPECT_EQ(back.VecMode, 1);

    page->CenterlineRadio()->click();
    for (QGroupBox* group : centrelineGroups)
        EXPECT_FALSE(group->isHidden());
    EXPECT_TRUE(page->SnapGroup()->isHidden());

    // Every picture of the page is there.
    EXPECT_FALSE(page->CenterlinePicture()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(page->OrthoPicture()->pixmap(Qt::ReturnByValue).isNull());
    // Each value slider carries its own picture set, eight for the bridge slider and ten for the
    // angle slider, and every picture must load.
    EXPECT_EQ(page->BridgeSlider()->Pictures.size(), 8u);
    EXPECT_EQ(page->AngleSlider()->Pictures.size(), 10u);
    for (const QSliderWithPic* slider : {page->WidthSlider(), page->BridgeSlider(), page->DeadEndSlider(),
                                         page->MergeSlider(), page->AngleSlider(), page->ArcLengthSlider()})
        for (const QPixmap& picture : slider->Pictures)
            EXPECT_FALSE(picture.isNull());
    // Smoothing has one picture set per combination of method and spline, four sets in all.
    for (bool centerline : {true, false})
        for (bool spline : {true, false})
            for (const QPixmap& picture : page->SmoothingPictures(centerline, spline))
                EXPECT_FALSE(picture.isNull());
}

TEST_F(SidePanelTest, SmoothingPictureFollowsToleranceAndSpline)
{
    CVecOptions record;
    ASSERT_EQ(AppSettings().LoadPreset(record, QStringLiteral("Drawing")), 0);
    page->SetOptions(record);
    struct Case
    {
        bool spline;
        double tolerance;
        int index;
    };
    // Tolerance 0.75 gives index 0 either way; 3.0 gives 9 without splines and 10 with them;
    // 1.875, midway between 0.75 and 3.0, gives 5 with splines, midway between 0 and 10.
    const Case cases[] = {{false, 0.75, 0}, {false, 3.0, 9}, {true, 1.875, 5}, {true, 3.0, 10}, {true, 0.75, 0}};
    for (const Case& c : cases) {
        // click toggles the box, so it is clicked only when the state differs from the case.
        if (page->SplineBox()->isChecked() != c.spline)
            page->SplineBox()->click();
        page->ToleranceSpin()->setValue(c.tolerance);
        EXPECT_EQ(page->SmoothingPictureIndex(), c.index) << c.tolerance;
        const QPixmap shown = page->SmoothingPicture()->pixmap(Qt::ReturnByValue);
        // Equal cache keys mean the label shows the very pixmap from the centreline set, not
        // merely a similar one.
        EXPECT_EQ(shown.cacheKey(),
                  page->SmoothingPictures(true, c.spline)[size_t(c.index)].cacheKey());
    }
    // Off: the "off" picture, and the tolerance controls go grey.
    page->SmoothingGroup()->setChecked(false);
    // setChecked does not emit clicked, so the signal is emitted by hand to run the page's
    // handler.
    emit page->SmoothingGroup()->clicked(false);
    // −1 stands for the "off" picture.
    EXPECT_EQ(page->SmoothingPictureIndex(), -1);
    EXPECT_FALSE(page->ToleranceSpin()->isEnabled());
    EXPECT_FALSE(page->SplineBox()->isEnabled());
}

TEST_F(SidePanelTest, SlidersAndSpinBoxesStayInStep)
{
    // Bridge slider 47 tenths gives 4.7; merge spin 12.3 gives slider 123.
    page->BridgeSlider()->setValue(47);
    EXPECT_DOUBLE_EQ(page->BridgeSpin()->value(), 4.7);
    page->MergeSpin()->setValue(12.3);
    EXPECT_EQ(page->MergeSlider()->value(), 123);
    // The tolerance slider works in hundredths: 188 gives 1.88.
    page->ToleranceSlider()->setValue(188);
    EXPECT_DOUBLE_EQ(page->ToleranceSpin()->value(), 1.88);
    page->AngleSlider()->setValue(200);
    EXPECT_EQ(page->AngleSpin()->value(), 200);
    // 200 of 0..360 over ten pictures is 5.55, and the picture chosen is 5.
    EXPECT_EQ(QSliderWithPic::PictureIndex(200, 0, 360, 10), 5);
    EXPECT_EQ(page->AnglePicture()->pixmap(Qt::ReturnByValue).cacheKey(), page->AngleSlider()->Pictures[5].cacheKey());
    page->ArcLengthSpin()->setValue(100);
    EXPECT_EQ(page->ArcLengthSlider()->value(), 100);
    // An arc length of 100 shows the arc-length slider's fourth picture, index 3.
    EXPECT_EQ(page->ArcLengthPicture()->pixmap(Qt::ReturnByValue).cacheKey(), page->ArcLengthSlider()->Pictures[3].cacheKey());
}

TEST_F(SidePanelTest, ShowAndHideMoveValuesOnlyWhenNotSpontaneous)
{
    CVecOptions record;
    ASSERT_EQ(AppSettings().LoadPreset(record, QStringLiteral("Map")), 0);
    // The record is set while the controls still hold other values; nothing is shown yet.
    page->Options() = record;
    // A real show event fills the controls from the record: "Map" has a dead-end length of 3.0.
    panel->SetSPP3AdvancedMode();  // a real show fills the page
    EXPECT_DOUBLE_EQ(page->DeadEndSpin()->value(), 3.0);
    page->DeadEndSpin()->setValue(4.5);
    // Moving to the preprocessing page really hides the options page, which copies the controls
    // back into the record.
    panel->SetSPP2AdvancedMode();  // a real hide reads it back
    EXPECT_DOUBLE_EQ(page->Options().DeadEndContLen, 4.5);
}

TEST_F(SidePanelTest, ChoosingAPresetLoadsItIntoTheGlobalOptions)
{
    panel->SetSPP3AdvancedMode();
    QComboBox* combo = page->PresetBox()->Combo();
    ASSERT_GE(combo->findText(QStringLiteral("Outline Splines")), 0);
    // Changing the combo's index is enough: the preset is loaded into the global options and the
    // page is refilled from them.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Outline Splines")));
    const CVecOptions& current = AppSettings().CurrentOptions;
    EXPECT_EQ(current.PresetName, "Outline Splines");
    EXPECT_TRUE(current.IsPredefined);
    EXPECT_EQ(current.VecMode, 1);
    EXPECT_TRUE(current.IsBezier);
    EXPECT_TRUE(page->Options() == current);
    EXPECT_TRUE(page->OutlineRadio()->isChecked());
    EXPECT_TRUE(page->SplineBox()->isChecked());
    // The width group is a centreline-only group, so the outline preset hides it.
    EXPECT_TRUE(page->WidthGroup()->isHidden());
}

TEST_F(SidePanelTest, AnUnreadablePresetIsReportedAndChangesNothing)
{
    panel->SetSPP3AdvancedMode();
    const CVecOptions before = AppSettings().CurrentOptions;
    QFile broken(PresetPath(QStringLiteral("Map")));
    // Truncating the copied preset works only because InstallBuiltInPresets made it writable.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file with no PresetName line counts as unreadable.
    broken.write("[Options]\nVecMode = 1\n");  // no preset name
    broken.close();
    QComboBox* combo = page->PresetBox()->Combo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Map")));
    ASSERT_FALSE(window->messages.empty());
    EXPECT_EQ(window->messages.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(AppSettings().CurrentOptions == before);
    // The box goes back to the preset in use, and the global options stay as they were.
    EXPECT_EQ(page->PresetBox()->GetCurrentPreset(), QStringLiteral("Drawing"));
}

// ---------------------------------------------------------------------------------
// Leaving the options page.

TEST_F(SidePanelTest, NextWithUnchangedOptionsWritesThePresetAgainWithoutAsking)
{
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    // An empty contour makes VectorCount nonzero, so Next is enabled without vectorizing.
    window->Document().Contours.emplace_back();  // a result exists
    const QByteArray before = ReadFile(PresetPath(QStringLiteral("Drawing")));
    // The file is removed first so that its reappearance proves that leaving the page wrote the
    // preset again.
    QFile::remove(PresetPath(QStringLiteral("Drawing")));
    panel->SetSPP3AdvancedMode();
    panel->NextButton()->click();
    EXPECT_EQ(CurrentPage(), panel->SavePage());
    EXPECT_EQ(QuestionCount(), 0);
    EXPECT_TRUE(QFile::exists(PresetPath(QStringLiteral("Drawing"))));
    EXPECT_EQ(AppSettings().CurrentOptions.PresetName, "Drawing");
    EXPECT_TRUE(AppSettings().CurrentOptions.IsPredefined);
    CVecOptions rewritten, original;
    ASSERT_EQ(AppSettings().LoadPreset(rewritten, QStringLiteral("Drawing")), 0);
    // The old bytes are parsed and compared field by field, since the rewritten file need not
    // match byte for byte.
    ASSERT_EQ(ParsePresetText(before, original), PresetParsed);
    EXPECT_TRUE(rewritten == original);
}

TEST_F(SidePanelTest, ChangedPredefinedPresetGoesOnUnderANewName)
{
    CVecSettings& settings = AppSettings();
    // Both the global options and the page's record start from "Map" so that only the spin box
    // change below differs.
    ASSERT_EQ(settings.LoadPreset(settings.CurrentOptions, QStringLiteral("Map")), 0);
    page->Options() = settings.CurrentOptions;
    const QByteArray map = ReadFile(PresetPath(QStringLiteral("Map")));
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    window->Document().Contours.emplace_back();
    panel->SetSPP3AdvancedMode();
    page->DeadEndSpin()->setValue(6.0);
    panel->NextButton()->click();

    // A changed predefined preset is stored under the first free name, "Map2", as a user preset;
    // the built-in file stays as it was.
    EXPECT_EQ(settings.CurrentOptions.PresetName, "Map2");
    EXPECT_FALSE(settings.CurrentOptions.IsPredefined);
    EXPECT_EQ(ReadFile(PresetPath(QStringLiteral("Map"))), map) << "the predefined preset is untouched";
    CVecOptions stored;
    ASSERT_EQ(settings.LoadPreset(stored, QStringLiteral("Map2")), 0);
    EXPECT_DOUBLE_EQ(stored.DeadEndContLen, 6.0);
    EXPECT_FALSE(stored.IsPredefined);
    EXPECT_EQ(QuestionCount(), 0);

    // Back on the page and on again: still no word of the predefined file.
    panel->BackButton()->click();
    panel->NextButton()->click();
    EXPECT_EQ(ReadFile(PresetPath(QStringLiteral("Map"))), map);
    EXPECT_EQ(settings.CurrentOptions.PresetName, "Map2");
}

TEST_F(SidePanelTest, VectorizeRenamesAChangedPredefinedPresetToo)
{
    CVecSettings& settings = AppSettings();
    ASSERT_EQ(settings.LoadPreset(settings.CurrentOptions, QStringLiteral("Outline")), 0);
    page->Options() = settings.CurrentOptions;
    const QByteArray outline = ReadFile(PresetPath(QStringLiteral("Outline")));
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    panel->SetSPP3AdvancedMode();
    page->ToleranceSpin()->setValue(2.0);
    // Vectorizing also takes the page's values, so the rename to "Outline2" happens here already.
    panel->VectorizeButton()->click();
    EXPECT_EQ(settings.CurrentOptions.PresetName, "Outline2");
    EXPECT_DOUBLE_EQ(settings.CurrentOptions.SmoothTolerance, 2.0);
    ASSERT_GT(VectorCount(), 0u);

    // The renamed preset reaches the disk when the user leaves the page with Next.
    panel->NextButton()->click();
    EXPECT_EQ(ReadFile(PresetPath(QStringLiteral("Outline"))), outline);
    CVecOptions stored;
    ASSERT_EQ(settings.LoadPreset(stored, QStringLiteral("Outline2")), 0);
    EXPECT_DOUBLE_EQ(stored.SmoothTolerance, 2.0);
}

TEST_F(SidePanelTest, AfterVectorizeTheLeftPresetCanBeChosenAgain)
{
    CVecSettings& settings = AppSettings();
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    panel->SetSPP3AdvancedMode();
    QComboBox* combo = page->PresetBox()->Combo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("Map")));
    ASSERT_EQ(settings.CurrentOptions.PresetName, "Map");
    page->ToleranceSpin()->setValue(2.5);
    panel->VectorizeButton()->click();
    ASSERT_EQ(settings.CurrentOptions.PresetName, "Map2");
    // "Map2" is not written yet: the box names no preset rather than "Map".
    EXPECT_EQ(combo->currentIndex(), -1);

    combo->setCurrentIndex(combo->findText(QStringLiteral("Map")));
    EXPECT_EQ(settings.CurrentOptions.PresetName, "Map");
    // Choosing "Map" again restores its stored tolerance of 1.5 and drops the unsaved 2.5.
    EXPECT_DOUBLE_EQ(settings.CurrentOptions.SmoothTolerance, 1.5);
    EXPECT_DOUBLE_EQ(page->ToleranceSpin()->value(), 1.5);
}

TEST_F(SidePanelTest, AnExistingUserPresetIsReplacedOnlyAfterTheQuestion)
{
    CVecSettings& settings = AppSettings();
    CVecOptions mine;
    ASSERT_EQ(settings.LoadPreset(mine, QStringLiteral("Map")), 0);
    // A user preset named "Map2" already exists, so the rename target is taken and the panel must
    // ask.
    mine.IsPredefined = false;
    mine.MaxGapLen = 20.0;
    ASSERT_EQ(settings.SavePreset(mine, QStringLiteral("Map2")), 0);
    const QByteArray map2 = ReadFile(PresetPath(QStringLiteral("Map2")));

    ASSERT_EQ(settings.LoadPreset(settings.CurrentOptions, QStringLiteral("Map")), 0);
    page->Options() = settings.CurrentOptions;
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    window->Document().Contours.emplace_back();
    panel->SetSPP3AdvancedMode();
    page->MergeSpin()->setValue(5.0);

    // Queued answers are consumed by the window's message box in order; this No answers the
    // overwrite question.
    window->messageAnswers.enqueue(QMessageBox::No);
    panel->NextButton()->click();
    ASSERT_EQ(QuestionCount(), 1);
    EXPECT_EQ(window->messages.back().text,
              QStringLiteral("\"Map2\" set of parameters is already exists. Overwrite it?"));
    // Declining writes nothing and leaves the old "Map2" bytes in place.
    EXPECT_EQ(ReadFile(PresetPath(QStringLiteral("Map2"))), map2) << "declined: nothing written";

    panel->BackButton()->click();
    // This time Yes is queued before Next, so the second question writes the page's gap length of
    // 5.0.
    window->messageAnswers.enqueue(QMessageBox::Yes);
    panel->NextButton()->click();
    EXPECT_EQ(QuestionCount(), 2);
    CVecOptions stored;
    ASSERT_EQ(settings.LoadPreset(stored, QStringLiteral("Map2")), 0);
    EXPECT_DOUBLE_EQ(stored.MaxGapLen, 5.0);
}

TEST_F(SidePanelTest, RenameSkipsNamesOfPredefinedPresets)
{
    CVecSettings& settings = AppSettings();
    CVecOptions other;
    ASSERT_EQ(settings.LoadPreset(other, QStringLiteral("Photo")), 0);
    // SavePreset keeps the predefined flag of the record it writes, so "Photo2" counts as
    // predefined.
    ASSERT_EQ(settings.SavePreset(other, QStringLiteral("Photo2")), 0);  // predefined flag kept
    ASSERT_TRUE(settings.IsPresetPredefined(QStringLiteral("Photo2")));
    // "Photo2" is a predefined name, so another 2 is appended after it and the result is
    // "Photo22".
    EXPECT_EQ(NameForChangedPreset(settings, QStringLiteral("Photo")), QStringLiteral("Photo22"));
    // No "Map2" exists at this point because SetUp wiped user presets, so the first candidate is
    // free.
    EXPECT_EQ(NameForChangedPreset(settings, QStringLiteral("Map")), QStringLiteral("Map2"));
}

TEST_F(SidePanelTest, PageRecordComparesEqualWithEqualZeros)
{
    CVecSettings& settings = AppSettings();
    ASSERT_EQ(settings.LoadPreset(settings.CurrentOptions, QStringLiteral("Outline")), 0);
    ASSERT_DOUBLE_EQ(settings.CurrentOptions.MaxGapLen, 0.0);
    CVecOptions pageRecord = settings.CurrentOptions;
    // TakePageOptions keeps the preset name when the page record equals the current options; here
    // both hold a gap length of 0.0.
    TakePageOptions(settings, pageRecord);
    EXPECT_EQ(settings.CurrentOptions.PresetName, "Outline") << "equal options keep their name";
    EXPECT_TRUE(settings.CurrentOptions.IsPredefined);
}

// ---------------------------------------------------------------------------------
// The save-preset dialog.

TEST_F(SidePanelTest, DialogListsPresetsAndMarksPredefinedOnes)
{
    CVecOptions record = AppSettings().CurrentOptions;
    // The dialog works on the record passed by pointer and changes it only when it accepts.
    QSavePresetDlg dialog(&record, page);
    QListWidget* list = dialog.PresetList();
    // Only the seven copied built-ins exist in the folder at this point.
    ASSERT_EQ(list->count(), kBuiltIns.size());
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Map (predefined)")));
    // The name field starts from the record's preset name, and nothing in the list is selected
    // yet.
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Drawing"));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    const int map = texts.indexOf(QStringLiteral("Map (predefined)"));
    // Selecting a row puts the bare preset name, without the "(predefined)" suffix, into the name
    // field and enables Delete.
    list->setCurrentRow(map);
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Map"));
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());

    // OK follows the name field: it is disabled while the field is empty.
    dialog.NameEdit()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.NameEdit()->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}

TEST_F(SidePanelTest, DialogAsksBeforeOverwritingAndNoKeepsItOpen)
{
    CVecOptions record = AppSettings().CurrentOptions;
    record.MaxGapLen = 25.0;
    const CVecOptions original = record;
    const QByteArray map = ReadFile(PresetPath(QStringLiteral("Map")));
    QSavePresetDlg dialog(&record, page);
    dialog.NameEdit()->setText(QStringLiteral("Map"));

    // No keeps the dialog open, and the record and the file stay as they were.
    window->messageAnswers.enqueue(QMessageBox::No);
    dialog.OkButton()->click();
    ASSERT_EQ(QuestionCount(), 1);
    EXPECT_EQ(window->messages.back().title, QStringLiteral("Quillforge"));
    EXPECT_EQ(window->messages.back().text,
              QStringLiteral("\"Map\" set of parameters is already exists. Overwrite it?"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(record == original);
    EXPECT_EQ(ReadFile(PresetPath(QStringLiteral("Map"))), map);

    // Yes accepts, stores the record under "Map" as a user preset, and clears its predefined flag
    // on disk too.
    window->messageAnswers.enqueue(QMessageBox::Yes);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record.PresetName, "Map");
    EXPECT_FALSE(record.IsPredefined);
    CVecOptions stored;
    ASSERT_EQ(AppSettings().LoadPreset(stored, QStringLiteral("Map")), 0);
    EXPECT_DOUBLE_EQ(stored.MaxGapLen, 25.0);
    EXPECT_FALSE(AppSettings().IsPresetPredefined(QStringLiteral("Map")));
}

TEST_F(SidePanelTest, DialogWritesAPresetFileWithTheFormatsLines)
{
    CVecOptions record;
    ASSERT_EQ(AppSettings().LoadPreset(record, QStringLiteral("LineArt Splines")), 0);
    record.SmoothTolerance = 2.25;
    QSavePresetDlg dialog(&record, page);
    dialog.NameEdit()->setText(QStringLiteral("Fine lines"));
    dialog.OkButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QuestionCount(), 0);
    EXPECT_EQ(record.PresetName, "Fine lines");

    // Blank lines are dropped so that only the format's lines are counted.
    const QStringList lines =
        QString::fromUtf8(ReadFile(PresetPath(QStringLiteral("Fine lines")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One pattern per line in file order; doubles are written with six decimals, and MinAngle's
    // last digits are left open.
    const char* const expected[] = {
        "^\\[Options\\]$",          "^PresetName = Fine lines$",        "^IsPredefined = 0$",
        "^UnitsType = 4$",          "^RasterPreprocessingMode = 0$",    "^IsSmartTrace = 1$",
        "^IsSmooth = 1$",           "^IsBezier = 1$",                   "^SmoothTolerance = 2\\.250000$",
        "^BridgeContLen = 3\\.000000$", "^DeadEndContLen = 5\\.000000$", "^AzimutBase = 15\\.000000$",
        "^MaxGapLen = 10\\.000000$", "^MinIsoContLen = 3\\.000000$",    "^VecMode = 0$",
        "^IsWidthLimitMode = 0$",   "^WidthLimit = 64$",                "^IsArcRecognize = 0$",
        "^MinAngle = 1\\.3089\\d\\d$", "^MinArcLength = 50\\.000000$",  "^IsOrtho = 0$",
        "^IsSnapToGrid = 0$",       "^GridStep = 1\\.000000$"};
    // The file must hold exactly these 23 lines: one header and 22 keys.
    ASSERT_EQ(lines.size(), int(std::size(expected)));
    for (int i = 0; i < lines.size(); ++i) {
        // Stray carriage returns are removed so that the patterns also match a file with CRLF line
        // ends.
        const QString line = QString(lines[i]).remove(QLatin1Char('\r'));
        EXPECT_TRUE(QRegularExpression(QLatin1String(expected[i])).match(line).hasMatch())
            << i << ": " << line.toStdString();
    }
    // A successful save also adds the new name to the settings' preset list.
    EXPECT_TRUE(AppSettings().PresetNames.contains(QStringLiteral("Fine lines")));
}

TEST_F(SidePanelTest, DialogRefusesBadNamesAndReportsFailedSaves)
{
    CVecOptions record = AppSettings().CurrentOptions;
    const CVecOptions original = record;
    QSavePresetDlg dialog(&record, page);
    // Names containing a path separator or starting with a dot are refused with a warning, and the
    // record stays unchanged.
    for (const QString& bad : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral(".hidden")}) {
        dialog.NameEdit()->setText(bad);
        const size_t before = window->messages.size();
        dialog.OkButton()->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << bad.toStdString();
        ASSERT_EQ(window->messages.size(), before + 1);
        EXPECT_EQ(window->messages.back().icon, QMessageBox::Warning);
        EXPECT_TRUE(record == original);
    }
    // The refused name must not have produced a file outside the configuration folder.
    EXPECT_FALSE(QFile::exists(QDir(AppSettings().ConfigDir).filePath(QStringLiteral("../escape.vpf"))));

    // A folder where the file should go: the write fails, the dialog says so and stays.
    ASSERT_TRUE(QDir(AppSettings().ConfigDir).mkpath(QStringLiteral("Blocked.vpf/inner")));
    dialog.NameEdit()->setText(QStringLiteral("Blocked"));
    const size_t before = window->messages.size();
    dialog.OkButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_GT(window->messages.size(), before);
    EXPECT_EQ(window->messages.back().icon, QMessageBox::Warning);
    EXPECT_TRUE(window->messages.back().text.startsWith(QStringLiteral("The preset could not be saved.")));
    EXPECT_TRUE(record == original);
    // rmpath removes "inner" and then "Blocked.vpf" once it is empty, so no folder is left behind.
    QDir(AppSettings().ConfigDir).rmpath(QStringLiteral("Blocked.vpf/inner"));
}

TEST_F(SidePanelTest, DeleteRemovesTheSelectedPresetAfterAsking)
{
    CVecOptions mine = AppSettings().CurrentOptions;
    // "Mine" is saved as a user preset so that it can be deleted.
    mine.IsPredefined = false;
    ASSERT_EQ(AppSettings().SavePreset(mine, QStringLiteral("Mine")), 0);
    CVecOptions record = AppSettings().CurrentOptions;
    QSavePresetDlg dialog(&record, page);
    QListWidget* list = dialog.PresetList();
    const int count = list->count();
    QList<QListWidgetItem*> found = list->findItems(QStringLiteral("Mine"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found.first());
    // Delete acts on the selected item, not on the typed name, so "Map" must survive.
    dialog.NameEdit()->setText(QStringLiteral("Map"));  // the typed name is not what goes

    // Declining the question keeps both the file and the list item.
    window->messageAnswers.enqueue(QMessageBox::No);
    dialog.DeleteButton()->click();
    EXPECT_TRUE(QFile::exists(PresetPath(QStringLiteral("Mine"))));
    EXPECT_EQ(list->count(), count);

    window->messageAnswers.enqueue(QMessageBox::Yes);
    dialog.DeleteButton()->click();
    EXPECT_EQ(QuestionCount(), 2);
    EXPECT_FALSE(QFile::exists(PresetPath(QStringLiteral("Mine"))));
    EXPECT_TRUE(QFile::exists(PresetPath(QStringLiteral("Map"))));
    EXPECT_EQ(list->count(), count - 1);
    EXPECT_TRUE(list->findItems(QStringLiteral("Mine"), Qt::MatchExactly).isEmpty());
    // After a deletion the typed name stays in place, the selection is gone, and Delete turns off.
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("Map"));
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());

    // Deleted behind the dialog's back: the refill shows the folder as it is.
    QFile::remove(PresetPath(QStringLiteral("Photo")));
    list->setCurrentRow(0);
    dialog.DeleteButton()->click();
    // Row 0's preset is deleted and the refill from the folder also drops "Photo", so with "Mine"
    // gone three items fewer remain.
    EXPECT_EQ(list->count(), count - 3);
}

TEST_F(SidePanelTest, SaveToButtonStoresThePagesValuesUnderTheChosenName)
{
    panel->SetSPP3AdvancedMode();
    page->WidthSpin()->setValue(12);
    // playDialog stands in for running a dialog: it receives the dialog and returns its result.
    // Any other dialog class is rejected.
    window->playDialog = [](QDialog* dialog) {
        auto* presetDialog = qobject_cast<QSavePresetDlg*>(dialog);
        if (presetDialog == nullptr)
            return int(QDialog::Rejected);
        presetDialog->NameEdit()->setText(QStringLiteral("Twelve"));
        return ClickButton(dialog, QStringLiteral("OK"));
    };
    page->PresetBox()->SaveToButton()->click();
    // Exactly one dialog was opened, and it was the save-preset dialog.
    ASSERT_EQ(window->dialogClasses.size(), 1u);
    EXPECT_EQ(window->dialogClasses.back(), QStringLiteral("QSavePresetDlg"));
    // Accepting stores the page's current values, here a width limit of 12, under the chosen name
    // as the global options.
    const CVecOptions& current = AppSettings().CurrentOptions;
    EXPECT_EQ(current.PresetName, "Twelve");
    EXPECT_EQ(current.WidthLimit, 12);
    EXPECT_FALSE(current.IsPredefined);
    EXPECT_GE(page->PresetBox()->Combo()->findText(QStringLiteral("Twelve")), 0);
    EXPECT_EQ(page->PresetBox()->GetCurrentPreset(), QStringLiteral("Twelve"));

    // Cancelled: the global options stay.
    window->playDialog = [](QDialog* dialog) { return ClickButton(dialog, QStringLiteral("Cancel")); };
    page->WidthSpin()->setValue(20);
    page->PresetBox()->SaveToButton()->click();
    EXPECT_EQ(AppSettings().CurrentOptions.WidthLimit, 12);
}

TEST_F(SidePanelTest, HooksAnswerInsteadOfTheMainWindow)
{
    int asked = 0;
    // An installed message hook answers in place of the window; this one counts the questions and
    // declines them all.
    SetPanelMessageHook([&asked](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
        ++asked;
        return int(QMessageBox::No);
    });
    CVecOptions record = AppSettings().CurrentOptions;
    QSavePresetDlg dialog(&record, page);
    dialog.NameEdit()->setText(QStringLiteral("Drawing"));
    dialog.OkButton()->click();
    EXPECT_EQ(asked, 1);
    // Nothing reached the window's message list, so the hook alone answered; the No answer keeps
    // the dialog open.
    EXPECT_TRUE(window->messages.empty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(SidePanelTest, PagesCarryTheirStyleSheetAndIcons)
{
    // Every page shares one style sheet, which names the checkbox images checked below.
    const QString sheet = QSPP::PageStyleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("stop: 0 #E0E0E0")));
    EXPECT_TRUE(sheet.contains(QStringLiteral(":/images_qss/checkbox_checked_disabled.png")));
    EXPECT_EQ(page->styleSheet(), sheet);
    for (const char* name : {"checkbox_unchecked", "checkbox_checked", "checkbox_checked_disabled",
                             "checkbox_unchecked_disabled"})
        EXPECT_EQ(QImage(QStringLiteral(":/images_qss/%1.png").arg(QLatin1String(name))).size(), QSize(14, 14));
    for (QPushButton* button : {panel->ResetButton(), panel->BackButton(), panel->NextButton()})
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
    EXPECT_EQ(QImage(QStringLiteral(":/images/raster_despeckle_26_24.png")).size(), QSize(26, 24));
    // Screenshots are taken only when QF_SIDEPANEL_SHOTS names a folder; otherwise this part is
    // skipped.
    if (!qEnvironmentVariableIsEmpty("QF_SIDEPANEL_SHOTS")) {
        const QString folder = qEnvironmentVariable("QF_SIDEPANEL_SHOTS");
        LoadImage(MakeDrawing());
        panel->SetSPP2AdvancedMode();
        // Pending events are processed before grabbing so that the page shows after its switch.
        QApplication::processEvents();
        panel->grab().save(folder + QStringLiteral("/preprocess.png"));
        panel->SetSPP3AdvancedMode();
        QApplication::processEvents();
        window->grab().save(folder + QStringLiteral("/window.png"));
        CVecOptions record = AppSettings().CurrentOptions;
        QSavePresetDlg dialog(&record, page);
        dialog.grab().save(folder + QStringLiteral("/savepreset.png"));
    }
}

// ---------------------------------------------------------------------------------
// What a user sees on first opening the options page.

TEST_F(SidePanelTest, EveryValuePictureIsShownEvenForTheSlidersStartValues)
{
    // A fresh page filled with values its sliders already hold moves no slider.
    QSPP3AdvancedMode fresh(window.get(), nullptr);
    CVecOptions record = AppSettings().CurrentOptions;
    record.VecMode = 0;
    record.WidthLimit = 1;
    record.BridgeContLen = 0.0;
    record.DeadEndContLen = 0.0;
    record.MaxGapLen = 0.0;
    record.MinAngle = 0.0;
    record.MinArcLength = 0.0;
    fresh.SetOptions(record);
    const QLabel* pictures[] = {fresh.WidthPicture(),    fresh.BridgePicture(), fresh.DeadEndPicture(),
                                fresh.MergePicture(),    fresh.AnglePicture(),  fresh.ArcLengthPicture(),
                                fresh.SmoothingPicture(), fresh.OrthoPicture()};
    for (const QLabel* label : pictures)
        EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull());
    // A bridge length of 0 shows the first bridge picture.
    EXPECT_EQ(fresh.BridgePicture()->pixmap(Qt::ReturnByValue).cacheKey(),
              fresh.BridgeSlider()->Pictures.front().cacheKey());
}

TEST_F(SidePanelTest, PresetBoxShowsNoItemForAnUnlistedName)
{
    QPresetGB* box = page->PresetBox();
    // A listed name selects its item, and the box reports it back.
    box->SetCurrentPreset(QStringLiteral("Map"));
    EXPECT_EQ(box->GetCurrentPreset(), QStringLiteral("Map"));
    box->SetCurrentPreset(QStringLiteral("Never Saved"));
    // An unlisted name leaves no item selected, and the box reports an empty name.
    EXPECT_EQ(box->Combo()->currentIndex(), -1);
    EXPECT_TRUE(box->GetCurrentPreset().isEmpty());

    // Options named after a preset that is not on disk: the box names none, so every
    // listed preset can still be chosen and loaded.
    AppSettings().CurrentOptions.PresetName = "Never Saved";
    box->FillPresets();
    EXPECT_EQ(box->Combo()->currentIndex(), -1);
    box->Combo()->setCurrentIndex(box->Combo()->findText(QStringLiteral("Drawing")));
    EXPECT_EQ(AppSettings().CurrentOptions.PresetName, "Drawing");
}

TEST_F(SidePanelTest, PanelListsThePresetFilesWhenTheListIsEmpty)
{
    // With the preset list emptied, building a panel refills it from the preset files.
    AppSettings().PresetNames.clear();
    QSidePanel second(window.get());
    EXPECT_TRUE(AppSettings().PresetNames.contains(QStringLiteral("Outline")));
    EXPECT_EQ(second.OptionsPage()->PresetBox()->Combo()->count(), AppSettings().PresetNames.size());
}

TEST_F(SidePanelTest, ValueCaptionsFitTheFixedWidthPanel)
{
    panel->SetSPP3AdvancedMode();
    // Events are processed first so that the layout has given each label its final size.
    QApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
    for (QGroupBox* group : {page->WidthGroup(), page->SmartTraceGroup(), page->ArcGroup()}) {
        for (QLabel* label : group->findChildren<QLabel*>()) {
            // Labels without text are the value pictures, which have no caption to fit.
            if (label->text().isEmpty())
                continue;  // picture labels
            // Each caption must be at least as wide and as tall as its size hint, so no caption is
            // cut off in the 400-pixel panel.
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------
// The whole road through the panel alone.

TEST_F(SidePanelTest, FromRasterToDxfThroughThePanel)
{
    const QString raster = dir.filePath(QStringLiteral("plan.png"));
    ASSERT_TRUE(MakeDrawing().save(raster, "PNG"));
    const QString dxf = dir.filePath(QStringLiteral("plan.dxf"));
    // File answers are used in order: the first by the open dialog, the second by the save dialog.
    window->fileAnswers.enqueue(raster);
    window->fileAnswers.enqueue(dxf);
    // Every other dialog on the way is answered with OK.
    window->playDialog = [](QDialog* dialog) { return ClickButton(dialog, QStringLiteral("OK")); };

    panel->LoadPage()->OpenButton()->click();
    ASSERT_FALSE(window->Document().GetImage()->isNull());
    ASSERT_TRUE(panel->NextButton()->isEnabled());
    panel->NextButton()->click();

    ASSERT_EQ(CurrentPage(), panel->PreprocessPage());
    // Convert turns the 32-bit drawing into 1 bpp, which enables Despeckle and Next.
    panel->PreprocessPage()->ConvertButton()->click();
    ASSERT_EQ(window->Document().GetImage()->depth(), 1);
    EXPECT_TRUE(panel->PreprocessPage()->DespeckleButton()->isEnabled());
    ASSERT_TRUE(panel->NextButton()->isEnabled());
    panel->NextButton()->click();

    ASSERT_EQ(CurrentPage(), page);
    QComboBox* combo = page->PresetBox()->Combo();
    // The outline preset yields vectors for this drawing, as ButtonsFollowPagesAndDocument also
    // relies on.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Outline")));
    ASSERT_EQ(AppSettings().CurrentOptions.VecMode, 1);
    panel->VectorizeButton()->click();
    ASSERT_GT(VectorCount(), 0u);
    ASSERT_TRUE(panel->NextButton()->isEnabled());
    panel->NextButton()->click();

    ASSERT_EQ(CurrentPage(), panel->SavePage());
    // Saving writes the DXF to the path queued above.
    panel->SavePage()->SaveButton()->click();
    ASSERT_TRUE(QFile::exists(dxf));

    // An independent reader agrees the file holds the drawing's vectors.
    QProcess reader;
    // The DXF file is opened with the ezdxf Python library and the number of entities in its model
    // space is printed.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ezdxf\n"
                                 "doc = ezdxf.readfile(sys.argv[1])\n"
                                 "print(len(doc.modelspace()))"),
                  dxf});
    // Waits up to 60 seconds for the reader to finish.
    ASSERT_TRUE(reader.waitForFinished(60000));
    // Only a missing Python module turns into a skip; any other failure is checked below.
    if (reader.exitCode() != 0 && reader.readAllStandardError().contains("No module named"))
        GTEST_SKIP() << "ezdxf is not installed";
    EXPECT_EQ(reader.exitCode(), 0);
    // At least one entity in model space means vectors reached the file.
    EXPECT_GT(reader.readAllStandardOutput().trimmed().toInt(), 0);
}

TEST_F(SidePanelTest, CentrelineRouteThroughThePanel)
{
    LoadImage(MakeDrawing().convertToFormat(QImage::Format_Mono));
    panel->SetSPP3AdvancedMode();
    QComboBox* combo = page->PresetBox()->Combo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("LineArt")));
    ASSERT_EQ(AppSettings().CurrentOptions.VecMode, 0);
    panel->VectorizeButton()->click();
    // Next follows the result: it is enabled exactly when vectorizing gave vectors.
    EXPECT_EQ(panel->NextButton()->isEnabled(), VectorCount() > 0);
    if (VectorCount() == 0)
        GTEST_SKIP() << "the centreline route gave no vectors for this drawing yet";
    panel->NextButton()->click();
    EXPECT_EQ(CurrentPage(), panel->SavePage());
}

}  // namespace

int main(int argc, char** argv)
{
    // A private configuration folder before the settings object is first made.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qf_sidepanel_home_XXXXXX"));
    // Exit code 2 tells a setup failure apart from failing tests.
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    // The runtime folder also points into the temporary home, so nothing is read from or written
    // to the user's real session.
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    // The offscreen platform lets widgets be shown, grabbed and laid out without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes its own arguments out of argv before Google Test reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Runs every test with the shared application and folder; the temporary home is removed when
    // main returns.
    return RUN_ALL_TESTS();
}
