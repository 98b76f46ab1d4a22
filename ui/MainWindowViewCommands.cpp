// View commands of the main window: zooming, showing the vectors, the vector options, the
// refresh of views and status texts, and the slots that keep the three views in step.
#include <QAction>
#include <QDialog>
#include <QGraphicsView>
#include <QStatusBar>
#include <memory>

#include "ui/MainWindow.h"
#include "ui/QVecView.h"
#include "ui/QVectorOptionsDlg.h"

namespace
{
// Dots per inch from dots per metre, rounded to the nearest whole dot.
int DotsPerInch(int dotsPerMeter)
{
    return int(dotsPerMeter / 39.37007874015748 + 0.5);
}

QString ImageInfoText(const QImage& image)
{
    if (image.isNull())
        return QString();
    const int dpiX = DotsPerInch(image.dotsPerMeterX());
    const int dpiY = DotsPerInch(image.dotsPerMeterY());
    if (image.dotsPerMeterX() == image.dotsPerMeterY())
    {
        return QString::asprintf("Raster WxH: %ix%i\nColor depth: %ibpp\nDPI: %i", image.width(), image.height(),
                                 image.depth(), dpiX);
    }
    return QString::asprintf("Raster WxH: %ix%i\nColor depth: %ibpp\nDPI X: %i\nDPI Y: %i ", image.width(),
                             image.height(), image.depth(), dpiX, dpiY);
}
}  // namespace

void MainWindow::UpdateViews()
{
    // The views keep their own copy of the vectors for fast painting; whatever changed
    // the document (vectorise, undo, close) must not leave them drawing the old lines.
    for (QVecView* view : {m_mainView, m_magnifierView, m_overView})
    {
        view->InvalidateVectorCache();
        view->viewport()->update();
    }

    const QImage& image = *m_doc.GetImage();
    const int width = image.isNull() ? 0 : image.width();
    const int height = image.isNull() ? 0 : image.height();
    const int depth = image.isNull() ? 0 : image.depth();
    m_rasterInfoLabel.setText(QString::asprintf("Raster WxH: %ix%i, %ibpp", width, height, depth));

    emit SignalImageInfo(ImageInfoText(image));
    emit SignalNotBW(depth > 1);
    UpdateUndoAction();
    UpdateWindowModified();
}

void MainWindow::ShowStatusMessage(const QString& text)
{
    // Passing: the position texts it covers come back after it.
    constexpr int shownMs = 10000;
    statusBar()->showMessage(text, shownMs);
}

void MainWindow::ShowFileInTitle(const QString& fileName)
{
    // A window title of its own would hide the file's name, and the platform adds the
    // application's name after it; without a file the title is the program's name.
    setWindowFilePath(fileName);
    setWindowTitle(fileName.isEmpty() ? tr("Quillforge Lite") : QString());
    UpdateWindowModified();
}

void MainWindow::UpdateWindowModified()
{
    // The mark needs the file name's placeholder, which only a title made from the file
    // path has.
    setWindowModified(!windowFilePath().isEmpty() && (m_doc.HasUnsavedVectors() || m_doc.RasterUnsaved() ||
                                                       m_doc.HistoryHoldsUnsavedVectors()));
}

void MainWindow::UpdateUndoAction()
{
    if (m_undoAct != nullptr)
        m_undoAct->setEnabled(!m_doc.GetImage()->isNull() && m_doc.UndoHistory.GetStepCount() > 0);
}

void MainWindow::OnViewZoomIn()
{
    m_mainView->ZoomIn(QGraphicsView::AnchorViewCenter);
}

void MainWindow::OnViewZoomOut()
{
    m_mainView->ZoomOut(QGraphicsView::AnchorViewCenter);
}

void MainWindow::OnViewZoomOriginal()
{
    m_mainView->ZoomOriginal(QGraphicsView::AnchorViewCenter);
}

void MainWindow::OnViewZoomToFit()
{
    // Fitting needs an image; the action is disabled without one, but a shortcut or a
    // direct call could still arrive.
    if (m_mainView->HasImage())
        m_mainView->ZoomToFit(QGraphicsView::AnchorViewCenter);
}

void MainWindow::OnViewVector()
{
    m_doc.ShowVectors = m_vectorAct->isChecked();
    UpdateViews();
}

void MainWindow::OnViewVectorOptions()
{
    const auto dialog = std::make_unique<QVectorOptionsDlg>(this);
    // Apply shows the new colours at once, while the dialog stays open.
    connect(dialog.get(), &QVectorOptionsDlg::SignalSettingsApplied, this, [this]() { UpdateViews(); });
    if (RunDialog(dialog.get()) == QDialog::Accepted)
        UpdateViews();
}

int MainWindow::CatchMouseCoord(QView* view, QPoint pos, QPoint globalPos, QPointF imagePos)
{
    return m_viewCoordinator.CatchMouseCoord(view, pos, globalPos, imagePos);
}

int MainWindow::CatchMousePress(QView* view, QPoint pos, QPoint globalPos, QPointF imagePos)
{
    return m_viewCoordinator.CatchMousePress(view, pos, globalPos, imagePos);
}

int MainWindow::CatchImageVisibleRect(QView* view, QRectF rect)
{
    return m_viewCoordinator.CatchImageVisibleRect(view, rect);
}

int MainWindow::CatchScale(QView* view, qreal scale)
{
    return m_viewCoordinator.CatchScale(view, scale);
}

int MainWindow::CatchBorderOnOverView(QGraphicsView* view, QRectF rect)
{
    return m_viewCoordinator.CatchBorderOnOverView(view, rect);
}
