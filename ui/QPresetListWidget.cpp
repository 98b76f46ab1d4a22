/*
 * The empty focus-out override never passes the event on to the list's own handling.
 */
#include "ui/QPresetListWidget.h"

QPresetListWidget::QPresetListWidget(QWidget* parent) : QListWidget(parent) {}

void QPresetListWidget::focusOutEvent(QFocusEvent*) {}
