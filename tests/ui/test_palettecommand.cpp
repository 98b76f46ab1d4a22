// The main window's colour-palette command: no image, no dialog; with one, OK reduces it.
#include <gtest/gtest.h>

#include <QAction>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

#include "tests/ui/ScriptedMainWindow.h"
#include "ui/QRasterColorPalDlg.h"

namespace
{
// Two flat halves, red for x below w / 2 and blue from there on, so with w = 40 columns 0 to 19
// are red and 20 to 39 are blue; a two-colour palette can hold both exactly.
QImage Bands(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(220, 40, 40) : qRgb(40, 40, 220));
    return img;
}
} // namespace

TEST(PaletteCommand, OpensTheDialogOnlyWithAnImageAndAppliesItOnOk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto window = std::make_unique<ScriptedMainWindow>();
    g_pMainWindow = window.get();
    window->SetupWindow();
    int seenColours = 0;
    // Stands in for showing each dialog. A palette dialog gets two colours and is pressed OK, and
    // its palette size is recorded. Any other dialog is rejected.
    window->playDialog = [&seenColours](QDialog* dialog) {
        auto* palette = qobject_cast<QRasterColorPalDlg*>(dialog);
        if (!palette)
            return int(QDialog::Rejected);
        palette->ColorSpinBox()->setValue(2);
        palette->OnOK();
        seenColours = static_cast<int>(palette->CurrentPalette().size());
        return dialog->result();
    };

    // No image is open yet, so the command must not open any dialog.
    window->OnRasterChangePalette();
    EXPECT_TRUE(window->dialogClasses.empty());

    const QString path = dir.filePath(QStringLiteral("bands.png"));
    ASSERT_TRUE(Bands(40, 20).save(path, "PNG"));
    window->AnswerFile(path);
    window->OpenAction()->trigger();
    ASSERT_FALSE(window->Document().GetImage()->isNull());

    window->OnRasterChangePalette();
    ASSERT_EQ(window->dialogClasses.size(), 1u);
    EXPECT_EQ(window->dialogClasses[0], QStringLiteral("QRasterColorPalDlg"));
    EXPECT_EQ(seenColours, 2);
    const QImage& image = *window->Document().GetImage();
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    // The OR forces alpha to opaque so only colour is compared; (3, 3) lies in the red half and
    // (35, 3) in the blue half of the 40-wide image.
    EXPECT_EQ(image.pixel(3, 3) | 0xFF000000u, qRgb(220, 40, 40));
    EXPECT_EQ(image.pixel(35, 3) | 0xFF000000u, qRgb(40, 40, 220));
    EXPECT_EQ(window->Document().UndoHistory.GetStepCount(), 1);

    window.reset();
    // The global is cleared only after the window is destroyed, so it never outlives the window it
    // points at.
    g_pMainWindow = nullptr;
}
