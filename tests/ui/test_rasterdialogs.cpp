// The raster dialogs: preview, zoom coupling, OK with one undo step, Cancel untouched.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>
#include <future>
#include <new>
#include <thread>

#include "UiTestApp.h"
#include "app/CVecDoc.h"
#include "app/WaitCursor.h"
#include "raster/ThresholdToBW.h"
#include "ui/CRasterDestView.h"
#include "ui/QRasterConvertToBWDlg.h"
#include "ui/QRasterDespeckleDlg.h"
#include "ui/QRasterEDCODlg.h"
#include "ui/QRasterBaseDlg.h"
#include "ui/QRasterSpotRemoveDlg.h"
#include "ui/QView.h"

namespace
{
// Same gradient as the palette tests: red follows x, green follows y, blue is (x + y) * 3 wrapped
// to 0..255.
QImage ColourImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x + y) * 3) & 255));
    return img;
}

// Black ink (index 0) on white paper (index 1).
QImage MonoImage(int w, int h)
{
    QImage img(w, h, QImage::Format_Mono);
    img.setColorCount(2);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    // fill(1) paints every pixel with index 1, the white paper; ink is then added as index 0.
    img.fill(1);
    return img;
}

// Sets the half-open rectangle [x0, x1) by [y0, y1) to index 0, the black ink of a MonoImage.
void FillBlock(QImage& img, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            img.setPixel(x, y, 0);
}

// Reads through pixel(), so it works for mono, indexed and RGB images alike: dark grey below 128
// counts as ink.
bool IsInk(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// Shows the dialog and lets its views settle (first paints, scale announcements).
void ShowAndSettle(QDialog& dlg)
{
    // A fixed size larger views would need; the event loop then runs a few times so first paints
    // and scale changes are processed.
    dlg.resize(700, 500);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class RasterDialog : public ::testing::Test
{
protected:
    // Ties the undo history to this document's contours, arcs and image. The third argument is
    // null.
    void SetUp() override { doc.UndoHistory.Init(&doc.Contours, &doc.Arcs, nullptr, &doc.Image); }
    template <typename D>
    void Open(D& dlg)
    {
        dlg.SetImage(doc.GetImage());
        dlg.SetUndoStack(&doc.UndoHistory);
    }
    CVecDoc doc;
};
// A grey texture with detail at every scale the filters look at: pixel noise, stripes and
// large blocks, so a preview that lacks part of a filter's neighbourhood shows it.
QImage TexturedImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The shift keeps the top 5 bits of the mixed coordinates, so noise is 0..31 and
            // changes from pixel to pixel.
            const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
            // Blocks 41 wide and 29 tall alternate between grey 170 and 80 like a checkerboard.
            const int block = ((x / 41) ^ (y / 29)) & 1 ? 170 : 80;
            // Columns with x % 9 below 2 add 30, giving stripes. v stays between 80 and 170 + 31 +
            // 30 = 231, inside a byte.
            const int v = block + int(noise) + ((x % 9) < 2 ? 30 : 0);
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img;
}

// Ink blocks of many sizes, some touching, on paper.
QImage InkBlocksImage(int w, int h)
{
    QImage img = MonoImage(w, h);
    // One block per 150 pixels; a 700 by 560 image gets 392000 / 150 = 2613 blocks.
    for (int i = 0; i < w * h / 150; ++i)
    {
        const unsigned r = unsigned(i) * 2654435761u;
        const int x = int(r % unsigned(w)), y = int((r >> 7) % unsigned(h));
        // Sides run from 1 to 6 pixels, and blocks that land near each other overlap or touch.
        const int side = 1 + int((r >> 20) % 6u);
        // Blocks near the right or bottom edge are clipped to the image.
        FillBlock(img, x, y, std::min(w, x + side), std::min(h, y + side));
    }
    return img;
}

// The visible part of the preview must be what OK gives the image there. The view is
// scrolled into the middle of the image so that the filtered area has neighbours on all
// sides, which the filter can only see through the preview's margin.
void ExpectPreviewMatchesOk(QRasterBaseDlg& dlg, CVecDoc& doc)
{
    ShowAndSettle(dlg);
    QScrollBar* h = dlg.SourceView()->horizontalScrollBar();
    QScrollBar* v = dlg.SourceView()->verticalScrollBar();
    // Scrolls both bars to their middle, so the visible area sits away from every image edge.
    h->setValue((h->minimum() + h->maximum()) / 2);
    v->setValue((v->minimum() + v->maximum()) / 2);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    CRasterDestView* dest = dlg.DestView();
    // The visible area in image pixels, clipped to the image. The preview source must contain it,
    // since the source adds the margin around it.
    const QRect visible = dest->LastVisibleRect().toAlignedRect().intersected(doc.Image.rect());
    const QRect source = dest->PreviewSourceRect();
    ASSERT_FALSE(visible.isEmpty());
    ASSERT_TRUE(source.contains(visible));
    // Left and top above zero prove the area is not at the image edge, so the filter really needs
    // the margin's neighbours.
    ASSERT_GT(visible.left(), 0);
    ASSERT_GT(visible.top(), 0);
    // The preview covers the source rectangle, so the visible area is shifted by the source's
    // top-left into preview coordinates.
    const QImage shown = dest->PreviewImage().copy(visible.translated(-source.topLeft()));
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const QImage applied = doc.Image.copy(visible);
    int differing = 0;
    for (int y = 0; y < visible.height(); ++y)
        for (int x = 0; x < visible.width(); ++x)
            differing += shown.pixel(x, y) != applied.pixel(x, y);
    EXPECT_EQ(differing, 0) << "of " << visible.width() * visible.height() << " visible pixels";
}
} // namespace

