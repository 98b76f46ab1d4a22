/*
 * Reads a JPEG's marker segments into the `sections` array up to the start of scan, and parses an
 * Exif segment's TIFF directories into an ExifRecord. ReadSections drives the loop: it skips fill
 * bytes before each marker and passes the marker to ReadOneSection. ReadOneSection stores the
 * segment, takes width, height and colour from a frame header, and drops JFIF segments and any
 * Exif or comment segment it does not want. At start of scan it can also keep the rest of the file
 * as one pseudo section. ParseExif sets the byte order shared by Get16, Get32 and ConvertValue,
 * then walks the directories recursively under nesting and count limits. KeepOnlyExif and
 * WriteFile work on the stored sections afterwards.
 */
#include "imagecodecs/JpegExifReader.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes per component of each Exif format code, indexed by the code; entry 0 is never read, since
// ParseDirectory refuses code 0 before indexing.
constexpr int kBytesPerFormat[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// ParseExif starts at nesting 0 and each link adds one, so directories at levels 0 to 4 are read
// and a sixth level is refused.
constexpr int kMaxNesting = 5;
// Directories may link to each other; the nesting limit alone still lets a few hundred
// links per directory multiply into years of work, so the whole parse has a budget.
constexpr int kMaxDirectories = 256;

enum Tag : unsigned {
  kTagMake = 271,
  kTagModel = 272,
  kTagOrientation = 274,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagResolutionUnit = 296,
  kTagThumbnailOffset = 513,
  kTagThumbnailLength = 514,
  kTagExposureTime = 33434,
  kTagFNumber = 33437,
  kTagExifOffset = 34665,
  kTagExposureProgram = 34850,
  kTagIsoEquivalent = 34855,
  kTagExifVersion = 0x9000,
  kTagDateTimeOriginal = 36867,
  kTagCompressionLevel = 37122,
  kTagShutterSpeed = 37377,
  kTagAperture = 37378,
  kTagBrightness = 37379,
  kTagExposureBias = 37380,
  kTagMaxAperture = 37381,
  kTagDistance = 37382,
  kTagMeteringMode = 37383,
  kTagWhiteBalance = 37384,
  kTagFlash = 37385,
  kTagFocalLength = 37386,
  kTagUserComment = 37510,
  kTagExifImageWidth = 40962,
  kTagExifImageHeight = 40963,
  kTagInteropOffset = 40965,
  kTagFocalPlaneXRes = 41486,
  kTagFocalPlaneYRes = 41487,
  kTagFocalPlaneUnits = 41488,
};

bool IsFrameMarker(int marker) {
  switch (marker) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      return true;
    default:
      return false;
  }
}

