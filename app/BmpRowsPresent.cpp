#include "app/BmpRowsPresent.h"

#include <QFile>

namespace {

// BITMAPFILEHEADER, then the size field of the information header.
constexpr int kFileHeaderBytes = 14;
constexpr int kCoreHeaderBytes = 12;  // OS/2 1.x: 16-bit sides, no compression field
constexpr int kInfoHeaderBytes = 40;
// Compression codes whose pixel rows are stored plain: BI_RGB, BI_BITFIELDS,
// BI_ALPHABITFIELDS.
constexpr quint32 kPlainCodes[] = {0, 3, 6};

quint32 U16(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8; }
quint32 U32(const uchar* p) { return U16(p) | U16(p + 2) << 16; }

// Run-length codes, whose data ends at the end-of-bitmap code or once every row has ended.
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;

// Whether the run-length data from the file's position reaches its end-of-bitmap code or
// the end of its last row before the file ends. Qt's reader leaves what a cut file lacks as
// the first palette entry.
bool RunLengthEndPresent(QFile& file, qint64 height, bool fourBits) {
  const QByteArray data = file.readAll();
  const auto* d = reinterpret_cast<const uchar*>(data.constData());
  const qint64 size = data.size();
  qint64 pos = 0, rows = 0;
  while (pos + 2 <= size) {
    const uchar count = d[pos], code = d[pos + 1];
    pos += 2;
    if (count > 0) continue;  // a run of one value
    if (code == 1) return true;  // end of bitmap
    if (code == 0 || code == 2) {
      // End of line; a delta moves right and down by the two bytes after it.
      if (code == 2 && pos + 2 > size) return false;
      rows += code == 0 ? 1 : d[pos + 1];
      if (code == 2) pos += 2;
      if (rows >= height) return true;
      continue;
    }
    // Literal pixels, padded to a 16-bit boundary.
    const qint64 bytes = fourBits ? (code + 1) / 2 : code;
    pos += bytes + (bytes & 1);
  }
  return false;
}

bool IsPlain(quint32 compression) {
  for (quint32 code : kPlainCodes)
    if (compression == code) return true;
  return false;
}

}  // namespace

bool BmpRowsPresent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  const QByteArray head = file.read(kFileHeaderBytes + kInfoHeaderBytes);
  if (head.size() < kFileHeaderBytes + kCoreHeaderBytes || !head.startsWith("BM")) return true;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const quint32 dataStart = U32(h + 10);
  const quint32 infoBytes = U32(h + 14);
  qint64 width = 0, height = 0;
  quint32 bits = 0, compression = 0;
  if (infoBytes == kCoreHeaderBytes) {
    width = U16(h + 18);
    height = U16(h + 20);
    bits = U16(h + 24);
  } else if (infoBytes >= kInfoHeaderBytes && head.size() >= kFileHeaderBytes + kInfoHeaderBytes) {
    width = qint32(U32(h + 18));
    height = qint32(U32(h + 22));
    bits = U16(h + 28);
    compression = U32(h + 30);
  } else {
    return true;
  }
  // A bottom-up file gives a negative height for top-down rows.
  if (height < 0) height = -height;
  if ((compression == kRle8 || compression == kRle4) && height > 0 && dataStart >= kFileHeaderBytes + infoBytes) {
    return file.size() >= qint64(dataStart) && file.seek(dataStart) &&
           RunLengthEndPresent(file, height, compression == kRle4);
  }
  if (!IsPlain(compression) || width <= 0 || height <= 0 || bits == 0 || bits > 32 ||
      dataStart < kFileHeaderBytes + infoBytes) {
    return true;
  }
  // Rows are padded to four bytes, and the reader takes each row whole, its padding too.
  const qint64 stride = (width * bits + 31) / 32 * 4;
  return file.size() >= qint64(dataStart) + stride * height;
}
