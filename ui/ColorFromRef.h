#pragma once
// The settings keep colours as 0x00BBGGRR words (red in the low byte); the widgets use
// QColor. These two convert between them.
#include <QColor>

inline QColor ColorFromRef(unsigned ref)
{
    return QColor(int(ref & 0xFFu), int((ref >> 8) & 0xFFu), int((ref >> 16) & 0xFFu));
}

inline int RefFromColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
