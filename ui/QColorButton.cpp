/*
 * Keeps the colour in m_colour and shows it as a 32 by 32 swatch icon. A click opens the colour
 * dialog, and an accepted colour is stored, sent out through colorChanged and painted.
 */
#include "ui/QColorButton.h"

#include <QColorDialog>
#include <QPixmap>

QColorButton::QColorButton(const QColor& colour, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_colour(colour)
{
    UpdateIcon();
    connect(this, SIGNAL(clicked()), this, SLOT(chooseColor()));
    setStyleSheet(QStringLiteral("text-align: left;padding: 3px;"));
}

void QColorButton::UpdateIcon()
{
    QPixmap swatch(32, 32);
    swatch.fill(m_colour);
    setIcon(QIcon(swatch));
}

void QColorButton::changeColor(const QColor& colour)
{
    m_colour = colour;
    // The signal goes out before the icon is redrawn.
    emit colorChanged(colour);
    UpdateIcon();
}

void QColorButton::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(m_colour, parentWidget(), QString());
    if (chosen.isValid())
        changeColor(chosen);
}
