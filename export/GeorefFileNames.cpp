/*
 * Builds sibling file names by splitting the image path and rebuilding it with a new extension.
 * Each function yields empty or false when the path has no file-name part.
 */
#include "export/GeorefFileNames.h"

#include "platform/MakePath.h"
#include "platform/SplitPath.h"

std::string ControlPointFileName(const std::string& imagePath)
{
    const SplitPathParts parts = SplitPath(imagePath);
    if (parts.fname.empty())
        return std::string();
    return MakePath(parts.drive, parts.dir, parts.fname, ".grp");
}

std::string WorldFileName(const std::string& imagePath)
{
    const SplitPathParts parts = SplitPath(imagePath);
    // parts.ext keeps its leading dot.
    if (parts.fname.empty() || parts.ext.size() < 2)
        return std::string();
    const std::string ext = parts.ext.substr(1);
    // Extension "tiff" gives ".tfw". A one-character extension such as ".x" gives ".xxw", since
    // front and back are the same character.
    const std::string worldExt = std::string(".") + ext.front() + ext.back() + "w";
    return MakePath(parts.drive, parts.dir, parts.fname, worldExt);
}

bool HasGeoTiffExtension(const std::string& imagePath)
{
    const SplitPathParts parts = SplitPath(imagePath);
    return !parts.fname.empty() && (parts.ext == ".tif" || parts.ext == ".tiff");
}
