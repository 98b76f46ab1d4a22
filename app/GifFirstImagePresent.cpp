#include "app/GifFirstImagePresent.h"

#include <QFile>

namespace {

constexpr int kHeaderBytes = 13;  // signature, version and the logical screen descriptor
constexpr int kImageDescriptorBytes = 10;
constexpr uchar kExtension = 0x21;
constexpr uchar kImage = 0x2C;

// Bytes of a colour table whose presence and size a packed field declares.
int ColourTableBytes(uchar packed) { return (packed & 0x80) ? 3 << ((packed & 7) + 1) : 0; }

// Steps over a chain of data sub-blocks to just past its zero terminator. False when the
// file ends first.
bool SkipSubBlocks(const QByteArray& data, int& pos) {
  for (;;) {
    if (pos >= data.size()) return false;
    const uchar length = static_cast<uchar>(data[pos++]);
    if (length == 0) return true;
    pos += length;
  }
}

}  // namespace

bool GifFirstImagePresent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  if (!file.peek(6).startsWith("GIF8")) return true;
  const QByteArray data = file.readAll();
  if (data.size() < kHeaderBytes) return false;
  int pos = kHeaderBytes + ColourTableBytes(static_cast<uchar>(data[10]));
  for (;;) {
    if (pos >= data.size()) return false;
    const uchar block = static_cast<uchar>(data[pos]);
    if (block == kExtension) {
      pos += 2;  // introducer and label
      if (!SkipSubBlocks(data, pos)) return false;
      continue;
    }
    // The trailer before any image, or a byte that starts no block: for the reader to judge.
    if (block != kImage) return true;
    if (pos + kImageDescriptorBytes > data.size()) return false;
    pos += kImageDescriptorBytes + ColourTableBytes(static_cast<uchar>(data[pos + 9]));
    pos += 1;  // the LZW minimum code size
    return SkipSubBlocks(data, pos);
  }
}