// Tag values come from the file as any real number; each lands in its field clamped to the
// field's range (not a number becomes 0), never through an out-of-range conversion.
int ToInt(double v) {
  // v == v is false only for NaN, which becomes 0; infinities clamp like any other out-of-range
  // value.
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

uint32_t ToU32(double v) {
  // The comparison is false for NaN as well, so NaN, zero and negative values all give 0.
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

float ToFloat(double v) {
  if (!(v == v)) return 0.0f;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

// Inch-based factor of a resolution unit code; false leaves the field as it was.
bool UnitFactor(int unit, float& factor) {
  switch (unit) {
    case 1: case 2: factor = 1.0f; return true;
    case 3: factor = 0.3937007784843445f; return true;
    case 4: factor = 0.03937007859349251f; return true;
    case 5: factor = 3.937007932108827e-05f; return true;
    default: return false;
  }
}

// Copies at most limit - 1 bytes of a text value and ends it.
void CopyText(char* target, size_t limit, const BYTE* value, uint64_t byteCount) {
  // With limit 32 and a 40-byte value, n is 31 and target[31] ends the text; limit must be at
  // least 1.
  const size_t n = byteCount < limit - 1 ? static_cast<size_t>(byteCount) : limit - 1;
  std::memcpy(target, value, n);
  target[n] = '\0';
}

// Reinterprets the bits rather than converting the value, so 0xFFFFFFFF gives -1.
int32_t AsSigned(uint32_t v) {
  int32_t s;
  std::memcpy(&s, &v, sizeof(s));
  return s;
}

}  // namespace

// With a null target the reader owns a zero-filled record, which the destructor frees; a caller's
// record is filled but never freed here.
JpegExifReader::JpegExifReader(ExifRecord* target) : record(target) {
  if (!record) {
    ownedRecord = static_cast<ExifRecord*>(std::calloc(1, sizeof(ExifRecord)));
    record = ownedRecord;
  }
}

// Frees the data of every element of sections, and the record made by the constructor; free
// ignores null pointers.
JpegExifReader::~JpegExifReader() {
  for (Section& s : sections) std::free(s.data);
  std::free(ownedRecord);
}

// The text is passed as an argument to "%s", so a '%' in it is never read as a format, and it is
// cut to fit lastError.
void JpegExifReader::SetError(const char* text) {
  std::snprintf(lastError, sizeof(lastError), "%s", text);
}

// Resetting the slot leaves a null pointer, so the destructor's later free cannot release the same
// buffer twice.
void JpegExifReader::FreeSection(Section& section) {
  std::free(section.data);
  section = Section{};
}

// Little-endian unless ParseExif saw MM: the bytes 12 34 give 0x1234 in Motorola order and 0x3412
// in Intel order.
unsigned JpegExifReader::Get16(const BYTE* p) const {
  return motorolaOrder ? (unsigned{p[0]} << 8) | p[1] : (unsigned{p[1]} << 8) | p[0];
}

uint32_t JpegExifReader::Get32(const BYTE* p) const {
  if (motorolaOrder)
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Turns the first component of a tag value into a double by its format code: unsigned and signed
// integers, rationals as numerator over denominator (0 when the denominator is 0), and the two
// floating formats by their bits. Other codes give 0.
double JpegExifReader::ConvertValue(const BYTE* p, int format) const {
  switch (format) {
    case 1: return p[0];
    case 3: return Get16(p);
    case 4: return Get32(p);
    case 5:
    case 10: {
      const int32_t num = AsSigned(Get32(p));
      const int32_t den = AsSigned(Get32(p + 4));
      return den == 0 ? 0.0 : static_cast<double>(num) / static_cast<double>(den);
    }
    case 6: return static_cast<signed char>(p[0]);
    case 8: return static_cast<int16_t>(Get16(p));
    case 9: return AsSigned(Get32(p));
    case 11: {
      const uint32_t bits = Get32(p);
      float f;
      std::memcpy(&f, &bits, sizeof(f));
      return f;
    }
    // The eight bytes are read as two 32-bit halves, the high half first in Motorola order and
    // second in Intel order, so the double's bits come out whole in either order.
    case 12: {
      const uint64_t hi = Get32(motorolaOrder ? p : p + 4);
      const uint64_t lo = Get32(motorolaOrder ? p + 4 : p);
      const uint64_t bits = (hi << 32) | lo;
      double d;
      std::memcpy(&d, &bits, sizeof(d));
      return d;
    }
    default: return 0.0;
  }
}

// The file must sit at its first byte, and that byte and the next must be 0xFF and the
// start-of-image marker. Each pass stores one segment. The loop ends at start of scan, on an
// error, or once kMaxSections segments are stored.
bool JpegExifReader::ReadSections(CxFile* file, int mode) {
  if (!file) {
    SetError("null file handler");
    return false;
  }
  if (file->GetC() != 0xFF || file->GetC() != kMarkerSoi) {
    SetError("Not a JPEG file");
    return false;
  }
  while (sectionCount < kMaxSections) {
    int marker = 0;
    // The marker's own 0xFF and any fill 0xFF bytes before it are skipped here, at most six in
    // all, so the seventh byte read (run 6) must be the marker code.
    for (int run = 0;; ++run) {
      marker = static_cast<int>(file->GetC());
      if (marker < 0) {
        SetError("Premature end of file?");
        return false;
      }
      if (marker != 0xFF) break;
      if (run >= 6) {
        SetError("too many padding bytes");
        return false;
      }
    }
    bool done = false;
    if (!ReadOneSection(file, marker, mode, done)) return false;
    if (done) return true;
  }
  SetError("Too many sections in jpg file");
  return false;
}

bool JpegExifReader::ReadOneSection(CxFile* file, int marker, int mode, bool& done) {
  // The big-endian length counts its own two bytes, so it must be at least 2. The buffer keeps
  // those bytes too, holding the segment as the file had it for WriteFile.
  const LONG high = file->GetC();
  const LONG low = file->GetC();
  if (high < 0 || low < 0) {
    SetError("Premature end of file?");
    return false;
  }
  const DWORD length = static_cast<DWORD>((high << 8) | low);
  if (length < 2) {
    SetError("invalid marker");
    return false;
  }
  BYTE* data = static_cast<BYTE*>(std::malloc(length));
  if (!data) {
    SetError("Could not allocate memory");
    return false;
  }
  // The slot is filled before the read but counted only after the read succeeds; a failed read
  // frees it, so no half-filled section stays.
  Section& section = sections[sectionCount];
  section = Section{data, marker, length};
  data[0] = static_cast<BYTE>(high);
  data[1] = static_cast<BYTE>(low);
  if (file->Read(data + 2, 1, length - 2) != length - 2) {
    FreeSection(section);
    SetError("Premature end of file?");
    return false;
  }
  ++sectionCount;
  const BYTE* payload = data + 2;
  const DWORD payloadSize = length - 2;

  // In the frame header the bytes after the length are skipped at data[2], height at data[3..4],
  // width at data[5..6] and component count at data[7]; three components count as colour.
  if (IsFrameMarker(marker)) {
    if (payloadSize >= 6) {
      record->height = static_cast<int>((unsigned{data[3]} << 8) | data[4]);
      record->width = static_cast<int>((unsigned{data[5]} << 8) | data[6]);
      record->isColor = data[7] == 3 ? 1 : 0;
    }
    record->process = marker;
    return true;
  }
  switch (marker) {
    case kMarkerEoi:
      SetError("No image in jpeg!");
      return false;
    case kMarkerSos:
      done = true;
      // Start of scan ends the header walk. With kReadImage, the bytes after it are kept as one
      // more section.
      return (mode & kReadImage) ? ReadRestOfFile(file) : true;
    case kMarkerJfif:
      // JFIF segments are dropped: the slot is freed and the next segment reuses it.
      FreeSection(section);
      --sectionCount;
      return true;
    case kMarkerExif:
      if ((mode & kReadExif) && payloadSize >= 4 && std::memcmp(payload, "Exif", 4) == 0) {
        // ParseExif gets `length`, the whole segment size with its two length bytes, and subtracts
        // them when it sizes the TIFF data.
        record->isExif = ParseExif(payload, length);
      } else {
        FreeSection(section);
        --sectionCount;
      }
      return true;
    case kMarkerComment:
      // Only the first comment is kept. FindSection skips the last slot, which holds this comment,
      // so it finds only earlier ones.
      if ((mode & kReadExif) && !FindSection(kMarkerComment)) {
        KeepComment(payload, payloadSize);
      } else {
        FreeSection(section);
        --sectionCount;
      }
      return true;
    default:
      return true;
  }
}

// Everything from the current position to the end of the file becomes one pseudo section.
bool JpegExifReader::ReadRestOfFile(CxFile* file) {
  if (sectionCount >= kMaxSections) {
    SetError("Too many sections in jpg file");
    return false;
  }
  const LONG here = file->Tell();
  const LONG end = file->Size();
  // A failed Tell or Size (negative), or a position at the end, gives size 0. At least one byte is
  // still allocated, so the pseudo section always gets a buffer.
  const DWORD size = (here >= 0 && end > here) ? static_cast<DWORD>(end - here) : 0;
  BYTE* data = static_cast<BYTE*>(std::malloc(size ? size : 1));
  if (!data) {
    SetError("could not allocate data for entire image");
    return false;
  }
  if (file->Read(data, 1, size) != size) {
    std::free(data);
    SetError("could not read the rest of the image");
    return false;
  }
  sections[sectionCount++] = Section{data, kPseudoImageData, size};
  return true;
}

// FindSection looks at all sections but the last, which is the one just read: the kept
// comment is the first one only when no earlier one is there.
void JpegExifReader::KeepComment(const BYTE* payload, DWORD length) {
  // At most 255 payload bytes are taken. CR LF pairs become LF, and any byte that is not printable
  // ASCII, LF or tab becomes '?'. For "a\r\nb\x01" the kept text is "a\nb?".
  const DWORD n = length < 255 ? length : 255;
  DWORD out = 0;
  for (DWORD i = 0; i < n; ++i) {
    const BYTE c = payload[i];
    if (c == '\r' && i + 1 < n && payload[i + 1] == '\n') continue;
    const bool printable = c >= 0x20 && c < 0x7F;
    record->comments[out++] = (printable || c == '\n' || c == '\t') ? static_cast<char>(c) : '?';
  }
  record->comments[out] = '\0';
}

// Resets the fields an earlier Exif segment could have set, and the directory budget, before this
// walk.
bool JpegExifReader::ParseExif(const BYTE* payload, DWORD size) {
  record->flashUsed = 0;
  record->comments[0] = '\0';
  exifImageWidth = 0;
  directoriesVisited = 0;
  // The payload is the section less its two length bytes; the TIFF data follows "Exif\0\0".
  if (size < 2 + 14 || std::memcmp(payload, "Exif\0\0", 6) != 0) {
    SetError("Incorrect Exif header");
    return false;
  }
  // II marks Intel (little-endian) TIFF data and MM marks Motorola (big-endian); every later Get16
  // and Get32 follows this choice.
  if (payload[6] == 'I' && payload[7] == 'I') {
    motorolaOrder = false;
  } else if (payload[6] == 'M' && payload[7] == 'M') {
    motorolaOrder = true;
  } else {
    SetError("Invalid Exif alignment marker.");
    return false;
  }
  // The TIFF header's fixed value 42 confirms that the byte order was read correctly.
  if (Get16(payload + 8) != 42) {
    SetError("Invalid Exif start (1)");
    return false;
  }
  // Offsets in the TIFF data count from `base`, the byte after "Exif\0\0". A 100-byte segment
  // gives length 92: 100 less its two length bytes and the six of "Exif\0\0".
  const uint32_t firstOffset = Get32(payload + 10);
  const BYTE* base = payload + 6;
  const DWORD length = size - 2 - 6;
  const BYTE* last = nullptr;
  // The directory at offset 8, straight after the header, is always parsed. A header offset above
  // 8 is then parsed as well.
  if (!ParseDirectory(base + 8, base, length, record, &last, 0)) return false;
  if (firstOffset > 8) {
    if (firstOffset >= length) {
      SetError("Illegal subdirectory link");
      return false;
    }
    if (!ParseDirectory(base + firstOffset, base, length, record, &last, 0)) return false;
  }
  // The CCD width is the larger Exif image side times the unit factor over the focal plane
  // resolution: 3000 pixels, factor 1 and resolution 1500 give 2.
  if (record->focalPlaneXRes != 0.0f)
    record->ccdWidth = exifImageWidth * record->focalPlaneUnits / record->focalPlaneXRes;
  return true;
}

// Reads one directory of 12-byte entries and follows its links. Each call counts against
// kMaxDirectories, and each link goes one nesting level deeper. `length` bounds every offset from
// base, and `lastReferenced` is raised to the end of the furthest value any entry uses.
bool JpegExifReader::ParseDirectory(const BYTE* directory, const BYTE* base, DWORD length,
                                    ExifRecord* out, const BYTE** lastReferenced, int nesting) {
  if (nesting >= kMaxNesting) {
    SetError("Maximum directory nesting exceeded (corrupt exif header)");
    return false;
  }
  if (++directoriesVisited > kMaxDirectories) {
    SetError("Too many EXIF directories (corrupt exif header)");
    return false;
  }
  const BYTE* end = base + length;
  // Both the 2-byte count and all the entries must lie inside the TIFF data: 3 entries need 2 + 36
  // bytes from `directory`.
  if (directory < base || directory + 2 > end) {
    SetError("Illegally sized directory");
    return false;
  }
  const unsigned entries = Get16(directory);
  if (directory + 2 + 12 * static_cast<size_t>(entries) > end) {
    SetError("Illegally sized directory");
    return false;
  }
  uint32_t thumbOffset = 0;
  uint32_t thumbLength = 0;
  for (unsigned i = 0; i < entries; ++i) {
    const BYTE* entry = directory + 2 + 12 * static_cast<size_t>(i);
    const unsigned tag = Get16(entry);
    const unsigned format = Get16(entry + 2);
    const uint32_t count = Get32(entry + 4);
    // format is unsigned, so code 0 wraps to a huge value; this one test refuses 0 and anything
    // above 12.
    if (format - 1 >= 12) {
      SetError("Illegal format code in EXIF dir");
      return false;
    }
    // The product is 64-bit, so a count of 0xFFFFFFFF times 8 cannot wrap; it fails the offset
    // test below instead.
    const uint64_t byteCount = uint64_t{count} * static_cast<uint64_t>(kBytesPerFormat[format]);
    const BYTE* value = entry + 8;
    // Values of four bytes or fewer sit in the entry itself. Larger ones lie at the offset the
    // entry holds, and offset plus size must stay within length.
    if (byteCount > 4) {
      const uint32_t offset = Get32(entry + 8);
      if (uint64_t{offset} + byteCount > length) {
        SetError("Illegal pointer offset value in EXIF.");
        return false;
      }
      value = base + offset;
    }
    if (value + byteCount > *lastReferenced) *lastReferenced = value + byteCount;
    // A count of 0 holds no value at all; reading one would run past the entry.
    const double number = count ? ConvertValue(value, static_cast<int>(format)) : 0.0;
    float factor = 0.0f;
    switch (tag) {
      case kTagMake: CopyText(out->cameraMake, sizeof(out->cameraMake), value, byteCount); break;
      case kTagModel: CopyText(out->cameraModel, sizeof(out->cameraModel), value, byteCount); break;
      case kTagDateTimeOriginal: CopyText(out->dateTime, sizeof(out->dateTime), value, byteCount); break;
      case kTagExifVersion: CopyText(out->version, sizeof(out->version), value, byteCount); break;
      case kTagOrientation:
        out->orientation = ToInt(number);
        if (out->orientation < 1 || out->orientation > 8) {
          SetError("Undefined rotation value");
          out->orientation = 0;
        }
        break;
      case kTagXResolution: out->xResolution = ToFloat(number); break;
      case kTagYResolution: out->yResolution = ToFloat(number); break;
      case kTagResolutionUnit:
        if (UnitFactor(ToInt(number), factor)) out->resolutionUnit = factor;
        break;
      case kTagThumbnailOffset: thumbOffset = ToU32(number); break;
      case kTagThumbnailLength: thumbLength = ToU32(number); break;
      case kTagExposureTime: out->exposureTime = ToFloat(number); break;
      case kTagFNumber: out->apertureFNumber = ToFloat(number); break;
      case kTagExposureProgram: out->exposureProgram = ToInt(number); break;
      case kTagIsoEquivalent:
        out->isoEquivalent = ToInt(number);
        // Old cameras wrote the ISO divided by 200; the product is taken within int range.
        if (out->isoEquivalent < 50) out->isoEquivalent = ToInt(out->isoEquivalent * 200.0);
        break;
      case kTagCompressionLevel: out->compressionLevel = ToInt(number); break;
      case kTagShutterSpeed:
        // Used only when no exposure time was read earlier: an APEX value v gives 1 / 2^v, so 8
        // gives 1/256.
        if (out->exposureTime == 0.0f)
          out->exposureTime = ToFloat(1.0 / std::exp(number * std::log(2.0)));
        break;
      case kTagAperture:
      case kTagMaxAperture:
        // An APEX aperture value a gives the f-number 2^(a/2), so 4 gives 4; an f-number read
        // earlier is kept.
        if (out->apertureFNumber == 0.0f)
          out->apertureFNumber = ToFloat(std::exp(number * std::log(2.0) * 0.5));
        break;
      case kTagBrightness: out->brightness = ToFloat(number); break;
      case kTagExposureBias: out->exposureBias = ToFloat(number); break;
      case kTagDistance: out->distance = ToFloat(number); break;
      case kTagMeteringMode: out->meteringMode = ToInt(number); break;
      case kTagWhiteBalance: out->whiteBalance = ToInt(number); break;
      // Only the low three bits of the value decide whether the flash counts as used.
      case kTagFlash: out->flashUsed = (ToInt(number) & 7) != 0 ? 1 : 0; break;
      case kTagFocalLength: out->focalLength = ToFloat(number); break;
      case kTagUserComment: ReadUserComment(out, value, byteCount); break;
      case kTagExifImageWidth:
      case kTagExifImageHeight:
        // The width and height tags both feed exifImageWidth, which keeps the larger side for the
        // CCD width in ParseExif.
        if (ToInt(number) > exifImageWidth) exifImageWidth = ToInt(number);
        break;
      case kTagFocalPlaneXRes: out->focalPlaneXRes = ToFloat(number); break;
      case kTagFocalPlaneYRes: out->focalPlaneYRes = ToFloat(number); break;
      case kTagFocalPlaneUnits:
        if (UnitFactor(ToInt(number), factor)) out->focalPlaneUnits = factor;
        break;
      // Offsets of 8 or less are ignored, since they point into the header; larger ones must lie
      // within length.
      case kTagExifOffset:
      case kTagInteropOffset: {
        const uint32_t offset = Get32(value);
        if (offset <= 8) break;
        if (offset >= length) {
          SetError("Illegal subdirectory link");
          return false;
        }
        ParseDirectory(base + offset, base, length, out, lastReferenced, nesting + 1);
        break;
      }
      default: break;
    }
  }
  // The four bytes after the entries link to a following directory, 0 meaning none. They are read
  // only when they lie inside the data.
  const BYTE* link = directory + 2 + 12 * static_cast<size_t>(entries);
  if (link + 4 <= end) {
    const uint32_t next = Get32(link);
    if (next != 0) {
      if (next >= length) {
        SetError("Illegal subdirectory link");
        return false;
      }
      ParseDirectory(base + next, base, length, out, lastReferenced, nesting + 1);
    }
  }
  // A thumbnail is recorded only when its offset and length are both non-zero and it ends within
  // the TIFF data. The pointer points into the section's own buffer, so it is valid only while
  // that section is kept.
  if (thumbOffset && thumbLength && uint64_t{thumbOffset} + thumbLength <= length) {
    out->thumbnailPointer = const_cast<BYTE*>(base + thumbOffset);
    out->thumbnailSize = thumbLength;
  }
  return true;
}

// Trailing spaces and NULs are cut first. An "ASCII" prefix is then skipped up to the first byte
// at offsets 5 to 9 that is neither NUL nor space, and up to 199 bytes of the rest go to comments.
// For "ASCII\0\0\0Hi", start is 8 and "Hi" is kept.
void JpegExifReader::ReadUserComment(ExifRecord* out, const BYTE* value, uint64_t byteCount) {
  constexpr size_t kMaxComment = 199;
  char text[kMaxComment + 1] = {};
  size_t n = byteCount < 4096 ? static_cast<size_t>(byteCount) : 4096;
  // Trailing spaces end the value.
  while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\0')) --n;
  size_t start = 0;
  if (n >= 5 && std::memcmp(value, "ASCII", 5) == 0) {
    start = n;
    for (size_t i = 5; i < 10 && i < n; ++i) {
      if (value[i] != 0 && value[i] != ' ') {
        start = i;
        break;
      }
    }
  }
  const size_t take = n > start ? (n - start < kMaxComment ? n - start : kMaxComment) : 0;
  std::memcpy(text, value + start, take);
  text[take] = '\0';
  std::snprintf(out->comments, sizeof(out->comments), "%s", text);
}

// Searches every stored section but the last, which during reading is the one just stored; gives
// null when none matches.
JpegExifReader::Section* JpegExifReader::FindSection(int marker) {
  for (int i = 0; i + 1 < sectionCount; ++i) {
    if (sections[i].type == marker) return &sections[i];
  }
  return nullptr;
}

// Moves the first Exif section and the first comment section, in that order, to the front. The
// buffers of all other sections are freed, and the slots from count on are left empty.
void JpegExifReader::KeepOnlyExif() {
  int exif = -1;
  int comment = -1;
  for (int i = 0; i < sectionCount; ++i) {
    if (sections[i].type == kMarkerExif && exif < 0) exif = i;
    if (sections[i].type == kMarkerComment && comment < 0) comment = i;
  }
  Section kept[2] = {};
  int count = 0;
  if (exif >= 0) kept[count++] = sections[exif];
  if (comment >= 0) kept[count++] = sections[comment];
  for (int i = 0; i < sectionCount; ++i) {
    if (i != exif && i != comment) std::free(sections[i].data);
    sections[i] = Section{};
  }
  for (int i = 0; i < count; ++i) sections[i] = kept[i];
  sectionCount = count;
}

// A start-of-scan section must come before the last stored section, as ReadSections with
// kReadImage leaves them. The output is start of image, then a fixed JFIF segment when the first
// section is neither Exif nor JFIF, then each earlier section with its marker. The last section
// goes out as raw bytes.
bool JpegExifReader::WriteFile(CxFile* file) {
  if (!file || !FindSection(kMarkerSos)) {
    SetError("Can't write exif : didn't read all");
    return false;
  }
  static const BYTE kJfif[18] = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                 0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
  bool ok = file->PutC(0xFF) && file->PutC(kMarkerSoi);
  if (ok && sections[0].type != kMarkerExif && sections[0].type != kMarkerJfif)
    ok = file->Write(kJfif, 1, sizeof(kJfif)) == sizeof(kJfif);
  for (int i = 0; ok && i + 1 < sectionCount; ++i) {
    ok = file->PutC(0xFF) && file->PutC(static_cast<BYTE>(sections[i].type)) &&
         file->Write(sections[i].data, 1, sections[i].size) == sections[i].size;
  }
  const Section& last = sections[sectionCount - 1];
  // An empty last section writes nothing.
  if (ok && last.size) ok = file->Write(last.data, 1, last.size) == last.size;
  if (!ok) {
    SetError("Can't write exif : write failed");
    return false;
  }
  return true;
}
