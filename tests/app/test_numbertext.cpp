/*
 * Checks the number-text helpers: trimming trailing fractional zeros, recognising decimal numbers
 * with optional sign, point and exponent, and comparing the low 16 bits of two integers.
 */
#include <gtest/gtest.h>

#include "app/NumberText.h"

TEST(NumberText, StripAndRecognise)
{
    EXPECT_EQ(StripTrailingZeros("1.500000"), "1.5");
    EXPECT_EQ(StripTrailingZeros("2.000"), "2");
    EXPECT_EQ(StripTrailingZeros("100"), "100");
    EXPECT_TRUE(IsDecimalNumber(" -1.5e+3"));
    EXPECT_TRUE(IsDecimalNumber(".5"));
    EXPECT_TRUE(IsDecimalNumber("7."));
    EXPECT_FALSE(IsDecimalNumber("."));
    EXPECT_FALSE(IsDecimalNumber("1e"));
    EXPECT_FALSE(IsDecimalNumber("abc"));
    EXPECT_FALSE(IsDecimalNumber("1,5"));
    // 0x12345 and 0x2345 differ only above bit 15, so their low 16 bits match.
    EXPECT_TRUE(EqualLow16(0x12345, 0x2345));
    EXPECT_FALSE(EqualLow16(1, 2));
}
