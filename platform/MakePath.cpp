/*
 * Concatenates path parts, adding '/' after a non-empty folder and '.' before a non-empty
 * extension only where missing. For example, "C:", "docs", "a", "txt" gives "C:docs/a.txt".
 */
#include "platform/MakePath.h"

std::string MakePath(const std::string& drive, const std::string& dir, const std::string& fname,
                     const std::string& ext)
{
    std::string path = drive;
    path += dir;
    if (!dir.empty() && dir.back() != '/')
        path += '/';
    path += fname;
    if (!ext.empty())
    {
        if (ext.front() != '.')
            path += '.';
        path += ext;
    }
    return path;
}
