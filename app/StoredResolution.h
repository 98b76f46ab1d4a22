#pragma once
// The resolution an image file itself holds, read from its header: a PNG's pHYs chunk in
// metres, a JPEG's JFIF density or else its Exif resolution, a TIFF's resolution tags of
// the first page, a BMP's pixels per metre. Qt's readers fill a resolution the file does
// not give from the screen, so the document asks the file which one it stores.
#include <QString>

struct StoredResolution {
  // The file is a PNG, JPEG, TIFF or BMP, whose headers are read here; for another format
  // nothing is known.
  bool knownFormat = false;
  // Dots per metre the file gives on each axis; 0 where it gives none.
  int dotsPerMetreX = 0;
  int dotsPerMetreY = 0;
};

// Reads only the header structures, never the pixels; a damaged or cut header gives no
// resolution.
StoredResolution ReadStoredResolution(const QString& path);
