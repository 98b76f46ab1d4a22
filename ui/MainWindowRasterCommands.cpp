// Raster and vector commands of the main window: the raster dialogs, inverting, undo,
// vectorising, the presets and the About box.
#include <QDialog>
#include <QImage>
#include <QVector>
#include <memory>
#include <utility>

#include "ui/CBusyWork.h"
#include "ui/DetachedImageCopy.h"
#include "ui/MainWindow.h"
#include "ui/QAboutDlg.h"
#include "ui/QRasterCannyDlg.h"
#include "ui/QRasterColorPalDlg.h"
#include "ui/QRasterConvertToBWDlg.h"
#include "ui/QRasterCorrectDlg.h"
#include "ui/QRasterDespeckleDlg.h"
#include "ui/QRasterEDCODlg.h"
#include "ui/QRasterGaussianDlg.h"
#include "ui/QRasterSegmentationDlg.h"
#include "ui/QRasterSmartBlurDlg.h"
#include "ui/QRasterSpotRemoveDlg.h"

namespace
{
// Vectors belong to the image they were traced from; when it changes they go, and the
// user is told why they vanished from the views.
QString VectorsClearedText()
{
    return MainWindow::tr("The image has changed: the vectors made from the earlier image were cleared.");
}

// A raster command that found no memory for its result has left the image as it was.
QString NoMemoryText()
{
    return MainWindow::tr("There is not enough memory to change the image; it was left as it was.");
}

// Every pixel gets the opposite colour, in a copy of the image's own; a null image where
// there is no memory for one. Qt inverts the pixel values of an indexed image, which for a
// palette of 8 bits points them at entry 255 - i: outside a shorter palette, and at an
// unrelated colour in a full one. Such an image inverts its palette instead. A 1-bit image
// keeps Qt's way: its ink and paper swap.
QImage InvertedImage(const QImage& image)
{
    QImage inverted = DetachedImageCopy(image);
    if (inverted.isNull())
        return inverted;
    if (inverted.format() != QImage::Format_Indexed8)
    {
        inverted.invertPixels(QImage::InvertRgb);
        return inverted;
    }
    QVector<QRgb> table = inverted.colorTable();
    for (QRgb& entry : table)
        entry = qRgba(255 - qRed(entry), 255 - qGreen(entry), 255 - qBlue(entry), qAlpha(entry));
    inverted.setColorTable(table);
    return inverted;
}
} // namespace

// The dialog lives only while it is open; OK filters a copy of the document's image, pushes
// one undo step and takes the copy over. A filter that found no memory changes nothing and
// is reported.
template <class Dialog>
bool MainWindow::RunRasterDialog()
{
    // The side panel's buttons reach these commands too; they need an image.
    if (m_doc.GetImage()->isNull() || CBusyWork::IsRunning())
        return false;
    const auto dialog = std::make_unique<Dialog>(this);
    dialog->SetImage(m_doc.GetImage());
    dialog->SetUndoStack(&m_doc.UndoHistory);
    dialog->SetUndoPush([this](const QImage& before) { m_doc.PushRasterChange(before); });
    dialog->SetWorkRunner([this](const std::function<void()>& step) { RunBusy(step, false); });
    if (RunDialog(dialog.get()) != QDialog::Accepted)
    {
        if (dialog->FilterFailed())
            RunMessageBox(QMessageBox::Warning, QStringLiteral("Quillforge"), NoMemoryText(), QMessageBox::Ok);
        return false;
    }
    DropVectorsOfEarlierRaster();
    return true;
}

void MainWindow::DropVectorsOfEarlierRaster()
{
    if (m_doc.DropVectorsOfOtherRaster())
        ShowStatusMessage(VectorsClearedText());
}

void MainWindow::OnRasterConvertToBW()
{
    if (!RunRasterDialog<QRasterConvertToBWDlg>())
        return;
    emit SignalImageChanged();
    UpdateViews();
}

void MainWindow::OnRasterDespeckle()
{
    if (RunRasterDialog<QRasterDespeckleDlg>())
        UpdateViews();
}

