#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/FormatString.h"

TEST(FormatString, LongTextComesBackWhole)
{
    const std::string longArg(5000, 'x');
    const std::string text = FormatString("[%s] %d", longArg.c_str(), 42);
    EXPECT_EQ(text, "[" + longArg + "] 42");
    EXPECT_EQ(FormatString("%s", ""), "");
    EXPECT_EQ(FormatString("%.3lf sec", 1.5), "1.500 sec");
    // Exactly the initial buffer size minus one, and exactly the size.
    EXPECT_EQ(FormatString("%s", std::string(99, 'a').c_str()).size(), 99u);
    EXPECT_EQ(FormatString("%s", std::string(100, 'a').c_str()).size(), 100u);
}

TEST(FormatString, EncodingErrorGivesEmptyText)
{
    // A wide string that cannot be represented in the C locale makes vsnprintf fail.
    const wchar_t bad[] = {static_cast<wchar_t>(0x20AC), 0};
    EXPECT_EQ(FormatString("%ls", bad), "");
}

TEST(FormatString, IgnoresDecimalCommaLocale)
{
    const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (set == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/locales.sh makes it)";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the process locale really has a decimal comma
    EXPECT_EQ(FormatString("%.3lf", 2.25), "2.250");
    std::setlocale(LC_NUMERIC, "C");
}
