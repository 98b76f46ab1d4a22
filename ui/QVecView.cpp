#include "ui/QVecView.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/CAppSettings.h"
#include "app/CVecDoc.h"
#include "ui/DrawThinLines.h"
#include "ui/ColorFromRef.h"

namespace
{
const double kPi = 3.141592653589793;

// Cubic Bezier point at t.
QPointF Cubic(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
    return QPointF(a * p0.x() + b * c1.x() + c * c2.x() + d * p1.x(), a * p0.y() + b * c1.y() + c * c2.y() + d * p1.y());
}

QPointF FirstPoint(const CVecCont& c)
{
    return c.NumPoints() > 0 ? QPointF(c.GetData()[0].x, c.GetData()[0].y) : QPointF();
}

QPointF LastPoint(const CVecCont& c)
{
    const int n = c.NumPoints();
    return n > 0 ? QPointF(c.GetData()[n - 1].x, c.GetData()[n - 1].y) : QPointF();
}
} // namespace

QVecView::QVecView(QWidget* parent, int kind, CVecDoc* document) : QView(parent, kind), m_doc(document) {}

QVector<QRgb> QVecView::DisplayColors(const QImage& image) const
{
    QVector<QRgb> colours = image.colorTable();
    if (image.depth() != 1 || colours.size() < 2)
        return colours;
    const QColor c0 = QColor::fromRgb(colours[0]);
    const QColor c1 = QColor::fromRgb(colours[1]);
    // The darker entry takes the foreground; equal values put the foreground on entry 1.
    if (c0.value() < c1.value())
    {
        colours[0] = m_rasterFg.rgb();
        colours[1] = m_rasterBg.rgb();
    }
    else
    {
        colours[0] = m_rasterBg.rgb();
        colours[1] = m_rasterFg.rgb();
    }
    return colours;
}

quint64 QVecView::DisplayStyleKey() const
{
    return (quint64(m_rasterFg.rgb()) << 32) | quint64(m_rasterBg.rgb());
}

void QVecView::paintEvent(QPaintEvent* event)
{
    const CAppSettings& settings = AppSettings();
    m_rasterFg = ColorFromRef(unsigned(settings.RasterFgColor));
    m_rasterBg = ColorFromRef(unsigned(settings.RasterBgColor));
    SetBackgroundColor(ColorFromRef(unsigned(settings.ViewBgColor)));
    QView::paintEvent(event);
    if (m_doc == nullptr || !m_doc->ShowVectors || !HasImage())
        return;
    if (Kind() != KindMain && Kind() != KindMagnifier)
        return;
    QPainter painter(viewport());
    painter.setClipRect(event->rect(), Qt::ReplaceClip);
    PaintVectors(painter);
}

const QVecView::CGeometryCache& QVecView::Geometry()
{
    const std::list<CVecCont>& list = m_doc->Contours;
    CGeometryCache& cache = m_geometry;
    const bool same = cache.valid && cache.count == list.size() &&
                      (list.empty() || (cache.front == &list.front() && cache.back == &list.back() &&
                                        cache.frontData == list.front().GetData() &&
                                        cache.backData == list.back().GetData() &&
                                        cache.frontPoints == list.front().NumPoints() &&
                                        cache.backPoints == list.back().NumPoints() &&
                                        cache.frontFirst == FirstPoint(list.front()) &&
                                        cache.backLast == LastPoint(list.back())));
    if (same)
        return cache;
    cache.entries.clear();
    cache.points.clear();
    cache.ctrl.clear();
    cache.entries.reserve(list.size());
    for (const CVecCont& c : list)
    {
        const int n = c.NumPoints();
        if (n <= 0)
            continue;
        CContourEntry e{};
        e.firstPoint = quint32(cache.points.size());
        e.pointCount = quint32(n);
        e.colour = c.color;
        e.closed = c.closed;
        e.filled = c.filled;
        const C2DPoint* p = c.GetData();
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (int i = 0; i < n; ++i)
        {
            x0 = std::min(x0, p[i].x);
            x1 = std::max(x1, p[i].x);
            y0 = std::min(y0, p[i].y);
            y1 = std::max(y1, p[i].y);
            cache.points.emplace_back(p[i].x, p[i].y);
        }
        // A spline needs two control points per segment; one that lacks them is drawn
        // through its points as a polyline.
        e.spline = c.spline && n >= 2 && c.ctrl.Size() >= 2 * (n - 1);
        if (e.spline)
        {
            const int m = 2 * (n - 1);
            const C2DPoint* q = c.ctrl.GetData();
            e.firstCtrl = quint32(cache.ctrl.size());
            e.ctrlCount = quint32(m);
            for (int i = 0; i < m; ++i)
            {
                // The curve stays inside the hull of its points and control points.
                x0 = std::min(x0, q[i].x);
                x1 = std::max(x1, q[i].x);
                y0 = std::min(y0, q[i].y);
                y1 = std::max(y1, q[i].y);
                cache.ctrl.emplace_back(q[i].x, q[i].y);
            }
        }
        e.x0 = float(x0);
        e.y0 = float(y0);
        e.x1 = float(x1);
        e.y1 = float(y1);
        cache.entries.push_back(e);
    }
    cache.count = list.size();
    cache.front = list.empty() ? nullptr : &list.front();
    cache.back = list.empty() ? nullptr : &list.back();
    cache.frontData = list.empty() ? nullptr : list.front().GetData();
    cache.backData = list.empty() ? nullptr : list.back().GetData();
    cache.frontPoints = list.empty() ? 0 : list.front().NumPoints();
    cache.backPoints = list.empty() ? 0 : list.back().NumPoints();
    cache.frontFirst = list.empty() ? QPointF() : FirstPoint(list.front());
    cache.backLast = list.empty() ? QPointF() : LastPoint(list.back());
    cache.valid = true;
    return cache;
}

