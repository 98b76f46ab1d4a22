#pragma once
// Builds TIFF-structured EXIF data in either byte order and puts it into a JPEG file as an
// APP1 section, for the EXIF reader tests. Directories are laid out one after another from
// offset 8; values longer than four bytes follow each directory.
#include <cstdint>
#include <string>
#include <vector>

using ExifBytes = std::vector<uint8_t>;

struct ExifEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  ExifBytes value;      // raw value bytes in the file's order (see the helpers below)
  int directoryLink = -1;  // >= 0: the value is the offset of that directory
  bool thumbnailLink = false;  // the value is the offset of the thumbnail bytes
};

struct ExifDirectory {
  std::vector<ExifEntry> entries;
  int next = -1;  // index of the next directory, -1 = none
  int64_t nextRaw = -1;  // when >= 0, written as the next link instead
};

class ExifBuilder {
 public:
  explicit ExifBuilder(bool motorola) : motorola(motorola) {}

  ExifBytes U16(uint16_t v) const {
    return motorola ? ExifBytes{uint8_t(v >> 8), uint8_t(v)} : ExifBytes{uint8_t(v), uint8_t(v >> 8)};
  }
  ExifBytes U32(uint32_t v) const {
    return motorola ? ExifBytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
                    : ExifBytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }
  ExifEntry Ascii(uint16_t tag, const std::string& text) const {
    ExifBytes v(text.begin(), text.end());
    v.push_back(0);
    return ExifEntry{tag, 2, static_cast<uint32_t>(v.size()), v};
  }
  ExifEntry Short(uint16_t tag, uint16_t value) const {
    ExifBytes v = U16(value);
    return ExifEntry{tag, 3, 1, v};
  }
  ExifEntry Long(uint16_t tag, uint32_t value) const { return ExifEntry{tag, 4, 1, U32(value)}; }
  ExifEntry Rational(uint16_t tag, uint32_t num, uint32_t den) const {
    ExifBytes v = U32(num);
    const ExifBytes d = U32(den);
    v.insert(v.end(), d.begin(), d.end());
    return ExifEntry{tag, 5, 1, v};
  }
  ExifEntry Undefined(uint16_t tag, const ExifBytes& bytes) const {
    return ExifEntry{tag, 7, static_cast<uint32_t>(bytes.size()), bytes};
  }
  ExifEntry Link(uint16_t tag, int directory) const {
    ExifEntry e{tag, 4, 1, U32(0)};
    e.directoryLink = directory;
    return e;
  }
  ExifEntry ThumbnailOffset() const {
    ExifEntry e{513, 4, 1, U32(0)};
    e.thumbnailLink = true;
    return e;
  }

  // The TIFF data (from the byte-order mark on).
  ExifBytes Build(const std::vector<ExifDirectory>& dirs, const ExifBytes& thumbnail = {}) const {
    std::vector<uint32_t> start(dirs.size());
    uint32_t at = 8;
    for (size_t i = 0; i < dirs.size(); ++i) {
      start[i] = at;
      at += 2 + 12 * static_cast<uint32_t>(dirs[i].entries.size()) + 4;
      for (const ExifEntry& e : dirs[i].entries)
        if (e.value.size() > 4) at += static_cast<uint32_t>((e.value.size() + 1) & ~size_t{1});
    }
    const uint32_t thumbAt = at;
    ExifBytes out = motorola ? ExifBytes{'M', 'M'} : ExifBytes{'I', 'I'};
    Append(out, U16(42));
    Append(out, U32(8));
    for (size_t i = 0; i < dirs.size(); ++i) {
      const ExifDirectory& d = dirs[i];
      Append(out, U16(static_cast<uint16_t>(d.entries.size())));
      uint32_t data = start[i] + 2 + 12 * static_cast<uint32_t>(d.entries.size()) + 4;
      ExifBytes tail;
      for (const ExifEntry& e : d.entries) {
        Append(out, U16(e.tag));
        Append(out, U16(e.type));
        Append(out, U32(e.count));
        if (e.directoryLink >= 0) {
          Append(out, U32(start[static_cast<size_t>(e.directoryLink)]));
        } else if (e.thumbnailLink) {
          Append(out, U32(thumbAt));
        } else if (e.value.size() > 4) {
          Append(out, U32(data));
          ExifBytes v = e.value;
          if (v.size() & 1) v.push_back(0);
          Append(tail, v);
          data += static_cast<uint32_t>(v.size());
        } else {
          ExifBytes v = e.value;
          v.resize(4, 0);
          Append(out, v);
        }
      }
      if (d.nextRaw >= 0) Append(out, U32(static_cast<uint32_t>(d.nextRaw)));
      else Append(out, U32(d.next >= 0 ? start[static_cast<size_t>(d.next)] : 0));
      Append(out, tail);
    }
    Append(out, thumbnail);
    return out;
  }

  static void Append(ExifBytes& out, const ExifBytes& more) { out.insert(out.end(), more.begin(), more.end()); }

 private:
  bool motorola;
};

// The JPEG with an APP1 EXIF section (built from tiff) right after its start-of-image marker.
inline ExifBytes InsertExif(const ExifBytes& jpeg, const ExifBytes& tiff) {
  ExifBytes section = {0xFF, 0xE1};
  const size_t length = 2 + 6 + tiff.size();
  section.push_back(static_cast<uint8_t>(length >> 8));
  section.push_back(static_cast<uint8_t>(length));
  const char header[6] = {'E', 'x', 'i', 'f', 0, 0};
  section.insert(section.end(), header, header + 6);
  section.insert(section.end(), tiff.begin(), tiff.end());
  ExifBytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), section.begin(), section.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The JPEG with a comment section inserted after its start-of-image marker.
inline ExifBytes InsertComment(const ExifBytes& jpeg, const std::string& text) {
  ExifBytes section = {0xFF, 0xFE, static_cast<uint8_t>((text.size() + 2) >> 8),
                       static_cast<uint8_t>(text.size() + 2)};
  section.insert(section.end(), text.begin(), text.end());
  ExifBytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), section.begin(), section.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}
