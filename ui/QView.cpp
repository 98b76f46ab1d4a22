#include "ui/QView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/CScene.h"
#include "ui/ReduceImage.h"

namespace
{
const double kZoomLevels[] = {0.05, 0.075, 0.1, 0.15, 0.25, 0.33, 0.5, 0.75, 1, 2,
                              3,    4,     6,   8,    10,   12,   15,  20,  25};
const int kZoomLevelCount = int(sizeof(kZoomLevels) / sizeof(kZoomLevels[0]));

// Scales this close to 1 are painted pixel for pixel.
const double kExactScale = 1.0 - 1e-9;

bool NearlyEqual(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

// Connects a signal to the slot of the same shape when the receiver has it.
void ConnectIfSlot(QObject* sender, const char* signal, QObject* receiver, const char* slot)
{
    if (receiver == nullptr)
        return;
    const QByteArray name = QMetaObject::normalizedSignature(slot + 1);  // skip SLOT()'s code digit
    if (receiver->metaObject()->indexOfSlot(name.constData()) < 0)
        return;
    QObject::connect(sender, signal, receiver, slot);
}
} // namespace

const double* QView::ZoomLevels(int* count)
{
    if (count != nullptr)
        *count = kZoomLevelCount;
    return kZoomLevels;
}

bool QView::RectsDiffer(const QRectF& a, const QRectF& b)
{
    return !NearlyEqual(a.x(), b.x()) || !NearlyEqual(a.y(), b.y()) || !NearlyEqual(a.width(), b.width()) ||
           !NearlyEqual(a.height(), b.height());
}

QView::QView(QWidget* parent, int kind) : QGraphicsView(parent), m_kind(kind), m_border(this)
{
    m_scene = new CScene(this);
    setScene(m_scene);
    m_lastVisibleRect = GetVisibleSceneRect();
    if (m_kind == KindOverview)
    {
        m_border.SetShown(true);
        m_border.Place(m_lastVisibleRect);
        m_scene->addItem(&m_border);
    }
    else
    {
        setDragMode(QGraphicsView::ScrollHandDrag);
    }
    ConnectIfSlot(this, SIGNAL(SendMouseCoord(QView*, QPoint, QPoint, QPointF)), parent,
                  SLOT(CatchMouseCoord(QView*, QPoint, QPoint, QPointF)));
    ConnectIfSlot(this, SIGNAL(SendMousePress(QView*, QPoint, QPoint, QPointF)), parent,
                  SLOT(CatchMousePress(QView*, QPoint, QPoint, QPointF)));
    ConnectIfSlot(this, SIGNAL(SendScale(QView*, qreal)), parent, SLOT(CatchScale(QView*, qreal)));
    ConnectIfSlot(this, SIGNAL(SendImageVisibleRect(QView*, QRectF)), parent,
                  SLOT(CatchImageVisibleRect(QView*, QRectF)));
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMouseTracking(true);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
}

QView::~QView()
{
    // The frame is a member: take it out of the scene before the scene could delete it.
    if (m_border.scene() != nullptr)
        m_border.scene()->removeItem(&m_border);
}

int QView::SetImage(QImage* image)
{
    m_image = image;
    // Another image object with the same pixels (a shared copy, as while a file is read in
    // place of the document's image) keeps the cached pixmap: a huge scan is not reduced again.
    const bool samePixels = image != nullptr && !image->isNull() && !m_pixmap.isNull() && m_pixmapSource != nullptr &&
                            image->cacheKey() == m_pixmapKey;
    if (samePixels)
    {
        m_pixmapSource = image;
    }
    else
    {
        m_pixmap = QPixmap();
        m_pixmapSource = nullptr;
    }
    if (image != nullptr && !image->isNull())
    {
        m_scene->setSceneRect(QRectF(image->rect()));
    }
    else
    {
        // Nothing to show, scroll over or point at: the frame of a closed image goes too.
        m_scene->setSceneRect(QRectF());
        m_border.Place(QRectF());
    }
    viewport()->update();
    return 0;
}

QPointF QView::ViewCentre() const
{
    const QSize size = viewport()->size();
    return viewportTransform().inverted().map(QPointF(size.width() / 2.0, size.height() / 2.0));
}

void QView::KeepCentre(ViewportAnchor anchor, const QPointF& centre)
{
    // The graphics view anchors on the centre it last scrolled to, which is stale while
    // the whole image fits (nothing scrolls then): the first zoom would jump to a corner.
    if (anchor == QGraphicsView::AnchorViewCenter)
        centerOn(centre);
}

int QView::SetScale(double scale, ViewportAnchor anchor)
{
    scale = std::max(scale, m_minScale);
    scale = std::min(scale, m_maxScale);
    setTransformationAnchor(anchor);
    const QPointF centre = ViewCentre();
    const double factor = scale / transform().m11();
    QGraphicsView::scale(factor, factor);
    KeepCentre(anchor, centre);
    // The old factor times the step can miss the asked scale by a rounding. Taken as it
    // is, a level reached a hair short would be aimed at again by the next Zoom In (a
    // press that changes nothing), and 25 a hair short would leave Zoom In enabled.
    const double reached = transform().m11();
    m_scale = std::fabs(reached - scale) <= 1e-12 * scale ? scale : reached;
    emit SendScale(this, m_scale);
    return 0;
}

int QView::ZoomOriginal(ViewportAnchor anchor)
{
    setTransformationAnchor(anchor);
    const QPointF centre = ViewCentre();
    resetTransform();
    KeepCentre(anchor, centre);
    m_scale = 1.0;
    emit SendScale(this, 1.0);
    return 0;
}

int QView::ZoomToFit(ViewportAnchor anchor)
{
    if (!HasImage())
        return 0;
    setTransformationAnchor(anchor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitInView(QRectF(m_image->rect()), Qt::KeepAspectRatio);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scale = transform().m11();
    emit SendScale(this, m_scale);
    return 0;
}

void QView::ZoomIn(ViewportAnchor anchor)
{
    const double first = kZoomLevels[0];
    const double last = kZoomLevels[kZoomLevelCount - 1];
    if (last <= m_scale)
        return;
    double target = first;
    if (m_scale >= first)
    {
        int i = kZoomLevelCount - 1;
        while (i > 0 && kZoomLevels[i] > m_scale)
            --i;
        target = kZoomLevels[std::min(i + 1, kZoomLevelCount - 1)];
    }
    SetScale(target, anchor);
}

void QView::ZoomOut(ViewportAnchor anchor)
{
    const double first = kZoomLevels[0];
    const double last = kZoomLevels[kZoomLevelCount - 1];
    if (first >= m_scale)
        return;
    double target = last;
    if (m_scale <= last)
    {
        int i = 1;
        while (i < kZoomLevelCount - 1 && kZoomLevels[i] < m_scale)
            ++i;
        target = kZoomLevels[i - 1];
    }
    SetScale(target, anchor);
}

QRectF QView::GetVisibleSceneRect() const
{
    const QRectF shown = viewportTransform().inverted().mapRect(QRectF(viewport()->rect()));
    return shown.intersected(sceneRect());
}

int QView::SetBorderRect(QRectF rect, bool notify)
{
    if (m_kind != KindOverview)
        return 0;
    if (notify)
        rect = CBorderOnOverView::ClampToScene(rect, sceneRect());
    m_border.Place(rect);
    if (notify)
        emit m_border.SendBorderOnOverView(this, rect);
    viewport()->update();
    return 0;
}

void QView::CheckVisibleRect()
{
    const QRectF r = GetVisibleSceneRect();
    if (!RectsDiffer(r, m_lastVisibleRect))
        return;
    m_lastVisibleRect = r;
    if (m_announceVisibleRect)
        emit SendImageVisibleRect(this, r);
    else
        m_announceVisibleRect = true;
}

QPointF QView::ScenePosIfVisible(const QPoint& pos) const
{
    if (!HasImage())
        return QPointF(-1.0, -1.0);
    const QPointF p = mapToScene(pos);
    if (GetVisibleSceneRect().contains(p))
        return p;
    return QPointF(-1.0, -1.0);
}

void QView::mousePressEvent(QMouseEvent* event)
{
    emit SendMousePress(this, event->pos(), event->globalPos(), ScenePosIfVisible(event->pos()));
    QGraphicsView::mousePressEvent(event);
}

void QView::mouseMoveEvent(QMouseEvent* event)
{
    emit SendMouseCoord(this, event->pos(), event->globalPos(), ScenePosIfVisible(event->pos()));
    QGraphicsView::mouseMoveEvent(event);
}

void QView::leaveEvent(QEvent* event)
{
    emit SendMouseCoord(this, QPoint(0, 0), QPoint(0, 0), QPointF(-1.0, -1.0));
    QGraphicsView::leaveEvent(event);
}

void QView::wheelEvent(QWheelEvent* event)
{
    event->accept();  // the wheel zooms the main view and never scrolls
    if (m_kind != KindMain || !HasImage())
        return;
    int vertical = 0;
    if (!event->pixelDelta().isNull())
        vertical = event->pixelDelta().y();
    else if (!event->angleDelta().isNull())
        vertical = int(std::lround(event->angleDelta().y() / 8.0));
    else
        return;
    if (vertical > 0)
        ZoomIn(QGraphicsView::AnchorUnderMouse);
    else
        ZoomOut(QGraphicsView::AnchorUnderMouse);
}

void QView::resizeEvent(QResizeEvent* event)
{
    if (m_kind == KindOverview)
        ZoomToFit(QGraphicsView::AnchorViewCenter);
    QGraphicsView::resizeEvent(event);
}

const QPixmap* QView::RasterPixmap(const QRect& neededPart, double scale)
{
    const bool reduce = scale < kExactScale;
    const double cachedScale = reduce ? scale : 1.0;
    const bool fresh = m_pixmapSource == m_image && !m_pixmap.isNull() && m_pixmapKey == m_image->cacheKey() &&
                       m_pixmapStyle == DisplayStyleKey() && m_pixmapScale == cachedScale &&
                       m_pixmapPart.contains(neededPart);
    if (fresh)
        return &m_pixmap;
    // A quarter of the needed size on every side lets small scrolls reuse the cache.
    const int mx = neededPart.width() / 4, my = neededPart.height() / 4;
    const QRect part = neededPart.adjusted(-mx, -my, mx, my).intersected(m_image->rect());
    const QVector<QRgb> colours = DisplayColors(*m_image);
    QImage shown;
    if (reduce)
    {
        const QSize size(int(std::ceil(part.width() * scale)), int(std::ceil(part.height() * scale)));
        shown = ReduceImage(*m_image, part, size, colours, true);
    }
    else
    {
        shown = m_image->copy(part);
        if (shown.colorCount() > 0 && colours.size() == shown.colorCount())
            shown.setColorTable(colours);
        const QImage::Format fast =
            shown.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (shown.format() != fast)
            shown = shown.convertToFormat(fast);
    }
    m_pixmap = QPixmap::fromImage(shown);
    m_pixmapPart = part;
    m_pixmapScale = cachedScale;
    m_pixmapSource = m_image;
    m_pixmapKey = m_image->cacheKey();
    m_pixmapStyle = DisplayStyleKey();
    return &m_pixmap;
}

void QView::PaintRaster(QPainter& painter)
{
    if (m_background.isValid())
        painter.fillRect(viewport()->rect(), m_background);
    if (!HasImage())
        return;
    const QRect needed = m_lastVisibleRect.toAlignedRect().intersected(m_image->rect());
    if (needed.isEmpty())
        return;
    // The scale on the screen's own pixels: on a high-density screen an image pixel covers
    // a block of them from 50% up, and a copy reduced to the nominal scale would halve the
    // detail shown.
    const double scale = std::fabs(transform().m11()) * viewport()->devicePixelRatioF();
    const QPixmap* pixmap = RasterPixmap(needed, scale);
    if (pixmap->isNull())
        return;
    painter.save();
    painter.setTransform(viewportTransform());
    // Nearest pixel: from 100% up every image pixel is a block of whole screen pixels, and
    // a reduced copy is already at (nearly) the screen's size.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (pixmap->size() == m_pixmapPart.size())
    {
        // Pixel for pixel: only the needed part. Qt's scaled blending of a pixmap with alpha
        // drifts with the distance from the target's edge, so a cache reaching far out of
        // sight put the picture a pixel or two off at high zooms.
        const QRect shown = m_pixmapPart.intersected(needed);
        painter.drawPixmap(QRectF(shown), *pixmap, QRectF(shown.translated(-m_pixmapPart.topLeft())));
    }
    else
    {
        painter.drawPixmap(QRectF(m_pixmapPart), *pixmap, QRectF(pixmap->rect()));
    }
    painter.restore();
}

void QView::paintEvent(QPaintEvent* event)
{
    CheckVisibleRect();
    {
        QPainter painter(viewport());
        PaintRaster(painter);
    }
    PaintScene(event);
}
