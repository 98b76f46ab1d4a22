// The colour palette reduction dialog: defaults, palette cache, preview, OK and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "UiTestApp.h"
#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "ui/CRasterDestView.h"
#include "ui/QPalWidget.h"
#include "ui/QRasterColorPalDlg.h"

namespace
{
// Three flat colour bands.
QImage BandImage(int w, int h)
{
    // Three vertical bands; with w = 60, columns 0 to 19 are red, 20 to 39 green and 40 to 59
    // blue.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 3 ? qRgb(200, 30, 30) : x < 2 * w / 3 ? qRgb(30, 200, 30) : qRgb(30, 30, 200));
    return img;
}

QImage GradientImage(int w, int h)
{
    // Red rises with x and green with y, and blue is (x + y) * 3 wrapped by & 255, so nearly every
    // pixel differs and any reduction has work to do.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x + y) * 3) & 255));
    return img;
}

QSet<QRgb> Colours(const QImage& img)
{
    // Collects the distinct colours with alpha forced opaque, so an indexed image and an RGB32 one
    // compare by colour alone.
    QSet<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.insert(img.pixel(x, y) | 0xFF000000u);
    return out;
}

class PaletteDialog : public ::testing::Test
{
protected:
    void SetUp() override { doc.UndoHistory.Init(&doc.Contours, &doc.Arcs, nullptr, &doc.Image); }
    void Open(QRasterColorPalDlg& dlg)
    {
        dlg.SetImage(doc.GetImage());
        dlg.SetUndoStack(&doc.UndoHistory);
    }
    // The repeated event processing lets the dialog's first paints and its preview happen before
    // the test reads them.
    void Show(QDialog& dlg)
    {
        dlg.resize(700, 500);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    CVecDoc doc;
};
} // namespace

TEST_F(PaletteDialog, OpensWithSliderAtEightAndSpinBoxAtTwo)
{
    // The settings object is shared by every test. IsPalSmooth is set back to true at the end so
    // later tests see it on.
    AppSettings().IsPalSmooth = false;
    AppSettings().IsPalCorrectGrad = true;
    doc.Image = GradientImage(60, 40);
    QRasterColorPalDlg dlg(nullptr);
    Open(dlg);
    // The slider and spin box start out of step, at 8 and 2. Only the spin box drives the colour
    // count, as the cache test shows.
    EXPECT_EQ(dlg.ColorSlider()->value(), 8);
    EXPECT_EQ(dlg.ColorSpinBox()->value(), 2);
    EXPECT_EQ(dlg.ColorSpinBox()->minimum(), 2);
    EXPECT_EQ(dlg.ColorSpinBox()->maximum(), 256);
    EXPECT_FALSE(dlg.SmoothBox()->isChecked());
    EXPECT_TRUE(dlg.CorrectGradientBox()->isChecked());
    AppSettings().IsPalSmooth = true;
}

TEST_F(PaletteDialog, PreviewUsesTwoColoursAndLeavesTheDocument)
{
    doc.Image = GradientImage(120, 90);
    const QImage original = doc.Image;
    QRasterColorPalDlg dlg(nullptr);
    Open(dlg);
    Show(dlg);
    const QImage& preview = dlg.DestView()->PreviewImage();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.format(), QImage::Format_Indexed8);
    // At most two, not exactly two, since a two-entry palette need not have both entries used by
    // the visible part.
    EXPECT_LE(Colours(preview).size(), 2);
    EXPECT_EQ(dlg.CurrentPalette().size(), 2u);
    // The widget shows the dialog's own palette vector by address, not a copy of it.
    EXPECT_EQ(dlg.PaletteWidget()->Palette(), &dlg.CurrentPalette());
    EXPECT_EQ(doc.Image, original);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
}

