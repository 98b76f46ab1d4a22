#pragma once
// Names of the georeference files that lie beside an image. Only the image path's last
// component is rebuilt; folders stay as they are.
#include <string>

// The control-point file: the image's name with ".grp" in place of its extension
// (map.tif -> map.grp). Empty when the path names no file.
std::string ControlPointFileName(const std::string& imagePath);

// The world file: ".", the first and last character of the image's extension, then "w"
// (map.tif -> map.tfw, photo.jpeg -> photo.jgw). Empty for an image without an extension,
// which has no world-file name.
std::string WorldFileName(const std::string& imagePath);

// True for the extensions ".tif" and ".tiff" exactly as written (".TIF" is not one).
bool HasGeoTiffExtension(const std::string& imagePath);
