/*
 * Looks up one value in INI text. ReadPrivateProfileValue reads a whole file up to a byte limit,
 * and FindPrivateProfileValue scans it line by line for a section and a key, both trimmed and
 * compared without case. GetPrivateProfileIntA parses the value found as an int that saturates at
 * the int limits, and falls back to the default when the lookup fails or the value is empty.
 */
#include "platform/PrivateProfile.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool FindPrivateProfileValue(const std::string& iniText, const std::string& section,
                             const std::string& key, std::string& value)
{
    const std::string wantSection = Trim(section);
    const std::string wantKey = Trim(key);
    size_t pos = 0;
    // A leading three-byte marker is skipped so that it does not join the first line's text.
    if (iniText.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    bool inSection = false;
    while (pos < iniText.size()) {
        size_t end = iniText.find('\n', pos);
        if (end == std::string::npos)
            end = iniText.size();
        // Trim also drops a trailing '\r', so files with CRLF line ends read like files with LF.
        const std::string line = Trim(iniText.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header without ']' ends the current section, and "[ Main ]" matches "main". Lines
            // before the first header never match, even when the section name asked for is empty.
            inSection = close != std::string::npos && EqualNoCase(Trim(line.substr(1, close - 1)), wantSection);
            continue;
        }
        if (!inSection)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The first matching key wins, and only the first '=' splits the line: "a = b=c" gives key
        // "a" and value "b=c".
        if (EqualNoCase(Trim(line.substr(0, eq)), wantKey)) {
            value = Trim(line.substr(eq + 1));
            return true;
        }
    }
    return false;
}

bool ReadPrivateProfileValue(const std::string& path, const std::string& section,
                             const std::string& key, std::string& value, size_t maxBytes)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // A file larger than maxBytes fails as a whole rather than being searched in part.
        // FileCloser closes the file on every return path.
        if (text.size() + got > maxBytes)
            return false;
        text.append(chunk, got);
    }
    if (std::ferror(file.get()))
        return false;
    return FindPrivateProfileValue(text, section, key, value);
}

int ParseProfileInt(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    // Parsing stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0.
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        // Capping at INT_MAX + 1 keeps a long run of digits from overflowing while still letting
        // "-2147483648" reach INT_MIN. "99999999999" saturates to INT_MAX.
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX)
        return INT_MAX;
    if (signedValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(signedValue);
}

int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* path)
{
    if (section == nullptr || key == nullptr || path == nullptr)
        return defaultValue;
    std::string value;
    // A value that is present but empty takes the default, while non-numeric text parses to 0.
    if (!ReadPrivateProfileValue(path, section, key, value) || value.empty())
        return defaultValue;
    return ParseProfileInt(value);
}