void MainWindow::OnRasterSpotsRemove()
{
    if (RunRasterDialog<QRasterSpotRemoveDlg>())
        UpdateViews();
}

void MainWindow::OnRasterEDOC()
{
    // An accepted erosion or dilation has changed the image: the views must show it.
    if (RunRasterDialog<QRasterEDCODlg>())
        UpdateViews();
}

// No menu or button reaches the colour-palette, Canny, Gaussian, smart-blur, brightness
// and segmentation commands; they stay for callers that hold the window.
void MainWindow::OnRasterChangePalette()
{
    if (RunRasterDialog<QRasterColorPalDlg>())
        UpdateViews();
}

void MainWindow::OnRasterCanny()
{
    // A palette image comes back as true colour.
    if (!RunRasterDialog<QRasterCannyDlg>())
        return;
    emit SignalImageChanged();
    UpdateViews();
}

void MainWindow::OnRasterGaussian()
{
    if (!RunRasterDialog<QRasterGaussianDlg>())
        return;
    emit SignalImageChanged();
    UpdateViews();
}

void MainWindow::OnRasterSmartBlur()
{
    if (RunRasterDialog<QRasterSmartBlurDlg>())
        UpdateViews();
}

void MainWindow::OnRasterCorrectBrightness()
{
    if (RunRasterDialog<QRasterCorrectDlg>())
        UpdateViews();
}

void MainWindow::OnRasterSegmentation()
{
    // A colour image comes back reduced to a palette.
    if (!RunRasterDialog<QRasterSegmentationDlg>())
        return;
    emit SignalImageChanged();
    UpdateViews();
}

void MainWindow::OnRasterInvert()
{
    QImage* image = m_doc.GetImage();
    if (image->isNull() || CBusyWork::IsRunning())
        return;
    // Without memory for the inverted copy the image stays as it is, without an undo step.
    QImage inverted = InvertedImage(*image);
    if (inverted.isNull())
    {
        RunMessageBox(QMessageBox::Warning, QStringLiteral("Quillforge"), NoMemoryText(), QMessageBox::Ok);
        return;
    }
    m_doc.PushRasterChange(*image);
    *image = std::move(inverted);
    DropVectorsOfEarlierRaster();
    UpdateViews();
}

void MainWindow::OnEditUndo()
{
    if (m_doc.GetImage()->isNull() || m_doc.UndoHistory.GetStepCount() == 0 || CBusyWork::IsRunning())
        return;
    // Vectors traced from the image as it is now go with it; unsaved ones are asked about.
    if (!ConfirmDropUnsavedWork(false))
        return;
    const bool hadVectors = !m_doc.Contours.empty() || !m_doc.Arcs.empty();
    m_doc.Undo();
    if (hadVectors && m_doc.Contours.empty() && m_doc.Arcs.empty())
        ShowStatusMessage(VectorsClearedText());
    // The image may have changed depth: the side panel re-evaluates its buttons.
    emit SignalImageChanged();
    UpdateViews();
}

void MainWindow::OnHelpAbout()
{
    const auto dialog = std::make_unique<QAboutDlg>(nullptr);
    RunDialog(dialog.get());
}

void MainWindow::OnVectorStartVectorizing()
{
    // Without an image there is nothing to trace (and nothing to convert to black and white).
    if (m_doc.GetImage()->isNull() || CBusyWork::IsRunning())
        return;
    m_doc.StartVectorizing();
    UpdateViews();
}

void MainWindow::OnPresetDrawing()
{
    if (m_doc.GetImage()->isNull() || CBusyWork::IsRunning())
        return;
    m_doc.PresetDrawing();
    UpdateViews();
}

// Presets without a command of their own.
void MainWindow::OnPresetLineArt()
{
}

void MainWindow::OnPresetLineArtSplines()
{
}

void MainWindow::OnPresetMap()
{
}

void MainWindow::OnPresetOutline()
{
}

void MainWindow::OnPresetOutlineSplines()
{
}

void MainWindow::OnPresetPhoto()
{
}
