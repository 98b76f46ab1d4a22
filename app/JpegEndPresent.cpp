#include "app/JpegEndPresent.h"

#include <QFile>

namespace {

constexpr uchar kMarker = 0xFF;
constexpr uchar kStartOfImage = 0xD8;
constexpr uchar kEndOfImage = 0xD9;
constexpr uchar kStartOfScan = 0xDA;

// Markers that stand alone, without a length: TEM and the restart markers RST0 to RST7.
bool StandsAlone(uchar code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

// The position of the marker that ends the entropy-coded data from `pos`: an 0xFF neither
// stuffed (followed by 0x00) nor a restart marker. -1 when the data runs to the end.
qint64 EndOfScanData(const uchar* data, qint64 size, qint64 pos) {
  for (; pos + 1 < size; ++pos) {
    if (data[pos] != kMarker) continue;
    const uchar next = data[pos + 1];
    if (next != 0x00 && next != kMarker && !StandsAlone(next)) return pos;
  }
  return -1;
}

bool EndPresent(const uchar* data, qint64 size) {
  if (size < 2 || data[0] != kMarker || data[1] != kStartOfImage) return true;
  qint64 pos = 2;
  while (pos < size) {
    // Bytes between segments are not a marker: libjpeg skips them to the next one, as here.
    if (data[pos] != kMarker) {
      ++pos;
      continue;
    }
    // Any number of 0xFF fill bytes may precede a marker's code.
    while (pos < size && data[pos] == kMarker) ++pos;
    if (pos >= size) return false;
    const uchar code = data[pos++];
    if (code == kEndOfImage) return true;
    if (StandsAlone(code) || code == 0x00) continue;
    if (pos + 2 > size) return false;
    const qint64 length = qint64(data[pos]) << 8 | data[pos + 1];
    if (length < 2) return true;
    if (pos + length > size) return false;
    pos += length;
    if (code != kStartOfScan) continue;
    pos = EndOfScanData(data, size, pos);
    if (pos < 0) return false;
  }
  return false;
}

}  // namespace

bool JpegEndPresent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  const qint64 size = file.size();
  if (size < 2) return true;
  // Mapped, not read: a large photograph is walked without a copy of it.
  const uchar* data = file.map(0, size);
  if (data) return EndPresent(data, size);
  const QByteArray bytes = file.readAll();
  return EndPresent(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}
