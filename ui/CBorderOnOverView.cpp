/*
 * Draws an outline on the scene that the user can drag with the mouse. Each drag step moves the
 * frame by the mouse's scene movement and keeps it inside the scene rectangle. When the frame
 * actually moves, it emits its view and new scene rectangle to the view's parent widget, if that
 * widget has the matching slot.
 */
#include "ui/CBorderOnOverView.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "ui/QView.h"

CBorderOnOverView::CBorderOnOverView(QView* view) : QGraphicsObject(), m_view(view)
{
    m_pen.setWidth(3);
    // Cosmetic, so the outline stays three device pixels wide at any view scale.
    m_pen.setCosmetic(true);
    m_pen.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    if (view != nullptr && view->parentWidget() != nullptr)
    {
        // A parent without the slot simply leaves the signal unconnected.
        QObject* owner = view->parentWidget();
        if (owner->metaObject()->indexOfSlot("CatchBorderOnOverView(QGraphicsView*,QRectF)") >= 0)
            connect(this, SIGNAL(SendBorderOnOverView(QGraphicsView*, QRectF)), owner,
                    SLOT(CatchBorderOnOverView(QGraphicsView*, QRectF)));
    }
    setAcceptHoverEvents(true);
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemSendsScenePositionChanges);
}

void CBorderOnOverView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_shown || m_localRect.isEmpty())
        return;
    painter->setPen(m_pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(m_localRect);
}

void CBorderOnOverView::Place(const QRectF& rect)
{
    prepareGeometryChange();
    setPos(rect.topLeft());
    m_frameRect = rect;
    // The item sits at the frame's top-left corner, so it draws in local coordinates starting at
    // zero.
    m_localRect = QRectF(0.0, 0.0, rect.width(), rect.height());
}

QRectF CBorderOnOverView::ClampToScene(QRectF rect, const QRectF& scene)
{
    double x = std::max(rect.x(), scene.left());
    double y = std::max(rect.y(), scene.top());
    // Example: with a scene of 0 to 100 and a rect at x 90 with width 20, the right edge would
    // reach 110, so x becomes 80.
    if (x + rect.width() > scene.right())
        x = scene.right() - rect.width();
    if (y + rect.height() > scene.bottom())
        y = scene.bottom() - rect.height();
    rect.moveTo(x, y);
    return rect;
}

void CBorderOnOverView::hoverEnterEvent(QGraphicsSceneHoverEvent*) { setCursor(Qt::OpenHandCursor); }

void CBorderOnOverView::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { unsetCursor(); }

void CBorderOnOverView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    setCursor(Qt::ClosedHandCursor);
    event->accept();  // keeps the mouse grab, so the moves of the drag come here
}

void CBorderOnOverView::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (scene() == nullptr)
        return;
    // Moving by the change between events keeps the grab point inside the frame fixed.
    QRectF moved = m_frameRect.translated(event->scenePos() - event->lastScenePos());
    moved = ClampToScene(moved, scene()->sceneRect());
    // Pushing against a scene edge yields the same frame, so no signal is sent.
    if (!QView::RectsDiffer(moved, m_frameRect))
        return;
    Place(moved);
    emit SendBorderOnOverView(m_view, m_frameRect);
}

void CBorderOnOverView::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { setCursor(Qt::OpenHandCursor); }
