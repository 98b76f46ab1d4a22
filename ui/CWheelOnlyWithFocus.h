#pragma once
// Keeps the mouse wheel from changing settings by accident: sliders, spin boxes and combo
// boxes take the wheel only while they have the keyboard focus; otherwise the wheel goes
// on to their parents, so a page scrolls under the pointer as the user expects. Scroll
// bars keep their wheel. Installed on the application, it covers every window.
#include <QObject>

class QWidget;

class CWheelOnlyWithFocus : public QObject
{
    Q_OBJECT

public:
    explicit CWheelOnlyWithFocus(QObject* parent = nullptr) : QObject(parent) {}

    // True for the kinds of control that must not take the wheel without focus.
    static bool IsGuarded(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
