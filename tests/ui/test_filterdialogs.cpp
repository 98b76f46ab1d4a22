// The brightness, segmentation, smart-blur, Canny and Gaussian dialogs: controls in step,
// previews, OK with one undo step, Cancel untouched, and the main window's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "UiTestApp.h"
#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "raster/GaussianConvolution.h"
#include "tests/ui/ScriptedMainWindow.h"
#include "ui/CRasterDestView.h"
#include "ui/QRasterCannyDlg.h"
#include "ui/QRasterCorrectDlg.h"
#include "ui/QRasterGaussianDlg.h"
#include "ui/QRasterSegmentationDlg.h"
#include "ui/QRasterSmartBlurDlg.h"

namespace
{
// Builds a smooth gradient: red grows with x, green with y, and blue is ((x + y) * 3) & 255; for w
// = 100, h = 80 the pixel at (10, 10) is (25, 31, 60).
QImage ColourImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x + y) * 3) & 255));
    return img;
}

// Three flat bands with a little noise.
QImage BandImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Since x * 7 is a multiple of 7, n depends only on the row: n = (13y mod 7) - 3, so
            // row 0 gives -3 and row 1 gives +3; every value lies in -3..3.
            const int n = ((x * 7 + y * 13) % 7) - 3;
            // Bands split at w / 3 and 2 * w / 3, so a width of 60 gives columns 0-19, 20-39 and
            // 40-59; n moves red and blue in opposite directions in the outer bands and only green
            // in the middle one.
            img.setPixel(x, y, x < w / 3       ? qRgb(200 + n, 40, 40 - n)
                               : x < 2 * w / 3 ? qRgb(40, 180 + n, 60)
                                               : qRgb(30 - n, 50, 210 + n));
        }
    return img;
}

// Counts distinct colours; the alpha byte is forced to 0xFF so that one colour in formats with and
// without alpha is counted once.
QSet<QRgb> Colours(const QImage& img)
{
    QSet<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.insert(img.pixel(x, y) | 0xFF000000u);
    return out;
}

void ShowAndSettle(QDialog& dlg)
{
    // A fixed size keeps the preview area the same on every run.
    dlg.resize(700, 500);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Several passes let posted events, such as layout, painting and any queued preview update,
    // run before the preview is read.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Text of the label in a parameter row (a row with a slider in column 3).
QString LabelAt(QDialog& dlg, int row, int column)
{
    // Returns the first grid row whose column 3 holds a QSlider and whose asked column holds a
    // QLabel; other rows are skipped, and an empty string means no match.
    for (QGridLayout* g : dlg.findChildren<QGridLayout*>())
    {
        QLayoutItem* slider = g->itemAtPosition(row, 3);
        QLayoutItem* item = g->itemAtPosition(row, column);
        if (slider == nullptr || item == nullptr || qobject_cast<QSlider*>(slider->widget()) == nullptr)
            continue;
        if (auto* label = qobject_cast<QLabel*>(item->widget()))
            return label->text();
    }
    return QString();
}

class FilterDialog : public ::testing::Test
{
protected:
    // The undo history tracks the document's contours, arcs and image; the third slot is left
    // null.
    void SetUp() override { doc.UndoHistory.Init(&doc.Contours, &doc.Arcs, nullptr, &doc.Image); }
    // Hands a dialog the document's image and undo history; after OK the tests read the results
    // back from doc.Image and doc.UndoHistory.
    void Open(QRasterBaseDlg& dlg)
    {
        dlg.SetImage(doc.GetImage());
        dlg.SetUndoStack(&doc.UndoHistory);
    }
    CVecDoc doc;
};
} // namespace

