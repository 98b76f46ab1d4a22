#include "raster/ImageToByteMatrix.h"

#include <cstring>

#include "raster/CGreyRowReader.h"

void ImageToByteMatrix(const QImage& qimage, CArray2D<uint8_t>& matrix) {
  const CGreyRowReader reader(qimage, CGreyRowReader::Channel::Blue);
  matrix.Resize(reader.Height(), reader.Width());
  if (matrix.IsEmpty()) {
    return;
  }
  // Rows are independent and the reader only reads (a const image does not detach).
#pragma omp parallel for schedule(static)
  for (int y = 0; y < reader.Height(); ++y) {
    reader.Read(y, matrix.Row(y));
  }
}

void ByteMatrixToImage(const CArray2D<uint8_t>& matrix, QImage& qimage) {
  QImage out(matrix.GetCols(), matrix.GetRows(), QImage::Format_Indexed8);
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) {
    table[i] = 0xFF000000u | static_cast<QRgb>(i) * 0x010101u;
  }
  out.setColorTable(table);
  if (!out.isNull() && !matrix.IsEmpty()) {
    // bits() once: scanLine() on several threads would each count a detach.
    uchar* const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < matrix.GetRows(); ++y) {
      std::memcpy(bits + y * stride, matrix.Row(y), static_cast<size_t>(matrix.GetCols()));
    }
  }
  qimage = std::move(out);
}
