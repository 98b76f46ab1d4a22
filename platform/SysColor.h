#pragma once
// System colours as the desktop reports them. Only the active window border is
// asked for: it is the default background of the raster views. The value is a
// compile-time constant (the classic Windows 3D-face grey) so that it can seed
// settings during static initialisation, before any GUI object exists.
#include "platform/WinTypes.h"

constexpr int COLOR_ACTIVEBORDER = 10;

constexpr COLORREF kActiveBorderColor = RGB(180, 180, 180);

// Colour of a system element; only the active border is known, other indices give
// black.
constexpr COLORREF GetSysColor(int index)
{
    return index == COLOR_ACTIVEBORDER ? kActiveBorderColor : RGB(0, 0, 0);
}