TEST_F(FilterDialog, GaussianStartsAtSigmaOneMaskFiveAndFollowsTheMaskSlider)
{
    doc.Image = ColourImage(120, 90);
    QRasterGaussianDlg dlg(nullptr);
    Open(dlg);
    // Sigma is the slider value divided by 10: slider 10 gives 1.0.
    EXPECT_DOUBLE_EQ(dlg.Sigma(), 1.0);
    EXPECT_EQ(dlg.SigmaSlider()->value(), 10);
    // Mask size is 2 * slider + 1: slider 2 gives 5, and the range label "21" matches slider 10.
    EXPECT_DOUBLE_EQ(dlg.MaskSize(), 5.0);
    EXPECT_EQ(dlg.MaskSizeSlider()->value(), 2);
    // The preview margin follows the mask size.
    EXPECT_EQ(dlg.DestView()->Margin(), 5);
    EXPECT_EQ(LabelAt(dlg, 0, 1), QStringLiteral("Smoothing factor:"));
    EXPECT_EQ(LabelAt(dlg, 1, 1), QStringLiteral("Mask size:"));
    EXPECT_EQ(LabelAt(dlg, 1, 4), QStringLiteral("21"));

    dlg.MaskSizeSlider()->setValue(10);
    EXPECT_EQ(dlg.MaskSizeSpinBox()->value(), 21);
    EXPECT_DOUBLE_EQ(dlg.MaskSize(), 21.0);
    EXPECT_EQ(dlg.DestView()->Margin(), 21);
    // The spin box keeps one decimal, so 2.36 shows as 2.4 and the slider takes 24.
    dlg.SigmaSpinBox()->setValue(2.36);
    EXPECT_DOUBLE_EQ(dlg.Sigma(), 2.4);  // one decimal
    EXPECT_EQ(dlg.SigmaSlider()->value(), 24);
    // Moving the slider drives the value back: 7 gives 0.7.
    dlg.SigmaSlider()->setValue(7);
    EXPECT_DOUBLE_EQ(dlg.Sigma(), 0.7);
}

TEST_F(FilterDialog, GaussianPreviewAndOkSmoothWithOneUndoStep)
{
    doc.Image = ColourImage(160, 120);
    const QImage original = doc.Image;
    QRasterGaussianDlg dlg(nullptr);
    Open(dlg);
    ShowAndSettle(dlg);
    const QImage& preview = dlg.DestView()->PreviewImage();
    ASSERT_FALSE(preview.isNull());
    // The expected preview is the same blur, mask 5 and sigma 1.0, applied only to the part of the
    // source the preview shows.
    QImage expected = original.copy(dlg.DestView()->PreviewSourceRect());
    GaussianBlurQImage(expected, 5, 1.0);
    EXPECT_EQ(preview.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    // Previewing leaves the document and the undo history untouched.
    EXPECT_EQ(doc.Image, original);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);

    // OK blurs the whole image in one undo step, and Undo restores the original exactly.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    QImage whole = original;
    GaussianBlurQImage(whole, 5, 1.0);
    EXPECT_EQ(doc.Image, whole);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    doc.UndoHistory.Undo();
    EXPECT_EQ(doc.Image, original);
}

