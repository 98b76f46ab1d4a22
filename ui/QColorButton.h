#pragma once
// A push button that shows a colour swatch as its icon and lets the user pick a new colour.
#include <QColor>
#include <QPushButton>

class QColorButton : public QPushButton
{
    Q_OBJECT

public:
    QColorButton(const QColor& colour, const QString& text, QWidget* parent);

    QColor GetColor() const { return m_colour; }

signals:
    void colorChanged(QColor colour);

public slots:
    // Always announces and redraws, even for the colour the button already has.
    void changeColor(const QColor& colour);
    // The colour dialog; a cancelled dialog changes nothing.
    void chooseColor();

private:
    void UpdateIcon();

    QColor m_colour;
};
