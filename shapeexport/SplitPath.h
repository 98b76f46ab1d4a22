#pragma once
// Splits a path into directory (with its trailing slash), file name and extension (from
// the last dot of the file name). Paths here have no drive letter and only '/' separates
// directories; the drive part is always empty.
#include <string>

namespace kestrum {

struct SplitPathParts {
  std::string drive;
  std::string dir;
  std::string fname;
  std::string ext;
};

SplitPathParts _splitpath(const std::string& path);

}  // namespace kestrum