TEST_F(FilterDialog, SegmentationReadsAndStoresTheSettings)
{
    // The settings object is shared; the test sets its own starting values and puts SegmSigma and
    // SmartBlurTolerance back by hand at the end.
    CAppSettings& settings = AppSettings();
    settings.SegmSigma = 0.5;
    settings.SmartBlurTolerance = 30;
    settings.GradThreshold = 20;
    doc.Image = BandImage(60, 40);
    {
        QRasterSegmentationDlg dlg(nullptr);
        Open(dlg);
        EXPECT_DOUBLE_EQ(dlg.SigmaSpinBox()->value(), 0.5);
        // The sigma slider holds sigma times 10; the tolerance and threshold sliders take the
        // stored values directly.
        EXPECT_EQ(dlg.SigmaSlider()->value(), 5);
        EXPECT_EQ(dlg.ColorToleranceSpinBox()->value(), 30);
        EXPECT_EQ(dlg.ColorToleranceSlider()->value(), 30);
        EXPECT_EQ(dlg.GradientThresholdSpinBox()->value(), 20);
        EXPECT_EQ(dlg.GradientThresholdSlider()->value(), 20);
        EXPECT_EQ(LabelAt(dlg, 2, 1), QStringLiteral("Gradient threshold:"));
        dlg.SigmaSpinBox()->setValue(1.2);
        dlg.GradientThresholdSlider()->setValue(25);
        dlg.reject();
    }
    EXPECT_DOUBLE_EQ(settings.SegmSigma, 0.5);  // Cancel stores nothing
    EXPECT_EQ(settings.GradThreshold, 20);
    {
        QRasterSegmentationDlg dlg(nullptr);
        Open(dlg);
        dlg.SigmaSpinBox()->setValue(1.2);
        dlg.ColorToleranceSlider()->setValue(40);
        // OK stores sigma 1.2 and tolerance 40; the threshold keeps 20 because this run did not
        // change it.
        dlg.OnOK();
    }
    EXPECT_DOUBLE_EQ(settings.SegmSigma, 1.2);
    EXPECT_EQ(settings.SmartBlurTolerance, 40);
    EXPECT_EQ(settings.GradThreshold, 20);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    // Three bands become three flat colours.
    EXPECT_EQ(Colours(doc.Image).size(), 3);
    // A fresh BandImage is pixel for pixel the input, since BandImage has no randomness.
    doc.UndoHistory.Undo();
    EXPECT_EQ(doc.Image, BandImage(60, 40));
    settings.SegmSigma = 0.5;
    settings.SmartBlurTolerance = 30;
}

// The settings file is outside input: values below the controls' minimum show as the
// minimum, and OK applies and stores exactly what the dialog showed.
TEST_F(FilterDialog, SegmentationSettingsBelowTheControlsApplyWhatIsShown)
{
    CAppSettings& settings = AppSettings();
    doc.Image = BandImage(60, 40);
    const QImage original = doc.Image;
    // First run: all three settings exactly at the controls' minimum of zero.
    settings.SegmSigma = 0.0;
    settings.SmartBlurTolerance = 0;
    settings.GradThreshold = 0;
    {
        QRasterSegmentationDlg dlg(nullptr);
        Open(dlg);
        dlg.OnOK();
    }
    // Kept as the reference result; the image and history are then reset so the second run starts
    // from the same state.
    const QImage atTheMinimum = doc.Image;
    doc.Image = original;
    doc.UndoHistory.Clear();

    // Second run: all three far below zero; the dialog must show zero and apply zero.
    settings.SegmSigma = -5.0;
    settings.SmartBlurTolerance = -100;
    settings.GradThreshold = -1000000;
    {
        QRasterSegmentationDlg dlg(nullptr);
        Open(dlg);
        EXPECT_DOUBLE_EQ(dlg.SigmaSpinBox()->value(), 0.0);
        EXPECT_EQ(dlg.ColorToleranceSpinBox()->value(), 0);
        EXPECT_EQ(dlg.GradientThresholdSpinBox()->value(), 0);
        EXPECT_DOUBLE_EQ(dlg.Sigma(), 0.0);
        EXPECT_DOUBLE_EQ(dlg.ColorTolerance(), 0.0);
        EXPECT_DOUBLE_EQ(dlg.GradientThreshold(), 0.0);
        dlg.OnOK();
    }
    EXPECT_DOUBLE_EQ(settings.SegmSigma, 0.0);
    EXPECT_EQ(settings.SmartBlurTolerance, 0);
    EXPECT_EQ(settings.GradThreshold, 0);
    // Equal to the zero run, so the negative values reached the filter only as the minimum shown.
    EXPECT_EQ(doc.Image, atTheMinimum);
    settings.SegmSigma = 0.5;
    settings.SmartBlurTolerance = 30;
    settings.GradThreshold = 20;
}

TEST_F(FilterDialog, SegmentationPreviewFlattensTheVisiblePart)
{
    doc.Image = BandImage(90, 60);
    QRasterSegmentationDlg dlg(nullptr);
    Open(dlg);
    ShowAndSettle(dlg);
    const QImage& preview = dlg.DestView()->PreviewImage();
    ASSERT_FALSE(preview.isNull());
    // At most three colours, one per band; fewer if the visible part holds fewer bands.
    EXPECT_LE(Colours(preview).size(), 3);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
}

