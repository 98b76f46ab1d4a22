/*
 * Turns every mouse press on the label, with any button, into clicked.
 */
#include "ui/QExtLabel.h"

QExtLabel::QExtLabel(QWidget* parent) : QLabel(parent) {}

void QExtLabel::mousePressEvent(QMouseEvent*)
{
    emit clicked();
}
