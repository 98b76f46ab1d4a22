#pragma once
// Text from outside the writer (a contour's user data) made safe as an XML attribute
// value: the five markup characters become entities; control characters that XML 1.0
// forbids are dropped (tab, line feed and carriage return are kept as character
// references so attribute normalisation does not eat them); bytes that are not valid
// UTF-8 (the document's text may come in any narrow encoding) become U+FFFD, so the
// file stays well-formed.
#include <string>

std::string EscapeXml(const std::string& text);
