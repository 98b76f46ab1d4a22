#include "app/CDoc.h"

#include <QImageReader>

#include "app/StoredResolution.h"
#include "platform/LargeBlocks.h"

namespace {

// 72 dots per inch: the resolution of a picture whose file gives none.
constexpr int kFallbackDotsPerMetre = 2835;

// Qt gives every image it makes the screen's resolution and a reader replaces it only
// with one the file stores, so a file without one would take the display's, and the
// drawing's size in the exported file with it. The image keeps what the file stores and
// takes the fallback on an axis where it stores none.
void KeepStoredResolution(const QString& path, QImage& image) {
  const StoredResolution stored = ReadStoredResolution(path);
  int x = stored.dotsPerMetreX;
  int y = stored.dotsPerMetreY;
  if (!stored.knownFormat) {
    // A format whose header is not read here: a value other than the one Qt fills in
    // came from the file.
    const QImage filled(1, 1, QImage::Format_Mono);
    x = image.dotsPerMeterX() != filled.dotsPerMeterX() ? image.dotsPerMeterX() : 0;
    y = image.dotsPerMeterY() != filled.dotsPerMeterY() ? image.dotsPerMeterY() : 0;
  }
  image.setDotsPerMeterX(x > 0 ? x : kFallbackDotsPerMetre);
  image.setDotsPerMeterY(y > 0 ? y : kFallbackDotsPerMetre);
}

}  // namespace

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
  KeepStoredResolution(path, image);
  Image = image;
  return 0;
}

void CDoc::Reset() { Image = QImage(); }
