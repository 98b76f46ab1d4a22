#pragma once
// The view of the main window's panes: the document's raster (a black-and-white raster in
// the two configurable raster colours) with the vectorisation result drawn over it in the
// colours of the view settings. Vectors are drawn in the main view and the magnifier only,
// and only while the document's show-vectors flag is set.
#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <vector>

#include "platform/WinTypes.h"

#include "ui/QView.h"

class CVecDoc;
class CVecCont;
class CVecArc;

class QVecView : public QView
{
    Q_OBJECT

public:
    // The document and the scene both have pixel (column, row) over [column, column + 1] x
    // [row, row + 1] (see CGeoTransform.h): a document point lies at the scene point
    // (x + DocumentToSceneDx, y + DocumentToSceneDy), so vectors sit on the pixels they trace.
    static constexpr double DocumentToSceneDx = 0.0;
    static constexpr double DocumentToSceneDy = 0.0;
    static QPointF SceneFromDocument(double x, double y)
    {
        return QPointF(x + DocumentToSceneDx, y + DocumentToSceneDy);
    }

    QVecView(QWidget* parent, int kind, CVecDoc* document);

    CVecDoc* Document() const { return m_doc; }
    // The view paints contours from its own copy of their geometry, renewed when the
    // document's contour list no longer looks the same (count, first and last contour
    // with their point storage and end points). Whoever changes contours without changing
    // any of those (an edit inside the list) calls this before the repaint.
    void InvalidateVectorCache() { m_geometry.valid = false; }
    // How many contour lines the last paint handed to the painter.
    size_t LinesPainted() const { return m_lines.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    QVector<QRgb> DisplayColors(const QImage& image) const override;
    quint64 DisplayStyleKey() const override;

private:
    // One contour of the copy: its box, where its points and control points lie in the
    // shared arrays, its colour and flags.
    struct CContourEntry
    {
        float x0, y0, x1, y1;
        quint32 firstPoint, pointCount;
        quint32 firstCtrl, ctrlCount;
        COLORREF colour;
        bool closed, filled, spline;
    };
    // The copy of the document's contours. Painting reads only this, so a list changed
    // behind the view's back can at worst show stale lines, never read freed memory.
    struct CGeometryCache
    {
        bool valid = false;
        size_t count = 0;
        const void* front = nullptr;
        const void* back = nullptr;
        const void* frontData = nullptr;
        const void* backData = nullptr;
        int frontPoints = 0;
        int backPoints = 0;
        QPointF frontFirst, backLast;
        std::vector<CContourEntry> entries;
        std::vector<QPointF> points;
        std::vector<QPointF> ctrl;
    };

    const CGeometryCache& Geometry();
    void PaintVectors(QPainter& painter);
    // Appends the contour's outline to the line batch (in device coordinates, points within
    // a pixel of the previous one dropped) and fills it when asked, with the painter's
    // brush and no pen.
    void DrawContour(QPainter& painter, const CContourEntry& contour, bool fill);
    void DrawArc(QPainter& painter, const CVecArc& arc);

    CVecDoc* m_doc = nullptr;
    QColor m_rasterFg = QColor(96, 96, 96);
    QColor m_rasterBg = QColor(255, 255, 255);

    // Paint state, reused between contours so a repaint allocates once.
    double m_sx = 1.0, m_sy = 1.0, m_dx = 0.0, m_dy = 0.0;  // scene -> device
    QRectF m_lineBox;  // device area where a line can leave a mark
    struct CLineRun
    {
        QRgb colour;
        size_t firstLine;
    };
    std::vector<QLineF> m_lines;
    std::vector<CLineRun> m_runs;
    std::vector<QPointF> m_outline;
    QImage m_layer;  // the contours of the last paint, over a transparent ground
    CGeometryCache m_geometry;
};