void QVecView::PaintVectors(QPainter& painter)
{
    const CAppSettings& settings = AppSettings();
    const double scale = CurrentScale();
    const int width = int(scale);  // below 1: width 0, a one-pixel line
    QPen pen;
    pen.setWidth(width);
    pen.setCosmetic(true);

    // Contours are mapped to the device here, so that runs of points inside one screen
    // pixel collapse and lines of one colour go to the painter in one batch.
    const QTransform t = QTransform::fromTranslate(DocumentToSceneDx, DocumentToSceneDy) * viewportTransform();
    m_sx = t.m11();
    m_sy = t.m22();
    m_dx = t.dx();
    m_dy = t.dy();
    painter.resetTransform();
    painter.setBrush(Qt::NoBrush);
    const double margin = width + 2.0;
    m_lineBox = QRectF(viewport()->rect()).adjusted(-margin, -margin, margin, margin);

    // Contours whose box misses the visible area (grown by the pen) are not drawn at all.
    const double grow = (width + 2) / std::max(scale, 1e-6);
    const QRectF visible = LastVisibleRect()
                               .translated(-DocumentToSceneDx, -DocumentToSceneDy)
                               .adjusted(-grow, -grow, grow, grow);
    const float vx0 = float(visible.left()), vx1 = float(visible.right());
    const float vy0 = float(visible.top()), vy1 = float(visible.bottom());
    const bool native = settings.IsNativePolylinesColors;
    const bool frame = settings.IsFrame;
    const QColor polyColor = ColorFromRef(unsigned(settings.PolyColor));

    // Contours go to a transparent layer of the viewport's size: fills as they come, the
    // outlines in runs of one colour after all fills (a painter state change per contour
    // would cost more than its drawing), thin ones set pixel by pixel.
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize layerSize = viewport()->size() * ratio;
    if (m_layer.size() != layerSize)
        m_layer = QImage(layerSize, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    {
        QPainter layer(&m_layer);
        layer.setPen(Qt::NoPen);
        QColor fillColour;
        m_lines.clear();
        m_runs.clear();
        for (const CContourEntry& contour : Geometry().entries)
        {
            if (contour.x1 < vx0 || contour.x0 > vx1 || contour.y1 < vy0 || contour.y0 > vy1)
                continue;
            const QRgb colour = native ? ColorFromRef(contour.colour).rgb() : polyColor.rgb();
            if (m_runs.empty() || m_runs.back().colour != colour)
                m_runs.push_back({colour, m_lines.size()});
            const bool fill = contour.closed && contour.filled && !frame;
            if (fill)
            {
                const QColor own = ColorFromRef(contour.colour);
                if (own != fillColour)
                {
                    fillColour = own;
                    layer.setBrush(QBrush(own, Qt::SolidPattern));
                }
            }
            DrawContour(layer, contour, fill);
        }
        layer.setBrush(Qt::NoBrush);
        if (width > 1)
        {
            for (size_t r = 0; r < m_runs.size(); ++r)
            {
                const size_t first = m_runs[r].firstLine;
                const size_t last = r + 1 < m_runs.size() ? m_runs[r + 1].firstLine : m_lines.size();
                if (last <= first)
                    continue;
                pen.setColor(QColor::fromRgb(m_runs[r].colour));
                layer.setPen(pen);
                layer.drawLines(m_lines.data() + first, int(last - first));
            }
        }
    }
    if (width <= 1)
    {
        for (size_t r = 0; r < m_runs.size(); ++r)
        {
            const size_t first = m_runs[r].firstLine;
            const size_t last = r + 1 < m_runs.size() ? m_runs[r + 1].firstLine : m_lines.size();
            DrawThinLines(m_layer, m_lines.data() + first, last - first, m_runs[r].colour, ratio);
        }
    }
    painter.drawImage(QPointF(0.0, 0.0), m_layer);

    // Arcs are few: drawn one by one in document coordinates through the view transform.
    painter.setTransform(t);
    const QColor arcColor = ColorFromRef(unsigned(settings.ArcColor));
    const QColor circleColor = ColorFromRef(unsigned(settings.CircleColor));
    for (const CVecArc& arc : m_doc->Arcs)
    {
        const QRectF box(arc.cx - arc.radius, arc.cy - arc.radius, 2.0 * arc.radius, 2.0 * arc.radius);
        if (box.right() < visible.left() || box.left() > visible.right() || box.bottom() < visible.top() ||
            box.top() > visible.bottom())
            continue;
        if (native)
            pen.setColor(ColorFromRef(arc.color));
        else
            pen.setColor(arc.full ? circleColor : arcColor);
        painter.setPen(pen);
        DrawArc(painter, arc);
    }
}

void QVecView::DrawContour(QPainter& painter, const CContourEntry& contour, bool fill)
{
    const int n = int(contour.pointCount);
    if (n < 2)
        return;
    const QPointF* p = m_geometry.points.data() + contour.firstPoint;
    const double sx = m_sx, sy = m_sy, dx = m_dx, dy = m_dy;
    auto map = [=](const QPointF& q) { return QPointF(q.x() * sx + dx, q.y() * sy + dy); };
    // Lines wholly outside the viewport (grown by the pen) are dropped: at a high zoom a
    // long contour is mostly out of sight, and the painter would stroke every piece of it.
    const double bx0 = m_lineBox.left(), bx1 = m_lineBox.right(), by0 = m_lineBox.top(), by1 = m_lineBox.bottom();
    bool anyLine = false;
    QPointF kept = map(p[0]);
    if (fill)
    {
        m_outline.clear();
        m_outline.push_back(kept);
    }
    auto keep = [&](const QPointF& q) {
        anyLine = true;
        const bool out = std::max(kept.x(), q.x()) < bx0 || std::min(kept.x(), q.x()) > bx1 ||
                         std::max(kept.y(), q.y()) < by0 || std::min(kept.y(), q.y()) > by1;
        if (!out)
            m_lines.emplace_back(kept, q);
        if (fill)
            m_outline.push_back(q);
        kept = q;
    };
    // Points within a pixel of the last kept one add nothing visible.
    auto add = [&](const QPointF& q) {
        if (std::fabs(q.x() - kept.x()) >= 1.0 || std::fabs(q.y() - kept.y()) >= 1.0)
            keep(q);
    };
    if (contour.spline)
    {
        const QPointF* c = m_geometry.ctrl.data() + contour.firstCtrl;
        for (int k = 1; k < n; ++k)
        {
            const QPointF p0 = map(p[k - 1]), c1 = map(c[2 * k - 2]), c2 = map(c[2 * k - 1]), p1 = map(p[k]);
            // Pieces enough to keep the chords within about a pixel of the curve.
            const double hull = std::fabs(c1.x() - p0.x()) + std::fabs(c1.y() - p0.y()) + std::fabs(c2.x() - c1.x()) +
                                std::fabs(c2.y() - c1.y()) + std::fabs(p1.x() - c2.x()) + std::fabs(p1.y() - c2.y());
            const int steps = std::clamp(int(std::sqrt(hull)) + 1, 1, 64);
            for (int st = 1; st < steps; ++st)
                add(Cubic(p0, c1, c2, p1, double(st) / steps));
            add(p1);
        }
    }
    else
    {
        for (int i = 1; i < n; ++i)
            add(map(p[i]));
    }
    // The outline ends exactly on the last point; a contour within one pixel stays a dot.
    const QPointF last = map(p[n - 1]);
    if (kept != last)
        keep(last);
    if (!anyLine)
        keep(last + QPointF(0.5, 0.0));
    if (fill)
        painter.drawPolygon(m_outline.data(), int(m_outline.size()), Qt::OddEvenFill);  // no pen: the caller's brush
}

void QVecView::DrawArc(QPainter& painter, const CVecArc& arc)
{
    const QRectF rect(arc.cx - arc.radius, arc.cy - arc.radius, 2.0 * arc.radius, 2.0 * arc.radius);
    if (arc.full)
    {
        painter.drawArc(rect, 0, 360 * 16);
        return;
    }
    // Document frame: the point at angle t is (cx + r cos t, cy - r sin t) and the arc runs
    // counter-clockwise on screen, which is the painter's own angle convention.
    const double startDeg = arc.start * 180.0 / kPi;
    const double endDeg = arc.end * 180.0 / kPi;
    double span = endDeg - startDeg;
    if (startDeg > endDeg)
        span += 360.0;
    painter.drawArc(rect, int(std::lround(startDeg * 16.0)), int(std::lround(span * 16.0)));
}
