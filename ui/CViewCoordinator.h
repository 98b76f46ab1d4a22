#pragma once
// Keeps the three views of the main window in step: the main view's zoom drives the
// magnifier (five times its scale), its scrolling drives the overview's frame, and the
// frame (dragged or clicked) drives the main view and the magnifier. It also writes the
// status texts of the pointer, the visible rectangle and the scale. The window that owns
// the views forwards its Catch... slots here; the labels and actions are optional.
#include <QPoint>
#include <QPointF>
#include <QRectF>

class QAction;
class QGraphicsView;
class QLabel;
class QView;

class CViewCoordinator
{
public:
    static constexpr double MagnifierFactor = 5.0;

    void SetViews(QView* main, QView* magnifier, QView* overview);
    void SetPointerLabels(QLabel* pos, QLabel* globalPos, QLabel* imagePos);
    void SetVisibleRectLabel(QLabel* label) { m_visibleLabel = label; }
    void SetScaleLabel(QLabel* label) { m_scaleLabel = label; }
    void SetZoomActions(QAction* zoomIn, QAction* zoomOut);

    int CatchMouseCoord(QView* view, QPoint pos, QPoint globalPos, QPointF imagePos);
    int CatchMousePress(QView* view, QPoint pos, QPoint globalPos, QPointF imagePos);
    int CatchImageVisibleRect(QView* view, QRectF rect);
    int CatchScale(QView* view, double scale);
    int CatchBorderOnOverView(QGraphicsView* view, QRectF rect);

    QView* MainView() const { return m_main; }
    QView* Magnifier() const { return m_magnifier; }
    QView* Overview() const { return m_overview; }

private:
    QView* m_main = nullptr;
    QView* m_magnifier = nullptr;
    QView* m_overview = nullptr;
    QLabel* m_posLabel = nullptr;
    QLabel* m_globalPosLabel = nullptr;
    QLabel* m_imagePosLabel = nullptr;
    QLabel* m_visibleLabel = nullptr;
    QLabel* m_scaleLabel = nullptr;
    QAction* m_zoomIn = nullptr;
    QAction* m_zoomOut = nullptr;
};
