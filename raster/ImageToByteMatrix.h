#pragma once
// Copies between a Qt image and a byte matrix (row r = Qt row r, top-down).
#include <QImage>

#include "imagecore/CArray2D.h"

// rows = height, cols = width; element (y, x) = the low byte (blue) of QImage::pixel (x, y).
void ImageToByteMatrix(const QImage& qimage, CArray2D<uint8_t>& matrix);
// The Qt image becomes a new Format_Indexed8 image with a grey colour table and pixel (x, y)
// = element (y, x).
void ByteMatrixToImage(const CArray2D<uint8_t>& matrix, QImage& qimage);
