#pragma once
// Reading keys of INI text files the way the Windows profile functions do:
// section and key names match without regard to case, names and values are trimmed,
// lines starting with ';' are comments, and the first matching key wins.
#include <string>

// The value text of section/key in INI text, or false when the section or key is
// missing. The text is taken as UTF-8 bytes (a leading byte-order mark is skipped).
bool FindPrivateProfileValue(const std::string& iniText, const std::string& section,
                             const std::string& key, std::string& value);

// The same for a file; false too when the file cannot be read or is larger than
// maxBytes.
bool ReadPrivateProfileValue(const std::string& path, const std::string& section,
                             const std::string& key, std::string& value,
                             size_t maxBytes = 1u << 20);

// Leading decimal integer of a value text (optional sign, digits; "12abc" is 12),
// 0 when it starts with no digit, saturated at the int range.
int ParseProfileInt(const std::string& value);

// GetPrivateProfileIntA: the integer value of section/key in the file, or the
// default when the file, the section, the key or its value is missing.
int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                          const char* path);