TEST_F(RasterDialog, ConvertToBWPreviewsAndOkGivesOneBitWithOneUndoStep)
{
    doc.Image = ColourImage(160, 120);
    const QImage original = doc.Image;
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    // The dialog opens on the brightness method at 128.
    EXPECT_EQ(dlg.MethodBox()->currentText(), QStringLiteral("Brightness Threshold:"));
    EXPECT_DOUBLE_EQ(dlg.Threshold(), 128.0);
    // The radius only applies to the adaptive method, so it is hidden here; isVisibleTo answers
    // before the dialog is shown.
    EXPECT_FALSE(dlg.RadiusSpinBox()->isVisibleTo(&dlg));
    ShowAndSettle(dlg);

    // The preview is the thresholded visible part, and the document is untouched by it.
    const QImage& preview = dlg.DestView()->PreviewImage();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.depth(), 1);
    QImage expected;
    // The expected preview is ThresholdToBW at 128 over the very source rectangle the view used.
    // Both sides are compared as RGB32 so only the colours count, not the colour tables.
    ThresholdToBW(original.copy(dlg.DestView()->PreviewSourceRect()), expected, 128, 0);
    EXPECT_EQ(preview.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    // The preview works on a copy; the document and history change only on OK.
    EXPECT_EQ(doc.Image, original);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
    EXPECT_TRUE(original.rect().contains(dlg.DestView()->PreviewSourceRect()));

    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(doc.Image.depth(), 1);
    EXPECT_EQ(doc.Image.size(), original.size());
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    // One undo step brings back the colour original from the one-bit result.
    doc.UndoHistory.Undo();
    EXPECT_EQ(doc.Image, original);
}

TEST_F(RasterDialog, ConvertToBWAdaptiveGivesBlackAtIndexZero)
{
    doc.Image = ColourImage(90, 70);
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    // Choosing adaptive shows the radius spin box.
    dlg.MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Adaptive);
    EXPECT_TRUE(dlg.RadiusSpinBox()->isVisibleTo(&dlg));
    dlg.OnOK();
    EXPECT_EQ(doc.Image.format(), QImage::Format_Mono);
    // The adaptive result keeps ink at index 0 and paper at index 1, matching the mono images used
    // elsewhere.
    EXPECT_EQ(doc.Image.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(doc.Image.color(1), qRgb(255, 255, 255));
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
}

