/*
 * Paints the dialog's filtered preview beneath the scene. Each paint grows the visible rectangle
 * by the margin, clips it to the image and filters a copy of that area. The last result is reused
 * while the image pointer, its cache key, the parameter counter and the area all match. A
 * parameter change bumps the counter and arms a zero-delay single-shot timer whose timeout
 * repaints the viewport.
 */
#include "ui/CRasterDestView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "ui/QRasterBaseDlg.h"

CRasterDestView::CRasterDestView(QRasterBaseDlg* dialog) : QView(dialog, KindMain), m_dialog(dialog)
{
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, viewport(), QOverload<>::of(&QWidget::update));
}

CRasterDestView::~CRasterDestView() = default;

void CRasterDestView::SetMargin(int pixels)
{
    m_margin = std::max(0, pixels);
}

void CRasterDestView::InvalidatePreview()
{
    // m_params starts at 1 and m_previewParams at 0, so nothing matches before the first filter
    // run, and each bump makes the cached preview stale.
    ++m_params;
    m_refreshTimer.start();
}

QRect CRasterDestView::SourceArea() const
{
    const QRectF& r = LastVisibleRect();
    const double m = m_margin;
    // Example: visible (10.5, 20) of size 100 x 50 with margin 3 becomes (7.5, 17) of size 106 x
    // 56, aligned outward to x 7..114 and y 17..73, then cut where it leaves the image.
    const QRectF grown(r.x() - m, r.y() - m, r.width() + 2.0 * m, r.height() + 2.0 * m);
    return grown.toAlignedRect().intersected(GetImage()->rect());
}

void CRasterDestView::RefreshPreview(const QRect& area)
{
    const QImage* image = GetImage();
    if (m_previewSource == image && m_previewImageKey == image->cacheKey() && m_previewParams == m_params &&
        m_previewRect == area && !m_previewShown.isNull())
        return;
    // The filter works on a copy of the area: the document's image is never touched here.
    m_preview = image->copy(area);
    if (m_dialog != nullptr)
        m_dialog->ApplyFilter(&m_preview);
    ++m_filterRuns;
    const QImage::Format fast =
        m_preview.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    m_previewShown = m_preview.format() == fast ? m_preview : m_preview.convertToFormat(fast);
    m_previewRect = area;
    m_previewSource = image;
    m_previewImageKey = image->cacheKey();
    m_previewParams = m_params;
}

void CRasterDestView::paintEvent(QPaintEvent* event)
{
    CheckVisibleRect();
    if (HasImage())
    {
        const QRect area = SourceArea();
        if (!area.isEmpty())
        {
            RefreshPreview(area);
            QPainter painter(viewport());
            painter.setTransform(viewportTransform());
            // The margin was only the filter's neighbourhood: show the visible part alone.
            painter.setClipRect(LastVisibleRect());
            painter.drawImage(QPointF(m_previewRect.topLeft()), m_previewShown);
        }
    }
    PaintScene(event);
}
