#include <gtest/gtest.h>

#include "platform/SysColor.h"

// Usable in constant expressions, i.e. before any object of the program exists.
static_assert(GetSysColor(COLOR_ACTIVEBORDER) == kActiveBorderColor, "active border is a constant");

TEST(SysColor, ActiveBorderIsANeutralGrey)
{
    const COLORREF c = GetSysColor(COLOR_ACTIVEBORDER);
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetGValue(c), GetBValue(c));
    EXPECT_EQ(c & 0xFF000000u, 0u);
    EXPECT_EQ(GetSysColor(0), RGB(0, 0, 0));
}
