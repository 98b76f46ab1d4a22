#pragma once
// A zoomable, scrollable picture of a raster image. The scene is only the image's
// coordinate frame (one unit per pixel, y downwards); the view paints the image itself
// from a cached pixmap of the visible part at the current scale (pixel for pixel where an
// image pixel covers a screen pixel or more, a reduced copy by area averaging below, both
// counted in the screen's own pixels), so neither a repaint nor the cache grows
// with the size of the image. Pointer movement, presses, zoom changes and changes of the visible rectangle are
// announced to the parent widget, which keeps several views in step.
#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QRgb>
#include <QVector>

#include "ui/CBorderOnOverView.h"

class CScene;

class QView : public QGraphicsView
{
    Q_OBJECT

public:
    enum Kind
    {
        KindMain = 0,
        KindMagnifier = 1,
        KindOverview = 2
    };

    QView(QWidget* parent, int kind);
    ~QView() override;

    // Keeps the pointer (not owned); a non-null image sets the scene to its rectangle.
    int SetImage(QImage* image);
    QImage* GetImage() const { return m_image; }
    bool HasImage() const { return m_image != nullptr && !m_image->isNull(); }

    int SetScale(double scale, ViewportAnchor anchor);
    int ZoomOriginal(ViewportAnchor anchor);
    // Fits the whole image; nothing without an image.
    int ZoomToFit(ViewportAnchor anchor);
    void ZoomIn(ViewportAnchor anchor);
    void ZoomOut(ViewportAnchor anchor);

    // The part of the scene the viewport shows, clipped to the scene rectangle.
    QRectF GetVisibleSceneRect() const;
    // Overview only: places the frame; with notify it is clamped to the scene first and
    // announced afterwards.
    int SetBorderRect(QRectF rect, bool notify);
    QRectF GetBorderRect() const { return m_border.FrameRect(); }

    int Kind() const { return m_kind; }
    double CurrentScale() const { return m_scale; }
    double MinScale() const { return m_minScale; }
    double MaxScale() const { return m_maxScale; }
    void SetMinScale(double s) { m_minScale = s; }
    void SetMaxScale(double s) { m_maxScale = s; }
    const QRectF& LastVisibleRect() const { return m_lastVisibleRect; }
    // The size of the cached raster pixmap (empty before the first paint).
    QSize CachedRasterSize() const { return m_pixmap.size(); }
    // The next change of the visible rectangle is stored without being announced.
    void SuppressNextAnnouncement() { m_announceVisibleRect = false; }

    // Stores and announces a changed visible rectangle.
    void CheckVisibleRect();

    // Two rectangles differ when any coordinate differs beyond a relative 1e-12.
    static bool RectsDiffer(const QRectF& a, const QRectF& b);
    // The zoom levels, ascending.
    static const double* ZoomLevels(int* count);

signals:
    void SendMouseCoord(QView* view, QPoint pos, QPoint globalPos, QPointF scenePos);
    void SendMousePress(QView* view, QPoint pos, QPoint globalPos, QPointF scenePos);
    void SendScale(QView* view, qreal scale);
    void SendImageVisibleRect(QView* view, QRectF rect);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The colour table through which an indexed raster is shown. Derived views recolour
    // here; the document's image is never written to. A change of the key rebuilds the
    // cached pixmap.
    virtual QVector<QRgb> DisplayColors(const QImage& image) const { return image.colorTable(); }
    virtual quint64 DisplayStyleKey() const { return 0; }
    // The colour around the image (invalid: the widget's own background).
    void SetBackgroundColor(const QColor& colour) { m_background = colour; }

    // Draws the cached raster pixmap of the visible part; nothing without an image.
    void PaintRaster(QPainter& painter);
    // The plain graphics-view painting (scene items such as the frame).
    void PaintScene(QPaintEvent* event) { QGraphicsView::paintEvent(event); }

private:
    QPointF ScenePosIfVisible(const QPoint& pos) const;
    // The scene point at the middle of the viewport.
    QPointF ViewCentre() const;
    void KeepCentre(ViewportAnchor anchor, const QPointF& centre);
    const QPixmap* RasterPixmap(const QRect& neededPart, double scale);

    int m_kind = KindMain;
    double m_scale = 1.0;
    double m_minScale = 0.05;
    double m_maxScale = 25.0;
    bool m_announceVisibleRect = true;
    QRectF m_lastVisibleRect;
    CBorderOnOverView m_border;
    QImage* m_image = nullptr;
    CScene* m_scene = nullptr;

    QColor m_background;

    // Cache of the displayed raster: the part of the image last painted (with a margin for
    // small scrolls), at the scale it was painted at when that is below 1, else pixel for
    // pixel.
    QPixmap m_pixmap;
    QRect m_pixmapPart;
    double m_pixmapScale = 1.0;
    const QImage* m_pixmapSource = nullptr;
    qint64 m_pixmapKey = 0;
    quint64 m_pixmapStyle = 0;
};
