/*
 * Cuts the path after its last '/' into directory and name, then cuts the name at its last dot
 * into stem and extension. The drive part is left empty.
 */
#include "platform/SplitPath.h"

SplitPathParts SplitPath(const std::string& path)
{
    SplitPathParts parts;
    const std::string::size_type slash = path.rfind('/');
    const std::string::size_type nameStart = (slash == std::string::npos) ? 0 : slash + 1;
    parts.dir = path.substr(0, nameStart);

    const std::string name = path.substr(nameStart);
    const std::string::size_type dot = name.rfind('.');
    // A dot at position 0 belongs to a hidden file's name ("." and ".." included).
    if (dot == std::string::npos || dot == 0 || name == "..")
    {
        parts.fname = name;
        return parts;
    }
    parts.fname = name.substr(0, dot);
    // Only the last dot counts: "b.tar.gz" gives the stem "b.tar" and the extension ".gz".
    parts.ext = name.substr(dot);
    return parts;
}
