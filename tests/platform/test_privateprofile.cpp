/*
 * Tests reading INI-style values from a file on disk. The fixture creates a fresh temporary file
 * for each test, Write replaces its whole contents, and Get reads an integer through
 * GetPrivateProfileIntA with the fixture's path. The cases cover section and key matching,
 * trimming, how integers are parsed and clamped, when the default is returned, and raw value text
 * read from a file or from a string.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/PrivateProfile.h"

namespace {

class PrivateProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkstemp replaces the XXXXXX with a unique name and creates the file. Only the name is
        // needed, so the descriptor is closed at once. If creation fails, the ASSERT ends the test
        // before m_path is set.
        char tmpl[] = "/tmp/qf_profile_XXXXXX";
        const int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = tmpl;
    }
    void TearDown() override { std::remove(m_path.c_str()); }
    void Write(const std::string& text)
    {
        // Binary mode writes "\r\n" unchanged, and trunc drops whatever the previous Write left.
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    int Get(const char* section, const char* key, int def)
    {
        return GetPrivateProfileIntA(section, key, def, m_path.c_str());
    }
    std::string m_path;
};

}  // namespace

TEST_F(PrivateProfileTest, MatchesWithoutCaseAndTrims)
{
    // The text starts with a UTF-8 byte order mark and a comment line, uses CRLF line ends, and
    // pads the brackets, the section name, the '=' and the value with spaces. Lookups must still
    // match, with no regard to case.
    Write("\xEF\xBB\xBF; comment\r\n[Other]\r\nWidthLimit = 5\r\n  [ options ]  \r\n"
          "  widthlimit   =   64  \r\nVecMode=1\r\nVecMode=2\r\nNeg = -17\r\n");
    EXPECT_EQ(Get("Options", "WidthLimit", 3), 64);
    EXPECT_EQ(Get("OPTIONS", "VECMODE", 3), 1);  // the first key wins
    EXPECT_EQ(Get("Options", "Neg", 3), -17);
    EXPECT_EQ(Get("Other", "widthLimit", 3), 5);
}

TEST_F(PrivateProfileTest, DefaultsAndLeadingIntegers)
{
    // The value is read as a leading integer. "12abc" gives 12, and "abc" gives 0, not the
    // default. An empty value gives the default. Values out of range clamp to INT_MAX or INT_MIN,
    // and a leading '+' is accepted.
    Write("[Options]\nA = 12abc\nB = abc\nC =\nD = 99999999999\nE = -99999999999\nF=+7\n");
    struct Case { const char* key; int expected; };
    const Case cases[] = {{"A", 12}, {"B", 0}, {"C", 42}, {"D", INT_MAX}, {"E", INT_MIN},
                          {"F", 7}, {"Missing", 42}};
    for (const Case& c : cases)
        EXPECT_EQ(Get("Options", c.key, 42), c.expected) << c.key;
    // A missing section, an unreadable file and a null section all give the default.
    EXPECT_EQ(Get("Nothing", "A", 42), 42);
    EXPECT_EQ(GetPrivateProfileIntA("Options", "A", 42, "/nonexistent/dir/x.vpf"), 42);
    EXPECT_EQ(GetPrivateProfileIntA(nullptr, "A", 42, m_path.c_str()), 42);
}

TEST_F(PrivateProfileTest, ValueTextAndSizeCap)
{
    Write("[Options]\nPresetName = Map, roads \xC3\xA9\n");
    std::string value;
    ASSERT_TRUE(ReadPrivateProfileValue(m_path, "options", "presetname", value));
    EXPECT_EQ(value, "Map, roads \xC3\xA9");
    // For this file, a limit of 10 makes the read fail.
    EXPECT_FALSE(ReadPrivateProfileValue(m_path, "options", "presetname", value, 10));
    // A header without its closing bracket opens no section, and a key placed before any header
    // does not belong to Options.
    EXPECT_FALSE(FindPrivateProfileValue("[Options\nA=1\n", "Options", "A", value));
    EXPECT_FALSE(FindPrivateProfileValue("A=1\n[Options]\n", "Options", "A", value));
}
