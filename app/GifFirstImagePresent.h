#pragma once
// Whether a GIF file holds the whole data of its first image, the one the document opens.
// Qt's reader answers success for a GIF cut inside that image and gives the rows it never got
// as the background, so the document would open a damaged file as a whole picture. The
// blocks are walked by their lengths up to the end of the first image's data; a file that is
// no GIF, or whose blocks are not followed here, answers true and is left to the reader.
#include <QString>

bool GifFirstImagePresent(const QString& path);
