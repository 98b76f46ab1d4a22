#include "ui/CWheelOnlyWithFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

bool CWheelOnlyWithFocus::IsGuarded(const QWidget* widget)
{
    if (widget == nullptr)
        return false;
    if (qobject_cast<const QScrollBar*>(widget) != nullptr)
        return false;
    return qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr;
}

bool CWheelOnlyWithFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!IsGuarded(widget))
        return false;
    // A wheel must not hand such a control the focus either, or the next turn would
    // change it after all.
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    if (event->type() != QEvent::Wheel || widget->hasFocus())
        return false;
    // Ignored and filtered: the control never sees it and the application offers it to
    // the parents.
    event->ignore();
    return true;
}
