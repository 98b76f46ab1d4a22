#pragma once
// Whether a JPEG file holds its end marker (EOI). Qt's reader answers success for a JPEG
// cut short: libjpeg supplies the end itself and leaves the rows it never got as flat grey
// (or, for a progressive file, as the coarser scans), so the document would open a damaged
// file as a whole picture. The marker segments are walked by their lengths and the
// entropy-coded data after each scan header scanned for the next marker, so no byte of a
// picture is mistaken for the end. A file that does not begin like a JPEG, or whose
// structure is not followed here, answers true and is left to the reader.
#include <QString>

bool JpegEndPresent(const QString& path);