TEST_F(FilterDialog, CannyControlsOnlyFollowEachOtherAndThePreviewIsBlue)
{
    doc.Image = ColourImage(100, 80);
    QRasterCannyDlg dlg(nullptr);
    Open(dlg);
    // Canny starts at sigma 0.1 with both thresholds at 0.
    EXPECT_DOUBLE_EQ(dlg.SigmaSpinBox()->value(), 0.1);
    EXPECT_EQ(dlg.SigmaSlider()->value(), 1);
    EXPECT_EQ(dlg.HighThresholdSlider()->value(), 0);
    EXPECT_EQ(dlg.LowThresholdSlider()->value(), 0);
    EXPECT_EQ(LabelAt(dlg, 1, 1), QStringLiteral("High threshold  (%):"));
    EXPECT_EQ(LabelAt(dlg, 2, 1), QStringLiteral("Low threshold  (%):"));
    EXPECT_EQ(dlg.TestGroupBox()->title(), QStringLiteral("Test GB"));
    EXPECT_FALSE(dlg.TestGroupBox()->isFlat());
    dlg.SigmaSpinBox()->setValue(2.5);
    EXPECT_EQ(dlg.SigmaSlider()->value(), 25);
    // A non-integer percentage is rounded for the slider: 33.6 gives 34.
    dlg.LowThresholdSpinBox()->setValue(33.6);
    EXPECT_EQ(dlg.LowThresholdSlider()->value(), 34);
    dlg.HighThresholdSlider()->setValue(70);
    EXPECT_DOUBLE_EQ(dlg.HighThresholdSpinBox()->value(), 70.0);

    ShowAndSettle(dlg);
    const QImage& preview = dlg.DestView()->PreviewImage();
    ASSERT_FALSE(preview.isNull());
    // Every preview pixel must have its blue channel at 255, whatever its red and green.
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            ASSERT_EQ(qBlue(preview.pixel(x, y)), 255);
    const QImage original = doc.Image;
    dlg.OnOK();
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    // OK sets blue to 255 and keeps red and green: the pixel (25, 31, 60) at (10, 10) of this 100
    // by 80 ColourImage becomes (25, 31, 255).
    EXPECT_EQ(doc.Image.pixel(10, 10), original.pixel(10, 10) | 0xFFu);
}

