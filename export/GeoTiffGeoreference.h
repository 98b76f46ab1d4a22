#pragma once
// The pixel-to-world affine that the GeoTIFF keys of a TIFF file give, read through
// libgeotiff over the TIFF stream adapter.
#include <string>

#include "geometry/CGeoTransform.h"

// Maps the pixel centres (0.5, 0.5), (1.5, 0.5) and (0.5, 1.5) to world coordinates and
// derives the forward affine (c, a, b, f, d, e) on (column, row from the top) from them:
// X = c + a*u + b*v, Y = f + d*u + e*v. False with a reason in error when the file is no
// readable TIFF, carries no georeference, or gives a non-finite or degenerate affine.
bool ReadGeoTiffAffine(const std::string& path, CAffine6& forward, std::string& error);
