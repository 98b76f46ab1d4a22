#pragma once
// A binary PBM (P4) file read straight into a one-bit image: one read of its rows into the
// image's own memory, without the image reader's search of the format plugins and its
// buffered copy. Only the plain form is read here: a header of "P4", the width and the
// height, separated by spaces, tabs or line ends and without comments, and every row of
// pixels present. The image is then what Qt's reader gives for the file (Format_Mono,
// entry 0 white and entry 1 black, the bytes of each row as the file holds them) with the
// row padding cleared. Anything else answers false and leaves the image untouched, for
// Qt's reader to judge.
#include <QImage>
#include <QString>

bool ReadBinaryPbm(const QString& path, QImage& image);
