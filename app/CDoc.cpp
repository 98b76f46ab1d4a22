#include "app/CDoc.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>

#include "app/BmpRowsPresent.h"
#include "app/GifFirstImagePresent.h"
#include "app/JpegEndPresent.h"
#include "app/ReadBinaryPbm.h"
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

// The format of a file whose first bytes mark one Qt reads itself (the PNM family, PNG,
// BMP), or nothing. A reader left to find the format asks every image-format plugin whether
// it can read the file before it tries its own formats, and so loads them all and the
// libraries they need: on a small drawing that costs more than reading it.
// opened: whether the file could be opened at all.
QByteArray OwnFormatOf(const QString& path, bool& opened) {
  QFile file(path);
  opened = file.open(QIODevice::ReadOnly);
  if (!opened) return QByteArray();
  const QByteArray head = file.read(8);
  if (head.size() >= 3 && head[0] == 'P' && QByteArray(" \t\r\n").contains(head[2])) {
    switch (head[1]) {
      case '1':
      case '4':
        return "pbm";
      case '2':
      case '5':
        return "pgm";
      case '3':
      case '6':
        return "ppm";
      default:
        break;
    }
  }
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return "png";
  if (head.startsWith("BM")) return "bmp";
  return QByteArray();
}

}  // namespace

int CDoc::Load(const QString& path) {
  bool opened = false;
  const QByteArray own = OwnFormatOf(path, opened);
  // A file that cannot be opened fails here: a reader would load every image-format plugin
  // to ask each of them about it first.
  if (!opened) {
    Image = QImage();
    return 1;
  }
  QImage image;
  // A plain binary PBM, the common form of a scanned drawing, is read without the reader.
  if (own == "pbm" && ReadBinaryPbm(path, image)) {
    KeepStoredResolution(path, image);
    Image = image;
    return 0;
  }
  // A file cut short is refused: Qt's readers open some as whole pictures, the part that
  // never came made up (the missing rows of a BMP as unwritten memory or its first colour,
  // those of a JPEG grey, those of a GIF the background), and the open path has no way to
  // say the picture is incomplete.
  if ((own == "bmp" && !BmpRowsPresent(path)) ||
      (own.isEmpty() && (!JpegEndPresent(path) || !GifFirstImagePresent(path)))) {
    Image = QImage();
    return 1;
  }
  QImageReader reader(path);
  if (!own.isEmpty()) {
    reader.setFormat(own);
    reader.setAutoDetectImageFormat(false);
  }
  // The readers fill an image of the file's size and format in place. Made here first, the
  // picture's block is asked for huge pages or mapped in one call before the reader's
  // first touch, which page by page costs a fault every 4 KiB (on a virtual machine, as
  // much as the reading).
  const QSize size = reader.size();
  const QImage::Format format = reader.imageFormat();
  if (size.isValid() && format != QImage::Format_Invalid) {
    image = QImage(size, format);
    if (!image.isNull()) PrepareFilledBlock(image.bits(), static_cast<size_t>(image.sizeInBytes()));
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
