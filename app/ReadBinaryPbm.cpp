#include "app/ReadBinaryPbm.h"

#include <QFile>

#include <cstring>

#include "platform/LargeBlocks.h"

namespace {

// Larger sides are left to Qt's reader, which knows its own limits.
constexpr qint64 kMaxSide = qint64{1} << 20;
// The longest plain header: "P4", two sides of seven digits and a few separators.
constexpr int kHeadBytes = 64;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The plain header at the start of `head` (`count` bytes): the sides and the offset of
// the first row. False for anything else.
bool ParsePlainHeader(const char* head, int count, qint64& width, qint64& height, int& dataStart) {
  if (count < 3 || head[0] != 'P' || head[1] != '4' || !IsSeparator(head[2])) return false;
  int i = 2;
  qint64* sides[2] = {&width, &height};
  for (qint64* side : sides) {
    while (i < count && IsSeparator(head[i])) ++i;
    qint64 value = 0;
    const int first = i;
    while (i < count && head[i] >= '0' && head[i] <= '9' && value <= kMaxSide) value = value * 10 + (head[i++] - '0');
    if (i == first || value < 1 || value > kMaxSide) return false;
    *side = value;
  }
  // Exactly one separator ends the header; a row may start with any byte.
  if (i >= count || !IsSeparator(head[i])) return false;
  dataStart = i + 1;
  return true;
}

bool ReadAll(QFile& file, char* out, qint64 bytes) {
  while (bytes > 0) {
    const qint64 got = file.read(out, bytes);
    if (got <= 0) return false;
    out += got;
    bytes -= got;
  }
  return true;
}

}  // namespace

bool ReadBinaryPbm(const QString& path, QImage& image) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  char head[kHeadBytes];
  const qint64 count = file.read(head, kHeadBytes);
  qint64 width = 0, height = 0;
  int dataStart = 0;
  if (count <= 0 || !ParsePlainHeader(head, static_cast<int>(count), width, height, dataStart)) return false;
  const qint64 rowBytes = (width + 7) / 8;
  if (file.size() - dataStart < rowBytes * height) return false;
  QImage read(static_cast<int>(width), static_cast<int>(height), QImage::Format_Mono);
  if (read.isNull()) return false;
  read.setColor(0, qRgb(255, 255, 255));
  read.setColor(1, qRgb(0, 0, 0));
  const qint64 stride = read.bytesPerLine();
  uchar* bits = read.bits();
  PrepareFilledBlock(bits, static_cast<size_t>(read.sizeInBytes()));
  // The rows arrive packed at the start of the block and are spread to their strides from
  // the last one back, so that no row is overwritten before it has moved.
  if (!file.seek(dataStart) || !ReadAll(file, reinterpret_cast<char*>(bits), rowBytes * height)) return false;
  for (qint64 y = height - 1; y >= 0; --y) {
    uchar* row = bits + y * stride;
    if (stride != rowBytes) std::memmove(row, bits + y * rowBytes, static_cast<size_t>(rowBytes));
    std::memset(row + rowBytes, 0, static_cast<size_t>(stride - rowBytes));
  }
  image = read;
  return true;
}
