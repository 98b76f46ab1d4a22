/*
 * Carries each view's report to the other views and to the status labels; every slot checks its
 * pointers for null and returns 0. A press in the main view centres the magnifier, and a press in
 * the overview moves its frame. The main view's visible rectangle moves the frame, its scale sets
 * the zoom actions and the magnifier's scale, and a dragged frame centres the main view and the
 * magnifier.
 */
#include "ui/CViewCoordinator.h"

#include <QAction>
#include <QLabel>

#include "ui/QView.h"

void CViewCoordinator::SetViews(QView* main, QView* magnifier, QView* overview)
{
    m_main = main;
    m_magnifier = magnifier;
    m_overview = overview;
}

void CViewCoordinator::SetPointerLabels(QLabel* pos, QLabel* globalPos, QLabel* imagePos)
{
    m_posLabel = pos;
    m_globalPosLabel = globalPos;
    m_imagePosLabel = imagePos;
}

void CViewCoordinator::SetZoomActions(QAction* zoomIn, QAction* zoomOut)
{
    m_zoomIn = zoomIn;
    m_zoomOut = zoomOut;
}

int CViewCoordinator::CatchMouseCoord(QView*, QPoint pos, QPoint globalPos, QPointF imagePos)
{
    if (m_posLabel != nullptr)
        m_posLabel->setText(QString::asprintf("pos = %d, %d", pos.x(), pos.y()));
    if (m_globalPosLabel != nullptr)
        m_globalPosLabel->setText(QString::asprintf("globalPos = %d, %d", globalPos.x(), globalPos.y()));
    if (m_imagePosLabel != nullptr)
    {
        if (imagePos.x() >= 0.0 && imagePos.y() >= 0.0)
            m_imagePosLabel->setText(QString::asprintf("imagePos = %.2f, %.2f", imagePos.x(), imagePos.y()));
        else
            m_imagePosLabel->setText(QStringLiteral("imagePos = OUT"));
    }
    return 0;
}

int CViewCoordinator::CatchMousePress(QView* view, QPoint, QPoint, QPointF imagePos)
{
    if (view == nullptr || !view->HasImage())
        return 0;
    if (view == m_main)
    {
        if (imagePos.x() >= 0.0 && imagePos.y() >= 0.0 && m_magnifier != nullptr)
            m_magnifier->centerOn(imagePos);
        return 0;
    }
    if (view == m_overview)
    {
        if (imagePos.x() < 0.0 || imagePos.y() < 0.0)
            return 0;
        const QRectF frame = m_overview->GetBorderRect();
        if (frame.contains(imagePos))
            return 0;  // a press inside the frame starts a drag of it
        // Centred on the press: a 200 x 100 frame pressed at (500, 300) moves to (400, 250) at the
        // same size, passed with true where the main view's own scrolling passes false.
        QRectF moved = frame;
        moved.moveTo(imagePos.x() - frame.width() / 2.0, imagePos.y() - frame.height() / 2.0);
        m_overview->SetBorderRect(moved, true);
        if (m_magnifier != nullptr)
            m_magnifier->centerOn(imagePos);
    }
    return 0;
}

int CViewCoordinator::CatchImageVisibleRect(QView* view, QRectF rect)
{
    // Only the main view's rectangle is printed and mirrored in the overview's frame.
    if (view == nullptr || view != m_main)
        return 0;
    if (m_visibleLabel != nullptr)
    {
        // An empty rectangle (no image) may carry a negative zero, which would print "-0.00".
        auto plain = [](double v) { return v == 0.0 ? 0.0 : v; };
        m_visibleLabel->setText(QString::asprintf("(%.2f, %.2f) - (%.2f, %.2f)", plain(rect.x()), plain(rect.y()),
                                                  plain(rect.x() + rect.width()), plain(rect.y() + rect.height())));
    }
    if (m_overview != nullptr)
        m_overview->SetBorderRect(rect, false);
    return 0;
}

int CViewCoordinator::CatchScale(QView* view, double scale)
{
    if (view == nullptr || view != m_main)
        return 0;
    if (m_scaleLabel != nullptr)
    {
        if (scale < 0.0)
            m_scaleLabel->setText(QStringLiteral("Scale = UNDEFINED  "));
        else
            m_scaleLabel->setText(QString::asprintf("Scale = %.2f  ", scale));
    }
    // At a limit the action goes off: a scale equal to MaxScale disables Zoom In, and one equal to
    // MinScale disables Zoom Out.
    if (m_zoomIn != nullptr)
        m_zoomIn->setEnabled(view->MaxScale() > scale);
    if (m_zoomOut != nullptr)
        m_zoomOut->setEnabled(view->MinScale() < scale);
    // The magnifier stays five times the main scale, so 0.5 gives 2.5, zoomed about its own
    // centre.
    if (m_magnifier != nullptr)
        m_magnifier->SetScale(MagnifierFactor * scale, QGraphicsView::AnchorViewCenter);
    return 0;
}

int CViewCoordinator::CatchBorderOnOverView(QGraphicsView*, QRectF rect)
{
    // A frame at (100, 50) of size 200 x 100 centres both views on (200, 100).
    const QPointF centre(rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0);
    if (m_main != nullptr)
        m_main->centerOn(centre);
    if (m_magnifier != nullptr)
        m_magnifier->centerOn(centre);
    return 0;
}