TEST_F(PaletteDialog, PalettesAreClusteredOncePerColourCount)
{
    doc.Image = GradientImage(50, 40);
    QRasterColorPalDlg dlg(nullptr);
    Open(dlg);
    QImage scratch = doc.Image;
    dlg.ApplyFilter(&scratch);
    // The first run at the default two colours fills one cache entry.
    EXPECT_EQ(dlg.CachedPaletteCount(), 1);
    dlg.ColorSpinBox()->setValue(16);
    scratch = doc.Image;
    dlg.ApplyFilter(&scratch);
    const std::vector<RGBQUAD> sixteen = dlg.CurrentPalette();
    EXPECT_EQ(sixteen.size(), 16u);
    dlg.ColorSpinBox()->setValue(4);
    scratch = doc.Image;
    dlg.ApplyFilter(&scratch);
    EXPECT_EQ(dlg.CurrentPalette().size(), 4u);
    // Counts 2, 16 and 4 have each been clustered once, giving three entries.
    EXPECT_EQ(dlg.CachedPaletteCount(), 3);
    dlg.ColorSpinBox()->setValue(16);
    scratch = doc.Image;
    dlg.ApplyFilter(&scratch);
    // Returning to 16 reuses the cached palette. The count stays 3, and the entries match the
    // first 16-colour run.
    EXPECT_EQ(dlg.CachedPaletteCount(), 3);
    ASSERT_EQ(dlg.CurrentPalette().size(), 16u);
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(dlg.CurrentPalette()[i].rgbRed, sixteen[i].rgbRed);
        EXPECT_EQ(dlg.CurrentPalette()[i].rgbBlue, sixteen[i].rgbBlue);
    }
    // The spin box drives the filter; the slider follows nothing.
    EXPECT_EQ(dlg.ColorSlider()->value(), 8);
    dlg.ColorSlider()->setValue(40);
    EXPECT_EQ(dlg.ColorSpinBox()->value(), 40);
    // A new image empties the cache.
    dlg.SetImage(doc.GetImage());
    EXPECT_EQ(dlg.CachedPaletteCount(), 0);
}

TEST_F(PaletteDialog, OkGivesAnEightBitImageWithOneUndoStep)
{
    doc.Image = BandImage(60, 30);
    const QImage original = doc.Image;
    QRasterColorPalDlg dlg(nullptr);
    Open(dlg);
    dlg.ColorSpinBox()->setValue(3);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(doc.Image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(doc.Image.size(), original.size());
    // Three bands and three colours let the reduction keep every colour exactly.
    EXPECT_EQ(Colours(doc.Image), Colours(original));
    EXPECT_EQ(doc.Image.pixel(5, 5) | 0xFF000000u, qRgb(200, 30, 30));
    // OK records exactly one undo step, and undoing it restores the RGB32 original.
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 1);
    doc.UndoHistory.Undo();
    EXPECT_EQ(doc.Image, original);
}

TEST_F(PaletteDialog, CancelLeavesImageAndHistory)
{
    doc.Image = BandImage(30, 30);
    const QImage original = doc.Image;
    QRasterColorPalDlg dlg(nullptr);
    Open(dlg);
    dlg.ColorSpinBox()->setValue(5);
    // Rejecting after changing the count leaves the image and history alone.
    dlg.reject();
    EXPECT_EQ(doc.Image, original);
    EXPECT_EQ(doc.UndoHistory.GetStepCount(), 0);
}

TEST_F(PaletteDialog, FilterWithoutImageOrOnEmptyImageIsSafe)
{
    QRasterColorPalDlg dlg(nullptr);
    QImage empty;
    EXPECT_EQ(dlg.ApplyFilter(&empty), 0);
    EXPECT_TRUE(empty.isNull());
    QImage img = BandImage(9, 6);
    // Without SetImage the dialog clusters no real image. It still returns 0 and turns the passed
    // image into Indexed8.
    EXPECT_EQ(dlg.ApplyFilter(&img), 0);  // no SetImage: palette of an empty copy
    EXPECT_EQ(img.format(), QImage::Format_Indexed8);
}

TEST(PalWidget, CellSizeAndPainting)
{
    QPalWidget w(nullptr);
    w.resize(320, 60);
    // 7 is the cell side the widget picks for a 320 by 60 area.
    EXPECT_EQ(w.CellSize(), 7);
    std::vector<RGBQUAD> palette;
    for (int i = 0; i < 40; ++i)
        palette.push_back(RGBQUAD{BYTE(i), BYTE(2 * i), BYTE(250 - i), 0});
    w.SetPalette(&palette);
    const QImage shot = w.grab().toImage();
    // RGBQUAD stores blue, green, red in that order, so entry 0 {0, 0, 250} is red 250, and the
    // top-left cell shows pure red.
    EXPECT_EQ(shot.pixel(3, 3) | 0xFF000000u, qRgb(250, 0, 0));
    // The expected colour is entry 33 (red 217, green 66, blue 33). The cell one across and one
    // down therefore holds entry 33, which puts 32 cells in each row.
    EXPECT_EQ(shot.pixel(7 + 3, 7 + 3) | 0xFF000000u, qRgb(250 - 33, 66, 33));
}
