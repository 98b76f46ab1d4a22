#pragma once
// Splits a file path into the four parts that output names are rebuilt from. Only the
// last path component can carry an extension: a dot inside a folder name, or the
// leading dot of a hidden file's name, never starts one. There is no drive letter on
// this platform, so the drive part is always empty; it is kept so that callers can
// rebuild a path from all four parts the same way everywhere.
#include <string>

struct SplitPathParts
{
    std::string drive;
    std::string dir;   // everything up to and including the last '/'
    std::string fname; // last component without its extension
    std::string ext;   // extension with its leading dot, or empty
};

SplitPathParts SplitPath(const std::string& path);
