#include "app/StoredResolution.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kInchesPerMetre = 100.0 / 2.54;
constexpr double kCentimetresPerMetre = 100.0;
// A header is walked chunk by chunk (marker by marker); a hostile file of endless tiny
// chunks stops here, long after any real file has shown its resolution or its pixels.
constexpr int kMaxHeaderSteps = 100000;

// Reads at absolute offsets inside a window of the file (all of it, or the TIFF structure
// inside a JPEG's Exif segment); any read reaching outside the window fails.
class HeaderReader {
 public:
  HeaderReader(QFile& file, qint64 begin, qint64 end) : file_(file), begin_(begin), end_(end) {}
  HeaderReader Window(qint64 begin, qint64 length) const {
    const qint64 end = length > end_ - begin ? end_ : begin + length;
    return HeaderReader(file_, begin, end);
  }
  qint64 Begin() const { return begin_; }
  bool Read(qint64 offset, void* out, qint64 n) const {
    if (offset < begin_ || n < 0 || offset > end_ || n > end_ - offset) {
      return false;
    }
    return file_.seek(offset) && file_.read(static_cast<char*>(out), n) == n;
  }

 private:
  QFile& file_;
  qint64 begin_;
  qint64 end_;
};

uint32_t BigEndian16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t BigEndian32(const unsigned char* p) { return (BigEndian16(p) << 16) | BigEndian16(p + 2); }
uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Dots per metre of a density in dots per unit; 0 for none (zero, negative, not a number).
int DotsPerMetre(double perUnit, double unitsPerMetre) {
  const double dpm = std::round(perUnit * unitsPerMetre);
  if (!(dpm >= 1.0)) {
    return 0;
  }
  return dpm >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(dpm);
}

uint32_t Crc32(const unsigned char* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return crc;
}

// PNG: the pHYs chunk before the first IDAT, in pixels per metre (unit 1). Unit 0 gives
// only the pixels' aspect ratio; a chunk whose CRC fails is one libpng discards.
void ReadPng(const HeaderReader& in, StoredResolution& result) {
  qint64 pos = 8;
  for (int step = 0; step < kMaxHeaderSteps; ++step) {
    unsigned char head[8];
    if (!in.Read(pos, head, sizeof head)) {
      return;
    }
    const uint32_t length = BigEndian32(head);
    if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) {
      return;
    }
    if (std::memcmp(head + 4, "pHYs", 4) == 0) {
      unsigned char chunk[4 + 9 + 4];
      if (length != 9 || !in.Read(pos + 4, chunk, sizeof chunk)) {
        return;
      }
      const unsigned char* body = chunk + 4;
      if ((Crc32(chunk, 13) ^ 0xFFFFFFFFu) != BigEndian32(chunk + 13) || body[8] != 1) {
        return;
      }
      result.dotsPerMetreX = DotsPerMetre(BigEndian32(body), 1.0);
      result.dotsPerMetreY = DotsPerMetre(BigEndian32(body + 4), 1.0);
      return;
    }
    pos += 12 + static_cast<qint64>(length);
  }
}

// The TIFF structure of a TIFF file or of a JPEG's Exif segment: the resolution tags of
// the first directory. Offsets count from the structure's start.
class TiffDirectory {
 public:
  explicit TiffDirectory(const HeaderReader& in) : in_(in) {}

  void Read(StoredResolution& result) {
    unsigned char header[16];
    if (!in_.Read(in_.Begin(), header, 8)) {
      return;
    }
    if (std::memcmp(header, "II", 2) == 0) {
      littleEndian_ = true;
    } else if (std::memcmp(header, "MM", 2) != 0) {
      return;
    }
    const uint32_t magic = Unsigned(header + 2, 2);
    uint64_t directory = 0;
    if (magic == 42) {
      directory = Unsigned(header + 4, 4);
    } else if (magic == 43 && in_.Read(in_.Begin() + 8, header + 8, 8) && Unsigned(header + 4, 2) == 8) {
      big_ = true;
      directory = Unsigned(header + 8, 8);
    } else {
      return;
    }
    ReadDirectory(directory, result);
  }

