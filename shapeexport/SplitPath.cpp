/*
 * Splits at the last '/' and then at the last '.' of the name after it: "a/b.tar.gz" gives dir
 * "a/", fname "b.tar", ext ".gz"; ".rc" gives an empty fname.
 */
#include "shapeexport/SplitPath.h"

namespace kestrum {

SplitPathParts _splitpath(const std::string& path) {
  SplitPathParts parts;
  size_t slash = path.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.dir = path.substr(0, nameStart);
  std::string name = path.substr(nameStart);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    parts.fname = name;
  } else {
    parts.fname = name.substr(0, dot);
    parts.ext = name.substr(dot);
  }
  return parts;
}

}  // namespace kestrum
