#pragma once
// Whether a BMP file holds every pixel row its header declares. Qt's reader answers
// success for a true-colour BMP cut short and leaves the missing rows as the memory it
// never wrote, so the document would open a damaged file as a whole picture; a run-length
// coded one (RLE8, RLE4) the same, its missing rows the first palette entry. The
// uncompressed forms, whose size the header fixes, and the run-length ones, whose codes are
// walked to their end, are judged here; any other file (another format, another compression
// or an unusual header) answers true and is left to the reader.
#include <QString>

bool BmpRowsPresent(const QString& path);
