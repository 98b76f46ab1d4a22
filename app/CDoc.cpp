#include "app/CDoc.h"

#include <QImageReader>

#include "platform/LargeBlocks.h"

int CDoc::Load(const QString& path) {
  QImageReader reader(path);
  // The readers fill an image of the file's size and format in place. Made here first, a
  // large picture's block is asked for huge pages before the reader's first touch, which
  // page by page costs a fault every 4 KiB (on a virtual machine, as much as the reading).
  QImage image;
  const QSize size = reader.size();
  const QImage::Format format = reader.imageFormat();
  if (size.isValid() && format != QImage::Format_Invalid) {
    image = QImage(size, format);
    if (!image.isNull()) AdviseLargeBlock(image.bits(), static_cast<size_t>(image.sizeInBytes()));
  }
  if (!reader.read(&image)) {
    Image = QImage();
    return 1;
  }
  Image = image;
  return 0;
}

void CDoc::Reset() { Image = QImage(); }
