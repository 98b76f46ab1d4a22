#pragma once
// One attribute row, built column by column from the fields the set declares, so that
// every row is exactly the record length whatever the values.
#include <optional>
#include <string>

namespace kestrum {

struct DbfRowValues {
  long id = 0;
  double length = 0;
  long pointCount = 0;
  std::optional<double> height;  // HEIGHT column
  std::optional<double> width;   // LINE_WIDTH column
  std::optional<int> rgb;        // COLOR_RGB column, 0x00BBGGRR
};

// The row for a set opened with `flags`, starting with the blank deletion flag.
std::string BuildDbfRow(int flags, const DbfRowValues& values);

// A number right-aligned in `width` characters with `decimals` decimals; a missing,
// non-finite or too wide number fills the field with '*', which dBASE readers take as
// "no value".
std::string FormatDbfNumber(std::optional<double> value, int width, int decimals);

}  // namespace kestrum
