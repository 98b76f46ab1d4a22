#pragma once
// The red frame of the overview: it shows which part of the image the main view shows and
// can be dragged to move the main view. It never leaves the scene rectangle.
#include <QGraphicsObject>
#include <QPen>
#include <QRectF>

class QGraphicsView;
class QView;

class CBorderOnOverView : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit CBorderOnOverView(QView* view);

    QRectF boundingRect() const override { return m_localRect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    // Places the frame at a rectangle of scene coordinates, without announcing it.
    void Place(const QRectF& rect);
    const QRectF& FrameRect() const { return m_frameRect; }

    // x and y pushed inside the scene rectangle, left and top edge first; a rectangle
    // larger than the scene ends flush with its right or bottom edge.
    static QRectF ClampToScene(QRectF rect, const QRectF& scene);

signals:
    void SendBorderOnOverView(QGraphicsView* view, QRectF rect);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool m_shown = false;
    QRectF m_frameRect;
    QRectF m_localRect;
    QPen m_pen;
    QView* m_view = nullptr;
};