TEST_F(RasterDialog, ThresholdSpinAndSliderStayInStep)
{
    doc.Image = ColourImage(40, 30);
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    dlg.ThresholdSpinBox()->setValue(127.9);
    EXPECT_DOUBLE_EQ(dlg.Threshold(), 127.9);
    // 127.9 puts the integer slider at 127.
    EXPECT_EQ(dlg.ThresholdSlider()->value(), 127);
    EXPECT_DOUBLE_EQ(dlg.ThresholdSpinBox()->value(), 127.9);  // the slider's echo keeps the fraction
    dlg.ThresholdSlider()->setValue(40);
    EXPECT_DOUBLE_EQ(dlg.Threshold(), 40.0);
}

TEST_F(RasterDialog, CancelLeavesImageAndHistory)
{
    doc.Image = ColourImage(60, 40);
    const QImage original = doc.Image;
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    ShowAndSettle(dlg);
    dlg.ThresholdSpinBox()->setValue(30);
    QApplication::processEvents();
    dlg.reject();
    EXPECT_EQ(doc.Image, original);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
}

TEST_F(RasterDialog, PreviewFiltersOnceForABurstOfChangesAndNotOnPlainRepaints)
{
    doc.Image = ColourImage(200, 150);
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    ShowAndSettle(dlg);
    CRasterDestView* dest = dlg.DestView();
    // FilterRuns counts preview filter passes; at least one has happened while the dialog settled.
    const int settled = dest->FilterRuns();
    EXPECT_GE(settled, 1);
    dest->viewport()->repaint();
    dest->viewport()->repaint();
    // Plain repaints reuse the last preview and do not filter again.
    EXPECT_EQ(dest->FilterRuns(), settled);
    // A slider drag: many values before the event loop comes round.
    for (int v = 100; v < 140; ++v)
        dlg.ThresholdSlider()->setValue(v);
    // Forty slider changes made without the event loop running have not filtered yet.
    EXPECT_EQ(dest->FilterRuns(), settled);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // Once events run, the burst of changes gives exactly one more pass.
    EXPECT_EQ(dest->FilterRuns(), settled + 1);
}

TEST_F(RasterDialog, ZoomButtonsKeepBothViewsAtOneScale)
{
    doc.Image = ColourImage(400, 300);
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    ShowAndSettle(dlg);
    EXPECT_EQ(dlg.ScaleLabel()->text(), QStringLiteral("100%"));
    // Zooming in from 100% doubles to 200% in both views and in the label.
    dlg.OnViewZoomIn();
    EXPECT_DOUBLE_EQ(dlg.SourceView()->CurrentScale(), 2.0);
    EXPECT_DOUBLE_EQ(dlg.DestView()->CurrentScale(), 2.0);
    EXPECT_EQ(dlg.ScaleLabel()->text(), QStringLiteral("200%"));
    // A scale set on the destination view is copied to the source view.
    dlg.DestView()->SetScale(3.0, QGraphicsView::AnchorViewCenter);
    EXPECT_DOUBLE_EQ(dlg.SourceView()->CurrentScale(), 3.0);
    // Twelve steps down from 300% bottom out at 25%. The zoom-out button is then disabled, while
    // zoom-in stays enabled.
    for (int i = 0; i < 12; ++i)
        dlg.OnViewZoomOut();
    EXPECT_DOUBLE_EQ(dlg.SourceView()->CurrentScale(), 0.25);
    EXPECT_DOUBLE_EQ(dlg.DestView()->CurrentScale(), 0.25);
    EXPECT_EQ(dlg.ScaleLabel()->text(), QStringLiteral("25%"));
    EXPECT_FALSE(dlg.ZoomOutButton()->isEnabled());
    EXPECT_TRUE(dlg.ZoomInButton()->isEnabled());
}

