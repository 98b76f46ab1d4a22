/*
 * Paints the palette it points at as square swatches, each sized so that 32 columns and 8 rows fit
 * inside the widget.
 */
#include "ui/QPalWidget.h"

#include <QPainter>
#include <algorithm>

QPalWidget::QPalWidget(QWidget* parent) : QLabel(parent) {}

int QPalWidget::CellSize() const
{
    // The tighter side decides: a 320 by 40 widget gives min(10, 5) = 5 pixels.
    return std::min(width() / 32, height() / 8);
}

void QPalWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_palette)
        return;
    const int cell = CellSize();
    QPainter painter(this);
    // Entries past 256 are not drawn, since the grid has only 8 × 32 cells.
    const size_t count = std::min<size_t>(m_palette->size(), 256);
    for (size_t i = 0; i < count; ++i)
    {
        const RGBQUAD& c = (*m_palette)[i];
        const QColor colour(c.rgbRed, c.rgbGreen, c.rgbBlue);
        painter.setPen(colour);
        painter.setBrush(colour);
        const int row = static_cast<int>(i / 32), column = static_cast<int>(i % 32);
        painter.drawRect(column * cell, row * cell, cell, cell);
    }
}