 private:
  uint64_t Unsigned(const unsigned char* p, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int at = littleEndian_ ? bytes - 1 - i : i;
      v = (v << 8) | p[at];
    }
    return v;
  }

  bool ReadAt(uint64_t offset, unsigned char* out, int n) const {
    if (offset > static_cast<uint64_t>(LLONG_MAX - in_.Begin())) {
      return false;
    }
    return in_.Read(in_.Begin() + static_cast<qint64>(offset), out, n);
  }

  // One value of a SHORT, LONG or RATIONAL entry (the types libtiff converts for these
  // tags); false for any other.
  bool Value(const unsigned char* entry, double& value) const {
    const uint32_t type = Unsigned(entry + 2, 2);
    const int countBytes = big_ ? 8 : 4;
    const unsigned char* field = entry + 4 + countBytes;
    if (Unsigned(entry + 4, countBytes) < 1) {
      return false;
    }
    if (type == 3 || type == 4) {
      value = static_cast<double>(Unsigned(field, type == 3 ? 2 : 4));
      return true;
    }
    if (type != 5) {
      return false;
    }
    unsigned char fraction[8];
    if (big_) {
      std::memcpy(fraction, field, 8);
    } else if (!ReadAt(Unsigned(field, 4), fraction, 8)) {
      return false;
    }
    const uint64_t denominator = Unsigned(fraction + 4, 4);
    if (denominator == 0) {
      return false;
    }
    value = static_cast<double>(Unsigned(fraction, 4)) / static_cast<double>(denominator);
    return true;
  }

  void ReadDirectory(uint64_t offset, StoredResolution& result) const {
    const int countBytes = big_ ? 8 : 2;
    const int entryBytes = big_ ? 20 : 12;
    unsigned char count[8];
    // Far beyond any file: the entries' offsets below must not wrap around.
    if (offset > (uint64_t{1} << 62) || !ReadAt(offset, count, countBytes)) {
      return;
    }
    const uint64_t entries = Unsigned(count, countBytes);
    double x = 0.0;
    double y = 0.0;
    uint64_t unit = 2;  // inches when the tag is absent
    for (uint64_t i = 0; i < entries && i < static_cast<uint64_t>(kMaxHeaderSteps); ++i) {
      unsigned char entry[20];
      if (!ReadAt(offset + countBytes + i * entryBytes, entry, entryBytes)) {
        return;
      }
      const uint32_t tag = Unsigned(entry, 2);
      double value = 0.0;
      if (tag == 282 && Value(entry, value)) {
        x = value;
      } else if (tag == 283 && Value(entry, value)) {
        y = value;
      } else if (tag == 296 && Value(entry, value)) {
        unit = static_cast<uint64_t>(value);
      }
    }
    // Unit 1 declares no absolute unit: the numbers give only the aspect ratio.
    const double perMetre = unit == 2 ? kInchesPerMetre : unit == 3 ? kCentimetresPerMetre : 0.0;
    result.dotsPerMetreX = DotsPerMetre(x, perMetre);
    result.dotsPerMetreY = DotsPerMetre(y, perMetre);
  }

  const HeaderReader& in_;
  bool littleEndian_ = false;
  bool big_ = false;
};

// JPEG: the JFIF density (unit 1 inches, 2 centimetres; 0 is an aspect ratio only), else
// the Exif resolution, from the segments before the first scan.
void ReadJpeg(const HeaderReader& in, StoredResolution& result) {
  StoredResolution jfif;
  StoredResolution exif;
  bool sawJfif = false;
  bool sawExif = false;
  qint64 pos = 2;
  for (int step = 0; step < kMaxHeaderSteps; ++step) {
    unsigned char marker[4];
    if (!in.Read(pos, marker, 2) || marker[0] != 0xFF) {
      break;
    }
    const unsigned char code = marker[1];
    if (code == 0xFF) {  // fill byte before a marker
      pos += 1;
      continue;
    }
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {  // markers without a segment
      pos += 2;
      continue;
    }
    if (code == 0xDA || code == 0xD9 || !in.Read(pos + 2, marker + 2, 2)) {
      break;
    }
    const qint64 length = BigEndian16(marker + 2);
    if (length < 2) {
      break;
    }
    const qint64 body = pos + 4;
    unsigned char id[12];
    if (code == 0xE0 && !sawJfif && length - 2 >= 12 && in.Read(body, id, 12) && std::memcmp(id, "JFIF", 5) == 0) {
      sawJfif = true;
      const double perMetre = id[7] == 1 ? kInchesPerMetre : id[7] == 2 ? kCentimetresPerMetre : 0.0;
      jfif.dotsPerMetreX = DotsPerMetre(BigEndian16(id + 8), perMetre);
      jfif.dotsPerMetreY = DotsPerMetre(BigEndian16(id + 10), perMetre);
    } else if (code == 0xE1 && !sawExif && length - 2 >= 14 && in.Read(body, id, 6) &&
               std::memcmp(id, "Exif\0\0", 6) == 0) {
      sawExif = true;
      TiffDirectory(in.Window(body + 6, length - 2 - 6)).Read(exif);
    }
    pos += 2 + length;
  }
  const bool jfifGiven = jfif.dotsPerMetreX > 0 || jfif.dotsPerMetreY > 0;
  const StoredResolution& chosen = jfifGiven ? jfif : exif;
  result.dotsPerMetreX = chosen.dotsPerMetreX;
  result.dotsPerMetreY = chosen.dotsPerMetreY;
}

// BMP: the pixels per metre of an information header of 40 bytes or more (the 12-byte
// core header has none).
void ReadBmp(const HeaderReader& in, StoredResolution& result) {
  unsigned char header[32];
  if (!in.Read(14, header, sizeof header) || LittleEndian32(header) < 40) {
    return;
  }
  const auto perMetre = [](const unsigned char* p) { return static_cast<int32_t>(LittleEndian32(p)); };
  result.dotsPerMetreX = std::max(perMetre(header + 24), 0);
  result.dotsPerMetreY = std::max(perMetre(header + 28), 0);
}

}  // namespace

StoredResolution ReadStoredResolution(const QString& path) {
  StoredResolution result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return result;
  }
  const HeaderReader in(file, 0, file.size());
  unsigned char magic[8] = {};
  if (!in.Read(0, magic, 8)) {
    return result;
  }
  result.knownFormat = true;
  if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) {
    ReadPng(in, result);
  } else if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    ReadJpeg(in, result);
  } else if (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0 ||
             std::memcmp(magic, "II+\0", 4) == 0 || std::memcmp(magic, "MM\0+", 4) == 0) {
    TiffDirectory(in).Read(result);
  } else if (std::memcmp(magic, "BM", 2) == 0) {
    ReadBmp(in, result);
  } else {
    result.knownFormat = false;
  }
  return result;
}