TEST_F(RasterDialog, ScrollingOneViewScrollsTheOther)
{
    doc.Image = ColourImage(800, 600);
    QRasterConvertToBWDlg dlg(nullptr);
    Open(dlg);
    ShowAndSettle(dlg);
    // Offsets of 37 and 21 from the minimum are arbitrary. The other view's bars must follow to
    // the same values.
    dlg.SourceView()->verticalScrollBar()->setValue(dlg.SourceView()->verticalScrollBar()->minimum() + 37);
    dlg.SourceView()->horizontalScrollBar()->setValue(dlg.SourceView()->horizontalScrollBar()->minimum() + 21);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dlg.DestView()->verticalScrollBar()->value(), dlg.SourceView()->verticalScrollBar()->value());
    EXPECT_EQ(dlg.DestView()->horizontalScrollBar()->value(), dlg.SourceView()->horizontalScrollBar()->value());
    // And back the other way.
    dlg.DestView()->verticalScrollBar()->setValue(dlg.DestView()->verticalScrollBar()->minimum() + 5);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dlg.SourceView()->verticalScrollBar()->value(), dlg.DestView()->verticalScrollBar()->value());
}

// Each local filter's preview shows exactly what OK applies, with its widest neighbourhood.
TEST_F(RasterDialog, PreviewShowsWhatOkApplies)
{
    struct Case
    {
        const char* name;
        QImage (*image)(int, int);
        // Builds a configured dialog on the heap, so each case can set its own method and values
        // before the image is attached.
        std::function<QRasterBaseDlg*()> make;
    };
    const Case cases[] = {
        {"brightness threshold", TexturedImage,
         [] {
             auto* d = new QRasterConvertToBWDlg(nullptr);
             // A threshold away from the default 128 on the textured image.
             d->ThresholdSpinBox()->setValue(150);
             return d;
         }},
        {"gradient threshold", TexturedImage,
         [] {
             auto* d = new QRasterConvertToBWDlg(nullptr);
             d->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Gradient);
             d->ThresholdSpinBox()->setValue(40);
             return d;
         }},
        {"adaptive threshold, radius 25", TexturedImage,
         [] {
             auto* d = new QRasterConvertToBWDlg(nullptr);
             d->MethodBox()->setCurrentIndex(QRasterConvertToBWDlg::Adaptive);
             // Radius 25 is the widest neighbourhood among the cases, so the margin matters most
             // here.
             d->RadiusSpinBox()->setValue(25);
             return d;
         }},
        {"despeckle, mask 10", InkBlocksImage,
         [] {
             auto* d = new QRasterDespeckleDlg(nullptr);
             d->RadiusSpinBox()->setValue(10);
             // Mask 10 with a 0.2 threshold on the ink blocks.
             d->ThresholdSpinBox()->setValue(0.2);
             return d;
         }},
        {"spots, 6 and 6", InkBlocksImage,
         [] {
             auto* d = new QRasterSpotRemoveDlg(nullptr);
             d->BlackNoiseSpinBox()->setValue(6);
             d->WhiteNoiseSpinBox()->setValue(6);
             return d;
         }},
        {"erode, 10 passes", InkBlocksImage,
         [] {
             auto* d = new QRasterEDCODlg(nullptr);
             d->ErodeButton()->click();
             // The same erode/dilate control with opposite signs gives the two cases named here.
             d->ErodeDilateSpinBox()->setValue(-10);
             return d;
         }},
        {"dilate, 10 passes", InkBlocksImage,
         [] {
             auto* d = new QRasterEDCODlg(nullptr);
             d->ErodeButton()->click();
             d->ErodeDilateSpinBox()->setValue(10);
             return d;
         }},
        {"closing, 8 passes each way", InkBlocksImage,
         [] {
             auto* d = new QRasterEDCODlg(nullptr);
             d->OpeningButton()->click();
             d->OpeningClosingSpinBox()->setValue(-8);
             return d;
         }},
        {"opening with no method chosen, 8 passes each way", InkBlocksImage,
         [] {
             auto* d = new QRasterEDCODlg(nullptr);
             // No radio button is clicked, so the dialog's default choice between the two
             // operations is what gets compared.
             d->OpeningClosingSpinBox()->setValue(8);
             return d;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 700 by 560 is large enough that the views scroll and the middle has neighbours on every
        // side, which the asserts in the helper check.
        doc.Image = c.image(700, 560);
        // The unique_ptr deletes each dialog before the next case builds another.
        std::unique_ptr<QRasterBaseDlg> dlg(c.make());
        Open(*dlg);
        ExpectPreviewMatchesOk(*dlg, doc);
    }
}

TEST_F(RasterDialog, DespeckleRemovesSpecksOnOk)
{
    doc.Image = MonoImage(60, 50);
    // A 20 by 20 block of ink plus two lone specks at (5, 5) and (50, 40).
    FillBlock(doc.Image, 20, 15, 40, 35);
    doc.Image.setPixel(5, 5, 0);
    doc.Image.setPixel(50, 40, 0);
    QRasterDespeckleDlg dlg(nullptr);
    Open(dlg);
    EXPECT_DOUBLE_EQ(dlg.Threshold(), 0.5);
    // The slider holds the threshold times 100: 0.5 shows as 50.
    EXPECT_EQ(dlg.ThresholdSlider()->value(), 50);
    EXPECT_EQ(dlg.RadiusSpinBox()->value(), 1);
    dlg.OnOK();
    EXPECT_EQ(doc.Image.depth(), 1);
    EXPECT_FALSE(IsInk(doc.Image, 5, 5));
    EXPECT_FALSE(IsInk(doc.Image, 50, 40));
    // With the defaults, the lone specks turn to paper while the centre of the large block stays
    // ink.
    EXPECT_TRUE(IsInk(doc.Image, 30, 25));
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
}

TEST_F(RasterDialog, DespeckleControlsConvertAndSetTheMargin)
{
    doc.Image = MonoImage(30, 30);
    QRasterDespeckleDlg dlg(nullptr);
    Open(dlg);
    dlg.ThresholdSpinBox()->setValue(0.37);
    // 0.37 shows as 37 on the slider, and slider 33 comes back as 0.33.
    EXPECT_EQ(dlg.ThresholdSlider()->value(), 37);
    dlg.ThresholdSlider()->setValue(33);
    EXPECT_DOUBLE_EQ(dlg.ThresholdSpinBox()->value(), 0.33);
    dlg.RadiusSpinBox()->setValue(6);
    // The preview margin follows the radius, here 6.
    EXPECT_EQ(dlg.DestView()->Margin(), 6);
}

TEST_F(RasterDialog, SpotRemovalMarginAndOk)
{
    doc.Image = MonoImage(40, 40);
    QRasterSpotRemoveDlg dlg(nullptr);
    Open(dlg);
    // The margin starts at 3 with the default sizes.
    EXPECT_EQ(dlg.DestView()->Margin(), 3);
    dlg.WhiteNoiseSpinBox()->setValue(3);
    dlg.BlackNoiseSpinBox()->setValue(7);
    // With white 3 and black 7 the margin is 7, the larger of the two.
    EXPECT_EQ(dlg.DestView()->Margin(), 7);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(doc.Image.depth(), 1);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
}

TEST_F(RasterDialog, SpotRemovalErasesSmallSpotsOnOk)
{
    doc.Image = MonoImage(60, 60);
    // Black noise size 4 removes the 2 by 2 spot but not the 20 by 20 block.
    FillBlock(doc.Image, 10, 10, 12, 12);  // a 2 x 2 spot
    FillBlock(doc.Image, 30, 30, 50, 50);  // a 20 x 20 block
    QRasterSpotRemoveDlg dlg(nullptr);
    Open(dlg);
    dlg.BlackNoiseSpinBox()->setValue(4);
    dlg.OnOK();
    EXPECT_FALSE(IsInk(doc.Image, 10, 10));
    EXPECT_TRUE(IsInk(doc.Image, 40, 40));
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
}

TEST_F(RasterDialog, SpotRemovalWithZeroSizesKeepsTheImage)
{
    doc.Image = MonoImage(40, 40);
    FillBlock(doc.Image, 10, 10, 12, 12);
    // Compared as RGB32 so a rebuilt colour table cannot make equal pixels look different.
    const QImage original = doc.Image.convertToFormat(QImage::Format_RGB32);
    QRasterSpotRemoveDlg dlg(nullptr);
    Open(dlg);
    dlg.BlackNoiseSpinBox()->setValue(0);
    dlg.WhiteNoiseSpinBox()->setValue(0);
    dlg.OnOK();
    EXPECT_EQ(doc.Image.convertToFormat(QImage::Format_RGB32), original);
}

TEST_F(RasterDialog, MorphologyRadioButtonsAndErodeOnOk)
{
    doc.Image = MonoImage(60, 60);
    FillBlock(doc.Image, 20, 20, 40, 40);
    const QImage original = doc.Image;
    QRasterEDCODlg dlg(nullptr);
    Open(dlg);
    // Neither operation is chosen at first, and both sliders start enabled.
    EXPECT_FALSE(dlg.ErodeButton()->isChecked());
    EXPECT_FALSE(dlg.OpeningButton()->isChecked());
    EXPECT_TRUE(dlg.ErodeDilateSlider()->isEnabled());
    EXPECT_TRUE(dlg.OpeningClosingSlider()->isEnabled());
    dlg.ErodeButton()->click();
    EXPECT_TRUE(dlg.ErodeDilateSpinBox()->isEnabled());
    // The two radio buttons exclude each other. Choosing opening unchecks erode and disables its
    // slider and spin box.
    dlg.OpeningButton()->click();
    EXPECT_FALSE(dlg.ErodeButton()->isChecked());
    EXPECT_FALSE(dlg.ErodeDilateSlider()->isEnabled());
    EXPECT_FALSE(dlg.ErodeDilateSpinBox()->isEnabled());

    dlg.ErodeButton()->click();
    dlg.ErodeDilateSpinBox()->setValue(1);  // one pass that grows the paper
    EXPECT_EQ(dlg.ErodeDilateSlider()->value(), 1);
    dlg.OnOK();
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    EXPECT_TRUE(IsInk(doc.Image, 30, 30));
    // The corner pixel (20, 20) loses its ink while the centre (30, 30) keeps it.
    EXPECT_FALSE(IsInk(doc.Image, 20, 20));  // the block's corner is eaten
    doc.UndoHistory.Undo();
    EXPECT_EQ(doc.Image, original);
}

TEST_F(RasterDialog, MorphologyWithZeroCountsChangesNothing)
{
    doc.Image = MonoImage(40, 40);
    FillBlock(doc.Image, 10, 10, 30, 30);
    const QImage original = doc.Image.convertToFormat(QImage::Format_RGB32);
    QRasterEDCODlg dlg(nullptr);
    Open(dlg);
    // With the default zero counts and no method chosen, OK leaves the pixels as they were.
    dlg.OnOK();
    EXPECT_EQ(doc.Image.convertToFormat(QImage::Format_RGB32), original);
}

TEST_F(RasterDialog, EachOpeningStartsFromTheDefaults)
{
    doc.Image = MonoImage(20, 20);
    {
        // The change made in the first dialog must not reach the next one, which opens at 0.5
        // again.
        QRasterDespeckleDlg first(nullptr);
        first.ThresholdSpinBox()->setValue(0.9);
    }
    QRasterDespeckleDlg second(nullptr);
    EXPECT_DOUBLE_EQ(second.Threshold(), 0.5);
    EXPECT_DOUBLE_EQ(second.ThresholdSpinBox()->value(), 0.5);
}

TEST_F(RasterDialog, OkWithoutImageOrHistoryIsHarmless)
{
    QRasterDespeckleDlg dlg(nullptr);
    // A null image still lets OK accept the dialog.
    dlg.SetImage(nullptr);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    doc.Image = MonoImage(20, 20);
    // No undo stack is given here, so OK on a real image records nothing in the document's
    // history.
    QRasterEDCODlg noHistory(nullptr);
    noHistory.SetImage(doc.GetImage());
    noHistory.OnOK();
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
}

// A filter that runs out of memory for its result, in either way a filter can: its image
// comes back null, or an allocation raises std::bad_alloc.
class FilterWithoutMemory : public QRasterBaseDlg
{
public:
    FilterWithoutMemory(bool throws) : QRasterBaseDlg(nullptr), m_throws(throws) {}
    int CreateControls() override { return 0; }
    int ApplyFilter(QImage* image) override
    {
        // Inverting the pixels first means a result that leaked through to the document would show
        // up as changed pixels.
        image->invertPixels();
        if (m_throws)
            throw std::bad_alloc();
        *image = QImage();
        return 0;
    }

private:
    bool m_throws;
};

// OK of a filter that found no memory rejects the dialog and leaves the image and the undo
// history as they were, whether the filter ran in place or through the window's runner.
TEST_F(RasterDialog, FilterWithoutMemoryLeavesImageAndHistory)
{
    struct Case
    {
        const char* name;
        bool throws;
        bool runner;
    };
    const Case cases[] = {{"null result", false, false},
                          {"null result, runner", false, true},
                          {"bad_alloc", true, false},
                          {"bad_alloc, runner", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        doc.Image = ColourImage(40, 30);
        const QImage original = doc.Image.copy();
        FilterWithoutMemory dlg(c.throws);
        Open(dlg);
        // The undo push goes to the document, so a wrongly pushed step would show in its history
        // and its unsaved flag.
        dlg.SetUndoPush([this](const QImage& before) { doc.PushRasterChange(before); });
        if (c.runner)
            dlg.SetWorkRunner([](const std::function<void()>& step) { step(); });
        EXPECT_NO_THROW(dlg.OnOK());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(dlg.FilterFailed());
        EXPECT_EQ(doc.Image, original);
        EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
        // Neither a step nor a record may be left behind, and the raster must not be marked
        // unsaved.
        EXPECT_EQ(doc.UndoHistory.GetRecordCount(), 0);
        EXPECT_FALSE(doc.RasterUnsaved());
    }
}

// OK's filtering runs on a worker thread when the window gives a runner; the filters'
// own wait cursor must then leave the cursor, which only the GUI thread may change, alone.
TEST(WaitCursor, OnlyTheGuiThreadChangesTheCursor)
{
    // The check needs no override cursor at the start, or the later null tests would say nothing.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    std::promise<void> entered;
    std::promise<void> leave;
    std::future<void> leaveSignal = leave.get_future();
    // The worker holds its CWaitCursor alive until released, so the main thread can look at the
    // cursor while it exists.
    std::thread worker([&entered, &leaveSignal]() {
        const CWaitCursor wait;
        entered.set_value();
        leaveSignal.wait();
    });
    entered.get_future().wait();
    // The worker's wait cursor did not set an override.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    leave.set_value();
    worker.join();
    {
        // On the GUI thread the same object sets a wait cursor, and leaving the scope removes it
        // again.
        const CWaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
