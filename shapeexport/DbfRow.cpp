/*
 * Formats one dBASE attribute row as fixed-width text. Each column is printed with snprintf
 * right-aligned to its width, and a value that does not fit becomes a run of asterisks, so the row
 * length never varies. BuildDbfRow appends the columns in the order, widths and flag conditions of
 * the set's field descriptors.
 */
#include "shapeexport/DbfRow.h"

#include <cmath>
#include <cstdio>

#include "shapeexport/CShapeHandle.h"

namespace kestrum {
namespace {

std::string Stars(int width) { return std::string(static_cast<size_t>(width), '*'); }

std::string FormatDbfInteger(long value, int width, bool signBlank) {
  char text[32];
  // The space flag keeps a sign position for positive values too, so an 11-digit positive id
  // prints 12 characters and falls back to stars.
  int len = signBlank ? std::snprintf(text, sizeof text, "% *ld", width, value)
                      : std::snprintf(text, sizeof text, "%*ld", width, value);
  // snprintf returns the length it would have needed, so a too-wide value such as a 12345678901
  // point count in width 10 (11 characters) is caught here.
  if (len < 0 || len > width) return Stars(width);
  return std::string(text, static_cast<size_t>(len));
}

std::string FormatColour(std::optional<int> rgb) {
  if (!rgb) return std::string(6, ' ');
  unsigned v = static_cast<unsigned>(*rgb);
  char text[8];
  // The value 0x00BBGGRR is printed red first: 0x00336699 gives "996633".
  std::snprintf(text, sizeof text, "%02X%02X%02X", v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu);
  return std::string(text, 6);
}

}  // namespace

std::string FormatDbfNumber(std::optional<double> value, int width, int decimals) {
  if (!value || !std::isfinite(*value)) return Stars(width);
  // Finite doubles print at most 309 digits before the point.
  char text[400];
  int len = std::snprintf(text, sizeof text, "%*.*f", width, decimals, *value);
  // With width 5 and 1 decimal, 1234.5 prints as "1234.5", which is 6 characters, so the field
  // becomes "*****".
  if (len < 0 || len > width) return Stars(width);
  return std::string(text, static_cast<size_t>(len));
}

std::string BuildDbfRow(int flags, const DbfRowValues& values) {
  std::string row = " ";
  row += FormatDbfInteger(values.id, 11, true);
  row += FormatDbfNumber(values.length, 17, 6);
  row += FormatDbfInteger(values.pointCount, 10, false);
  if (flags & kFlagHeight) row += FormatDbfNumber(values.height, 17, 6);
  if (flags & kFlagWidth) row += FormatDbfNumber(values.width, 5, 1);
  if (flags & kFlagColor) row += FormatColour(values.rgb);
  return row;
}

}  // namespace kestrum