TEST_F(FilterDialog, CannyOnAPaletteImageGivesTrueColourBlue)
{
    // A two-colour palette image filled with index 0, black.
    QImage mono(40, 30, QImage::Format_Mono);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    mono.fill(0);
    doc.Image = mono;
    QRasterCannyDlg dlg(nullptr);
    Open(dlg);
    dlg.OnOK();
    // Black with blue raised to 255 reads back as exactly qRgb(0, 0, 255) after OK.
    EXPECT_EQ(doc.Image.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
}

TEST_F(FilterDialog, SmartBlurToleranceSliderIsHeldByTheSpinBox)
{
    doc.Image = ColourImage(80, 60);
    QRasterSmartBlurDlg dlg(nullptr);
    Open(dlg);
    // Defaults: mask 3 and tolerance 10; the range label in row 1 shows the maximum, 50.
    EXPECT_EQ(dlg.MaskSize(), 3);
    EXPECT_EQ(dlg.ColorTolerance(), 10);
    EXPECT_EQ(LabelAt(dlg, 0, 1), QStringLiteral("Mask Size:"));
    EXPECT_EQ(LabelAt(dlg, 1, 4), QStringLiteral("50"));
    // 200 lies above the spin box's range, so both controls end at 50.
    dlg.ColorToleranceSlider()->setValue(200);
    EXPECT_EQ(dlg.ColorToleranceSpinBox()->value(), 50);
    EXPECT_EQ(dlg.ColorToleranceSlider()->value(), 50);
    EXPECT_EQ(dlg.ColorTolerance(), 50);
    // The mask size moves the slider one to one.
    dlg.MaskSizeSpinBox()->setValue(9);
    EXPECT_EQ(dlg.MaskSizeSlider()->value(), 9);
    EXPECT_EQ(dlg.MaskSize(), 9);
}

TEST_F(FilterDialog, CorrectAndSmartBlurLeaveTheImageButRecordOneStep)
{
    const QImage original = ColourImage(70, 50);
    {
        doc.Image = original;
        QRasterCorrectDlg dlg(nullptr);
        Open(dlg);
        // Brightness starts at 0, and the slider reaches down to -255.
        EXPECT_EQ(dlg.Brightness(), 0);
        EXPECT_EQ(dlg.BrightnessSlider()->minimum(), -255);
        dlg.BrightnessSlider()->setValue(-40);
        EXPECT_EQ(dlg.BrightnessSpinBox()->value(), -40);
        EXPECT_EQ(dlg.Brightness(), -40);
        ShowAndSettle(dlg);
        // The preview at brightness -40 still equals the unchanged source crop.
        EXPECT_EQ(dlg.DestView()->PreviewImage().convertToFormat(QImage::Format_RGB32),
                  original.copy(dlg.DestView()->PreviewSourceRect()).convertToFormat(QImage::Format_RGB32));
        // OK leaves the image equal to the original yet adds one undo step.
        dlg.OnOK();
        EXPECT_EQ(doc.Image, original);
        EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    }
    {
        QRasterSmartBlurDlg dlg(nullptr);
        Open(dlg);
        // Smart blur with its defaults likewise leaves the image equal and adds a second step.
        dlg.OnOK();
        EXPECT_EQ(doc.Image, original);
        EXPECT_EQ(doc.UndoHistory.GetStepCount(), 2);
    }
}

TEST(FilterDialogCommands, MainWindowSlotsRunTheirDialogs)
{
    auto window = std::make_unique<ScriptedMainWindow>();
    // The global names this window for the whole test and is cleared at the end.
    g_pMainWindow = window.get();
    window->SetupWindow();
    window->Document().Image = BandImage(48, 30);
    // Decides each dialog's outcome without user input: raster filter dialogs are confirmed with
    // OnOK and their result returned, and any other dialog counts as rejected.
    window->playDialog = [](QDialog* dialog) {
        auto* raster = qobject_cast<QRasterBaseDlg*>(dialog);
        if (raster == nullptr)
            return int(QDialog::Rejected);
        raster->OnOK();
        return dialog->result();
    };
    // Each command opens its dialog once, and the window records the class names in order.
    window->OnRasterGaussian();
    window->OnRasterCorrectBrightness();
    window->OnRasterSmartBlur();
    window->OnRasterSegmentation();
    window->OnRasterCanny();
    const std::vector<QString> expected = {
        QStringLiteral("QRasterGaussianDlg"), QStringLiteral("QRasterCorrectDlg"),
        QStringLiteral("QRasterSmartBlurDlg"), QStringLiteral("QRasterSegmentationDlg"),
        QStringLiteral("QRasterCannyDlg")};
    EXPECT_EQ(window->dialogClasses, expected);
    // One undo step per confirmed dialog, five in all.
    EXPECT_EQ(window->Document().UndoHistory.GetStepCount(), 5);
    // Canny ran last, so its blue channel of 255 shows in the final image.
    EXPECT_EQ(qBlue(window->Document().Image.pixel(3, 3)), 255);
    // The window is destroyed first and the global cleared after it, so later tests never see a
    // pointer to a freed window.
    window.reset();
    g_pMainWindow = nullptr;
}

TEST(FilterDialogCommands, WithoutAnImageNoDialogOpens)
{
    auto window = std::make_unique<ScriptedMainWindow>();
    g_pMainWindow = window.get();
    window->SetupWindow();
    // The document has no image here, so neither command opens a dialog and none is recorded.
    window->OnRasterGaussian();
    window->OnRasterSegmentation();
    EXPECT_TRUE(window->dialogClasses.empty());
    window.reset();
    g_pMainWindow = nullptr;
}
