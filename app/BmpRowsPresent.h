#pragma once
// Whether a BMP file holds every pixel row its header declares. Qt's reader answers
// success for a true-colour BMP cut short and leaves the missing rows as the memory it
// never wrote, so the document would open a damaged file as a whole picture. Only the
// uncompressed forms, whose size the header fixes, are judged here; any other file
// (another format, a compressed or unusual header) answers true and is left to the reader.
#include <QString>

bool BmpRowsPresent(const QString& path);
