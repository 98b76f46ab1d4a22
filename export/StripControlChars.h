#pragma once
// Text from outside the writer (a file name) made safe for a PostScript comment line:
// every control character, line breaks included, is dropped, so the text cannot end
// the comment and start program code.
#include <string>

std::string StripControlChars(const std::string& text);
